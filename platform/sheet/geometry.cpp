/*
 * Turns rectangles into A1 texts and back, computes with lists of rectangles, and works out where
 * cells go when others are deleted or inserted. Parsing runs from parseReference, which splits off
 * sheet qualifiers and commas, through parseArea, which handles the colon, to parsePart for one
 * corner. Union and intersection add rectangles through addDistinct, which relies on subtractAreas
 * to drop what is already covered. RunMerger joins the row runs of subtractAreas and cellsToAreas
 * into rectangles. StructuralEdit maps a cell as a one-cell rectangle, so cells and references
 * follow the same rules.
 */
#include "sheet/geometry.h"

#include "sheet/constants.h"

#include <algorithm>

namespace vt::sheet {

bool Rect::wholeRows() const { return c1 == 1 && c2 == kMaxColumns; }
bool Rect::wholeColumns() const { return r1 == 1 && r2 == kMaxRows; }

// Base 26 without a zero digit, hence the 1 subtracted before each step: 28 gives 27 % 26 = 1,
// "B", then 27 / 26 = 1 gives "A", so "AB". Zero or a negative column gives an empty text.
QString columnLetters(int column) {
    QString s;
    while (column > 0) {
        const int d = (column - 1) % 26;
        s.prepend(QChar('A' + d));
        column = (column - 1) / 26;
    }
    return s;
}

QString cellText(int row, int column, bool absRow, bool absColumn) {
    QString s;
    if (absColumn) s += QLatin1Char('$');
    s += columnLetters(column);
    if (absRow) s += QLatin1Char('$');
    s += QString::number(row);
    return s;
}

QString rectAddress(const Rect& r) {
    // A rectangle covering the whole sheet passes both whole tests; asking for rows first makes it
    // print as rows.
    if (r.wholeRows())
        return QStringLiteral("$%1:$%2").arg(r.r1).arg(r.r2);
    if (r.wholeColumns())
        return QStringLiteral("$%1:$%2").arg(columnLetters(r.c1), columnLetters(r.c2));
    if (r.r1 == r.r2 && r.c1 == r.c2) return cellText(r.r1, r.c1, true, true);
    return cellText(r.r1, r.c1, true, true) + QLatin1Char(':') + cellText(r.r2, r.c2, true, true);
}

QString areasAddress(const AreaList& areas) {
    QString s;
    for (const Rect& r : areas) {
        if (!s.isEmpty()) s += QLatin1Char(',');
        s += rectAddress(r);
    }
    return s;
}

namespace {

struct Part {
    int row = 0, column = 0;  // 0 when absent
    bool absRow = false, absColumn = false;
};

// "[$]letters[$]digits", "[$]letters" or "[$]digits".
std::optional<Part> parsePart(QStringView t) {
    Part p;
    int i = 0;
    const int n = static_cast<int>(t.size());
    // Holds a "$" until it is known what it belongs to: the letters if any follow, otherwise the
    // digits.
    bool dollar = false;
    if (i < n && t[i] == QLatin1Char('$')) {
        dollar = true;
        ++i;
    }
    int col = 0, letters = 0;
    // The ASCII test matters because isLetter also accepts other scripts, for which the
    // subtraction of 'A' would give a meaningless number.
    while (i < n && t[i].isLetter() && t[i].unicode() < 128) {
        col = col * 26 + (t[i].toUpper().unicode() - 'A' + 1);
        // Three letters reach at most 18278, so the sum cannot overflow before the range check
        // below.
        if (++letters > 3) return std::nullopt;
        ++i;
    }
    if (letters > 0) {
        p.column = col;
        p.absColumn = dollar;
        dollar = false;
        if (i < n && t[i] == QLatin1Char('$')) {
            dollar = true;
            ++i;
        }
    }
    long long row = 0;
    int digits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        row = row * 10 + (t[i].unicode() - '0');
        if (++digits > 6) return std::nullopt;
        ++i;
    }
    // Leftover characters make the part invalid, as in "A1B" or "$$A".
    if (i != n) return std::nullopt;
    if (digits > 0) {
        p.row = static_cast<int>(row);
        p.absRow = dollar;
    } else if (dollar) {
        return std::nullopt;  // a "$" with nothing after it
    }
    if (letters == 0 && digits == 0) return std::nullopt;
    // Row 0 doubles as the mark for an absent row, so the digit count is what tells "A0", refused
    // here, from "A".
    if (p.column > kMaxColumns || (digits > 0 && (p.row < 1 || p.row > kMaxRows))) return std::nullopt;
    if (letters > 0 && p.column < 1) return std::nullopt;
    return p;
}

}  // namespace

std::optional<ParsedArea> parseArea(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    ParsedArea a;
    if (colon < 0) {
        auto p = parsePart(t);
        // Without a colon both coordinates are required: "A" or "7" alone is no area, while "A:A"
        // and "7:7" are.
        if (!p || p->row == 0 || p->column == 0) return std::nullopt;
        a.rect = Rect::cell(p->row, p->column);
        a.absR1 = a.absR2 = p->absRow;
        a.absC1 = a.absC2 = p->absColumn;
        return a;
    }
    // Splits at the first colon only; a second one lands in the right part, where parsePart
    // refuses it.
    auto p1 = parsePart(QStringView(t).left(colon));
    auto p2 = parsePart(QStringView(t).mid(colon + 1));
    if (!p1 || !p2) return std::nullopt;
    a.isRange = true;
    a.absR1 = p1->absRow;
    a.absC1 = p1->absColumn;
    a.absR2 = p2->absRow;
    a.absC2 = p2->absColumn;
    if (p1->row && p1->column && p2->row && p2->column) {
        // The corners may come in either order: "F30:A1" becomes rows 1 to 30, columns 1 to 6.
        a.rect = Rect{std::min(p1->row, p2->row), std::min(p1->column, p2->column), std::max(p1->row, p2->row),
                      std::max(p1->column, p2->column)};
    } else if (!p1->column && !p2->column && p1->row && p2->row) {
        a.rect = Rect{std::min(p1->row, p2->row), 1, std::max(p1->row, p2->row), kMaxColumns};
    } else if (!p1->row && !p2->row && p1->column && p2->column) {
        a.rect = Rect{1, std::min(p1->column, p2->column), kMaxRows, std::max(p1->column, p2->column)};
    } else {
        // The two sides are of different kinds, such as "A1:B" or "3:C".
        return std::nullopt;
    }
    return a;
}

ParsedReference parseReference(const QString& text) {
    if (text.size() > 255) refuse(QStringLiteral("The reference is longer than 255 characters."));
    ParsedReference out;
    bool first = true;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The code after each call depends on refuse() throwing: it would otherwise read past the text
    // or dereference an empty area.
    auto bad = [&]() { refuse(QStringLiteral("Reference is not valid: %1").arg(text)); };
    // Running up to and including n gives an empty text, or the end after a trailing comma, one
    // more pass, in which parseArea refuses the empty piece. After a last area i is n + 1, which
    // ends the loop.
    while (i <= n) {
        // Optional qualifier.
        QString sheet;
        bool qualified = false;
        qsizetype start = i;
        // The quoted name is read before any search for a comma, so a sheet name may itself
        // contain "," or "!".
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            while (true) {
                if (i >= n) bad();
                // A doubled quote stands for one quote in the name: 'It''s'!A1 names the sheet
                // It's.
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        sheet += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                sheet += text[i++];
            }
            if (i >= n || text[i] != QLatin1Char('!')) bad();
            ++i;
            qualified = true;
        } else {
            const qsizetype bang = text.indexOf(QLatin1Char('!'), i);
            const qsizetype comma = text.indexOf(QLatin1Char(','), i);
            // A "!" beyond the next comma belongs to a later area, so in "A1,Data!B2" the first
            // area counts as unqualified.
            if (bang >= 0 && (comma < 0 || bang < comma)) {
                sheet = text.mid(i, bang - i);
                i = bang + 1;
                qualified = true;
            }
        }
        (void)start;
        qsizetype end = text.indexOf(QLatin1Char(','), i);
        if (end < 0) end = n;
        auto area = parseArea(text.mid(i, end - i));
        if (!area) bad();
        // Either no area is qualified or each one is, with the same name in any letter case.
        // "Data!A1,B2" and "A1,Data!B2" are both refused.
        if (qualified) {
            if (sheet.isEmpty()) bad();
            if (first) out.sheetName = sheet;
            else if (sheet.compare(out.sheetName, Qt::CaseInsensitive) != 0) bad();
        } else if (!first && !out.sheetName.isEmpty()) {
            bad();
        }
        // Areas stay as written, in order and with their overlaps.
        out.areas.push_back(area->rect);
        first = false;
        i = end + 1;
    }
    return out;
}

namespace {

// b continues a: directly below it with the same columns, or directly right of it with the same
// rows. The merged area keeps a's top left cell, so the range's first cell never changes.
bool canMerge(const Rect& a, const Rect& b) {
    if (a.c1 == b.c1 && a.c2 == b.c2 && a.r2 + 1 == b.r1) return true;
    if (a.r1 == b.r1 && a.r2 == b.r2 && a.c2 + 1 == b.c1) return true;
    return false;
}

// The bounding box of both, which equals their union only when canMerge holds; otherwise it would
// take in foreign cells.
Rect merged(const Rect& a, const Rect& b) {
    return Rect{std::min(a.r1, b.r1), std::min(a.c1, b.c1), std::max(a.r2, b.r2), std::max(a.c2, b.c2)};
}

// Collects runs band by band (a band is a set of consecutive rows with the same runs) and
// merges a run into the rectangle above it when both have the same columns.
class RunMerger {
public:
    // Bands must arrive from top to bottom, each with its runs from left to right. A run extends
    // an open rectangle only if its columns match exactly and no row lies between; otherwise it
    // starts a new one.
    void band(int top, int bottom, const std::vector<std::pair<int, int>>& runs) {
        std::vector<size_t> nextOpen;
        for (const auto& [c1, c2] : runs) {
            bool extended = false;
            for (size_t idx : open_) {
                Rect& r = out_[idx];
                if (r.c1 == c1 && r.c2 == c2 && r.r2 + 1 == top) {
                    r.r2 = bottom;
                    nextOpen.push_back(idx);
                    extended = true;
                    break;
                }
            }
            if (!extended) {
                out_.push_back(Rect{top, c1, bottom, c2});
                nextOpen.push_back(out_.size() - 1);
            }
        }
        // Only rectangles reaching this band's bottom stay open, and a band without runs closes
        // them all. They are kept as indices because growing out_ may move its elements.
        open_ = std::move(nextOpen);
    }
    // Empties the merger, so it is called once, after the last band.
    AreaList take() { return std::move(out_); }

private:
    AreaList out_;
    std::vector<size_t> open_;
};

}  // namespace

// Cuts r into row bands at each edge of a covering area, so that within a band an area covers
// either all rows or none. Rows 1-5, columns 1-3 without the cells in rows 2-3, column 2 give the
// bands 1, 2-3 and 4-5, and four rectangles: row 1 whole, columns 1 and 3 of rows 2-3, and rows
// 4-5 whole.
AreaList subtractAreas(const Rect& r, const AreaList& cover) {
    std::vector<Rect> relevant;
    // Each cut is the first row of a band, so the end is entered as one past the last row.
    std::vector<int> cuts{r.r1, r.r2 + 1};
    for (const Rect& c : cover) {
        if (!c.overlaps(r)) continue;
        relevant.push_back(c);
        cuts.push_back(std::max(c.r1, r.r1));
        cuts.push_back(std::min(c.r2, r.r2) + 1);
    }
    if (relevant.empty()) return AreaList{r};
    std::sort(cuts.begin(), cuts.end());
    // A repeated cut would make a band whose bottom lies above its top.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    RunMerger merger;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int top = cuts[k], bottom = cuts[k + 1] - 1;
        if (top < r.r1 || bottom > r.r2) continue;
        std::vector<std::pair<int, int>> covered;
        for (const Rect& c : relevant)
            if (c.r1 <= top && c.r2 >= bottom) covered.emplace_back(std::max(c.c1, r.c1), std::min(c.c2, r.c2));
        // The sweep below needs the covered spans ordered by their left column.
        std::sort(covered.begin(), covered.end());
        std::vector<std::pair<int, int>> runs;
        // The first column not yet dealt with. The max below keeps it from moving back when a span
        // lies inside an earlier one: after 1-5 and 2-3 it stays at 6.
        int col = r.c1;
        for (const auto& [a, b] : covered) {
            if (a > col) runs.emplace_back(col, a - 1);
            col = std::max(col, b + 1);
        }
        if (col <= r.c2) runs.emplace_back(col, r.c2);
        merger.band(top, bottom, runs);
    }
    return merger.take();
}

// Joins neighbouring cells of a row into runs, then equal runs of consecutive rows. The list must
// be sorted by row, then column, without repeats: a repeated cell would start a second run and
// give overlapping areas.
AreaList cellsToAreas(const std::vector<std::pair<int, int>>& cells) {
    RunMerger merger;
    size_t i = 0;
    while (i < cells.size()) {
        const int row = cells[i].first;
        std::vector<std::pair<int, int>> runs;
        while (i < cells.size() && cells[i].first == row) {
            int c1 = cells[i].second, c2 = c1;
            ++i;
            while (i < cells.size() && cells[i].first == row && cells[i].second == c2 + 1) {
                ++c2;
                ++i;
            }
            runs.emplace_back(c1, c2);
        }
        merger.band(row, row, runs);
    }
    return merger.take();
}

void addDistinct(AreaList& areas, const Rect& r) {
    // The subtraction finishes before areas is changed, so the loop may extend the list. With
    // A1:A2 present, adding A2:A4 leaves the piece A3:A4, which merges into A1:A4.
    for (const Rect& piece : subtractAreas(r, areas)) {
        if (!areas.empty() && canMerge(areas.back(), piece)) areas.back() = merged(areas.back(), piece);
        else areas.push_back(piece);
    }
}

AreaList unionAreas(const AreaList& first, const AreaList& later) {
    // Copied unchanged: overlaps already inside first remain, and only cells of later are
    // filtered.
    AreaList out = first;
    for (const Rect& r : later) addDistinct(out, r);
    return out;
}

AreaList intersectAreas(const AreaList& a, const AreaList& b) {
    AreaList out;
    for (const Rect& x : a)
        for (const Rect& y : b)
            if (x.overlaps(y))
                addDistinct(out, Rect{std::max(x.r1, y.r1), std::max(x.c1, y.c1), std::min(x.r2, y.r2),
                                      std::min(x.c2, y.c2)});
    return out;
}

// ---- structural edits ----

namespace {

// Moves [a, b] (one axis) for a removal of [d1, d2]; nothing when all of it goes.
std::optional<std::pair<int, int>> shrinkSpan(int a, int b, int d1, int d2) {
    const int n = d2 - d1 + 1;
    // A start inside the removed span moves to d1, an end inside it to d1 - 1. Removing 5-6 turns
    // 3-8 into 3-6; removing 4-6 turns 5-5 into 4-3, which is empty and so deleted.
    const int na = a < d1 ? a : (a > d2 ? a - n : d1);
    const int nb = b < d1 ? b : (b > d2 ? b - n : d1 - 1);
    if (nb < na) return std::nullopt;
    return std::make_pair(na, nb);
}

std::optional<std::pair<int, int>> growSpan(int a, int b, int at, int n, int limit) {
    // Inserting 2 at 5 stretches 3-8 to 3-10 and moves 5-8 to 7-10. An end pushed past the limit
    // is cut off there, but a span whose start passes it is gone.
    const int na = a >= at ? a + n : a;
    const int nb = b >= at ? std::min(b + n, limit) : b;
    if (na > limit) return std::nullopt;
    return std::make_pair(na, nb);
}

}  // namespace

// Everything from the region to the sheet's edge in the direction of movement, limited to the
// region's own columns or rows.
Rect StructuralEdit::affected() const {
    switch (kind) {
    case DeleteShiftUp:
    case InsertShiftDown:
        return Rect{region.r1, region.c1, kMaxRows, region.c2};
    case DeleteShiftLeft:
    case InsertShiftRight:
        return Rect{region.r1, region.c1, region.r2, kMaxColumns};
    }
    return region;
}

std::optional<std::pair<int, int>> StructuralEdit::mapCell(int row, int column) const {
    auto m = mapRect(Rect::cell(row, column));
    if (!m) return std::nullopt;
    return std::make_pair(m->r1, m->c1);
}

std::optional<Rect> StructuralEdit::mapRect(const Rect& r) const {
    switch (kind) {
    case DeleteShiftUp:
    case InsertShiftDown: {
        if (r.c2 < region.c1 || r.c1 > region.c2) return r;  // outside the moving columns
        if (r.c1 < region.c1 || r.c2 > region.c2) return r;  // straddles them: left as it is
        // A whole-column reference keeps its full height; shrinking it would leave it short of the
        // last row and no longer a whole column.
        if (r.wholeColumns()) return r;
        auto s = kind == DeleteShiftUp ? shrinkSpan(r.r1, r.r2, region.r1, region.r2)
                                       : growSpan(r.r1, r.r2, region.r1, region.rows(), kMaxRows);
        if (!s) return std::nullopt;
        return Rect{s->first, r.c1, s->second, r.c2};
    }
    case DeleteShiftLeft:
    case InsertShiftRight: {
        if (r.r2 < region.r1 || r.r1 > region.r2) return r;
        if (r.r1 < region.r1 || r.r2 > region.r2) return r;
        // Likewise, whole rows keep their full width.
        if (r.wholeRows()) return r;
        auto s = kind == DeleteShiftLeft ? shrinkSpan(r.c1, r.c2, region.c1, region.c2)
                                         : growSpan(r.c1, r.c2, region.c1, region.columns(), kMaxColumns);
        if (!s) return std::nullopt;
        return Rect{r.r1, s->first, r.r2, s->second};
    }
    }
    return r;
}

}  // namespace vt::sheet
