// list_field.cpp - ExtractListField: the n-th field of a separated list.
#include "list_field.h"

#include <cstring>

namespace zelex {

namespace {

// Copies at most kListFieldSize - 1 characters of [begin, end) into field.
void CopyField(const char *begin, std::size_t length, char *field) {
    if (length > kListFieldSize - 1) length = kListFieldSize - 1;
    std::memcpy(field, begin, length);
    field[length] = '\0';
}

}  // namespace

int ExtractListField(const char *list, int n, char separator, char *field) {
    if (field == nullptr) return 1;
    field[0] = '\0';
    if (list == nullptr) return 1;

    const char *next = std::strchr(list, separator);
    if (separator == '\0' || next == nullptr) {
        CopyField(list, std::strlen(list), field);
        return 1;
    }
    if (n < 1) return 1;

    const char *start = list;
    for (int skipped = 0; skipped < n - 1; ++skipped) {
        const char *sep = std::strchr(start, separator);
        if (sep == nullptr) return 1;  // fewer than n fields
        start = sep + 1;
    }
    const char *end = std::strchr(start, separator);
    CopyField(start, end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start), field);
    return 0;
}

}  // namespace zelex
