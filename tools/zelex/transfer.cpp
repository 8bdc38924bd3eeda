// transfer.cpp - the file format and class order of export and import
// (see transfer.h).
#include "transfer.h"

#include <algorithm>

#include "verb.h"

namespace zelex_tool {

bool IsSystemClass(const std::string &cls) {
    // The status-names class and every tree root count as system classes.
    return cls == kStatusNames || std::find(std::begin(kTreeRoots), std::end(kTreeRoots), cls) != std::end(kTreeRoots);
}

int32_t ClassesInFileOrder(ZELRV_Repository *repository, std::vector<std::string> *out) {
    // The status-names class comes first, then each root's tree in the order of kTreeRoots.
    out->push_back(kStatusNames);
    for (const char *root : kTreeRoots) {
        // Depth first with a stack of its own: a deep tree cannot overflow
        // the call stack.
        std::vector<std::string> stack = {root};
        // Each class is output when popped and its subclasses are pushed after it. This gives
        // pre-order: every class comes before its subclasses.
        while (!stack.empty()) {
            std::string cls = std::move(stack.back());
            stack.pop_back();
            std::vector<std::string> below;
            // Returns at the first failing call; out keeps the classes added so far.
            if (const int32_t rc = DirectSubclasses(repository, cls, &below); rc != 0) return rc;
            out->push_back(std::move(cls));
            // Subclasses are pushed in reverse so that they pop in the order DirectSubclasses
            // gave. For A, B, C, the pushes are C, B, A, so A's subtree is listed first.
            for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back(std::move(*it));
        }
    }
    return 0;
}

int32_t LoadClassDefinition(ZELRV_Repository *repository, const std::string &cls, ClassDefinition *out) {
    *out = ClassDefinition{};
    out->name = cls;
    int32_t rc = LoadClps(repository, cls, &out->clps);
    if (rc == 0) rc = LoadIlps(repository, cls, &out->ilps);
    if (rc != 0) return rc;
    // superclass stays empty when the class has no super_class_name property.
    if (const PropertyDef *super = FindDef(out->clps, "super_class_name"); super != nullptr)
        out->superclass = RenderValue(super->value, super->type);
    return 0;
}

Json ClassLine(const ClassDefinition &definition) {
    Json clps = Json::array(), ilps = Json::array();
    for (const PropertyDef &p : definition.clps) {
        clps.push_back({{"name", p.name},
                        {"type", TypeName(p.type)},
                        {"length", p.length},
                        {"value", JsonValue(p.value, p.type)}});
    }
    for (const PropertyDef &p : definition.ilps) {
        ilps.push_back({{"name", p.name},
                        {"type", TypeName(p.type)},
                        {"length", p.length},
                        {"required", p.required},
                        {"default", JsonValue(p.value, p.type)}});
    }
    // Json keeps keys in insertion order, so each class line writes its fields in this order.
    return {{"kind", "class"},
            {"name", definition.name},
            {"superclass", definition.superclass},
            {"clps", std::move(clps)},
            {"ilps", std::move(ilps)}};
}

// Prefers a "uuid" property of UUID type. A "uuid" of another type falls through to the first
// required property in ilps order, and nullptr is returned when there is neither.
const PropertyDef *KeyProperty(const std::vector<PropertyDef> &ilps) {
    const PropertyDef *uuid = FindDef(ilps, "uuid");
    if (uuid != nullptr && uuid->type == ZELRV_TYPE_UUID) return uuid;
    for (const PropertyDef &p : ilps)
        if (p.required) return &p;
    return nullptr;
}

}  // namespace zelex_tool
