// The outline import: a worksheet block in which each column is one depth of a hierarchy and each
// non-empty cell a member (its parent the nearest non-empty cell at or above its row in the column
// to its left), optionally with the level names on its first row, read into a dimension's
// hierarchy (importFromSheet) or below one member (importFromSheetUnder). Names that collide with
// names of the cube are numbered (levels) or skipped (members) and listed at the end.

#include "common/global.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/frm_rejected_items.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/error.h"
#include "sheet/application.h"
#include "sheet/range.h"

#include <cmath>

namespace vt::freeform {
namespace {

// Turns a worksheet block into levels and members of one hierarchy. An OutlineImport carries one
// run: start() checks the options and freezes the screen, the calling import function sets the
// target hierarchy, removes or keeps what it holds and makes the levels, and members() then places
// the accepted cells and ends with finishRun(). The target has to be set before walkNameRow() or
// members() runs, and the rejected list emptied before the name row is walked, since both phases
// add to it. Parents are looked up among members that already exist, so a parent's cell has to be
// met before its children's.
QString cellText(const sheet::RangeRef& cell) { return cell->Value().toString(); }

// Gives worksheet coordinates, not positions inside the block: cell B5 is listed as "Row 5, Col
// 2".
QString locationOf(const sheet::RangeRef& cell) {
    return QStringLiteral("Row %1, Col %2").arg(cell->Row()).arg(cell->Column());
}

void reject(const sheet::RangeRef& cell, const QString& type, const QString& comment) {
    rejectedItems().push_back({cellText(cell), type, comment, locationOf(cell)});
}

// Has no space before the number: depth 3 gives "Level3", while levelBelowPossible() looks for
// "Level 3".
QString generatedLevelName(int depth) { return QStringLiteral("Level%1").arg(depth); }

void addNamedLevel(const HierarchyRef& h, const QString& name) {
    auto l = std::make_shared<level>();
    l->setName(name);
    h->addLevel(l);
}

// Whether a member of that name already sits at the place the new member goes to.
bool nameTakenAt(const QString& name, const MemberRef& parent, const HierarchyRef& h) {
    if (parent) {
        for (int i = 1; i <= parent->childCount(); ++i)
            if (parent->childAt(i)->name().compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    // Without a parent the rivals are the parentless members of level 1; a hierarchy that has no
    // level yet has none.
    const LevelRef top = h->levelAt(1);
    if (!top) return false;
    for (int i = 1; i <= top->memberCount(); ++i) {
        const MemberRef m = top->memberAt(i);
        if (!m->parent() && m->name().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

// One run of an import: the state both imports share and their phases.
class OutlineImport {
public:
    // Tells walkNameRow() to work out the counter start anew for each name cell; negative, so it
    // cannot be mistaken for a real start such as 1.
    static constexpr int kCurrentDepthPlusOne = -2;
    OutlineImport(VmFreeformEditCtrl& ctrl, const sheet::RangeRef& range) : c(ctrl), aRange(range) {}

    // Steps 1 to 5 of the start; False when the run ends there.
    bool start() {
        // Emitted before cancelImport_ is read, so a directly connected slot can still call the
        // run off.
        Q_EMIT c.restoreForm();
        if (c.cancelImport_) {
            c.cancelImport_ = false;
            return false;
        }
        app = excelApp();
        // Checked before the wait cursor and the frozen screen, so an error raised here leaves
        // neither behind.
        if (!app || !aRange) raiseError(91);
        if (!c.cube_) raiseError(91);
        mouseWait();
        app->setScreenUpdating(false);
        firstRow = aRange->Row();
        append = c.appendImport_;
        if (c.levelNamesOn_) {
            nameRow = app->Intersect({aRange, app->Rows(firstRow)});
            if (!nameRow) {
                ui::MsgBox(QStringLiteral("The system cannot find the level names on the first row. Please, enter the "
                                          "names on the first or select not to have level names on the first row."),
                           kWarningStyle, kErrorTitle);
                // finishRun() is not reached on this path, so cursor and screen have to be
                // restored here.
                mouseNormal();
                app->setScreenUpdating(true);
                return false;
            }
        }
        return true;
    }

    // A level from a name cell, numbered when its text is taken (counter from `from`).
    void levelFromCell(const sheet::RangeRef& cell, int from) {
        const QString text = cellText(cell);
        QString name = text;
        if (!c.cube_->verifyItemName(text).isEmpty()) {
            const QString joint = append ? QStringLiteral(" ") : QString();
            // Counts up until the cube accepts a candidate: from 1, with the first candidate
            // taken, "Year" becomes "Year2", or "Year 2" when appending.
            for (int n = from;; ++n) {
                const QString candidate = text + joint + QString::number(n);
                if (c.cube_->verifyItemName(candidate).isEmpty()) {
                    name = candidate;
                    break;
                }
            }
            reject(cell, QStringLiteral("Level"), QStringLiteral("Name used: ") + name);
        }
        addNamedLevel(target, common::removeIllegalChars(name));
    }

    // Walks the name row: `existing` levels deep are refused with "Level depth already exist"
    // (from the depth `base` + position on); the others make levels.
    void walkNameRow(bool refuseExisting, int base, int existing, int counterFrom, bool skipEmpty) {
        int position = 1;
        const long long n = nameRow->Count();
        for (long long i = 1; i <= n; ++i) {
            const sheet::RangeRef cell = nameRow->Cells(i);
            if (!cellText(cell).isEmpty()) {
                // `existing` is the level count from before the walk, so levels added on the way
                // do not raise it. With base 2 and 3 existing levels, position 1 is depth 3 and
                // refused, while position 2 is depth 4 and makes a level.
                if (refuseExisting && base + position <= existing)
                    reject(cell, QStringLiteral("Level"), QStringLiteral("Level depth already exist"));
                else
                    levelFromCell(cell, counterFrom == kCurrentDepthPlusOne ? target->levelCount() + 1 : counterFrom);
            } else if (!skipEmpty) {
                // an empty name cell makes no level but still counts as a depth
            }
            // Counts empty cells too, so the depth test goes by a name's column and not by how
            // many names came before it.
            ++position;
            // A measures dimension takes at most one level from the name row, the one in its first
            // cell.
            if (measures) break;
        }
    }

    // The member phase and the end of the run. `under`: the chosen member of a branch import.
    void members(const MemberRef& under, const QString& progressText) {
        const long long count = aRange->Count();
        const double step = count > 0 ? 100.0 / static_cast<double>(count) : 0;
        double done = 0;
        int firstColumn = -1;
        const QString skipped = append ? QStringLiteral("Ignored") : QStringLiteral("Member ignored");
        for (long long i = 1; i <= count; ++i) {
            const sheet::RangeRef cell = aRange->Cells(i);
            if (firstColumn < 0) firstColumn = cell->Column();
            // Rounded to the nearest whole percent: with 8 cells a step is 12.5, so the bar reads
            // 0, 13, 25, 38 and so on.
            app->setStatusBar(progressText + QString::number(static_cast<long long>(std::floor(done + 0.5))) +
                              QStringLiteral("%"));
            done += step;
            if (nameRow && cell->Row() == nameRow->Row()) continue;
            const QString text = cellText(cell);
            if (text.isEmpty()) continue;
            // Tests the raw text, so a refused name is skipped and not numbered. Cells to its
            // right can still hang below an existing member with that caption, which findParent()
            // finds.
            if (!c.cube_->verifyItemName(text).isEmpty()) {
                reject(cell, QStringLiteral("Member"), skipped);
                continue;
            }
            MemberRef parent;
            // First-column cells of a branch import hang below the chosen member. Otherwise a
            // measures dimension stays flat: no parent is searched and the member goes to level 1.
            if (under && cell->Column() == firstColumn) parent = under;
            else if (!measures) parent = findParent(cell);
            QString name = common::removeIllegalChars(text);
            // Removing characters can turn an accepted text into a taken name, so the cleaned name
            // is tested again, in the cube and among its future siblings. A taken "Paris" becomes
            // "Paris_", then "Paris__".
            while (!c.cube_->verifyItemName(name).isEmpty() || nameTakenAt(name, parent, target))
                name += QLatin1Char('_');
            // A member the model cannot place (the level below its parent is missing and the name
            // the model would give it is taken) is listed, and the import goes on.
            if (parent && !levelBelowPossible(parent)) {
                reject(cell, QStringLiteral("Member"), skipped);
                continue;
            }
            auto m = std::make_shared<Member>();
            m->setName(name);
            // Keeps the raw cell text because findParent() searches captions for it; with the
            // cleaned name here, children of a renamed member would miss their parent.
            m->setCaption(text);
            // One failed placement must not end the run: the error is dropped, and the test after
            // the block lists the member if it got no level.
            try {
                if (parent) {
                    m->setParent(parent);
                } else {
                    // Level 1 can be missing here, for instance after a name row without any text.
                    if (!target->levelAt(1)) addNamedLevel(target, QStringLiteral("Level 1"));
                    target->levelAt(1)->addMember(m);
                }
            } catch (const VtError&) {
            }
            if (!m->level()) reject(cell, QStringLiteral("Member"), skipped);
        }
        finishRun();
    }

    // Foresees whether a child can be placed: with the parent at depth 2, either level 3 exists or
    // the name "Level 3" must still be free. A parent without a level gives false.
    bool levelBelowPossible(const MemberRef& parent) const {
        const LevelRef home = parent->level();
        if (!home) return false;
        const int depth = home->depth() + 1;
        return target->levelAt(depth) || !target->levelByName(QStringLiteral("Level %1").arg(depth));
    }

    // Climbs the column to the left, from the cell's own row, to the nearest text that has a
    // member. With "France" in A2 and nothing in A3 and A4, cell B4 gets France. Null means no
    // parent.
    MemberRef findParent(const sheet::RangeRef& cell) {
        const int column = cell->Column() - 1;
        if (column <= 0) return nullptr;
        // The bound leaves out the name row. Without one the callers have lowered firstRow by 1,
        // so the block's first row is searched too.
        for (int row = cell->Row(); row >= firstRow + 1; --row) {
            const sheet::RangeRef left = app->Cells(row, column);
            // Keeps sheet text beside the block from becoming a parent; cells in the block's first
            // column therefore get none here.
            if (!app->Intersect({left, aRange})) continue;
            const QString text = cellText(left);
            if (text.isEmpty()) continue;
            const MemberCollection found = target->membersByCaption(text);
            // A text without a member, such as a rejected cell's, does not end the search; the
            // next row up is tried.
            if (found.count() > 0) return found.item(1);
        }
        return nullptr;
    }

    void finishRun() {
        app->setStatusBar(QString());
        // The options hold for one completed run; the next starts with level names expected and
        // neither append nor cancel set.
        c.levelNamesOn_ = true;
        c.cancelImport_ = false;
        c.appendImport_ = false;
        mouseNormal();
        app->setScreenUpdating(true);
        if (!rejectedItems().empty()) {
            auto& form = ui::forms(deliverable()).get<frmRejectedItems>();
            // The form's count is 16 bits wide, so 40000 rejects are passed as 32767.
            form.rejectsCount = static_cast<int16_t>(std::min<size_t>(rejectedItems().size(), 32767));
            form.ShowForm();
        }
        // Hands the editor its own Dimension again, so that the property is set anew after the
        // hierarchy has changed.
        if (c.VmDimEditCtrl1)
            ui::lateSet(c.VmDimEditCtrl1, QStringLiteral("Dimension"), ui::lateGet(c.VmDimEditCtrl1, QStringLiteral("Dimension")));
        c.redrawCubeEditor();
    }

    VmFreeformEditCtrl& c;
    sheet::RangeRef aRange;
    std::shared_ptr<sheet::Application> app;
    sheet::RangeRef nameRow;
    HierarchyRef target;
    int firstRow = 0;
    bool append = false;
    bool measures = false;
};

void VmFreeformEditCtrl::restoreData(const QString& anAddress, const Variant& aDim) {
    trap(ctrlSite(this), "Public Sub restoreData(anAddress As String, aDim As Dimension)", [&] {
        if (anAddress.isEmpty()) return;
        if (!excelApp()) raiseError(91);
        // An argument that holds no object becomes null; the target then has to come from the
        // structure tree's selection.
        importFromSheet(excelApp()->Range(anAddress), aDim.isObject() ? aDim.objectAs<Dimension>() : nullptr);
    });
}

void VmFreeformEditCtrl::restoreDataUnder(const QString& anAddress, const Variant& aMem) {
    trap(ctrlSite(this), "Public Sub restoreDataUnder(anAddress As String, aMem As Member)", [&] {
        if (anAddress.isEmpty()) return;
        if (!excelApp()) raiseError(91);
        importFromSheetUnder(excelApp()->Range(anAddress), aMem.isObject() ? aMem.objectAs<Member>() : nullptr);
    });
}

void VmFreeformEditCtrl::importFromSheet(const sheet::RangeRef& aRange, const DimensionRef& aDim) {
    OutlineImport run(*this, aRange);
    if (!run.start()) return;
    // The target: the hierarchy or level chosen in the structure tree, else the dimension's first.
    const QString kind = VmCubeEditCtrl1 ? ui::lateGet(VmCubeEditCtrl1, QStringLiteral("selectedType")).toString() : QString();
    const Variant item = VmCubeEditCtrl1 ? ui::lateGet(VmCubeEditCtrl1, QStringLiteral("selectedItem")) : Variant();
    if (kind == QLatin1String("HIERARCHY") && item.isObject()) run.target = item.objectAs<Hierarchy>();
    else if (kind == QLatin1String("LEVEL") && item.isObject() && item.objectAs<level>())
        run.target = item.objectAs<level>()->Hierarchy();
    else if (aDim)
        run.target = aDim->hierarchyAt(1);
    if (!run.target) raiseError(91);
    run.measures = aDim && aDim->dimensionType() == DIMENSION_TYPE_MEASURES;
    const HierarchyRef& h = run.target;
    const int columns = static_cast<int>(aRange->columnCount());

    if (!run.append) {
        h->clearAllMembers();
        // Runs from the deepest level up, so the 1-based indexes still to be visited stay valid.
        for (int i = h->levelCount(); i >= 1; --i) h->deleteLevel(h->levelAt(i));
        rejectedItems().clear();
        if (levelNamesOn_) {
            run.walkNameRow(false, 0, 0, 1, false);
        } else {
            for (int d = 1; d <= (run.measures ? 1 : columns); ++d) addNamedLevel(h, generatedLevelName(d));
            run.firstRow -= 1;
        }
    } else {
        rejectedItems().clear();
        if (levelNamesOn_) {
            run.walkNameRow(true, 0, h->levelCount(), 1, true);
        } else {
            if (!run.measures)
                for (int d = h->levelCount() + 1; d <= columns; ++d) addNamedLevel(h, generatedLevelName(d));
            run.firstRow -= 1;
        }
    }
    run.members(nullptr, QStringLiteral("Importing dimension "));
}

void VmFreeformEditCtrl::importFromSheetUnder(const sheet::RangeRef& aRange, const MemberRef& selMem) {
    OutlineImport run(*this, aRange);
    if (!run.start()) return;
    if (!selMem || !selMem->level()) raiseError(91);
    run.target = selMem->level()->Hierarchy();
    if (!run.target) raiseError(91);
    const HierarchyRef& h = run.target;
    const DimensionRef dim = h->Dimension();
    run.measures = dim && dim->dimensionType() == DIMENSION_TYPE_MEASURES;
    const int columns = static_cast<int>(aRange->columnCount());

    if (!run.append) {
        // Goes from the last child to the first, so a deletion does not shift those still to be
        // visited.
        for (int i = selMem->childCount(); i >= 1; --i) h->deleteMember(selMem->childAt(i));
    }
    const int depth = selMem->level()->depth();
    rejectedItems().clear();
    if (levelNamesOn_) {
        run.walkNameRow(true, depth, h->levelCount(), OutlineImport::kCurrentDepthPlusOne, run.append);
    } else {
        // The block's first column lies one depth below the member: at depth 2 with 3 columns,
        // levels are needed down to depth 5.
        if (!run.append || !run.measures)
            for (int d = h->levelCount() + 1; d <= depth + columns; ++d) addNamedLevel(h, generatedLevelName(d));
        run.firstRow -= 1;
    }
    run.members(selMem, run.append ? QStringLiteral("Importing dimension ") : QStringLiteral("Importing members "));
}

}  // namespace vt::freeform
