#pragma once
// Sparse cell storage of one sheet: only cells with contents or a format of their own are kept,
// row by row, each row's cells ordered by column.

#include "runtime/variant.h"
#include "sheet/constants.h"
#include "sheet/geometry.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vt::sheet {

struct Formula;

// The format of a cell. A default-constructed style is the format of a fresh cell.
struct Style {
    QString numberFormat = QStringLiteral("General");
    int interiorColorIndex = xlNone;
    int pattern = xlNone;
    int patternColorIndex = xlAutomatic;
    int fontColorIndex = xlAutomatic;
    bool bold = false;
    bool italic = false;
    int horizontalAlignment = xlGeneral;
    bool locked = true;
    bool operator==(const Style&) const = default;
};
size_t qHash(const Style& s, size_t seed = 0);

// Styles interned by value; index 0 is the default style.
class StyleTable {
public:
    StyleTable();
    const Style& at(uint32_t id) const { return styles_[id]; }
    uint32_t intern(const Style& s);

private:
    std::vector<Style> styles_;
    QHash<Style, uint32_t> index_;
};

struct Cell {
    Variant value;                     // the constant, or the formula's last result
    std::shared_ptr<Formula> formula;  // null for a constant
    uint32_t style = 0;
    bool prefix = false;               // entered with a leading apostrophe
    bool hasContent() const { return formula || !value.isEmpty(); }
    bool isBlank() const { return !hasContent() && style == 0; }
};

class CellStore {
public:
    // The cell, or nullptr when none is stored.
    const Cell* find(int row, int column) const;
    Cell* find(int row, int column);
    // The cell, created empty when missing.
    Cell& at(int row, int column);
    // Drops a cell that holds nothing (no contents, default style).
    void compact(int row, int column);
    void erase(int row, int column);
    void clear() { rows_.clear(); count_ = 0; }

    long long count() const { return count_; }
    // Visits the stored cells inside r, row by row, left to right.
    void forEach(const Rect& r, const std::function<void(int row, int column, Cell&)>& f);
    void forEach(const Rect& r, const std::function<void(int row, int column, const Cell&)>& f) const;
    // The smallest rectangle holding every stored cell that is not blank; nothing when none.
    std::optional<Rect> extent() const;

    // Moves every cell of the edit's affected area to where the edit puts it, dropping deleted ones.
    void apply(const StructuralEdit& edit);

private:
    struct Entry {
        int column;
        Cell cell;
    };
    using Row = std::vector<Entry>;
    std::map<int, Row> rows_;
    long long count_ = 0;
};

}  // namespace vt::sheet
