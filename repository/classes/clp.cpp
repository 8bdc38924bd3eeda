// clp.cpp - class-level properties: listing the CLP names of a class,
// reading and writing one CLP value as text, and building the CLP value list
// of a class about to be created.
//
// Values are converted by the data type and length that the class's CLP
// definition declares (ZELEx_ZELDataToString, ZELEx_StringToZELData).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "classes/name_lists.h"
#include "frame/frame.h"
#include "zelex.h"

using namespace zelex;

namespace {

// The node name that CreateCLP reads the superclass name from; the node's value is copied into the
// caller's buffer, and the node still goes into the comma list of names like every other node.
constexpr std::string_view kSuperClassName = "super_class_name";
// The superclass-name buffer that ZELEx_CreateCLP fills: 31 characters.
constexpr std::size_t kSuperClassNameSize = 32;
// Every CLP name of ZELEx_CreateCLP followed by a comma, and a terminator.
constexpr std::size_t kNamesSize = 1000;

// The name field need not end in a terminator: strnlen stops at the field's size, so a field
// filled to the end gives a view of all its bytes and nothing past it is read.
std::string_view NodeName(const PropertyStruct *node) { return {node->name, strnlen(node->name, sizeof node->name)}; }

std::string_view NodeValue(const PropertyStruct *node) {
    // Bounded in the same way as NodeName, so a value filling its whole field is read without a
    // terminator.
    return {node->value, strnlen(node->value, sizeof node->value)};
}

// A record ready for a call that fills it: zeroed, marker set.
ClassPropertyRecord FreshRecord() {
    // Value-initialised, so every field that the filling call leaves alone reads as zero instead
    // of leftover bytes.
    ClassPropertyRecord record{};
    record.marker = 1;
    return record;
}

// The record's name as a terminated text, whatever the store wrote.
const char *RecordName(ClassPropertyRecord &record) {
    // Overwrites the field's last byte so the name is always terminated; a name that fills the
    // whole field loses its last character.
    record.name[sizeof record.name - 1] = '\0';
    return record.name;
}

// Selects every CLP definition of the class with the pattern "*", then walks them by index with
// GetNext and appends each name to the caller's buffer. The loop ends at the first code other than
// OK. End of data and no match both become OK, so a class without CLPs returns OK with a count of
// 0. A name that does not fit ends the walk with ZELRV_RC_BUFFER_TOO_SMALL.
int32_t ReturnCLPs(ZELRV_Repository *repository, const char *class_name, char *list, std::size_t list_size,
                   int32_t *count) {
    // Append returns false when the next name would not fit in the list_size bytes of list.
    BoundedList names(list, list_size);
    QueryResources res;
    // RetryLoop repeats the select through res, which keeps the list the select fills.
    int32_t rc =
        RetryLoop(res, [&] { return ZELRV_ClassPropertyDefList_Select(repository, class_name, "*", &res.clp_list); });
    int32_t found = 0;
    if (rc == ZELRV_RC_OK) {
        for (int32_t index = 0;; ++index) {
            ClassPropertyRecord record = FreshRecord();
            rc = ZELRV_ClassPropertyDefList_GetNext(res.clp_list, index, &record);
            if (rc != ZELRV_RC_OK) break;
            if (!names.Append(RecordName(record))) {
                rc = ZELRV_RC_BUFFER_TOO_SMALL;
                break;
            }
            ++found;
        }
    }
    // The count is written on failure as well, and then holds the names appended before the
    // failure.
    if (count != nullptr) *count = found;
    if (rc == ZELRV_RC_END_OF_DATA || rc == ZELRV_RC_NO_MATCH) rc = ZELRV_RC_OK;
    // Frees the definition list held in res on every path, including a failed select.
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Checks the buffer before any trace reads it, selects the definition of this one property, and
// copies the record out with Get. The list is released before the conversion, which reads only the
// copied record. ZELEx_ZELDataToString then writes the value as text by the record's type and
// declared length, within length bytes of value.
int32_t GetCLPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name, char *value,
                    int32_t length) {
    // A length below 1 is refused before the buffer is touched.
    if (length < 1) {
        TraceMessage("End, rc = %d", ZELRV_RC_INVALID_LENGTH);
        return ZELRV_RC_INVALID_LENGTH;
    }
    if (value == nullptr) {
        TraceMessage("End, rc = %d", ZELRV_RC_INVALID_POINTER);
        return ZELRV_RC_INVALID_POINTER;
    }
    // The buffer is not filled yet: never read past its `length` bytes.
    TraceMessage("Class:<%s>, property:<%s>, value <%.*s>", TraceText(class_name), TraceText(property_name),
                 TracePrecision(value, static_cast<std::size_t>(length)), value);

    QueryResources res;
    int32_t rc = RetryLoop(res, [&] {
        return ZELRV_ClassPropertyDefList_Select(repository, class_name, property_name, &res.clp_list);
    });
    if (rc != ZELRV_RC_OK) {
        // A database error is not traced again here; RetryLoop has already gone through its
        // attempts for that code.
        if (rc != ZELRV_RC_DATABASE) TraceMessage("Unable to select class level property definitions - rc %d", rc);
    } else {
        TraceMessage("Issued the select");
        ClassPropertyRecord record = FreshRecord();
        rc = ZELRV_ClassPropertyDef_Get(res.clp_list, property_name, &record, 0);
        if (rc != ZELRV_RC_OK)
            TraceMessage("Unable to get current definition for property <%s> - rc = %d", TraceText(property_name), rc);
        // The record holds everything the conversion needs, so the definition list can be freed
        // first.
        res.Release();
        if (rc == ZELRV_RC_OK) rc = ZELEx_ZELDataToString(&record.value, record.type, record.length, value, length);
    }
    // Runs on both paths, so res is released after a failed select as well.
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Works like GetCLPValue to read the definition, then stores the converted text through a
// one-record value list and ClassPropertyList_Update. In the lambda, setting final marks a failure
// that repeating would not change: a missing definition, a text that does not convert, and a
// failed allocate or add. Only a failed select or update returns with final unset.
int32_t SetCLPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                    const char *value) {
    TraceMessage("Class:<%s>, property:<%s>, new value <%s>", TraceText(class_name), TraceText(property_name),
                 TraceText(value));
    // The trace above already handles a null value through TraceText; the null check comes after
    // it.
    if (value == nullptr) {
        TraceMessage("End, rc = %d", ZELRV_RC_INVALID_POINTER);
        return ZELRV_RC_INVALID_POINTER;
    }

    // One attempt: select the definition, convert the text by it, and store
    // it through a one-record value list.  Only the select and the update are
    // repeated on an SQL error.
    QueryResources res;
    int32_t rc = RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        int32_t step = ZELRV_ClassPropertyDefList_Select(repository, class_name, property_name, &res.clp_list);
        if (step != ZELRV_RC_OK) {
            if (step != ZELRV_RC_DATABASE)
                TraceMessage("Unable to select class level property definitions - rc = %d", step);
            return step;
        }
        TraceMessage("Issued the select");
        ClassPropertyRecord record = FreshRecord();
        step = ZELRV_ClassPropertyDef_Get(res.clp_list, property_name, &record, 0);
        if (step != ZELRV_RC_OK)
            TraceMessage("Unable to get current definition for property <%s> - rc = %d", TraceText(property_name),
                         step);
        // The definition list is freed as soon as the record has been copied out, so res.clp_list
        // is free to take the one-record value list allocated below.
        ZELRV_ClassPropertyList_Free(&res.clp_list);
        if (step != ZELRV_RC_OK) {
            final = true;
            return step;
        }

        // Replaces the record's value with the text converted by the record's own type and
        // declared length; the name and type read from the definition go to the update unchanged.
        step = ZELEx_StringToZELData(value, &record.value, record.type, record.length);
        if (step != ZELRV_RC_OK) {
            final = true;
            return step;
        }

        // A list with room for exactly the one record being stored.
        step = ZELRV_ClassPropertyList_Allocate(&res.clp_list, 1);
        if (step != ZELRV_RC_OK) {
            TraceMessage("Unable to allocate class level property list - rc = %d\n", step);
            final = true;
            return step;
        }
        TraceMessage("Allocated class level property list");
        step = ZELRV_ClassPropertyList_Add(res.clp_list, &record);
        if (step != ZELRV_RC_OK) {
            // An update without the entry would report success for a value
            // that was never stored.
            TraceMessage("Unable to add to class level property list - rc = %d", step);
            final = true;
            return step;
        }
        TraceMessage("Added entry to class level property list");
        step = ZELRV_ClassPropertyList_Update(repository, class_name, res.clp_list);
        if (step != ZELRV_RC_OK && step != ZELRV_RC_DATABASE)
            TraceMessage("Unable to update class level property list - rc = %d", step);
        // On a database error the value list stays in res, where it is left to res's release; on
        // every other code it is freed here.
        if (step != ZELRV_RC_DATABASE) ZELRV_ClassPropertyList_Free(&res.clp_list);
        return step;
    });
    res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

// Puts a CLP value text, unconverted, into the record's value area as a
// value of the record's type.
void PutValueText(ClassPropertyRecord &record, std::string_view text) {
    // Clears the whole value area first, so the bytes after the copied text are zero. The text is
    // copied as raw bytes with no conversion, and its length excludes any terminator.
    record.value = ZELData{};
    std::memcpy(record.value.data, text.data(), text.size());  // at most 255 < ZELRV_DATA_MAX
    record.value.type = record.type;
    record.value.length = static_cast<int32_t>(text.size());
}

// Clears *list, checks the pointers, and reads the superclass name and the comma list of all node
// names from the nodes. It then selects those definitions on the superclass, allocates a list for
// count records, and adds one record per node, with the node's value text copied in unconverted. A
// node whose definition is not found is skipped and its code stays in rc. A later node that is
// added resets rc to OK, but if the last node is skipped its code remains, and the list is freed
// at the end.
int32_t CreateCLP(ZELRV_ClassPropertyList **list, ZELRV_Repository *repository, const char *class_name,
                  char *super_class_name, const PropertyStruct *properties, int32_t count) {
    TraceMessage("... called with ClassName=<%s>, super_class_name=<%.*s> and NumberOfClassProperties=%d",
                 TraceText(class_name), TracePrecision(super_class_name, kSuperClassNameSize),
                 super_class_name != nullptr ? super_class_name : "", count);
    // No failure leaves the caller holding a stale handle.
    if (list != nullptr) *list = nullptr;
    if (properties == nullptr) {
        // A null node list is reported on stdout as well as by code, since the superclass name can
        // only come from a node.
        std::fputs("Invalid call - must specify at least super_class_name\n", stdout);
        std::fflush(stdout);
        TraceMessage("End, rc = %d", ZELRV_RC_SUPERCLASS_MISSING);
        return ZELRV_RC_SUPERCLASS_MISSING;
    }
    if (list == nullptr || super_class_name == nullptr) {
        TraceMessage("End, rc = %d", ZELRV_RC_INVALID_POINTER);
        return ZELRV_RC_INVALID_POINTER;
    }
    // The caller's buffer must hold kSuperClassNameSize bytes. Its last byte is forced to zero so
    // the trace and the select stay inside it even if no node names the superclass.
    super_class_name[kSuperClassNameSize - 1] = '\0';

    // The superclass name and the comma list of every CLP name.  Neither may
    // outgrow its buffer: a longer superclass name could not name a class,
    // and a cut name list would drop properties, so both are refused.
    std::string names;
    // Example: the nodes super_class_name="Base" and color="red" set the buffer to "Base" and
    // build "super_class_name,color," here; pop_back below leaves "super_class_name,color".
    for (const PropertyStruct *node = properties; node != nullptr; node = node->next) {
        if (NodeName(node) == kSuperClassName) {
            std::string_view value = NodeValue(node);
            // A value of 32 characters or more is refused: the buffer keeps 31 characters and a
            // terminator.
            if (value.size() >= kSuperClassNameSize) {
                TraceMessage("Error - super_class_name <%.*s> is longer than %zu characters\n",
                             static_cast<int>(value.size()), value.data(), kSuperClassNameSize - 1);
                TraceMessage("End, rc = %d", ZELRV_RC_TOO_LONG);
                return ZELRV_RC_TOO_LONG;
            }
            std::memcpy(super_class_name, value.data(), value.size());
            super_class_name[value.size()] = '\0';
        }
        names += NodeName(node);
        names += ',';
        // With its trailing comma the list must stay below 1000 characters, so after pop_back it
        // has at most 998.
        if (names.size() >= kNamesSize) {
            TraceMessage("Error - the class property names do not fit in %zu characters\n", kNamesSize - 1);
            TraceMessage("End, rc = %d", ZELRV_RC_TOO_LONG);
            return ZELRV_RC_TOO_LONG;
        }
    }
    // properties is not null, so the loop ran at least once and names ends in a comma to remove.
    names.pop_back();
    TraceMessage("We now have the following class properies to add for classname <%s> ... <%s>", super_class_name,
                 names.c_str());

    // The definitions are looked up on the superclass.
    QueryResources res;
    int32_t rc = RetryLoop(res, [&] {
        // The select uses the superclass name, not class_name, with the comma list as the property
        // pattern.
        return ZELRV_ClassPropertyDefList_Select(repository, super_class_name, names.c_str(), &res.clp_list);
    });
    if (rc != ZELRV_RC_OK) {
        if (rc != ZELRV_RC_DATABASE) TraceMessage("Select failed - %d\n", rc);
    } else {
        TraceMessage("Select passed");
        // The list is sized by the caller's count, not by the number of nodes walked.
        rc = ZELRV_ClassPropertyList_Allocate(list, count);
        if (rc != ZELRV_RC_OK) {
            TraceMessage("Allocate failed - %d\n", rc);
        } else {
            TraceMessage("Property list allocate worked ok");
            // Every lookup writes over the same record, which is why marker is set again before
            // each Get and before each Add.
            ClassPropertyRecord record{};  // one record for every node
            for (const PropertyStruct *node = properties; node != nullptr; node = node->next) {
                // No allocation from here on: the value list is held.
                char name[sizeof node->name];
                const std::string_view name_view = NodeName(node);
                std::memcpy(name, name_view.data(), name_view.size());
                // A name that fills the field is cut by one character, so that name is always
                // terminated.
                name[std::min(name_view.size(), sizeof name - 1)] = '\0';
                const std::string_view value = NodeValue(node);
                TraceMessage("Geting data for property <%s> = <%.*s>", name, static_cast<int>(value.size()),
                             value.data());
                record.marker = 1;
                rc = ZELRV_ClassPropertyDef_Get(res.clp_list, name, &record, 0);
                if (rc != ZELRV_RC_OK) {
                    TraceMessage("Error - property <%s> doesn't exist - %d\n", name, rc);
                    continue;
                }
                // The node's value text is stored as it stands, typed as the definition's type.
                PutValueText(record, value);
                record.marker = 1;
                TraceMessage("Adding property super_class_name = <%s>", name);
                rc = ZELRV_ClassPropertyList_Add(*list, &record);
                if (rc != ZELRV_RC_OK) {
                    TraceMessage("Error, adding property '%s' failed rc=%d\n", name, rc);
                    // A failed add frees the list and returns at once, without going through the
                    // cleanup at the end.
                    ZELRV_ClassPropertyList_Free(list);
                    res.Release();
                    TraceMessage("End, rc = %d", rc);
                    return rc;
                }
                TraceMessage("Added property %s", name);
            }
        }
    }
    res.Release();
    // Any failure after the allocate, including a skipped last node, frees the list here.
    if (rc != ZELRV_RC_OK) ZELRV_ClassPropertyList_Free(list);
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace

// Names the operation and traces its start itself, without Guarded, before calling ReturnCLPs.
int32_t zelex::ListCLPNames(ZELRV_Repository *repository, const char *class_name, char *list, std::size_t list_size,
                            int32_t *count) {
    SetOperationName("ZELEx_ReturnCLPs");
    TraceMessage("Start...");
    return ReturnCLPs(repository, class_name, list, list_size, count);
}

int32_t ZELEx_ReturnCLPs(ZELRV_Repository *repository, const char *class_name, char *list, int32_t *count) {
    // The C entry takes no buffer size, so kUnboundedBuffer is passed as the size.
    return Guarded([&] { return ListCLPNames(repository, class_name, list, kUnboundedBuffer, count); });
}

int32_t ZELEx_GetCLPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name, char *value,
                          int32_t length) {
    // The operation name is set inside Guarded, before the traced work starts.
    return Guarded([&] {
        SetOperationName("ZELEx_GetCLPValue");
        TraceMessage("Start...");
        return GetCLPValue(repository, class_name, property_name, value, length);
    });
}

int32_t ZELEx_SetCLPValue(ZELRV_Repository *repository, const char *class_name, const char *property_name,
                          const char *value) {
    return Guarded([&] {
        SetOperationName("ZELEx_SetCLPValue");
        TraceMessage("Start...");
        return SetCLPValue(repository, class_name, property_name, value);
    });
}

int32_t ZELEx_CreateCLP(ZELRV_ClassPropertyList **list, ZELRV_Repository *repository, const char *class_name,
                        char *super_class_name, const PropertyStruct *properties, int32_t count) {
    return Guarded([&] {
        SetOperationName("ZELEx_CreateCLP");
        TraceMessage("Start...");
        return CreateCLP(list, repository, class_name, super_class_name, properties, count);
    });
}
