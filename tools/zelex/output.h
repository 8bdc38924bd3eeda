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
#include <utility>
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

// Rows of a listing that may be long, handed over one at a time: with
// `plain` each is printed as a record at once; otherwise the cells are
// kept packed in one buffer (no object per row or cell) and printed as a
// table by Finish, which must be called once at the end.
class RowSink {
public:
    RowSink(bool plain, Row header);
    void Add(const std::vector<std::string_view> &cells);
    void Finish();
    std::size_t rows() const { return rows_; }

private:
    bool plain_;
    Row header_;
    std::size_t rows_ = 0;
    std::string cells_;              // the table's cells, one after another
    std::vector<std::size_t> ends_;  // where each cell ends in cells_
    std::vector<std::size_t> width_;
};

// "(1 object)", "(3 objects)": the closing count line of a table listing.
void PrintCount(std::size_t count, std::string_view singular, std::string_view plural);

}  // namespace zelex_tool

#endif  // ZELEX_TOOL_OUTPUT_H
