#pragma once
// What the data entry modules share among themselves: their message boxes (system modal, brought
// to the foreground), the CR LF of their texts and the OLAP objects' small look-ups.

#include "addin/data_entry.h"
#include "common/global.h"
#include "model/member.h"
#include "runtime/error.h"
#include "ui/msgbox.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace vt::vtmain {
using common::fileExists;
}

namespace vt::vtmain::detail {

inline const QString kCrLf = QStringLiteral("\r\n");
inline const char* const kDataEntryModule = "dataEntry.bas";

// A message box of the data entry support.
inline int deMessage(const QString& text, int buttons, const QString& title) {
    return ui::MsgBox(text, buttons + ui::vbSystemModal + ui::vbMsgBoxSetForeground, title);
}

// Whether a failure of a server cube leaves the figures typed meanwhile kept for the next commit:
// the server went away or did not answer in time, or the person's right was taken away.
bool keepsFigures(const VtError& e);
// What a person is told of a failure to read or write the cube: a server's failures in the server
// layer's plain words, the writeback table's text only for a local cube or a missing table, the
// recursion text where a cell needs itself (when `recursionMatters`).
QString cubeFailureText(const VtError& e, bool recursionMatters = true);
// Such a failure, and that the figures typed are kept for the next commit.
QString figuresKeptText(const VtError& e);
QString figuresKeptText(const QString& reason);

// A figure of "deFact" for the person: "B5 (Amount, Apples, North): 14", or "Amount, Apples,
// North: 14 (not on this sheet)" without a grid address.
QString figureLine(const QString& address, const UncommittedFigure& figure);

// True for a member the library reports as calculated (types 4 and 257).
inline bool isCalculatedType(int memberType) { return memberType == 4 || memberType == 257; }

// True when a background member makes the slice read-only: a parent, or a calculated measure.
bool makesSliceReadOnly(const olap::KMemberRef& member);

// The first cube-model member with a member's caption (nothing when none, or without a local
// cube's model), remembered for one drawing or edit: the model's look-up goes through every member.
class ModelMembers {
public:
    MemberRef of(const olap::KMemberRef& m) {
        const DataEntryState& de = dataEntry();
        if (!de.theCube) return nullptr;
        const QString caption = m->caption();
        auto it = known_.constFind(caption);
        if (it == known_.constEnd()) {
            MemberCollection found = de.theCube->memberByCaption(caption);
            it = known_.insert(caption, found.count() > 0 ? found.item(1) : nullptr);
        }
        return *it;
    }

private:
    QHash<QString, MemberRef> known_;
};

// The layout positions by the grid address their Hidden links name: the first position in row order
// for each address. Kept from one edit to the next: a position found is checked against its link,
// and the links are read again (at most once an edit) when an address is not found or its link has
// moved.
class HiddenLinks {
public:
    // Called when an edit begins.
    void beginEdit() { readThisEdit_ = false; }
    bool find(const QString& address, int& row, int& column);
    // Reads the links of the Hidden sheet in use.
    void read();

private:
    std::weak_ptr<sheet::Worksheet> sheet_;  // the Hidden sheet read
    bool readThisEdit_ = false;
    QHash<QString, std::pair<int, int>> byAddress_;
};

// What edits (and refreshes) keep from one to the next, for the workbook and cube in use.
struct EditMemory {
    HiddenLinks links;
    std::weak_ptr<Cube> cube;  // the cube model `model` was filled from
    ModelMembers model;
};
// The memory of the edits, made anew when the cube model has changed.
std::shared_ptr<EditMemory> editMemory();

// Members by unique name, looked up once for a drawing or an edit (nothing for a name the cube
// does not have).
class SessionMembers {
public:
    olap::KMemberRef of(const QString& uniqueName);

private:
    QHash<QString, olap::KMemberRef> known_;
};

// The row and column positions of the query result by their members' unique names, for one
// drawing or edit: the first position of each, as getRowAndColPos finds it.
class PositionIndex {
public:
    void find(const QStringList& rowElements, const QStringList& colElements, int& rPos, int& cPos);

private:
    struct Axis {
        int width = -1;  // members per position; -1 when positions differ
        QHash<QString, int> first;
    };
    static QString key(const QStringList& names, int width);
    static void index(const olap::KResultRef& result, int axis, Axis& out);
    olap::KResultRef result_;
    Axis rows_, cols_;
};

// The "deFact" rows of the changes of one edit, as postDataToMDB writes them: the table is read
// once, a cell's row found again by its members, and every row written in one transaction of the
// tracking database, which is committed by finish() or, on any other way out, when the recorder
// ends (each change that reached the cube stays tracked).
class ChangeRecorder {
public:
    ChangeRecorder() = default;
    ~ChangeRecorder();
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    // The change of the cell of `members` (those of its row, column and background members that
    // the cube has): a new row with both values, or the cell's row with its new value.
    void record(const std::vector<olap::KMemberRef>& members, double value, double oldValue);
    // The same by the cell's dimension names (fields of "deFact") and member names.
    void record(const QStringList& fields, const QStringList& names, double value, double oldValue);
    void finish();

private:
    struct Row {
        QHash<QString, QString> members;  // field (case-folded) -> member name
    };
    void open();
    int find(const QStringList& fields, const QStringList& names);

    bool open_ = false;
    std::vector<Row> rows_;  // the table's rows in order
    QHash<QStringList, QHash<QStringList, int>> byFields_;  // fields -> their member names -> first row
};

// The grid cells that the If sheet reports as changed, in cell order (data_entry_edit.cpp).
std::vector<sheet::RangeRef> changedGridCells();
// What the grid showed in a cell before the person typed there (the copy the drawing keeps), as a
// number (0 for none); and that value put back into the cell.
double shownBefore(const sheet::RangeRef& cell);
void putBackShown(const sheet::RangeRef& cell);

// The worksheet behind a sheet reference (nullptr for a chart or nothing).
sheet::WorksheetRef asWorksheet(const sheet::SheetRef& sheet);

// The columns of these grid cells in which a figure shows as "#" signs, too wide for its column,
// made wide enough to show it (a figure is never hidden that way); failures are passed over.
void widenColumnsHidingFigures(const std::vector<sheet::RangeRef>& cells);

}  // namespace vt::vtmain::detail
