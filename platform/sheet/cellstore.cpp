/*
 * Stores a sheet's cells in an ordered map from row number to a vector sorted by column, and turns
 * equal styles into one shared id. Lookups run a binary search inside one row. Insertion and
 * removal keep two things true between calls: count_ equals the number of stored entries, and no
 * row in the map is empty. Structural edits take the affected cells out first and put them back
 * through the same insertion path.
 */
#include "sheet/cellstore.h"

#include <algorithm>

namespace vt::sheet {

// Mixes in each field that operator== compares, so equal styles hash alike; a new field needs
// adding here only to spread the values better.
size_t qHash(const Style& s, size_t seed) {
    return ::qHash(s.numberFormat, seed) ^ (size_t(s.interiorColorIndex) * 31) ^ (size_t(s.pattern) * 131) ^
           (size_t(s.patternColorIndex) * 7) ^ (size_t(s.fontColorIndex) * 1009) ^ (s.bold ? 0x100 : 0) ^
           (s.italic ? 0x200 : 0) ^ (size_t(s.horizontalAlignment) * 17) ^ (s.locked ? 0x400 : 0);
}

// The default style goes in first and so gets id 0, which a new Cell starts with and isBlank tests
// for.
StyleTable::StyleTable() {
    styles_.push_back(Style{});
    index_.insert(Style{}, 0);
}

// The id is the position in styles_ and nothing is removed, so ids stay valid. A reference from
// at() may not survive the push_back.
uint32_t StyleTable::intern(const Style& s) {
    auto it = index_.constFind(s);
    if (it != index_.constEnd()) return *it;
    const auto id = static_cast<uint32_t>(styles_.size());
    styles_.push_back(s);
    index_.insert(s, id);
    return id;
}

namespace {
template <class RowT>
auto findIn(RowT& row, int column) {
    // Gives the first entry not left of column: with columns 2, 5 and 9, asking for 4 gives 5.
    // Callers wanting an exact cell must still compare the column.
    return std::lower_bound(row.begin(), row.end(), column, [](const auto& e, int c) { return e.column < c; });
}
}  // namespace

const Cell* CellStore::find(int row, int column) const {
    auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    auto it = findIn(r->second, column);
    return it != r->second.end() && it->column == column ? &it->cell : nullptr;
}

Cell* CellStore::find(int row, int column) {
    return const_cast<Cell*>(static_cast<const CellStore*>(this)->find(row, column));
}

// The reference holds only until the next insertion into or removal from the same row.
Cell& CellStore::at(int row, int column) {
    Row& r = rows_[row];
    if (r.empty() || r.back().column < column) {  // the common case of writing left to right
        r.push_back(Entry{column, Cell{}});
        ++count_;
        return r.back().cell;
    }
    auto it = findIn(r, column);
    if (it != r.end() && it->column == column) return it->cell;
    ++count_;
    return r.insert(it, Entry{column, Cell{}})->cell;
}

void CellStore::erase(int row, int column) {
    auto r = rows_.find(row);
    if (r == rows_.end()) return;
    auto it = findIn(r->second, column);
    if (it == r->second.end() || it->column != column) return;
    r->second.erase(it);
    --count_;
    if (r->second.empty()) rows_.erase(r);
}

void CellStore::compact(int row, int column) {
    const Cell* c = find(row, column);
    if (c && c->isBlank()) erase(row, column);
}

void CellStore::forEach(const Rect& r, const std::function<void(int, int, Cell&)>& f) {
    // The callback must not add or remove cells in the row being visited, since that invalidates
    // e.
    for (auto it = rows_.lower_bound(r.r1); it != rows_.end() && it->first <= r.r2; ++it) {
        Row& row = it->second;
        for (auto e = findIn(row, r.c1); e != row.end() && e->column <= r.c2; ++e) f(it->first, e->column, e->cell);
    }
}

void CellStore::forEach(const Rect& r, const std::function<void(int, int, const Cell&)>& f) const {
    for (auto it = rows_.lower_bound(r.r1); it != rows_.end() && it->first <= r.r2; ++it) {
        const Row& row = it->second;
        for (auto e = findIn(row, r.c1); e != row.end() && e->column <= r.c2; ++e) f(it->first, e->column, e->cell);
    }
}

std::optional<Rect> CellStore::extent() const {
    std::optional<Rect> out;
    for (const auto& [row, cells] : rows_) {
        for (const Entry& e : cells) {
            if (e.cell.isBlank()) continue;
            if (!out) {
                out = Rect::cell(row, e.column);
            } else {
                out->r1 = std::min(out->r1, row);
                out->r2 = std::max(out->r2, row);
                out->c1 = std::min(out->c1, e.column);
                out->c2 = std::max(out->c2, e.column);
            }
        }
    }
    return out;
}

void CellStore::apply(const StructuralEdit& edit) {
    struct Moved {
        int row, column;
        Cell cell;
    };
    std::vector<Moved> moved;
    const Rect a = edit.affected();
    for (auto it = rows_.lower_bound(a.r1); it != rows_.end() && it->first <= a.r2;) {
        Row& row = it->second;
        auto first = findIn(row, a.c1);
        auto last = first;
        while (last != row.end() && last->column <= a.c2) ++last;
        for (auto e = first; e != last; ++e) {
            auto to = edit.mapCell(it->first, e->column);
            if (to) moved.push_back(Moved{to->first, to->second, std::move(e->cell)});
        }
        // All taken cells are subtracted here and at() counts the returning ones: five taken with
        // two deleted gives minus 5, plus 3.
        count_ -= last - first;
        row.erase(first, last);
        it = row.empty() ? rows_.erase(it) : std::next(it);
    }
    // Put back only once the area is emptied; with rows shifting down by one, row 3 would
    // otherwise overwrite row 4 before it was read.
    for (Moved& m : moved) at(m.row, m.column) = std::move(m.cell);
}

}  // namespace vt::sheet
