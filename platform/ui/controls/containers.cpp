/*
 * Wraps Qt widgets as a frame, a picture box and an image, and draws a line on a small canvas of
 * its own. The first three build their widget in the constructor and hand it to setWidget; later
 * setters act on that widget directly. The line's canvas gets its parent in attach, and a change
 * of an end point goes through setPoints to place, which fits the canvas around the line.
 */
#include "ui/controls/containers.h"

#include "ui/form.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>

namespace vt::ui {
namespace {

// The frame's widget: a group box that, without a border, paints only its background.
class FrameBox : public QGroupBox {
public:
    // Set by Frame::setBorderStyle, which then calls update so that the next paint follows it.
    bool plain = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!plain) QGroupBox::paintEvent(e);
    }
};

}  // namespace

Frame::Frame(Form* form, const QString& name, int index) : Control(form, name, index) {
    box_ = new FrameBox;
    // A frame paints its background, so one in front hides what lies behind it (wizard pages).
    box_->setAutoFillBackground(true);
    // The pointer moving over the frame is its MouseMove, with or without a button held.
    box_->setMouseTracking(true);
    setWidget(box_);
}

void Frame::setCaption(const QString& c) {
    // The caption is kept even without a border, so setBorderStyle can put it back in the title
    // later.
    caption_ = c;
    box_->setTitle(borderStyle_ == 0 ? QString() : c);
}

void Frame::setBorderStyle(int s) {
    // Without a border the old frame shows neither its outline nor its caption.
    borderStyle_ = s;
    static_cast<FrameBox*>(box_)->plain = s == 0;
    box_->setTitle(s == 0 ? QString() : caption_);
    box_->update();
    box_->setProperty("vtPlainContainer", s == 0 && !ownColour_);
}

void Frame::setBackColor(OleColor c) {
    QPalette p = box_->palette();
    p.setColor(QPalette::Window, toQColor(c));
    box_->setAutoFillBackground(true);
    box_->setPalette(p);
    ownColour_ = c != 0x8000000F;
    // The property holds only with no border and no colour of its own, so both setters have to
    // work it out again.
    box_->setProperty("vtPlainContainer", borderStyle_ == 0 && !ownColour_);
}

PictureBox::PictureBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    label_ = new QLabel;
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setFrameShape(QFrame::Box);
    label_->setAutoFillBackground(true);
    label_->setMouseTracking(true);
    setWidget(label_);
}

void PictureBox::setPicture(const QImage& p) {
    picture_ = p;
    label_->setPixmap(QPixmap::fromImage(p));
}

void PictureBox::setBorderStyle(int s) { label_->setFrameShape(s ? QFrame::Box : QFrame::NoFrame); }

void PictureBox::setBackColor(OleColor c) {
    QPalette p = label_->palette();
    p.setColor(QPalette::Window, toQColor(c));
    label_->setAutoFillBackground(true);
    label_->setPalette(p);
}

Image::Image(Form* form, const QString& name, int index) : Control(form, name, index) {
    label_ = new QLabel;
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(label_);
}

void Image::setPicture(const QImage& p) {
    picture_ = p;
    label_->setPixmap(QPixmap::fromImage(p));
}

void Image::setStretch(bool s) {
    stretch_ = s;
    label_->setScaledContents(s);
}

// ----- Line -----

namespace {
class LineCanvas : public QWidget {
public:
    // Mouse events pass through to what lies beneath, since the canvas covers the line's whole
    // bounding box and not just its pixels.
    explicit LineCanvas(Line* l) : line_(l) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QPoint a, b;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(toQColor(line_->borderColor()));
        p.drawLine(a, b);
    }

private:
    Line* line_;
};
}  // namespace

Line::Line(Form* form, const QString& name, int index) : ControlBase(form, name, index) { canvas_ = new LineCanvas(this); }

// canvas_ is a QPointer: if a parent widget was destroyed first and took the canvas along, this
// deletes null, which does nothing.
Line::~Line() { delete canvas_.data(); }

void Line::attach(ControlBase* container) {
    ControlBase::attach(container);
    QWidget* parent = container ? container->childArea() : nullptr;
    if (!parent && form()) parent = form()->clientArea();
    // setParent hides a widget, so place has to come after it to show the canvas again.
    if (parent && canvas_) canvas_->setParent(parent);
    place();
}

void Line::place() {
    auto* c = static_cast<LineCanvas*>(canvas_.data());
    if (!c) return;
    // The canvas starts at the smaller coordinates and the end points are kept relative to it.
    // From (300, 0) to (100, 400), l is 100 and t is 0, so a lies 200 twips in from the left and b
    // lies at the left edge, 400 twips down, before the change to pixels.
    const int l = std::min(x1_, x2_), t = std::min(y1_, y2_);
    // The extra pixel keeps a level or upright line from getting a canvas without height or width.
    c->setGeometry(toPixels(l), toPixels(t), toPixels(std::abs(x2_ - x1_)) + 1, toPixels(std::abs(y2_ - y1_)) + 1);
    c->a = QPoint(toPixels(x1_ - l), toPixels(y1_ - t));
    c->b = QPoint(toPixels(x2_ - l), toPixels(y2_ - t));
    c->setVisible(visible_);
    c->update();
}

void Line::setX1(int v) { setPoints(v, y1_, x2_, y2_); }
void Line::setY1(int v) { setPoints(x1_, v, x2_, y2_); }
void Line::setX2(int v) { setPoints(x1_, y1_, v, y2_); }
void Line::setY2(int v) { setPoints(x1_, y1_, x2_, v); }

void Line::setPoints(int x1, int y1, int x2, int y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    place();
}

void Line::setVisible(bool v) {
    visible_ = v;
    if (canvas_) canvas_->setVisible(v);
}

void Line::setBorderColor(OleColor c) {
    color_ = c;
    if (canvas_) canvas_->update();
}

}  // namespace vt::ui
