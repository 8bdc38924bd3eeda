// select.cpp - selecting the object a name or a UUID names (see select.h).
#include "objects/select.h"

#include <cstring>

namespace zelex {
namespace {

// The trace texts are fixed formats chosen by each operation; their
// arguments are documented with SelectTrace.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... Args>
void TraceStep(const char *format, Args... args) {
    // A null format writes nothing, which lets each operation leave steps out of its trace.
    if (format != nullptr) TraceMessage(format, args...);
}
#pragma GCC diagnostic pop

}  // namespace

// Runs allocate, add and select in that order. found.step is moved on before each step, so a
// failing code says which step it came from, and the first failure returns at once.
ObjectSelection SelectObject(ZELRV_Repository *repository, const char *class_name, ObjectKey key,
                             const char *property_names, int32_t rows, QueryResources &res, const SelectTrace &trace) {
    ObjectSelection found;
    found.code = ZELRV_ObjectCriteria_Allocate(&res.object_criteria, 1);
    if (found.code != 0) {
        TraceStep(trace.allocate_failed, found.code);
        return found;
    }
    TraceStep(trace.allocated);

    found.step = ObjectSelection::Step::kAdd;
    // A UUID key wins over a name, and its criterion always spans the full size of the UUID's
    // bytes.
    if (key.uuid != nullptr) {
        found.code = ZELRV_ObjectCriteria_Add(res.object_criteria, "uuid", ZELRV_TYPE_UUID, sizeof key.uuid->bytes,
                                              key.uuid->bytes, 0, 1);
    } else {
        // A null name becomes the criterion name == "", whose length is 0.
        const char *name = key.name != nullptr ? key.name : "";
        found.code = ZELRV_ObjectCriteria_Add(res.object_criteria, "name", ZELRV_TYPE_STRING,
                                              static_cast<int32_t>(std::strlen(name)), name, 0, 1);
    }
    if (found.code != 0) {
        TraceStep(trace.add_failed, found.code);
        return found;
    }
    // TraceText stands in for a null name or class, as SelectTrace describes for "(null)".
    TraceStep(trace.added, TraceText(key.name), TraceText(class_name));
    TraceStep(trace.selecting, TraceText(property_names));

    found.step = ObjectSelection::Step::kSelect;
    // The select fills both counts: objects matched and properties selected for each.
    found.code = ZELRV_ObjectList_Select(repository, class_name, res.object_criteria, property_names, rows,
                                         &res.object_list, &found.objects, 0, &found.properties);
    return found;
}

int32_t SelectObjectWithRetries(ZELRV_Repository *repository, const char *class_name, ObjectKey key,
                                const char *property_names, int32_t rows, QueryResources &res, const SelectTrace &trace,
                                ObjectSelection *selection) {
    bool select_ran = false;
    // select_ran lives outside the lambda so it stays true across attempts, even when a later
    // attempt fails before its select.
    return RetryLoopWithFinal(res, [&](bool &final) -> int32_t {
        *selection = SelectObject(repository, class_name, key, property_names, rows, res, trace);
        select_ran = select_ran || selection->selected();
        selection->select_ran = select_ran;
        // A failure to build the criteria marks the attempt as final, so only select failures can
        // lead to another attempt.
        final = !selection->selected();
        if (selection->selected() && selection->code == 0) {
            TraceStep(trace.selected, selection->objects, selection->properties, selection->code);
        } else if (selection->selected() && selection->code != ZELRV_RC_DATABASE) {
            TraceStep(trace.select_failed, selection->code);
        }
        return selection->code;
    });
}

}  // namespace zelex
