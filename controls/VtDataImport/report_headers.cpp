#include "report_headers.h"

#include "report_types.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "sheet/geometry.h"
#include "runtime/variant.h"
#include "sheet/range.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

namespace vt::dataimport::report {

using sheet::RangeRef;

namespace {

struct Cell {
    RangeRef range;
    int row = 0;
    int column = 0;
};

QSet<QString> dimensionsOf(const MemberCollection& members) {
    QSet<QString> names;
    for (const MemberRef& m : members)
        if (m->Dimension()) names.insert(m->Dimension()->name());
    return names;
}

// The cells of a range, each with the dimensions it names looked up once, when first asked for.
class Cells {
public:
    Cells(const CubeRef& cube, const RangeRef& range) : cube_(cube) {
        for (const RangeRef& c : cellsOf(range)) {
            const int i = static_cast<int>(cells_.size());
            cells_.push_back({c, c->Row(), c->Column()});
            byRow_[c->Row()] << i;
            byColumn_[c->Column()] << i;
        }
        named_.resize(cells_.size());
    }
    const Cell& at(int i) const { return cells_[static_cast<size_t>(i)]; }
    int count() const { return static_cast<int>(cells_.size()); }
    const QHash<int, QList<int>>& lines(bool rows) const { return rows ? byRow_ : byColumn_; }
    QList<int> line(bool row, int index) const { return (row ? byRow_ : byColumn_).value(index); }
    const QSet<QString>& dimensions(int i) {
        std::optional<QSet<QString>>& d = named_[static_cast<size_t>(i)];
        if (!d) d = dimensionsOf(membersNamedBy(cube_, at(i).range));
        return *d;
    }

private:
    CubeRef cube_;
    std::vector<Cell> cells_;
    QHash<int, QList<int>> byRow_, byColumn_;
    std::vector<std::optional<QSet<QString>>> named_;
};

}  // namespace

MemberCollection membersNamedBy(const CubeRef& cube, const RangeRef& cell) {
    const QString text = trimmedText(cell);
    MemberCollection found = cube->memberByCaption(text);
    if (!found.isEmpty()) return found;
    const Variant value = cell->Value();
    if (!value.isNumber()) return found;
    const QString plain = QString::number(value.toDouble(), 'g', 15);
    return plain == text ? found : cube->memberByCaption(plain);
}

RangeRef memberNumbers(const CubeRef& cube, const RangeRef& numbers, const RangeRef& texts) {
    if (!cube || !numbers) return nullptr;
    Cells figures(cube, numbers);
    Cells labels(cube, texts);
    // The first and last number of each column and of each row.
    QHash<int, std::pair<int, int>> columnSpan, rowSpan;
    for (int i = 0; i < figures.count(); ++i) {
        const Cell& c = figures.at(i);
        auto widen = [](QHash<int, std::pair<int, int>>& spans, int key, int at) {
            auto it = spans.find(key);
            if (it == spans.end())
                spans.insert(key, {at, at});
            else
                *it = {std::min(it->first, at), std::max(it->second, at)};
        };
        widen(columnSpan, c.column, c.row);
        widen(rowSpan, c.row, c.column);
    }
    // The lines found, across and down; a cell that both claim (the first figures of a report
    // whose side is labelled by numbers too) leaves both to be figures: nothing tells which it is.
    std::vector<QList<int>> heading[2];
    for (const bool across : {true, false}) {
        // across: rows of numbers over the figures; otherwise columns of numbers beside them.
        const QHash<int, QList<int>>& lines = figures.lines(across);
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            QSet<QString> common;
            bool heads = true;
            for (int k = 0; k < it.value().size() && heads; ++k) {
                const Cell& c = figures.at(it.value().at(k));
                const std::pair<int, int> span = across ? columnSpan.value(c.column) : rowSpan.value(c.row);
                const int at = across ? c.row : c.column;
                // The first number of its column (row), with figures after it.
                heads = span.first == at && span.second > at;
                if (!heads) break;
                common = k == 0 ? figures.dimensions(it.value().at(k)) : common & figures.dimensions(it.value().at(k));
                heads = !common.isEmpty();
            }
            if (!heads) continue;
            // A label of the line naming another dimension, whose members also label other lines
            // beside the figures, makes the line one of figures.
            for (int t : labels.line(across, it.key())) {
                const QSet<QString>& named = labels.dimensions(t);
                if (named.isEmpty() || named.intersects(common)) continue;
                const Cell& label = labels.at(t);
                for (int other : labels.line(!across, across ? label.column : label.row))
                    if (other != t && labels.dimensions(other).intersects(named)) {
                        heads = false;
                        break;
                    }
                if (!heads) break;
            }
            if (!heads) continue;
            heading[across ? 0 : 1].push_back(it.value());
        }
    }
    QSet<int> claimed[2];
    for (int k = 0; k < 2; ++k)
        for (const QList<int>& line : heading[k])
            for (int i : line) claimed[k].insert(i);
    sheet::AreaList found;
    for (int k = 0; k < 2; ++k)
        for (const QList<int>& line : heading[k]) {
            bool shared = false;
            for (int i : line) shared = shared || claimed[1 - k].contains(i);
            if (shared) continue;
            for (int i : line) sheet::addDistinct(found, sheet::Rect::cell(figures.at(i).row, figures.at(i).column));
        }
    if (found.empty()) return nullptr;
    return sheet::Range::make(numbers->Worksheet(), found);
}

}  // namespace vt::dataimport::report
