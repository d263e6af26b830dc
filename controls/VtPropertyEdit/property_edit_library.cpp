/*
 * Registers the editor under its ProgID, holds the state its instances share and fits grid columns
 * to their text. registerControls() has to run before a host creates the editor by kProgId. Sizing
 * walks the grid's current cell through the whole grid, so callers name the cell that is to be
 * current afterwards.
 */
#include "controls/VtPropertyEdit/property_edit.h"

#include "common/error_report.h"
#include "common/list_columns.h"
#include "controls/VtInput/input_library.h"
#include "controls/VtPropertyEdit/vm_property_edit_ctrl.h"
#include "runtime/trap.h"
#include "ui/controls/flexgrid.h"
#include "ui/factory.h"

namespace vt::propertyedit {
namespace {

const char* const kModule = "global";
constexpr int32_t kMinColumnWidth = 1000;

int32_t maximum(int32_t val1, int32_t val2) {
    return trapResult<int32_t>({deliverable(), kModule},
                               "Private Function maximum(val1 As Long, val2 As Long) As Long",
                               [&](int32_t& result) { result = val2 > val1 ? val2 : val1; });
}

}  // namespace

void registerControls() {
    common::installErrorReport(deliverable());
    input::registerControls();
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmPropertyEditCtrl>(name, g, container, index);
    });
}

// Callers get a reference to the one instance kept by deliverable(), so a change made through one
// editor is seen by the others.
EditorState& editorState() { return deliverable().singleton<EditorState>(); }

void autosizeGridColumns(ui::FlexGrid* theGrid, int32_t oldCol, int32_t oldRow) {
    trap({deliverable(), kModule},
         "Public Sub autosizeGridColumns(theGrid As MSFlexGrid, oldCol As Long, oldRow As Long)", [&] {
             if (!theGrid) return;
             for (int i = 0; i < theGrid->cols(); ++i) {
                 int32_t widest = 0;
                 for (int r = 0; r < theGrid->rows(); ++r) {
                     // text() reads the current cell, so column and row must be set before
                     // measuring.
                     theGrid->setCol(i);
                     theGrid->setRow(r);
                     widest = maximum(widest, common::textPixelWidth(theGrid->hWnd(), theGrid->text()));
                 }
                 // Pixels become twips at 15 each: 80 pixels give 1200, while 60 give 900 and are
                 // raised to 1000.
                 theGrid->setColWidth(i, maximum(kMinColumnWidth, widest * 15));
             }
             if (oldCol < theGrid->cols()) theGrid->setCol(oldCol);
             if (oldRow < theGrid->rows()) theGrid->setRow(oldRow);
         });
}

}  // namespace vt::propertyedit
