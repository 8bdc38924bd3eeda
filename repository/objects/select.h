// select.h - how an operation on one object finds it: criteria naming the
// object (by name within its class, or by UUID) and the select of the
// objects they match, with the trace lines the operation writes on the way.
#ifndef ZELEX_OBJECTS_SELECT_H
#define ZELEX_OBJECTS_SELECT_H

#include <cstdint>

#include "frame/frame.h"
#include "zelex.h"

namespace zelex {

// The object an operation works on: named within its class, or by UUID.
struct ObjectKey {
    const char *name = nullptr;  // used when `uuid` is null; null selects the name ""
    const ZELEx_UUID *uuid = nullptr;

    static ObjectKey ByName(const char *name) { return ObjectKey{name, nullptr}; }
    static ObjectKey ByUuid(const ZELEx_UUID &uuid) { return ObjectKey{nullptr, &uuid}; }
};

// The trace lines an operation writes while its object is selected; each
// is a printf format, and a null one writes no line.
//   allocate_failed - the criteria could not be allocated; receives the code
//   allocated       - the criteria were allocated
//   add_failed      - the criterion could not be added; receives the code
//   added           - the criterion was added; receives the object's name
//                     ("(null)" when there is none) and the class name
//   selecting       - written just before the select; receives the
//                     property names selected ("(null)" for all)
//   select_failed   - (SelectObjectWithRetries) the select failed with a
//                     code other than 29; receives the code
//   selected        - (SelectObjectWithRetries) the select succeeded;
//                     receives the numbers of objects and properties and
//                     the code
struct SelectTrace {
    const char *allocate_failed = nullptr;
    const char *allocated = nullptr;
    const char *add_failed = nullptr;
    const char *added = nullptr;
    const char *selecting = nullptr;
    const char *select_failed = nullptr;
    const char *selected = nullptr;
};

// What one selection did.
struct ObjectSelection {
    enum class Step { kAllocate, kAdd, kSelect };
    int32_t code = 0;             // the code of the last step run
    Step step = Step::kAllocate;  // the step that gave `code` (kSelect: the criteria were built)
    int32_t objects = 0;          // objects matched
    int32_t properties = 0;       // properties selected of each
    bool select_ran = false;      // (SelectObjectWithRetries) some attempt reached the select

    // True when the select ran; only then is a database error (29) worth
    // another attempt: a failure to build the criteria ends the operation.
    bool selected() const { return step == Step::kSelect; }
};

// One attempt at selecting the objects of `class_name` that `key` names:
// allocates res.object_criteria with the one equality criterion on "name"
// or "uuid", then selects `property_names` (null: all) into
// res.object_list with `rows` as the fetch hint.  Writes the lines of
// `trace` as it goes.  Whatever it allocated stays in `res`.
ObjectSelection SelectObject(ZELRV_Repository *repository, const char *class_name, ObjectKey key,
                             const char *property_names, int32_t rows, QueryResources &res, const SelectTrace &trace);

// SelectObject in the frame's retry loop: a 29 from the select is tried
// again, a failure to build the criteria ends the loop.  Returns the
// loop's code; *selection (not null) tells what the last attempt did.
int32_t SelectObjectWithRetries(ZELRV_Repository *repository, const char *class_name, ObjectKey key,
                                const char *property_names, int32_t rows, QueryResources &res, const SelectTrace &trace,
                                ObjectSelection *selection);

}  // namespace zelex

#endif  // ZELEX_OBJECTS_SELECT_H
