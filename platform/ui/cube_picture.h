#pragma once
// The system's picture of a cube, seen from a corner: its three faces drawn with the painter's pen
// in a 16 by 16 square (scale the painter for another size).

class QPainter;

namespace vt::ui {

void drawCubeFaces(QPainter& p);

}  // namespace vt::ui
