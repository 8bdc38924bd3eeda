// property_nodes.h - a property list built from name/value pairs.
#ifndef ZELEX_TESTS_CLASSES_PROPERTY_NODES_H
#define ZELEX_TESTS_CLASSES_PROPERTY_NODES_H

#include <cstdio>
#include <utility>
#include <vector>

#include "zelex.h"

namespace classes_test {

// A property list built from name/value pairs, released with the object.
class Nodes {
public:
    using Pairs = std::vector<std::pair<const char *, const char *>>;
    explicit Nodes(const Pairs &pairs) {
        if (pairs.empty()) return;
        head_ = ZELEx_AllocPropertyStruct(static_cast<int32_t>(pairs.size()));
        PropertyStruct *node = head_;
        for (const auto &[name, value] : pairs) {
            std::snprintf(node->name, sizeof node->name, "%s", name);
            std::snprintf(node->value, sizeof node->value, "%s", value);
            node = node->next;
        }
    }
    ~Nodes() { ZELEx_FreePropertyStruct(head_); }
    Nodes(const Nodes &) = delete;
    Nodes &operator=(const Nodes &) = delete;
    PropertyStruct *get() const { return head_; }

private:
    PropertyStruct *head_ = nullptr;
};

}  // namespace classes_test

#endif  // ZELEX_TESTS_CLASSES_PROPERTY_NODES_H
