// The layout step (page 3): the cube's dimensions over the row, column and background lists, by
// drag and drop between the lists and the up and down buttons within one; and the sheet options
// (page 7): start cell, merged row headers, duplicate headers.

#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "model/dimension.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"

namespace vt::dataentry {

using namespace vt::ui;

namespace {

// Built from the text alone, so an item can be found and removed by its dimension's name: Region
// has the key RegionK.
QString keyOf(const QString& text) { return text + QStringLiteral("K"); }

void addItem(ListView* list, const QString& text) { list->listItems().add(-1, keyOf(text), text); }

// List items count from 1, while the returned texts count from 0; insert and move convert between
// the two.
QStringList textsOf(ListView* list) {
    QStringList texts;
    for (int i = 1; i <= list->listItems().count(); ++i) texts << list->listItems().item(i)->text();
    return texts;
}

// The texts must be read before the call, since the list is cleared first. `selected` counts from
// 1 and has to name one of the new items. A list that cannot take the focus is no reason to fail.
void refill(ListView* list, const QStringList& texts, int selected) {
    list->listItems().clear();
    for (const QString& t : texts) addItem(list, t);
    list->setSelectedItem(list->listItems().item(selected));
    ignoreErrors([&] { list->setFocus(); });
}

// Each dimension starts with no members, so storing the layout again replaces members chosen for
// an earlier one.
DimChoices choicesOf(ListView* list) {
    DimChoices choices;
    for (const QString& t : textsOf(list)) choices.push_back(DimChoice{t, {}});
    return choices;
}

}  // namespace

// Sources 1 to 3 are the lists; any other number, such as the 4 that stands for no drag, gives
// null.
ListView* VmDataEntryCtrl::layoutList(int source) {
    switch (source) {
    case 1: return lstRows;
    case 2: return lstCols;
    case 3: return lstSlice;
    default: return nullptr;
    }
}

void VmDataEntryCtrl::setupStep3() {
    trap(site(this), "Private Sub setupStep3()", [&] {
        // Once a layout has been stored the lists are left alone, so coming back to the page keeps
        // the user's arrangement.
        if (rowDims_) return;
        lstRows->listItems().clear();
        lstCols->listItems().clear();
        lstSlice->listItems().clear();
        if (!sharedFlags().serverCube) {
            if (!theCube_) return;
            QString used;
            // The acting measure dimension goes first; the cube's own measure dimension is used
            // only when there is none.
            DimensionRef measures = theCube_->actingMeasureDimension();
            if (!measures) measures = theCube_->measureDimension();
            if (measures) {
                addItem(lstRows, measures->name());
                used = measures->name() + QStringLiteral("::");
            }
            // Without a time dimension the column list is still empty here, and the loop below
            // fills it before it adds to the background.
            if (theCube_->timeDimensionCount() > 0) {
                const QString time = theCube_->timeDimensionAt(1)->name();
                addItem(lstCols, time);
                used += time + QStringLiteral("::");
            }
            for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
                const QString name = theCube_->dimensionAt(i)->name();
                if (lstRows->listItems().count() == 0)
                    addItem(lstRows, name);
                else if (lstCols->listItems().count() == 0)
                    addItem(lstCols, name);
                else if (used.contains(name))
                    continue;
                else
                    addItem(lstSlice, name);
            }
        } else {
            if (!theSession_) return;
            const auto dims = theSession_->dimensions();
            // A server cube's dimensions are placed by order alone: the first in the rows, the
            // second in the columns, the rest in the background.
            for (int i = 0; i < dims.count(); ++i) addItem(i == 0 ? lstRows : i == 1 ? lstCols : lstSlice, dims.item(i)->name());
        }
    });
}

// Serves all three lists. It remembers the dimension's name and the number of its list, which
// listDragDrop needs to finish the move; a press on empty space starts nothing.
void VmDataEntryCtrl::listMouseDown(ListView* list, int source, float x, float y) {
    trap(site(this), "Private Sub lstRows_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
        ListItem* item = list->hitTest(x, y);
        if (!item) return;
        dragDimension_ = item->text();
        list->setSelectedItem(item);
        list->setDropHighlight(item);
        dragSource_ = source;
        list->drag(vbBeginDrag);
    });
}

void VmDataEntryCtrl::listDragOver(ListView* list, float x, float y) {
    // Over empty space hitTest finds no item, and the null takes the highlight away.
    trap(site(this), "Private Sub lstRows_DragOver(Source As Control, x As Single, y As Single, State As Integer)",
         [&] { list->setDropHighlight(list->hitTest(x, y)); });
}

void VmDataEntryCtrl::listDragDrop(ListView* list, int target, float x, float y) {
    trap(site(this), "Private Sub lstRows_DragDrop(Source As Control, x As Single, y As Single)", [&] {
        // A drop on the list the drag came from changes nothing but the drag state. The range
        // check also ensures that layoutList returns a list further down.
        if (dragSource_ >= 1 && dragSource_ <= 3 && dragSource_ != target) {
            if (ListItem* item = list->hitTest(x, y)) {
                // insert takes its place from the selection, so the item under the pointer must be
                // selected first. The dimension lands before that item, or at the end when dropped
                // on empty space.
                list->setSelectedItem(item);
                insert(list, dragDimension_);
            } else {
                addItem(list, dragDimension_);
            }
            ListView* from = layoutList(dragSource_);
            // Removed from the old list only after it is in the new one, and only if found there,
            // since the key may be missing.
            if (from->listItems().find(keyOf(dragDimension_))) from->listItems().remove(keyOf(dragDimension_));
        }
        list->setDropHighlight(nullptr);
        dragDimension_.clear();
        // With 4 a later drop without a new drag moves nothing.
        dragSource_ = 4;
    });
}

void VmDataEntryCtrl::insert(ListView* theList, const QString& theDim) {
    trap(site(this), "Private Sub insert(theList As ListView, theDim As String)", [&] {
        ListItem* selected = theList->selectedItem();
        QStringList texts = textsOf(theList);
        // With B selected in A, B, C, p is 2 and D goes in at index 1, giving A, D, B, C with D
        // selected. Without a selection p is one past the end, so the dimension is appended.
        const int p = selected ? selected->index() : static_cast<int>(texts.size()) + 1;
        texts.insert(p - 1, theDim);
        refill(theList, texts, p);
    });
}

void VmDataEntryCtrl::move(ListView* theList, bool moveUp) {
    trap(site(this), "Private Sub move(theList As ListView, moveUp As Boolean)", [&] {
        ListItem* selected = theList->selectedItem();
        const int n = theList->listItems().count();
        const int p = selected ? selected->index() : 0;
        // Nothing selected, or already at the edge it would move past: the list only gets the
        // focus back.
        if (!selected || (moveUp && p < 2) || (!moveUp && p >= n)) {
            ignoreErrors([&] { theList->setFocus(); });
            return;
        }
        QStringList texts = textsOf(theList);
        // Moving B up in A, B, C has p = 2 and other = 1 and gives B, A, C. The selection follows
        // the moved item, so repeated clicks carry it on.
        const int other = moveUp ? p - 1 : p + 1;
        texts.swapItemsAt(p - 1, other - 1);
        refill(theList, texts, other);
    });
}

// Starts a fresh command with every dimension on axis 0, the background. Callers then move the row
// and column dimensions out, so whatever they leave behind is background.
void VmDataEntryCtrl::newBackgroundCommand() {
    theCommand_ = std::make_shared<olap::KCommand>();
    theCommand_->setSession(theSession_);
    for (int axis : {2, 1}) {
        // The names are collected before anything moves, because each move changes the list of
        // dimensions being read.
        QStringList names;
        const auto& dims = theCommand_->axes().item(axis)->dimensions();
        for (int i = 0; i < dims.count(); ++i) names << dims.item(i)->uniqueName();
        for (const QString& name : names) theCommand_->moveDimension(name, 0, 0, nullptr);
    }
}

void VmDataEntryCtrl::postProcessStep3() {
    trap(site(this), "Private Sub postProcessStep3()", [&] {
        // Both checks come before anything is stored, so a refused layout leaves the earlier
        // choices as they were.
        if (lstRows->listItems().count() == 0) {
            MsgBox(QStringLiteral("You must have at least 1 dimension in the rows"), vbOKOnly);
            stayOnStep_ = true;
            return;
        }
        if (lstCols->listItems().count() == 0) {
            MsgBox(QStringLiteral("You must have at least 1 dimension in the columns"), vbOKOnly);
            stayOnStep_ = true;
            return;
        }
        rowDims_ = choicesOf(lstRows);
        colDims_ = choicesOf(lstCols);
        sliceDims_ = choicesOf(lstSlice);
        stayOnStep_ = false;
        // A store cube's session is opened only when the workbook is generated, so there is
        // nothing to build a command on yet.
        if (!sharedFlags().serverCube) return;
        newBackgroundCommand();
        // Each move inserts at place 0, so going last to first keeps the order: for A, B first B
        // is placed, then A in front of it.
        for (int i = static_cast<int>(rowDims_->size()); i >= 1; --i)
            theCommand_->moveDimension(olap::bracketName((*rowDims_)[i - 1].name), 2, 0, nullptr);
        for (int i = static_cast<int>(colDims_->size()); i >= 1; --i)
            theCommand_->moveDimension(olap::bracketName((*colDims_)[i - 1].name), 1, 0, nullptr);
        theCommand_->prepare();
    });
}

void VmDataEntryCtrl::setupStep7() {
    trap(site(this), "Private Sub setupStep7()", [&] {
        // Merging joins the captions of several row dimensions in one cell, so it takes at least
        // two.
        chkMerge->setEnabled(lstRowDims->listCount() >= 2);
        const int n = lstRowDims->listCount() + lstColDims->listCount();
        // With one row and one column dimension a header has no outer level whose caption would
        // repeat from one position to the next.
        if (n < 3) {
            chkRemoveDuplicates->setEnabled(false);
        } else {
            chkRemoveDuplicates->setEnabled(true);
            chkRemoveDuplicates->setValue(1);
        }
    });
}

void VmDataEntryCtrl::chkMerge_Click() {
    trap(site(this), "Private Sub chkMerge_Click()", [&] {
        // The merged branch of rowHeaders never leaves out a repeated caption, so the option is
        // cleared and locked. Switching merging off unlocks it but does not tick it again.
        if (chkMerge->value() == 1) {
            chkRemoveDuplicates->setEnabled(false);
            chkRemoveDuplicates->setValue(0);
        } else {
            chkRemoveDuplicates->setEnabled(true);
        }
    });
}

void VmDataEntryCtrl::butSelectStart_Click() {
    trap(site(this), "Private Sub butSelectStart_Click()", [&] {
        if (!theXLApp_) return;
        const Variant selection = theXLApp_->Selection();
        // Only a range of cells gives a start cell; a chart or drawing object leaves it as it is.
        if (!selection.isObject() || selection.isNothing()) return;
        const auto range = selection.objectAs<sheet::Range>();
        if (!range) return;
        // Cells counts from the range's own corner, so selecting C5:E9 gives column 3 and row 5.
        const sheet::RangeRef first = range->Cells(1, 1);
        // The spin control and the caption are set together so that they agree; the captions are
        // what the generation reads as the start cell.
        UpDown1->setValue(first->Column());
        txtCol->setCaption(QString::number(first->Column()).trimmed());
        UpDown2->setValue(first->Row());
        txtRow->setCaption(QString::number(first->Row()));
    });
}

}  // namespace vt::dataentry
