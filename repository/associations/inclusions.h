// inclusions.h - the inclusion enumeration, for the operations built on it
// (internal): recursive deletion, the allocating variants, the adapters.
//
// An inclusion is an object of the class "Inclusion" whose properties
// "parent_class"/"parent_uuid" and "child_class"/"child_uuid" name the
// object that includes and the object included.  Enumerating in the child
// direction lists the objects that a given object includes; in the parent
// direction, the objects that include it.
#ifndef ZELEX_ASSOCIATIONS_INCLUSIONS_H
#define ZELEX_ASSOCIATIONS_INCLUSIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelex.h"

namespace zelex {

enum class InclusionDirection { kChildren, kParents };

// The class of inclusion objects that the enumeration selects, and that the
// Ex operations use when their caller names none.
constexpr const char *kInclusionClass = "Inclusion";

// Bytes a copying call needs per related object counted: a name of at most
// 255 characters or a class name of at most 31, each with its separator
// (or, for the last, the terminator).
constexpr std::size_t kInclusionNameItemSize = ZELEX_INCLUSION_NAME_ITEM_SIZE;
constexpr std::size_t kInclusionClassItemSize = ZELEX_INCLUSION_CLASS_ITEM_SIZE;
// The longest name and class name the enumeration hands out.
constexpr std::size_t kInclusionNameMax = kInclusionNameItemSize - 2;
constexpr std::size_t kInclusionClassMax = kInclusionClassItemSize - 1;

// One object at the other end of an inclusion.
struct RelatedObject {
    std::string name;
    std::string class_name;
};

// What the enumeration does apart from the lookups.
struct InclusionQuery {
    InclusionDirection direction = InclusionDirection::kChildren;
    // Repeat the select of the inclusions while it reports 29 (the retry
    // count's attempts), or make a single attempt.
    bool retry = true;
};

// The work of a counting call, without its start and end lines and
// without touching the enumeration store: selects the inclusions of the
// object `uuid` in the query's direction, then looks each related object up
// with ZELEx_EnumObjects (class of the inclusion, the caller's `criteria`
// plus a "uuid" node linked to their end for the duration of the call and
// unlinked again on every path).  Appends to *related each related object
// that exists, matches every criterion and has exactly one object with its
// UUID, in inclusion order.  `class_name` (the given object's class) is
// used in the trace only.
// Returns the code of the last lookup, or the select's code when nothing
// was looked up; 18 when the working array cannot be allocated; 26 when a
// related object's name (or class name) is longer than kInclusionNameMax
// (kInclusionClassMax), which the lists could not hold.
int32_t CollectRelatedObjects(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                              PropertyStruct *criteria, const InclusionQuery &query,
                              std::vector<RelatedObject> *related);

// ZELEx_EnumChildInclusions / ZELEx_EnumParentInclusions.  `related`, when
// not null, also receives the related objects of a counting call (so that a
// caller can walk them without parsing the comma-separated lists).
int32_t EnumInclusions(ZELRV_Repository *repository, const ZELEx_UUID &uuid, const char *class_name,
                       PropertyStruct *criteria, uint32_t *count, char *names, char *classes,
                       InclusionDirection direction, std::vector<RelatedObject> *related = nullptr);

// The copying call of EnumInclusions into buffers of `names_size` and
// `classes_size` bytes: when the held lists do not fit them (another
// counting call came in between), writes nothing, releases what was held
// and gives 26.  Otherwise as EnumInclusions.
int32_t HandOverInclusions(InclusionDirection direction, uint32_t *count, char *names, std::size_t names_size,
                           char *classes, std::size_t classes_size);

}  // namespace zelex

#endif  // ZELEX_ASSOCIATIONS_INCLUSIONS_H
