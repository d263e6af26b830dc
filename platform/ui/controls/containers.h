#pragma once
// Frame, picture box, image and line.

#include "ui/control.h"

#include <QImage>
#include <QPixmap>

class QGroupBox;
class QLabel;

namespace vt::ui {

// A container with a caption. Controls added with the frame as container sit inside it.
class Frame : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    Frame(Form* form, const QString& name, int index = -1);
    QWidget* childArea() const override { return widget(); }
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    // 0 none, 1 fixed single.
    void setBorderStyle(int s);
    void setBackColor(OleColor c);
    bool takesFocus() const override { return false; }
    bool clickOnRelease() const override { return true; }

private:
    QGroupBox* box_;
    QString caption_;
    int borderStyle_ = 1;
    bool ownColour_ = false;
};

// A container that also shows a picture.
class PictureBox : public Control {
    Q_OBJECT
public:
    PictureBox(Form* form, const QString& name, int index = -1);
    QWidget* childArea() const override { return widget(); }
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& p);
    void setBorderStyle(int s);
    void setBackColor(OleColor c);
    bool clickOnRelease() const override { return true; }

private:
    QLabel* label_;
    QImage picture_;
};

// A picture, optionally stretched to the control's size.
class Image : public Control {
    Q_OBJECT
public:
    Image(Form* form, const QString& name, int index = -1);
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& p);
    bool stretch() const { return stretch_; }
    void setStretch(bool s);
    bool takesFocus() const override { return false; }
    bool clickOnRelease() const override { return true; }

private:
    QLabel* label_;
    QImage picture_;
    bool stretch_ = false;
};

// A line from (X1, Y1) to (X2, Y2) in twips of its container. It has no Left, Top, Width or
// Height (reading them late-bound fails with 438).
class Line : public ControlBase {
    Q_OBJECT
    Q_PROPERTY(int X1 READ x1 WRITE setX1)
    Q_PROPERTY(int Y1 READ y1 WRITE setY1)
    Q_PROPERTY(int X2 READ x2 WRITE setX2)
    Q_PROPERTY(int Y2 READ y2 WRITE setY2)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
public:
    Line(Form* form, const QString& name, int index = -1);
    ~Line() override;
    QWidget* widget() const override { return canvas_; }
    void attach(ControlBase* container) override;
    int x1() const { return x1_; }
    int y1() const { return y1_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }
    void setX1(int v);
    void setY1(int v);
    void setX2(int v);
    void setY2(int v);
    void setPoints(int x1, int y1, int x2, int y2);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    OleColor borderColor() const { return color_; }
    void setBorderColor(OleColor c);

private:
    void place();
    QPointer<QWidget> canvas_;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    bool visible_ = true;
    OleColor color_ = 0;
};

}  // namespace vt::ui
