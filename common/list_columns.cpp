/*
 * Measures the texts of a list view column by column and sets each column's width, working in
 * pixels and converting to twips only when the width is set.
 */
#include "common/list_columns.h"

#include "runtime/trap.h"
#include "ui/controls/listview.h"
#include "ui/screen.h"
#include "ui/units.h"
#include "ui/windows.h"

#include <algorithm>

namespace vt::common {

int32_t textPixelWidth(int32_t hwnd, const QString& text) {
    return ui::textPixelWidth(ui::WindowTable::widgetOf(hwnd), text);
}

void autosizeColumns(DeliverableContext& deliverable, ui::ListView* theListView) {
    trap({deliverable, "global.bas"}, "Public Sub autosizeColumns(theListView As ListView)", [&] {
        // Raised inside the trap, so a null list view ends in the error report instead of a crash.
        if (!theListView) raiseError(err::ObjectNotSet);
        const int32_t hwnd = theListView->hWnd();
        ui::ColumnHeaders& headers = theListView->columnHeaders();
        ui::ListItems& items = theListView->listItems();
        for (int c = 1; c <= headers.count(); ++c) {
            // The widest text decides, with the room the list draws around it so that no header
            // or item is cut off.
            const int32_t header = textPixelWidth(hwnd, headers.item(c)->text);
            int32_t item = 0;
            for (int i = 1; i <= items.count(); ++i) {
                const ui::ListItem* it = items.item(i);
                // Column 1 shows the item's own text, so the sub-item index runs one behind the
                // column number.
                item = std::max(item, textPixelWidth(hwnd, c == 1 ? it->text() : it->subItem(c - 1)));
            }
            int32_t w = 0;
            if (header > 0) w = std::max(header, theListView->headerWidth(headers.item(c)->text));
            // The margin is added only to a real text; added to an empty column it would keep the
            // fallback below from applying.
            if (item > 0) w = std::max(w, item + theListView->itemTextMargin(c));
            if (w == 0) w = 10;
            headers.setWidth(c, w * ui::kTwipsPerPixel);
        }
    });
}

}  // namespace vt::common
