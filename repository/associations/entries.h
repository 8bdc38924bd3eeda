// entries.h - the fixed lists of entries that the association operations
// add to object criteria and property lists (class names and UUIDs of the
// two ends), each with the message written when it cannot be added.
#ifndef ZELEX_ASSOCIATIONS_ENTRIES_H
#define ZELEX_ASSOCIATIONS_ENTRIES_H

#include <cstdint>
#include <initializer_list>

#include "frame/moxrvapi.h"
#include "zelex.h"

namespace zelex {

// Class names are passed with the width of a class name in the repository,
// whatever their actual length; the store reads a text up to its terminator.
constexpr int32_t kClassNameLength = 30;

// One entry and its failure message, a printf format that receives the
// code (null: no message).
struct AssociationEntry {
    const char *name;
    int32_t type;
    int32_t length;
    const void *value;
    const char *failure;
};

// Where a failure message goes.
enum class Report { kTrace, kStdout };

// Adds each entry as an equality criterion (no-value flag 0), in order.
// The first that fails writes its message and ends the walk.  Returns 0 or
// that code.
int32_t AddCriteria(ZELRV_ObjectCriteria *criteria, std::initializer_list<AssociationEntry> entries,
                    Report report = Report::kTrace);

// Adds each entry to a property list (no-value flag 0), likewise.
int32_t AddProperties(ZELRV_PropertyList *list, std::initializer_list<AssociationEntry> entries);

// The four criteria that find the inclusions between a parent and a child
// ("child_class", "child_uuid", "parent_class", "parent_uuid"), with their
// trace lines.
int32_t AddInclusionEnds(ZELRV_ObjectCriteria *criteria, const char *parent_class, const ZELEx_UUID &parent_uuid,
                         const char *child_class, const ZELEx_UUID &child_uuid);

// ZELEx_GetUuidByClassAndName in an attempt loop of its own: repeated while
// it reports 29.
int32_t LookUpUuid(ZELRV_Repository *repository, const char *class_name, const char *object_name, ZELEx_UUID *uuid);

// Writes `text` to standard output as one whole line (a line end is added
// where it has none) and flushes it.
void PrintLine(const char *text);

}  // namespace zelex

#endif  // ZELEX_ASSOCIATIONS_ENTRIES_H
