// ilp_definitions.cpp - definitions read once per class (see ilp_definitions.h).
#include "classes/ilp_definitions.h"

#include <cstring>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

IlpDefinitions::~IlpDefinitions() {
    // Frees each list selected for a class. Copying is deleted, so each list is freed only once.
    for (auto &entry : lists_) ZELRV_InstancePropertyList_Free(&entry.second);
}

int32_t IlpDefinitions::Get(const char *class_name, const char *property_name, InstancePropertyRecord *record) {
    // Without a class name there is nothing to key a list by, so the lookup goes straight to
    // ZELEx_GetILPDataType and nothing is kept.
    if (class_name == nullptr) return ZELEx_GetILPDataType(repository_, class_name, property_name, record);
    if (record == nullptr || property_name == nullptr) return ZELRV_RC_INVALID_POINTER;
    auto found = lists_.find(class_name);
    if (found == lists_.end()) {
        QueryResources res;
        const int32_t rc = RetryLoop(res, [&] {
            return ZELRV_InstancePropertyDefList_Select(repository_, class_name, "*", &res.ilp_list);
        });
        if (rc != 0) return rc;  // res releases whatever the select left
        found = lists_.emplace(class_name, res.ilp_list).first;
        // Clearing res.ilp_list stops res from freeing the list that the map now owns.
        res.ilp_list = nullptr;  // kept until destruction
    }
    std::memset(record, 0, sizeof *record);
    record->marker = 1;
    return ZELRV_InstancePropertyDef_Get(found->second, property_name, record, 0);
}

}  // namespace zelex
