// list_field.h - picks one field out of a separated list (internal).
//
// Used by the class catalogue (walking the subclass list of a class) and by
// object deletion (walking the child lists of an object).
#ifndef ZELEX_CLASSES_LIST_FIELD_H
#define ZELEX_CLASSES_LIST_FIELD_H

#include <cstddef>

namespace zelex {

// Size of the field buffer that ExtractListField fills: a field holds at
// most 255 characters; a longer one is cut.
constexpr std::size_t kListFieldSize = 256;

// Copies field `n` (1-based) of `list`, whose fields are separated by
// `separator`, into `field` (kListFieldSize bytes, always terminated).
//
// Returns 0 when the field was found in a list that holds the separator.
// Returns 1 otherwise, and then:
//   - list null, n below 1, or fewer than n fields: `field` is empty;
//   - the list holds no separator: `field` is the whole list (for any n).
// A null `field` gives 1 and writes nothing.
int ExtractListField(const char *list, int n, char separator, char *field);

}  // namespace zelex

#endif  // ZELEX_CLASSES_LIST_FIELD_H
