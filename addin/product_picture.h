#pragma once
// The product picture of the add-in's dialogs (preferences tabs, About box).

#include <QImage>

namespace vt::vtmain {

// The picture at a size in pixels (the dialogs use 32 x 48).
QImage productPicture(int width = 32, int height = 48);

}  // namespace vt::vtmain
