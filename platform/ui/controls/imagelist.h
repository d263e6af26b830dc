#pragma once
// The image list: pictures numbered from 1 (or by key), attached to tree views, list views and
// toolbars. It has no place on the form at run time.

#include "ui/control.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QStringList>

namespace vt::ui {

class ImageList : public ControlBase {
    Q_OBJECT
public:
    ImageList(Form* form, const QString& name, int index = -1);
    // Adds a picture at the end (or before the 1-based index); returns its index.
    int add(const QImage& picture, const QString& key = QString(), int index = -1);
    void remove(int index);
    void clear();
    int count() const { return static_cast<int>(images_.size()); }
    // By 1-based index; error 35600 when out of range.
    const QImage& picture(int index) const;
    // The index of a key, or 0.
    int indexOf(const QString& key) const;
    QIcon icon(int index) const;  // an empty icon for 0 or out of range
    OleColor maskColor() const { return mask_; }
    void setMaskColor(OleColor c) {
        mask_ = c;
        icons_.clear();
    }
    void setImageSize(int width, int height) { w_ = width, h_ = height; }
    int imageWidth() const { return w_; }
    int imageHeight() const { return h_; }

private:
    QList<QImage> images_;
    QStringList keys_;
    // The icons made so far, by index; every change of the pictures or the mask drops them.
    mutable QHash<int, QIcon> icons_;
    OleColor mask_ = 0xC0C0C0;
    int w_ = 16, h_ = 16;
};

}  // namespace vt::ui
