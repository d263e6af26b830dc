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
        if (!theListView) raiseError(err::ObjectNotSet);
        const int32_t hwnd = theListView->hWnd();
        ui::ColumnHeaders& headers = theListView->columnHeaders();
        ui::ListItems& items = theListView->listItems();
        for (int c = 1; c <= headers.count(); ++c) {
            int32_t w = textPixelWidth(hwnd, headers.item(c)->text);
            for (int i = 1; i <= items.count(); ++i) {
                const ui::ListItem* item = items.item(i);
                w = std::max(w, textPixelWidth(hwnd, c == 1 ? item->text() : item->subItem(c - 1)));
            }
            if (w == 0) w = 10;
            headers.setWidth(c, w * ui::kTwipsPerPixel);
        }
    });
}

}  // namespace vt::common
