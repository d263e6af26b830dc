#pragma once
// Fitting a report-style list view's columns to their contents.

#include "runtime/deliverable.h"

#include <QString>
#include <cstdint>

namespace vt::ui {
class ListView;
}

namespace vt::common {

// Width in pixels of a text in the font of the window with that handle.
int32_t textPixelWidth(int32_t hwnd, const QString& text);

// Sizes every column to the widest of its header text and its items' texts (the item's text in
// column 1, its sub-item c - 1 in column c) with the room the list draws around each, in twips; a
// column whose texts are all empty gets 150 twips. Runs under the deliverable's error trap.
void autosizeColumns(DeliverableContext& deliverable, ui::ListView* theListView);

}  // namespace vt::common
