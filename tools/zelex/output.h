// output.h - how the verbs of the zelex tool print what they list.
//
// By default a verb prints a readable table: a header row and one row an
// item, the columns aligned two blanks apart.  With --plain it prints the
// same rows without the header: one record a line, its fields separated by
// a tab, each field escaped (values.h: Escape) so that tabs, newlines and
// backslashes in values cannot break the record.  Lists that the library
// hands back comma-separated are split with SplitList first.
#ifndef ZELEX_TOOL_OUTPUT_H
#define ZELEX_TOOL_OUTPUT_H

#include <string>
#include <string_view>
#include <vector>

namespace zelex_tool {

using Row = std::vector<std::string>;

// The items of a comma-separated list; an empty text has none.
std::vector<std::string> SplitList(std::string_view text);

// Prints `rows` as columns under `header` on stdout.
void PrintTable(const Row &header, const std::vector<Row> &rows);

// Prints each item on a line of its own on stdout (--plain), escaped.
void PrintLines(const std::vector<std::string> &items);

// With `plain` the rows as records (tab-separated, escaped, no header),
// else as a table under `header`.
void PrintRows(bool plain, const Row &header, const std::vector<Row> &rows);

// "(1 object)", "(3 objects)": the closing count line of a table listing.
void PrintCount(std::size_t count, std::string_view singular, std::string_view plural);

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_OUTPUT_H
