// json_values.h - property values as JSON, for the --json output of the
// listing verbs and for export and import (docs/export.md).
//
// A value is written by its type:
//
//   long, flag       a JSON integer
//   double           a JSON number (the shortest that reads back the same
//                    value); an infinity, which JSON cannot write, as the
//                    string "inf" or "-inf"
//   string, text,    a JSON string; a text that is not valid UTF-8 (the
//   char             store keeps 8-bit texts) as {"bytes": "<hex>"}
//   uuid             the string 8-4-4-4-12 of lower-case hex digits
//   binary           a string of two lower-case hex digits a byte
//   no value         null
//
// ParseJsonValue reads the same forms back, checked against the
// property's type and declared length.
#ifndef ZELEX_TOOL_JSON_VALUES_H
#define ZELEX_TOOL_JSON_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "moxrvapi.h"
#include "values.h"

namespace zelex_tool {

// Keys in the order they were added: a document lists properties in the
// class's order.
using Json = nlohmann::ordered_json;

// A text as a JSON string, or {"bytes": hex} when it is not valid UTF-8.
Json JsonText(std::string_view text);

// A stored value of `type` (length 0: null).
Json JsonValue(const ZELData &value, int32_t type);

// As JsonValue for a property that may have no value.
inline Json JsonValue(const ZELData *value, bool has_value, int32_t type) {
    return has_value && value != nullptr ? JsonValue(*value, type) : Json();
}

// Reads `json` as a value of the property `def` into *value (length 0:
// null, no value).  Returns "" or the problem, without the property's name.
std::string ParseJsonValue(const PropertyDef &def, const Json &json, ZELData *value);

// Prints `document` on stdout, indented two blanks, and a newline.
void PrintJson(const Json &document);

// Prints a JSON array on stdout element by element, as PrintJson prints the
// whole array, without holding the elements: Add prints one, Finish closes
// the array (call it once, at the end).
class JsonArrayPrinter {
public:
    void Add(const Json &element);
    void Finish();

private:
    std::size_t count_ = 0;
};

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_JSON_VALUES_H
