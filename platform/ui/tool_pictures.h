#pragma once
// The small pictures the editors draw for their trees and toolbars: a transparent square to draw
// on, a toolbar picture in a button's ink (blue, or grey for a disabled button) with the commands
// the editors share already drawn, and the depth of a tree item written small.
//
//   imgToolBarEnabled->add(ui::toolPicture(ui::ToolPicture::Up, true));
//   imgToolBarDisabled->add(ui::toolPicture(false, [](QPainter& p, const QColor&) { p.drawRect(3, 2, 10, 12); }));

#include <QColor>
#include <QImage>
#include <functional>

class QPainter;

namespace vt::ui {

// A transparent square picture of this size.
QImage blankPicture(int size);

// A 16 by 16 toolbar picture drawn by `draw`, the painter's pen (2 wide) and brush in the button's
// ink, with antialiasing.
QImage toolPicture(bool enabled, const std::function<void(QPainter&, const QColor& ink)>& draw);

// The commands the editors' toolbars share: an arrow up, an arrow down, a cross (red when enabled)
// and a magnifying glass.
enum class ToolPicture { Up, Down, Delete, Zoom };
QImage toolPicture(ToolPicture which, bool enabled);

// The depth of a tree item, written small across the top 6 rows of a 16 by 16 picture at one side.
void drawDepthNumber(QPainter& p, int depth, Qt::Alignment side, const QColor& ink);

}  // namespace vt::ui
