// lookups.cpp - finding objects by UUID or by name (see lookups.h).
#include "lookups.h"

#include <cstdio>
#include <cstring>

namespace zelex_tool {

// Allocates room for one criterion and adds property == value. If the allocation fails, criteria
// stays null; the result of Add is not checked.
Equality::Equality(const char *property, int32_t type, int32_t length, const void *value) {
    if (ZELRV_ObjectCriteria_Allocate(&criteria, 1) == 0)
        ZELRV_ObjectCriteria_Add(criteria, property, type, length, value, 0, 1);
}

std::string UuidText(const ZELEx_UUID &uuid) {
    char text[40];
    const unsigned char *b = uuid.bytes;
    // The 16 bytes become 32 lower-case hex digits plus four dashes, 36 characters, which with the
    // NUL fits in 40.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string Label(const Item &item) { return item.cls + " " + (item.name.empty() ? UuidText(item.uuid) : item.name); }

std::string TextOf(ZELRV_Object *object, const char *name) {
    // One byte more than ZELRV_DATA_MAX holds the terminating NUL. Any nonzero return code gives
    // "".
    char text[ZELRV_DATA_MAX + 1] = "";
    if (ZELRV_ObjectProperty_CopyText(object, name, ZELRV_DATA_MAX, text) != 0) return {};
    return text;
}

bool UuidOf(ZELRV_Object *object, const char *name, ZELEx_UUID *uuid) {
    int32_t length = 0;
    const ZELData *value = nullptr;
    unsigned char has_value = 0;
    // Accepts only a present value of exactly 16 bytes; otherwise *uuid is left untouched.
    if (ZELRV_ObjectProperty_GetByName(object, name, nullptr, &length, &value, &has_value) != 0 || value == nullptr ||
        has_value == 0 || length != 16)
        return false;
    std::memcpy(uuid->bytes, value->data, 16);
    return true;
}

int32_t FindByUuid(ZELRV_Repository *repository, const std::string &cls, const ZELEx_UUID &uuid, int32_t *count,
                   std::string *name) {
    Equality criteria("uuid", ZELRV_TYPE_UUID, 16, uuid.bytes);
    SelectedObjects found;
    // *count is copied out even when the select fails.
    const int32_t rc = ZELRV_ObjectList_Select(repository, cls.c_str(), criteria.criteria, nullptr, 0, &found.list,
                                               &found.count, 0, nullptr);
    *count = found.count;
    // Returns before reading any object when the select failed, found nothing or no name is
    // wanted. The list is freed by SelectedObjects on every return.
    if (rc != 0 || found.count == 0 || name == nullptr) return rc;
    ZELRV_Object *object = nullptr;
    // Only the first object of the list is read; with several matches, the name is that of
    // whichever comes first.
    ZELRV_Object_GetNext(found.list, &object, nullptr);
    if (object != nullptr) *name = TextOf(object, "name");
    return 0;
}

int32_t FindByName(ZELRV_Repository *repository, const std::string &cls, const std::string &name, int32_t *count,
                   ZELEx_UUID *uuid) {
    Equality criteria("name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str());
    SelectedObjects found;
    const int32_t rc = ZELRV_ObjectList_Select(repository, cls.c_str(), criteria.criteria, "uuid", 0, &found.list,
                                               &found.count, 0, nullptr);
    *count = found.count;
    if (rc != 0 || found.count == 0 || uuid == nullptr) return rc;
    ZELRV_Object *object = nullptr;
    ZELRV_Object_GetNext(found.list, &object, nullptr);
    // A missing or malformed uuid property is ignored, leaving *uuid as it was.
    if (object != nullptr) UuidOf(object, "uuid", uuid);
    return 0;
}

}  // namespace zelex_tool
