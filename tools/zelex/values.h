// values.h - what the zelex tool knows of property values: the definitions
// of a class's properties, the tool's own check of a value given on the
// command line against its property's type and length, the rendering of a
// stored value, and the escaping of plain (script) output.
//
// The tool checks every value before anything is written, so that a
// command is refused whole with a message naming the property instead of
// storing a converted value:
//
//   string, text   at most the declared length in bytes
//   long, flag     a decimal integer within -2147483648..2147483647
//   double         a finite decimal or exponent number (strtod reads all)
//   uuid           8-4-4-4-12 hex digits, or "0" for the nil UUID
//   char           exactly one character
//   binary         exactly two hex digits for each declared byte
//
// Rendering is the inverse: doubles with the 17 significant digits that
// read back to the same value, binaries as lower-case hex.
#ifndef ZELEX_TOOL_VALUES_H
#define ZELEX_TOOL_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "moxrvapi.h"

namespace zelex_tool {

// One property definition of a class (an ILP or a CLP).
struct PropertyDef {
    std::string name;
    int32_t type = 0;
    int32_t length = 0;
    bool required = false;
    ZELData value{};  // the ILP's default or the CLP's value (length 0: none)
};

// The class's ILPs (or CLPs) in the class's order.  Returns the client code.
int32_t LoadIlps(ZELRV_Repository *repository, const std::string &cls, std::vector<PropertyDef> *out);
int32_t LoadClps(ZELRV_Repository *repository, const std::string &cls, std::vector<PropertyDef> *out);

// The definition named `name`, or null.
const PropertyDef *FindDef(const std::vector<PropertyDef> &defs, std::string_view name);

// "string", "long", ... for a type code.
const char *TypeName(int32_t type);

// Checks `text` against the definition and fills *value with its raw form.
// Returns "" or the problem (without the property's name).
std::string ParseValue(const PropertyDef &def, std::string_view text, ZELData *value);

// The text of a stored value of `type` (length 0: "").
std::string RenderValue(const ZELData &value, int32_t type);

// Plain output: a backslash, tab, newline and carriage return become
// "\\", "\t", "\n" and "\r", so that a record stays on one line.
std::string Escape(std::string_view text);

// Parses 8-4-4-4-12 hex digits (or "0", the nil UUID).  False otherwise.
bool ParseUuid(std::string_view text, unsigned char out[16]);

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_VALUES_H
