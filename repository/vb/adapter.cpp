// adapter.cpp - the VBZELEx_ entry points: arguments converted from the
// forms a Visual Basic declaration passes, the ZELEx_ operation called, and
// its results converted back into strings and arrays.
#include <uuid/uuid.h>

#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "associations/inclusions.h"
#include "classes/name_lists.h"
#include "frame/frame.h"
#include "objects/enum_objects.h"
#include "objects/value_entry.h"
#include "vb/conversions.h"
#include "vbzelex.h"

namespace zelex::vb {
namespace {

// List buffers lent to the counting/copying operations, per name.
constexpr std::size_t kNameListBytes = 32;     // class and property names
// These sizes multiply the counted names in TwoPassEnumeration and EnumInclusions; e.g. 4 object
// names take 4 × 257 = 1028 bytes.
constexpr std::size_t kObjectListBytes = 257;  // object names
// Value buffers: the text and its terminator.
constexpr int32_t kValueMax = 255;

// The handle a Visual Basic caller holds is the repository pointer carried as an integer.
ZELRV_Repository *AsRepository(intptr_t handle) { return reinterpret_cast<ZELRV_Repository *>(handle); }

// Lets PropertyList free its list with ZELEx_FreePropertyStruct on reset or at scope exit, so
// early returns leave nothing held.
struct PropertyListDeleter {
    void operator()(PropertyStruct *list) const { ZELEx_FreePropertyStruct(list); }
};
using PropertyList = std::unique_ptr<PropertyStruct, PropertyListDeleter>;

// A new string holding the bytes of `text` (no terminator counted).
BSTR ByteString(const char *text) { return SysAllocStringByteLen(text, static_cast<uint32_t>(std::strlen(text))); }

// Replaces the caller's string with a new one made from `text`; false (and
// the variable unchanged) when it cannot be made.
bool StoreString(BSTR *variable, const char *text) {
    BSTR made = ByteString(text);
    if (made == nullptr) return false;
    // The old string is freed only after the new one exists, so a failure leaves it intact;
    // SysFreeString accepts null.
    SysFreeString(*variable);
    *variable = made;
    return true;
}

// A null text fails; otherwise "0" gives the nil UUID and anything else must be the 36-character
// form.
bool ReadUuidText(const char *text, ZELEx_UUID *uuid) { return text != nullptr && TextToUuid(text, uuid->bytes); }

// The name/value array *array as a property list in *list.  Returns 0 with
// a null list when the array's bounds cannot be read (never dimensioned)
// or it has no elements; 18 when no list can be allocated; 44 when a pair
// cannot be converted.
int32_t OptionalList(SAFEARRAY **array, PropertyList *list) {
    // Emptied first, so every return of 0 without a list leaves it null.
    list->reset();
    int32_t lower = 0;
    int32_t upper = 0;
    SAFEARRAY *criteria = array != nullptr ? *array : nullptr;
    // A null or undimensioned array makes the bound calls fail, which here means no list rather
    // than an error.
    if (FAILED(SafeArrayGetLBound(criteria, 1, &lower)) || FAILED(SafeArrayGetUBound(criteria, 1, &upper))) return 0;
    // Computed in 64 bits so that upper - lower + 1 cannot overflow; bounds 1 and 3 give 3
    // elements.
    const int64_t count = static_cast<int64_t>(upper) - lower + 1;
    if (count <= 0) return 0;
    list->reset(ZELEx_AllocPropertyStruct(static_cast<int32_t>(count)));
    if (*list == nullptr) return ZELEX_RC_NO_MEMORY;
    // A pair that fails to convert frees the partly built list, so the caller gets none.
    if (!PropertyArrayToList(criteria, list->get())) {
        list->reset();
        return ZELEX_RC_OPERATION_FAILED;
    }
    return 0;
}

// The name/value array *array, which must be dimensioned, as a property list
// of one node per element.  Returns 0, 44 (bounds unreadable, conversion
// failed) or 18 (no nodes).
int32_t RequiredList(SAFEARRAY **array, PropertyList *list) {
    int32_t lower = 0;
    int32_t upper = 0;
    SAFEARRAY *source = array != nullptr ? *array : nullptr;
    // Unlike OptionalList, unreadable bounds are an error here.
    if (FAILED(SafeArrayGetLBound(source, 1, &lower)) || FAILED(SafeArrayGetUBound(source, 1, &upper))) {
        return ZELEX_RC_OPERATION_FAILED;
    }
    const int64_t count = static_cast<int64_t>(upper) - lower + 1;
    // A count outside 1..INT32_MAX allocates nothing and reports ZELEX_RC_NO_MEMORY, the same as a
    // failed allocation.
    list->reset(count > 0 && count <= INT32_MAX ? ZELEx_AllocPropertyStruct(static_cast<int32_t>(count)) : nullptr);
    if (*list == nullptr) return ZELEX_RC_NO_MEMORY;
    // On failure the list stays with the caller's PropertyList, which frees it.
    if (!PropertyArrayToList(source, list->get())) return ZELEX_RC_OPERATION_FAILED;
    return 0;
}

// The two-pass enumeration: `call(buffer, size, &count)` counts with a
// null buffer, then fills a buffer of `bytes_per_name` bytes a counted name,
// never writing past its `size` bytes (names added in between give 26); the
// names go into the caller's string array.  A failed counting call still
// sizes the array, to the count it reported.
template <class Call>
int32_t TwoPassEnumeration(SAFEARRAY **result, std::size_t bytes_per_name, Call &&call) {
    int32_t count = 0;
    // The counting call gets a null buffer of size 0.
    int32_t rc = call(nullptr, 0, &count);
    std::vector<char> buffer;
    // The second call is made only when counting succeeded and found names; it may update count.
    if (rc == 0 && count > 0) {
        // Example: 3 class names at 32 bytes each give a 96-byte buffer.
        buffer.resize(static_cast<std::size_t>(count) * bytes_per_name);
        rc = call(buffer.data(), buffer.size(), &count);
        // A failed copying call returns without touching the caller's array.
        if (rc != 0) return rc;
    }
    // With nothing copied the array is sized from count alone, a negative count taken as 0.
    if (!ListToStringArray(buffer.empty() ? nullptr : buffer.data(), result, count > 0 ? count : 0)) {
        rc = ZELEX_RC_OPERATION_FAILED;
    }
    return rc;
}

int32_t GetObjectNameByUuid(intptr_t repository, const char *uuid_text, const char *class_name, BSTR *name) {
    if (name == nullptr) return ZELEX_RC_INVALID_POINTER;
    ZELEx_UUID uuid{};
    // The text must be "0" or a 36-character UUID before the repository is asked.
    if (!ReadUuidText(uuid_text, &uuid)) return ZELEX_RC_DATATYPE_INVALID;
    // The whole name: up to 255 characters and the terminator.
    char buffer[ZELEX_OBJECT_NAME_SIZE] = "";
    // The repository writes the name into buffer; on failure the caller's string is left
    // unchanged.
    const int32_t rc = ZELEx_GetNameByUuid(AsRepository(repository), uuid, class_name, buffer);
    if (rc != 0) return rc;
    return StoreString(name, buffer) ? 0 : ZELEX_RC_NO_MEMORY;
}

int32_t GetUuidByClassAndName(intptr_t repository, const char *class_name, const char *object_name, BSTR *uuid_text) {
    if (uuid_text == nullptr) return ZELEX_RC_INVALID_POINTER;
    ZELEx_UUID uuid{};
    const int32_t rc = ZELEx_GetUuidByClassAndName(AsRepository(repository), class_name, object_name, &uuid);
    if (rc != 0) return rc;
    // 36 characters and a terminator; the lowercase form reads back through ReadUuidText.
    char text[37];
    uuid_unparse_lower(uuid.bytes, text);
    return StoreString(uuid_text, text) ? 0 : ZELEX_RC_NO_MEMORY;
}

int32_t GetObjectStructure(intptr_t repository, const char *class_name, const char *object_name,
                           SAFEARRAY **properties) {
    if (properties == nullptr) return ZELEX_RC_INVALID_POINTER;
    int32_t count = 0;
    // The first call, with a null list, only counts; a failure or a count of 0 returns before the
    // caller's array is touched.
    int32_t rc = ZELEx_BuildObjectStructure(AsRepository(repository), class_name, object_name, nullptr, &count);
    if (rc != 0 || count <= 0) return rc;
    // "uuid" and "name" are counted but not delivered.
    const int32_t nodes = count > 2 ? count - 2 : 0;
    PropertyList list;
    if (nodes > 0) {
        list.reset(ZELEx_AllocPropertyStruct(nodes));
        if (list == nullptr) return ZELEX_RC_NO_MEMORY;
        // The second call may rewrite count; nodes stays as computed from the first.
        rc = ZELEx_BuildObjectStructure(AsRepository(repository), class_name, object_name, list.get(), &count);
    }
    // With no nodes, a null list and 0 still go to PropertyListToArray.
    if (rc == 0 && !PropertyListToArray(list.get(), properties, nodes)) rc = ZELEX_RC_OPERATION_FAILED;
    return rc;
}

int32_t EnumObjects(intptr_t repository, const char *class_name, SAFEARRAY **criteria, SAFEARRAY **result,
                    int32_t names) {
    if (result == nullptr) return ZELEX_RC_INVALID_POINTER;
    PropertyList list;
    // Criteria are optional: an absent or empty array enumerates without them.
    const int32_t rc = OptionalList(criteria, &list);
    if (rc != 0) return rc;
    // Object names use the 257-byte slots; names is passed through unchanged.
    return TwoPassEnumeration(result, kObjectListBytes, [&](char *buffer, std::size_t size, int32_t *count) {
        return zelex::EnumObjects(AsRepository(repository), class_name, list.get(), count, buffer, size, names,
                                  nullptr);
    });
}

int32_t CreateObject(intptr_t repository, const char *class_name, const char *object_name, SAFEARRAY **properties) {
    PropertyList list;
    // An absent or empty array creates the object with a null property list.
    const int32_t rc = OptionalList(properties, &list);
    if (rc != 0) return rc;
    return ZELEx_CreateObject(AsRepository(repository), class_name, object_name, list.get());
}

int32_t DeleteInclusion(intptr_t repository, const char *child_uuid_text, const char *parent_uuid_text) {
    ZELEx_UUID child{};
    ZELEx_UUID parent{};
    // The parent is read first; either text failing gives ZELEX_RC_DATATYPE_MISMATCH, not the
    // ZELEX_RC_DATATYPE_INVALID of the other UUID readers here.
    if (!ReadUuidText(parent_uuid_text, &parent) || !ReadUuidText(child_uuid_text, &child)) {
        return ZELEX_RC_DATATYPE_MISMATCH;
    }
    return ZELEx_DeleteInclusion(AsRepository(repository), child, parent);
}

// The inclusion enumeration in two calls: the counting call finds the
// related objects, the copying call hands the held lists over (so that
// nothing stays held), and the arrays are filled from the objects found, so
// that a name holding "," stays one element, in step with its class.
int32_t EnumInclusions(InclusionDirection direction, intptr_t repository, const char *uuid_text, const char *class_name,
                       SAFEARRAY **criteria, SAFEARRAY **names, SAFEARRAY **classes) {
    // Both output arrays are checked before the UUID or criteria are read.
    if (names == nullptr || classes == nullptr) return ZELEX_RC_INVALID_POINTER;
    ZELEx_UUID uuid{};
    if (!ReadUuidText(uuid_text, &uuid)) return ZELEX_RC_DATATYPE_INVALID;
    PropertyList list;
    int32_t rc = OptionalList(criteria, &list);
    if (rc != 0) return rc;

    uint32_t count = 0;
    std::vector<RelatedObject> related;
    // The counting call passes null buffers and collects the related objects in related.
    rc = zelex::EnumInclusions(AsRepository(repository), uuid, class_name, list.get(), &count, nullptr, nullptr,
                               direction, &related);
    // A failed counting call still sizes the arrays, to the count it
    // reported, with empty elements.
    if (rc != 0) related.assign(count, RelatedObject{});
    // Only a successful count of at least one object hands the held lists over.
    if (rc == 0 && count >= 1) {
        std::vector<char> name_buffer(std::size_t{count} * kObjectListBytes);
        std::vector<char> class_buffer(std::size_t{count} * kNameListBytes);
        rc = HandOverInclusions(direction, &count, name_buffer.data(), name_buffer.size(), class_buffer.data(),
                                class_buffer.size());
        // A failed hand-over returns without filling either array.
        if (rc != 0) return rc;
    }
    std::vector<std::string_view> found_names;
    std::vector<std::string_view> found_classes;
    // Each related object adds one name and one class at the same index, keeping the two arrays in
    // step.
    for (const RelatedObject &object : related) {
        found_names.push_back(object.name);
        found_classes.push_back(object.class_name);
    }
    // If the names array cannot be filled, the classes array is not attempted.
    if (!StringsToStringArray(found_names, names) || !StringsToStringArray(found_classes, classes)) {
        rc = ZELEX_RC_OPERATION_FAILED;
    }
    return rc;
}

int32_t CreateClass(intptr_t repository, const char *class_name, SAFEARRAY **clps, SAFEARRAY **ilps) {
    PropertyList clp_list;
    // The class-level array must be a readable, non-empty array.
    int32_t rc = RequiredList(clps, &clp_list);
    if (rc != 0) return rc;
    PropertyList ilp_list;
    // The instance-level array is optional only when absent; a given array must pass RequiredList.
    if (ilps != nullptr && *ilps != nullptr) {
        rc = RequiredList(ilps, &ilp_list);
        if (rc != 0) return rc;
    }
    return ZELEx_CreateClass(AsRepository(repository), class_name, clp_list.get(), ilp_list.get());
}

// GetILPValue / GetCLPValue: `read(buffer, max)` fills a 256-byte buffer.
template <class Read>
int32_t ValueIntoString(BSTR *value, Read &&read) {
    if (value == nullptr) return ZELEX_RC_INVALID_POINTER;
    char buffer[kValueMax + 1] = "";
    // One less than the buffer's size leaves room for the terminator.
    const int32_t rc = read(buffer, kValueMax);
    // If the string cannot be made, the caller's string is freed and set to null, while the read's
    // code is still returned.
    if (rc == 0 && !StoreString(value, buffer)) {
        SysFreeString(*value);
        *value = nullptr;
    }
    return rc;
}

int32_t GetILPDataType(intptr_t repository, const char *class_name, const char *property_name, int32_t *required,
                       int32_t *data_type) {
    if (required == nullptr || data_type == nullptr) return ZELEX_RC_INVALID_POINTER;
    InstancePropertyRecord record{};
    const int32_t rc = ZELEx_GetILPDataType(AsRepository(repository), class_name, property_name, &record);
    // Both outputs are written only when the read succeeds, and any required value but 1 reads as
    // 0.
    if (rc == 0) {
        *data_type = record.type;
        *required = record.required == 1 ? 1 : 0;
    }
    return rc;
}

}  // namespace
}  // namespace zelex::vb

using zelex::Guarded;
using zelex::vb::AsRepository;

extern "C" {

BSTR VBZELEx_PrintError(int32_t rc) {
    // The error text is returned as a new byte string made by ByteString.
    return Guarded([&] { return zelex::vb::ByteString(ZELEx_PrintError(rc)); }, BSTR{nullptr}, BSTR{nullptr});
}

int32_t VBZELEx_GetObjectNameByUuid(intptr_t repository, const char *uuid_text, const char *class_name, BSTR *name) {
    return Guarded([&] { return zelex::vb::GetObjectNameByUuid(repository, uuid_text, class_name, name); });
}

int32_t VBZELEx_GetUuidByClassAndName(intptr_t repository, const char *class_name, const char *object_name,
                                      BSTR *uuid_text) {
    return Guarded([&] { return zelex::vb::GetUuidByClassAndName(repository, class_name, object_name, uuid_text); });
}

int32_t VBZELEx_GetObjectStructure(intptr_t repository, const char *class_name, const char *object_name,
                                   SAFEARRAY **properties) {
    return Guarded([&] { return zelex::vb::GetObjectStructure(repository, class_name, object_name, properties); });
}

// Forwarded directly, without Guarded or any argument conversion, like the other plain ZELEx_
// calls below.
int32_t VBZELEx_IfObjectExist(intptr_t repository, const char *object_name, const char *class_name) {
    return ZELEx_IfObjectExist(AsRepository(repository), object_name, class_name);
}

int32_t VBZELEx_EnumObjects(intptr_t repository, const char *class_name, SAFEARRAY **criteria, SAFEARRAY **result,
                            int32_t names) {
    return Guarded([&] { return zelex::vb::EnumObjects(repository, class_name, criteria, result, names); });
}

int32_t VBZELEx_CreateObject(intptr_t repository, const char *class_name, const char *object_name,
                             SAFEARRAY **properties) {
    return Guarded([&] { return zelex::vb::CreateObject(repository, class_name, object_name, properties); });
}

int32_t VBZELEx_DeleteObject(intptr_t repository, const char *object_name, const char *class_name) {
    return ZELEx_DeleteObject(AsRepository(repository), object_name, class_name);
}

int32_t VBZELEx_CreateInclusion(intptr_t repository, const char *parent_name, const char *child_name,
                                const char *parent_class, const char *child_class) {
    return ZELEx_CreateInclusion(AsRepository(repository), parent_name, child_name, parent_class, child_class);
}

int32_t VBZELEx_DeleteInclusion(intptr_t repository, const char *child_uuid_text, const char *parent_uuid_text) {
    return Guarded([&] { return zelex::vb::DeleteInclusion(repository, child_uuid_text, parent_uuid_text); });
}

int32_t VBZELEx_IfInclusionExist(intptr_t repository, const char *parent_name, const char *child_name,
                                 const char *parent_class, const char *child_class) {
    return ZELEx_IfInclusionExist(AsRepository(repository), parent_name, child_name, parent_class, child_class);
}

int32_t VBZELEx_EnumChildInclusions(intptr_t repository, const char *uuid_text, const char *class_name,
                                    SAFEARRAY **criteria, SAFEARRAY **names, SAFEARRAY **classes) {
    return Guarded([&] {
        // Children and parents share EnumInclusions and differ only in the direction.
        return zelex::vb::EnumInclusions(zelex::InclusionDirection::kChildren, repository, uuid_text, class_name,
                                         criteria, names, classes);
    });
}

int32_t VBZELEx_EnumParentInclusions(intptr_t repository, const char *uuid_text, const char *class_name,
                                     SAFEARRAY **criteria, SAFEARRAY **names, SAFEARRAY **classes) {
    return Guarded([&] {
        return zelex::vb::EnumInclusions(zelex::InclusionDirection::kParents, repository, uuid_text, class_name,
                                         criteria, names, classes);
    });
}

int32_t VBZELEx_GetStatus(intptr_t repository, const char *class_name, const char *object_name) {
    return ZELEx_GetStatus(AsRepository(repository), class_name, object_name);
}

int32_t VBZELEx_GetSeverity(intptr_t repository, const char *class_name, const char *object_name) {
    return ZELEx_GetSeverity(AsRepository(repository), class_name, object_name);
}

BSTR VBZELEx_GetSeverityName(intptr_t repository, int32_t severity) {
    return Guarded([&] { return zelex::vb::ByteString(ZELEx_GetSeverityName(AsRepository(repository), severity)); },
                   BSTR{nullptr}, BSTR{nullptr});
}

int32_t VBZELEx_EnumClasses(intptr_t repository, SAFEARRAY **result) {
    return Guarded([&] {
        // The explicit int32_t gives both returns of the lambda the same type.
        if (result == nullptr) return int32_t{ZELEX_RC_INVALID_POINTER};
        return zelex::vb::TwoPassEnumeration(
            result, zelex::vb::kNameListBytes, [&](char *buffer, std::size_t size, int32_t *count) {
                // Class names use the 32-byte slots.
                return zelex::ListClassNames(AsRepository(repository), buffer, size, count);
            });
    });
}

int32_t VBZELEx_CreateClass(intptr_t repository, const char *class_name, SAFEARRAY **clps, SAFEARRAY **ilps) {
    return Guarded([&] { return zelex::vb::CreateClass(repository, class_name, clps, ilps); });
}

int32_t VBZELEx_GetILPValue(intptr_t repository, const char *class_name, const char *object_name,
                            const char *property_name, BSTR *value) {
    return Guarded([&] {
        return zelex::vb::ValueIntoString(value, [&](char *buffer, int32_t max) {
            // Reads at most 255 characters into the 256-byte buffer of ValueIntoString.
            return ZELEx_GetILPValue(AsRepository(repository), class_name, object_name, property_name, buffer, max);
        });
    });
}

int32_t VBZELEx_GetILPNames(intptr_t repository, const char *class_name, SAFEARRAY **result) {
    return Guarded([&] {
        if (result == nullptr) return int32_t{ZELEX_RC_INVALID_POINTER};
        return zelex::vb::TwoPassEnumeration(
            result, zelex::vb::kNameListBytes, [&](char *buffer, std::size_t size, int32_t *count) {
                return zelex::ListILPNames(AsRepository(repository), class_name, buffer, size, count);
            });
    });
}

int32_t VBZELEx_SetILPValue(intptr_t repository, const char *class_name, const char *object_name,
                            const char *property_name, const char *value) {
    // The value text is passed through as given; SetILPValue treats a null value as empty text.
    return ZELEx_SetILPValue(AsRepository(repository), class_name, object_name, property_name, value);
}

int32_t VBZELEx_SetILPDefault(intptr_t repository, const char *class_name, const char *property_name,
                              const char *value) {
    // Forwards to ZELEx_UpdateILPValue with the class and property only; no object is named.
    return ZELEx_UpdateILPValue(AsRepository(repository), class_name, property_name, value);
}

int32_t VBZELEx_GetCLPNames(intptr_t repository, const char *class_name, SAFEARRAY **result) {
    return Guarded([&] {
        if (result == nullptr) return int32_t{ZELEX_RC_INVALID_POINTER};
        return zelex::vb::TwoPassEnumeration(
            result, zelex::vb::kNameListBytes, [&](char *buffer, std::size_t size, int32_t *count) {
                // CLP names use the same 32-byte slots as ILP and class names.
                return zelex::ListCLPNames(AsRepository(repository), class_name, buffer, size, count);
            });
    });
}

int32_t VBZELEx_GetCLPValue(intptr_t repository, const char *class_name, const char *property_name, BSTR *value) {
    return Guarded([&] {
        return zelex::vb::ValueIntoString(value, [&](char *buffer, int32_t max) {
            // The same 255-character limit as the ILP value read.
            return ZELEx_GetCLPValue(AsRepository(repository), class_name, property_name, buffer, max);
        });
    });
}

int32_t VBZELEx_SetCLPValue(intptr_t repository, const char *class_name, const char *property_name, const char *value) {
    return ZELEx_SetCLPValue(AsRepository(repository), class_name, property_name, value);
}

int32_t VBZELEx_GetILPDataType(intptr_t repository, const char *class_name, const char *property_name,
                               int32_t *required, int32_t *data_type) {
    return Guarded(
        [&] { return zelex::vb::GetILPDataType(repository, class_name, property_name, required, data_type); });
}

}  // extern "C"
