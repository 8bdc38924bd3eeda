// returncodes.cpp - the texts of the return codes.
#include "returncodes.h"

namespace moxrv {

namespace {

const char *const kTexts[] = {
    "Operation successful",                 // 0
    nullptr,                                // 1
    nullptr,                                // 2
    "Unknown error",                        // 3
    "Function not implemented yet",         // 4
    "Invalid kernel context",               // 5
    "Invalid map file",                     // 6
    "Invalid repository",                   // 7
    "Invalid object",                       // 8
    "Invalid parent",                       // 9
    "Invalid class",                        // 10
    "Invalid pointer parameter",            // 11
    "Select in progress",                   // 12
    "No select",                            // 13
    "More data",                            // 14
    "End of data",                          // 15
    "No match",                             // 16
    "Maximum number of subscriptions reached",  // 17
    "Not enough memory to complete the operation",  // 18
    "Window handle invalid",                // 19
    "Kernel not ready",                     // 20
    "No popup menu",                        // 21
    "Process could not be started",         // 22
    "Invalid menu ID",                      // 23
    "Invalid operator",                     // 24
    "Invalid repository context",           // 25
    "Buffer too small",                     // 26
    "Out of repository context block. Too many repository connections",  // 27
    "Repository login failed",              // 28
    "Low level database error",             // 29
    "String data length was truncated",     // 30
    "Missing classname",                    // 31
    "Class is virtual",                     // 32
    "Datatype invalid",                     // 33
    "Datatype mismatch",                    // 34
    "Required properity missing",           // 35
    "Error on temporary file",              // 36
    "Class level property missing",         // 37
    "Superclass name missing",              // 38
    "No instance level property",           // 39
    "Invalid property",                     // 40
    "Data length too long",                 // 41
    "Class already exists",                 // 42
    "Invalid property name",                // 43
    "Operation failed",                     // 44
    "Class is a system class",              // 45
    "Class has a subclass",                 // 46
    "Class has an instance",                // 47
    "Property already exists",              // 48
    "Library could not be loaded",          // 49
    "Menu format error",                    // 50
    "Menu parameters too long",             // 51
    "Registry key could not be opened",     // 52
    "Menu parameter not found",             // 53
    "System error",                         // 54
    "Invalid value",                        // 55
    "Version number unknown or outdated",   // 56
    "Invalid notification code",            // 57
    "Create process failed",                // 58
    "Invalid notification handle",          // 59
    "Notification already enabled",         // 60
    "Repository connection busy",           // 61
    "Property is readonly",                 // 62
    "Class is protected",                   // 63
    "Property cannot be required",          // 64
    "Name is not unique",                   // 65
    "Property require value",               // 66
    "Invalid length",                       // 67
};

}  // namespace

const char *ReturnCodeText(int32_t code) {
    if (code >= 0 && code < static_cast<int32_t>(sizeof kTexts / sizeof kTexts[0]) && kTexts[code] != nullptr)
        return kTexts[code];
    return "No error message available for this return code";
}

}  // namespace moxrv
