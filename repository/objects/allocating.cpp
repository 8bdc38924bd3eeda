// allocating.cpp - queries that answer in one call with results the library
// allocates: an object's properties as an allocated property list, the
// matching object names as an allocated comma-separated list, and the
// children or parents of an object as two allocated lists.  Each makes a
// single attempt (no retry loop).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "associations/inclusions.h"
#include "frame/frame.h"
#include "frame/lists.h"
#include "objects/enum_criteria.h"
#include "objects/lookup.h"
#include "objects/select.h"
#include "zelex.h"

namespace zelex {
namespace {

int32_t MaBuildObjectStructure(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                               PropertyStruct **list, int32_t *count) {
    // The out-parameters hold "nothing" before anything can fail, so that a
    // caller that releases *list on every path never frees a stale pointer.
    if (list == nullptr || count == nullptr) return ZELEX_RC_INVALID_POINTER;
    *list = nullptr;
    *count = 0;

    static constexpr SelectTrace kTrace{
        .allocate_failed = "Unable to allocate object criteria - rc %d\n",
        .add_failed = "Unable to add to criteria list - rc %d\n",
    };
    QueryResources res;
    const ObjectSelection found =
        SelectObject(repository, class_name, ObjectKey::ByName(object_name), nullptr, 1000, res, kTrace);
    if (!found.selected()) return found.code;
    if (found.code != 0 || found.objects == 0) {
        TraceMessage("Unable to select object - rc = %d, number = %d\n", found.code, found.objects);
        return found.code;
    }

    *count = found.properties;
    *list = ZELEx_AllocPropertyStruct(found.properties);
    if (*list == nullptr) return ZELEX_RC_NO_MEMORY;

    ZELRV_Object *object = nullptr;
    int32_t rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
    if (rc == ZELRV_RC_MORE_DATA) rc = 0;  // several objects of that name: the first
    // Every property, "uuid" and "name" included, one node each.
    PropertyStruct *node = *list;
    for (int32_t index = 0; rc == 0 && index < found.properties && node != nullptr; ++index, node = node->next) {
        rc = ZELRV_ObjectProperty_GetByIndex(res.object_list, index, node->name, nullptr, nullptr, nullptr, nullptr);
        if (rc != 0) break;
        int32_t type = 0;
        int32_t length = 0;
        const ZELData *value = nullptr;
        rc = ZELRV_ObjectProperty_GetByName(object, node->name, &type, &length, &value, nullptr);
        if (rc == 0) rc = ZELEx_ZELDataToString(value, type, length, node->value, ZELEX_PROPERTY_VALUE_SIZE - 1);
    }
    res.Release();
    if (rc == ZELRV_RC_NO_MATCH) rc = 0;
    MoveAlarmsetSecond(*list);
    return rc;
}

// Appends items to a comma-separated list the library allocated (or to no
// list), with the result AppendToAllocatedList gives, but growing the block
// geometrically: appending n items copies O(n) bytes in all instead of the
// whole list once per item.  After every append *list holds the current
// list; an append that finds no memory leaves it as it was.
class AllocatedListAppender {
public:
    explicit AllocatedListAppender(char **list)
        : list_(list),
          has_list_(*list != nullptr),
          length_(has_list_ ? std::strlen(*list) : 0),
          capacity_(has_list_ ? length_ + 1 : 0) {}

    // Makes room for appending an item of `item_length` characters, so that
    // the Append that follows cannot fail.  False when memory is short.
    bool Reserve(std::size_t item_length) {
        const std::size_t needed = Needed(item_length);
        if (needed <= capacity_) return true;
        const std::size_t grown = std::max(needed, capacity_ * 2);
        char *block = static_cast<char *>(std::realloc(*list_, grown));
        if (block == nullptr) return false;
        *list_ = block;
        capacity_ = grown;
        return true;
    }

    bool Append(const char *item, std::size_t item_length) {
        if (!Reserve(item_length)) return false;
        char *end = *list_ + length_;
        if (has_list_) *end++ = ',';
        std::memcpy(end, item, item_length);
        end[item_length] = '\0';
        length_ = Needed(item_length) - 1;
        has_list_ = true;
        return true;
    }

private:
    // Bytes the list needs with the item: a separator unless there was no
    // list at all (an empty allocated list gets one, as with
    // AppendToAllocatedList), the item and the terminator.
    std::size_t Needed(std::size_t item_length) const { return length_ + (has_list_ ? 1 : 0) + item_length + 1; }

    char **list_;
    bool has_list_;
    std::size_t length_;
    std::size_t capacity_;
};

int32_t MaEnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                      int32_t *match_count, char **list, int32_t names) {
    SetOperationName("ZELEx_MaEnumObjects");
    TraceMessage("Started..");
    int32_t unused_count = 0;
    if (match_count == nullptr) match_count = &unused_count;
    *match_count = 0;
    if (list == nullptr) {
        TraceMessage("End, rc = %d", ZELEX_RC_INVALID_POINTER);
        return ZELEX_RC_INVALID_POINTER;
    }

    QueryResources criteria_res;
    int32_t rc = BuildEnumCriteria(repository, class_name, criteria, criteria_res);
    if (rc != 0) {
        TraceMessage("End, rc = %d", rc);
        return rc;
    }

    const char *property = names != 0 ? "name" : "class_name";
    QueryResources res;
    rc = ZELRV_ObjectList_Select(repository, class_name, criteria_res.object_criteria, property, 10, &res.object_list,
                                 match_count, 0, nullptr);
    if (rc != 0) {
        TraceMessage("Select failed, rc = %d", rc);
    } else {
        TraceMessage("Select rc = %d. We have %ld matches", rc, static_cast<long>(*match_count));
        if (*match_count > 0) {
            TraceMessage("Now build the comma separated list");
            AllocatedListAppender appender(list);
            for (;;) {
                ZELRV_Object *object = nullptr;
                rc = ZELRV_Object_GetNext(res.object_list, &object, nullptr);
                if (rc != 0 && rc != ZELRV_RC_MORE_DATA) break;
                int32_t type = 0;
                const ZELData *value = nullptr;
                rc = ZELRV_ObjectProperty_GetByName(object, property, &type, nullptr, &value, nullptr);
                if (rc != 0) break;
                char item[ZELRV_DATA_MAX + 1];
                rc = type == ZELRV_TYPE_TEXT ? ZELRV_Data_ToText(value, ZELRV_DATA_MAX, item)
                                             : ZELRV_Data_ToString(value, ZELRV_DATA_MAX, item);
                if (rc != 0) break;
                // Out of memory: the caller keeps the list as it stands.
                if (!appender.Append(item, std::strlen(item))) {
                    rc = ZELEX_RC_NO_MEMORY;
                    break;
                }
            }
            if (rc == ZELRV_RC_END_OF_DATA) rc = 0;
        }
    }
    res.Release();
    criteria_res.Release();
    TraceMessage("End, rc = %d", rc);
    return rc;
}

int32_t MaEnumInclusions(InclusionDirection direction, ZELRV_Repository *repository, ZELEx_UUID uuid,
                         const char *class_name, PropertyStruct *criteria, int32_t *count, char **names,
                         char **classes) {
    SetOperationName(direction == InclusionDirection::kChildren ? "ZELEx_EnumChildInclusions"
                                                                : "ZELEx_EnumParentInclusions");
    TraceMessage("Started..");
    TraceMessage("Query the database");
    if (count == nullptr || names == nullptr || classes == nullptr) {
        TraceMessage("End, rc = %d", ZELEX_RC_INVALID_POINTER);
        return ZELEX_RC_INVALID_POINTER;
    }
    *count = 0;

    // The objects found go straight to the caller's lists: nothing is kept
    // between calls.
    std::vector<RelatedObject> related;
    int32_t rc = CollectRelatedObjects(repository, uuid, class_name, criteria,
                                       InclusionQuery{.direction = direction, .retry = false}, &related);
    AllocatedListAppender name_list(names);
    AllocatedListAppender class_list(classes);
    int32_t found = 0;
    for (const RelatedObject &object : related) {
        // Both lists grow or neither: they stay in step.
        if (!name_list.Reserve(object.name.size()) || !class_list.Reserve(object.class_name.size())) {
            rc = ZELEX_RC_NO_MEMORY;
            break;
        }
        name_list.Append(object.name.c_str(), object.name.size());
        class_list.Append(object.class_name.c_str(), object.class_name.size());
        ++found;
    }
    *count = found;
    TraceMessage("End, rc = %d", rc);
    return rc;
}

}  // namespace
}  // namespace zelex

extern "C" {

int32_t ZELEx_MaBuildObjectStructure(ZELRV_Repository *repository, const char *class_name, const char *object_name,
                                     PropertyStruct **list, int32_t *count) {
    return zelex::Guarded(
        [&] { return zelex::MaBuildObjectStructure(repository, class_name, object_name, list, count); });
}

int32_t ZELEx_MaEnumObjects(ZELRV_Repository *repository, const char *class_name, PropertyStruct *criteria,
                            int32_t *match_count, char **list, int32_t names) {
    return zelex::Guarded(
        [&] { return zelex::MaEnumObjects(repository, class_name, criteria, match_count, list, names); });
}

int32_t ZELEx_MaEnumChildInclusions(ZELRV_Repository *repository, ZELEx_UUID parent, const char *class_name,
                                    PropertyStruct *criteria, int32_t *count, char **names, char **classes) {
    return zelex::Guarded([&] {
        return zelex::MaEnumInclusions(zelex::InclusionDirection::kChildren, repository, parent, class_name, criteria,
                                       count, names, classes);
    });
}

int32_t ZELEx_MaEnumParentInclusions(ZELRV_Repository *repository, ZELEx_UUID child, const char *class_name,
                                     PropertyStruct *criteria, int32_t *count, char **names, char **classes) {
    return zelex::Guarded([&] {
        return zelex::MaEnumInclusions(zelex::InclusionDirection::kParents, repository, child, class_name, criteria,
                                       count, names, classes);
    });
}

}  // extern "C"
