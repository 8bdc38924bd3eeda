// property_list.cpp - the caller-visible name/value list.
//
// Nodes are plain C records allocated one by one with calloc, so that
// callers may walk the list and ZELEx_Free / ZELEx_FreePropertyStruct
// release them with the same allocator.  None of these operations traces.
#include <cstdlib>
#include <cstring>

#include "zelex.h"

namespace {

// Copies `text` into a field of `size` bytes, cut to size - 1 characters.
template <size_t N>
void CopyField(char (&field)[N], const char *text) {
    size_t n = text ? strnlen(text, N - 1) : 0;
    std::memmove(field, text ? text : "", n);
    field[n] = '\0';
}

PropertyStruct *NewNode() { return static_cast<PropertyStruct *>(std::calloc(1, sizeof(PropertyStruct))); }

bool NameIs(const PropertyStruct *node, const char *name) {
    return std::strncmp(node->name, name, sizeof node->name) == 0;
}

}  // namespace

extern "C" ZELEX_API PropertyStruct *ZELEx_AllocPropertyStruct(int32_t count) {
    if (count < 1) return nullptr;
    PropertyStruct *first = NewNode();
    if (first == nullptr) return nullptr;
    PropertyStruct *last = first;
    for (int32_t i = 1; i < count; ++i) {
        last->next = NewNode();
        if (last->next == nullptr) return ZELEx_FreePropertyStruct(first);
        last = last->next;
    }
    return first;
}

extern "C" ZELEX_API PropertyStruct *ZELEx_FreePropertyStruct(PropertyStruct *list) {
    while (list != nullptr) {
        PropertyStruct *next = list->next;
        std::free(list);
        list = next;
    }
    return nullptr;
}

extern "C" ZELEX_API PropertyStruct *ZELEx_FindPropertyInPropertyStruct(PropertyStruct *list, const char *name) {
    if (name == nullptr) return nullptr;
    for (PropertyStruct *node = list; node != nullptr; node = node->next) {
        if (NameIs(node, name)) return node;
    }
    return nullptr;
}

extern "C" ZELEX_API int32_t ZELEx_IfPropertyExistInPropertyStruct(PropertyStruct *list, const char *name) {
    return ZELEx_FindPropertyInPropertyStruct(list, name) != nullptr ? 1 : 0;
}

extern "C" ZELEX_API int32_t ZELEx_AddToPropertyStruct(PropertyStruct *list, const PropertyStruct *record) {
    // The empty list has no last node to link to.
    if (list == nullptr || record == nullptr) return 0;
    PropertyStruct *node = NewNode();
    if (node == nullptr) return 0;
    CopyField(node->name, record->name);
    CopyField(node->value, record->value);
    PropertyStruct *last = list;
    while (last->next != nullptr) last = last->next;
    last->next = node;
    return 1;
}

extern "C" ZELEX_API int32_t ZELEx_DeleteFromPropertyStruct(PropertyStruct *list, const char *name) {
    if (list == nullptr || name == nullptr) return 0;
    if (NameIs(list, name)) {
        // The caller holds the first node: keep it and move the second
        // node's contents into it, or empty it when it is the only one.
        PropertyStruct *second = list->next;
        if (second == nullptr) {
            list->name[0] = '\0';
            list->value[0] = '\0';
        } else {
            std::memcpy(list, second, sizeof *list);
            std::free(second);
        }
        return 1;
    }
    for (PropertyStruct *previous = list; previous->next != nullptr; previous = previous->next) {
        PropertyStruct *node = previous->next;
        if (NameIs(node, name)) {
            previous->next = node->next;
            std::free(node);
            return 1;
        }
    }
    return 0;
}

extern "C" ZELEX_API int32_t ZELEx_SetValueInPropertyStruct(PropertyStruct *list, const char *name, const char *value) {
    PropertyStruct *node = ZELEx_FindPropertyInPropertyStruct(list, name);
    if (node == nullptr) return 0;
    CopyField(node->value, value);
    return 1;
}

extern "C" ZELEX_API int32_t ZELEx_CountPropertyStruct(PropertyStruct *list) {
    int32_t count = 0;
    for (; list != nullptr; list = list->next) ++count;
    return count;
}
