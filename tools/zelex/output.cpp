// output.cpp - tables and plain lines of the zelex tool (see output.h).
#include "output.h"

#include "values.h"

#include <algorithm>
#include <cstdio>

namespace zelex_tool {

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> items;
    // Only an empty text gives no items; "," gives two empty items.
    if (text.empty()) return items;
    std::size_t start = 0;
    // "a,,b" gives "a", "" and "b"; a trailing comma gives a trailing empty item.
    for (std::size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
        items.emplace_back(text.substr(start, comma - start));
    items.emplace_back(text.substr(start));
    return items;
}

void PrintTable(const Row &header, const std::vector<Row> &rows) {
    // Widths start from the header and grow with each row's cells. Cells beyond the header's
    // columns do not affect the widths.
    std::vector<std::size_t> width(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) width[c] = header[c].size();
    for (const Row &row : rows)
        for (std::size_t c = 0; c < row.size() && c < width.size(); ++c) width[c] = std::max(width[c], row[c].size());
    auto print = [&](const Row &row) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // After every cell but the last, padding of the column width minus the cell's length
            // plus two blanks is added. The last cell gets none, so lines have no trailing blanks.
            // A cell beyond the header's columns is not padded.
            if (c + 1 < row.size() && c < width.size()) line += std::string(width[c] - row[c].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    };
    print(header);
    for (const Row &row : rows) print(row);
}

void PrintLines(const std::vector<std::string> &items) {
    for (const std::string &item : items) std::printf("%s\n", Escape(item).c_str());
}

void PrintRows(bool plain, const Row &header, const std::vector<Row> &rows) {
    if (!plain) {
        PrintTable(header, rows);
        return;
    }
    for (const Row &row : rows) {
        std::string line;
        // Plain mode prints no header and leaves cell counts as given.
        for (std::size_t c = 0; c < row.size(); ++c) line += (c > 0 ? "\t" : "") + Escape(row[c]);
        std::printf("%s\n", line.c_str());
    }
}

// width_ is sized from header_ after the move. This is valid because header_ is declared before
// width_ and so is initialised first.
RowSink::RowSink(bool plain, Row header) : plain_(plain), header_(std::move(header)), width_(header_.size()) {
    for (std::size_t c = 0; c < header_.size(); ++c) width_[c] = header_[c].size();
}

void RowSink::Add(const std::vector<std::string_view> &cells) {
    ++rows_;
    if (plain_) {
        std::string line;
        // Plain rows are written at once and never stored. The number of cells need not match the
        // header.
        for (std::size_t c = 0; c < cells.size(); ++c) line += (c > 0 ? "\t" : "") + Escape(cells[c]);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        return;
    }
    // Every row stores exactly header_.size() cells, with missing cells empty and extras dropped.
    // So ends_ holds rows_ * columns entries, indexed in Finish as row * columns + c.
    for (std::size_t c = 0; c < header_.size(); ++c) {
        const std::string_view cell = c < cells.size() ? cells[c] : std::string_view();
        cells_.append(cell);
        ends_.push_back(cells_.size());
        width_[c] = std::max(width_[c], cell.size());
    }
}

void RowSink::Finish() {
    if (plain_) return;
    const std::size_t columns = header_.size();
    std::string line;
    // cell_at supplies the text of column c, so the header and the packed rows share one layout
    // routine.
    auto print = [&](auto cell_at) {
        line.clear();
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string_view cell = cell_at(c);
            line += cell;
            if (c + 1 < columns) line.append(width_[c] - cell.size() + 2, ' ');
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    };
    print([&](std::size_t c) { return std::string_view(header_[c]); });
    std::size_t begin = 0;
    for (std::size_t row = 0; row < rows_; ++row) {
        // begin carries over from the previous cell's end. This relies on print asking for columns
        // 0 to columns-1 in order, row after row. With cells "ab" and "c", ends_ is 2, 3 and the
        // cells are [0,2) and [2,3).
        print([&](std::size_t c) {
            const std::size_t end = ends_[row * columns + c];
            const std::string_view cell(cells_.data() + begin, end - begin);
            begin = end;
            return cell;
        });
    }
}

// A count of 1 gives "(1 object)"; any other count, including 0, uses the plural.
void PrintCount(std::size_t count, std::string_view singular, std::string_view plural) {
    const std::string_view word = count == 1 ? singular : plural;
    std::printf("(%zu %.*s)\n", count, static_cast<int>(word.size()), word.data());
}

}  // namespace zelex_tool
