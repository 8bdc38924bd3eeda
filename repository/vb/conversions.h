// conversions.h - the values that Visual Basic-style callers exchange with
// the VBZELEx_ functions, converted to and from the library's own forms:
// name/value arrays <-> property lists, comma-separated lists -> string
// arrays, 8-bit texts -> wide strings.  Each conversion reports success
// (true) or failure (false); the entry points turn a failure into 44.
// Nothing here keeps state between calls.
#ifndef ZELEX_VB_CONVERSIONS_H
#define ZELEX_VB_CONVERSIONS_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "automation.h"
#include "vbzelex.h"
#include "zelex.h"

namespace zelex::vb {

// Longest name / value taken from a PropertyPair, in bytes of the current
// locale's multibyte form (a character is never cut in half).
constexpr std::size_t kPairNameMax = 99;
constexpr std::size_t kPairValueMax = 254;
// Longest element taken from a comma-separated list.
constexpr std::size_t kListElementMax = 255;

// Fills the nodes of `list` from the elements of the one-dimensional
// name/value array `array`, one node per element, in order, until the
// nodes or the elements run out.  Names keep at most kPairNameMax bytes,
// values kPairValueMax, converted from wide characters with the current
// locale.  Fails when the bounds or the data cannot be read, the elements
// are not PropertyPair records, a pair has an empty name or value (that
// node is emptied; the nodes before it stay filled), or a text cannot be
// converted in the current locale.
bool PropertyArrayToList(SAFEARRAY *array, PropertyStruct *list);

// Makes the caller's name/value array hold the first `count` nodes of
// `list` as wide strings.  A null *array becomes a new array of `count`
// elements with lower bound 1; an existing one (of PropertyPair elements)
// is resized to `count` elements with lower bound 0.  Elements for which
// the list has no node are empty.  A new array is stored in *array only on
// success.  Fails when an array step or a string fails, or a text cannot
// be converted in the current locale.
bool PropertyListToArray(const PropertyStruct *list, SAFEARRAY **array, int32_t count);

// Makes the caller's string array hold `count` elements, lower bound 1,
// filled from the comma-separated `list` (null: all empty) as 8-bit bytes.
// A null *array becomes a new one (stored only on success); an existing one
// must be a one-dimensional string array and is resized.  Elements the list
// does not reach are empty.
bool ListToStringArray(const char *list, SAFEARRAY **array, int32_t count);

// Makes the caller's string array hold one element per text of `strings`
// (bytes unchanged, commas included), lower bound 1, as ListToStringArray.
bool StringsToStringArray(const std::vector<std::string_view> &strings, SAFEARRAY **array);

// A new wide string holding `text` (null: empty) converted with the
// current locale, exactly as many characters long as the conversion gives;
// null when the text cannot be converted or memory is short.
BSTR ToWideString(const char *text);

// Delivers the elements of one comma-separated list in order: the text up
// to the next comma or the end, cut to kListElementMax characters.  Empty
// elements are delivered (one after a trailing comma; an empty list is one
// empty element).  Each call traces "Started..." under the operation name
// "__GetListElement", and "Ended..." after an element that a comma
// followed.  The position belongs to this reader alone.
class ListElementReader {
public:
    explicit ListElementReader(const char *list) : next_(list), done_(list == nullptr) {}
    // Stores the next element in *element and returns true, or returns
    // false after the last one.
    bool NextListElement(std::string_view *element);

private:
    const char *next_;
    bool done_;
};

}  // namespace zelex::vb

#endif  // ZELEX_VB_CONVERSIONS_H
