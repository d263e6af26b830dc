#pragma once
// The 16 x 16 pictures of the store item types, one per eFileType value in order.

#include <QImage>

namespace vt::storeload {

// The picture of an item type (0 to 10).
QImage typeIcon(int type);

}  // namespace vt::storeload
