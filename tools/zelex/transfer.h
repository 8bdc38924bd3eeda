// transfer.h - what export and import of the zelex tool share: the format
// of the file (docs/export.md) and the order of the classes.
//
// The file is JSON Lines: one JSON object a line, each with a "kind":
//
//   {"kind":"header","format":"zelex export","version":1}
//   {"kind":"class","name":...,"superclass":...,"clps":[...],"ilps":[...]}
//   {"kind":"object","class":...,"properties":{...}}
//   {"kind":"end","classes":N,"objects":M}
#ifndef ZELEX_TOOL_TRANSFER_H
#define ZELEX_TOOL_TRANSFER_H

#include <cstdint>
#include <string>
#include <vector>

#include "json_values.h"
#include "moxrvapi.h"
#include "values.h"

namespace zelex_tool {

constexpr const char kExportFormat[] = "zelex export";
constexpr int kExportVersion = 1;

// The classes every repository is made with.  The roots of the class
// trees come in this order in a file: managed objects before the
// associations between them.
constexpr const char *kTreeRoots[] = {"ManagedObject", "Inclusion", "Link"};
// A system class that no class may derive from.
constexpr const char kStatusNames[] = "StatusName";

// True for the classes every repository is made with.
bool IsSystemClass(const std::string &cls);

// Every class of the repository in the order of a file: StatusName, then
// each tree of kTreeRoots depth first, a superclass before its
// subclasses, subclasses in name order.  Returns the client code.
int32_t ClassesInFileOrder(ZELRV_Repository *repository, std::vector<std::string> *out);

// The definition of a class as a file gives it.
struct ClassDefinition {
    std::string name;
    std::string superclass;         // "" for a system class
    std::vector<PropertyDef> clps;  // every CLP with the class's value
    std::vector<PropertyDef> ilps;  // every ILP, inherited first
};

// Reads the definition of `cls` from the repository.  Returns the client code.
int32_t LoadClassDefinition(ZELRV_Repository *repository, const std::string &cls, ClassDefinition *out);

// The class line of a definition.
Json ClassLine(const ClassDefinition &definition);

// The property that tells the objects of a class apart in a file: "uuid"
// for a class with UUIDs, otherwise its first required property (a status
// name's "number"); null when there is none.
const PropertyDef *KeyProperty(const std::vector<PropertyDef> &ilps);

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_TRANSFER_H
