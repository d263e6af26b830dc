#pragma once
// The welcome page of a wizard, drawn as one picture of 553 x 385 pixels: the maker's band on the
// left, the wizard's title, one sentence of what it does, and an optional product line. The
// picture keeps those texts under the keys "Title", "Description" and "Product" (QImage::text).

#include <QImage>
#include <QString>

namespace vt::common {

QImage wizardWelcomePicture(const QString& title, const QString& text, const QString& productLine = QString());

}  // namespace vt::common
