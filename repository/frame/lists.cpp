// lists.cpp - the comma-separated list builders (see lists.h).
#include "frame/lists.h"

#include <cstdlib>
#include <cstring>

namespace zelex {

void AppendToList(char *list, const char *item) {
    if (list == nullptr) return;
    if (item == nullptr) {
        list[0] = '\0';
        return;
    }
    if (list[0] != '\0') std::strcat(list, ",");
    std::strcat(list, item);
}

char *AppendToAllocatedList(char *list, const char *item) {
    if (item == nullptr) item = "";
    size_t list_length = list ? std::strlen(list) : 0;
    size_t item_length = std::strlen(item);
    // The 2 extra bytes hold the comma and the terminator: "a,b" plus "c" takes 3 + 1 + 2 = 6
    // bytes for "a,b,c".
    char *result = static_cast<char *>(std::malloc(list_length + item_length + 2));
    if (result == nullptr) return nullptr;
    char *end = result;
    // Only a null list skips the comma; an empty non-null list gives ",item".
    if (list != nullptr) {
        std::memcpy(end, list, list_length);
        end += list_length;
        *end++ = ',';
    }
    std::memcpy(end, item, item_length);
    end[item_length] = '\0';
    // The old list is freed only after the copy, so a failed allocation above leaves it intact.
    std::free(list);
    return result;
}

}  // namespace zelex
