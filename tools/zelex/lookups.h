// lookups.h - finding objects by UUID or by name for the verbs that work
// with copies and links, where an object is known by its UUID across
// repositories.
#ifndef ZELEX_TOOL_LOOKUPS_H
#define ZELEX_TOOL_LOOKUPS_H

#include <cstdint>
#include <string>

#include "moxrvapi.h"
#include "zelex.h"

namespace zelex_tool {

// An object list released on destruction.
struct SelectedObjects {
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    SelectedObjects() = default;
    SelectedObjects(const SelectedObjects &) = delete;
    SelectedObjects &operator=(const SelectedObjects &) = delete;
    ~SelectedObjects() { ZELRV_ObjectList_Free(&list); }
};

// Object criteria holding one equality, released on destruction.
struct Equality {
    ZELRV_ObjectCriteria *criteria = nullptr;
    Equality(const char *property, int32_t type, int32_t length, const void *value);
    Equality(const Equality &) = delete;
    Equality &operator=(const Equality &) = delete;
    ~Equality() { ZELRV_ObjectCriteria_Free(&criteria); }
};

// An object known by its class and UUID; its name for messages.
struct Item {
    std::string cls;
    ZELEx_UUID uuid{};
    std::string name;  // "" in a class without names
};

// The 36-character form of a UUID.
std::string UuidText(const ZELEx_UUID &uuid);

// "CLASS NAME", or "CLASS UUID" for an object without a name.
std::string Label(const Item &item);

// The text property `name` of `object` ("" without value or property).
std::string TextOf(ZELRV_Object *object, const char *name);

// The UUID property `name` of `object`.  False without a value.
bool UuidOf(ZELRV_Object *object, const char *name, ZELEx_UUID *uuid);

// The number of objects of `cls` with the UUID `uuid` in `repository`, and
// the name of the first into *name (may be null).  Returns the client code.
int32_t FindByUuid(ZELRV_Repository *repository, const std::string &cls, const ZELEx_UUID &uuid, int32_t *count,
                   std::string *name);

// The number of objects of `cls` named `name` in `repository`, and the
// UUID of the first into *uuid (may be null).  Returns the client code.
int32_t FindByName(ZELRV_Repository *repository, const std::string &cls, const std::string &name, int32_t *count,
                   ZELEx_UUID *uuid);

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_LOOKUPS_H
