/*
 * Keeps pictures and their keys in two lists of equal length, so that one position serves both,
 * and makes icons from them on demand. Indexes are 1-based outside and shifted by one inside.
 */
#include "ui/controls/imagelist.h"

#include "runtime/error.h"

#include <QPixmap>

namespace vt::ui {

ImageList::ImageList(Form* form, const QString& name, int index) : ControlBase(form, name, index) {}

int ImageList::add(const QImage& picture, const QString& key, int index) {
    // An empty key means no key, so many pictures may go without one.
    if (!key.isEmpty() && keys_.contains(key)) raiseError(err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    // An index out of range means the end: with three pictures the default -1 becomes 4, while 2
    // puts the new picture before the second.
    if (index < 1 || index > images_.size() + 1) index = static_cast<int>(images_.size()) + 1;
    images_.insert(index - 1, picture);
    keys_.insert(index - 1, key);
    // Inserting shifts the later indexes, so icons stored by index would belong to the wrong
    // pictures.
    icons_.clear();
    return index;
}

void ImageList::remove(int index) {
    if (index < 1 || index > images_.size()) raiseError(35600, QStringLiteral("Index out of bounds"));
    images_.removeAt(index - 1);
    keys_.removeAt(index - 1);
    icons_.clear();
}

void ImageList::clear() {
    images_.clear();
    keys_.clear();
    icons_.clear();
}

const QImage& ImageList::picture(int index) const {
    if (index < 1 || index > images_.size()) raiseError(35600, QStringLiteral("Index out of bounds"));
    return images_[index - 1];
}

// A key not found gives -1 + 1, which is 0.
int ImageList::indexOf(const QString& key) const { return key.isEmpty() ? 0 : static_cast<int>(keys_.indexOf(key)) + 1; }

QIcon ImageList::icon(int index) const {
    if (index < 1 || index > images_.size()) return QIcon();
    if (const auto it = icons_.constFind(index); it != icons_.constEnd()) return *it;
    QPixmap p = QPixmap::fromImage(images_[index - 1]);
    const QColor m = toQColor(mask_);
    // Pixels of exactly the mask colour become transparent.
    p.setMask(p.createMaskFromColor(m, Qt::MaskInColor));
    return *icons_.insert(index, QIcon(p));
}

}  // namespace vt::ui
