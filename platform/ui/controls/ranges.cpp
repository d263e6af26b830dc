/*
 * Three controls that keep a number between two limits and show it through Qt widgets. The fields
 * here hold the true value, and the widgets only get a copy, scaled for the progress bar and
 * counted from Min for the scroll bar. Limits may stand in either order, so each clamp sorts them
 * first. In the up-down and the scroll bar, a new value raises Change, while a value moved by a
 * new limit does not.
 */
#include "ui/controls/ranges.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vt::ui {

ProgressBar::ProgressBar(Form* form, const QString& name, int index) : Control(form, name, index) {
    bar_ = new QProgressBar;
    bar_->setRange(0, 10000);
    bar_->setTextVisible(false);
    setWidget(bar_);
}

void ProgressBar::apply() {
    // The bar runs from 0 to 10000, which keeps fractions visible. With Min 0, Max 200 and Value
    // 50 it is set to 2500. An empty or reversed range shows 0, which also avoids a division by
    // zero.
    const double span = max_ - min_;
    bar_->setValue(span > 0 ? static_cast<int>((value_ - min_) / span * 10000.0) : 0);
}

void ProgressBar::setValue(double v) {
    value_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    apply();
}

void ProgressBar::setMin(double v) {
    min_ = v;
    // The stored value goes through setValue again, so it is clamped to the new limit and the bar
    // is rescaled.
    setValue(value_);
}

void ProgressBar::setMax(double v) {
    max_ = v;
    setValue(value_);
}

// ----- UpDown -----

UpDown::UpDown(Form* form, const QString& name, int index) : Control(form, name, index) {
    auto* w = new QWidget;
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* up = new QToolButton;
    auto* down = new QToolButton;
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    lay->addWidget(up);
    lay->addWidget(down);
    setWidget(w);
    QObject::connect(up, &QToolButton::clicked, this, [this] { userUp(); });
    QObject::connect(down, &QToolButton::clicked, this, [this] { userDown(); });
}

void UpDown::setValue(int v) {
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (v == value_) return;
    value_ = v;
    syncBuddy();
    Change();
}

void UpDown::setMin(int v) {
    min_ = v;
    const int c = std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
    // The buddy follows a value that the new limit has moved, but Change is not raised.
    if (c != value_) value_ = c, syncBuddy();
}

void UpDown::setMax(int v) {
    max_ = v;
    const int c = std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
    if (c != value_) value_ = c, syncBuddy();
}

void UpDown::setBuddy(Control* buddy, const QString& property) {
    buddy_ = buddy;
    buddyProperty_ = property;
}

void UpDown::syncBuddy() {
    if (buddy_ && !buddyProperty_.isEmpty()) buddy_->setProperty(buddyProperty_.toLatin1().constData(), QString::number(value_));
}

void UpDown::step(int delta) {
    int next = value_ + delta;
    const int lo = std::min(min_, max_), hi = std::max(min_, max_);
    // Going past one end lands on the other end, not on the remainder: in 0 to 10, a step of 3
    // from 9 gives 12 and so 0. Without wrap, setValue clamps it to 10.
    if (wrap_) {
        if (next > hi) next = lo;
        if (next < lo) next = hi;
    }
    setValue(next);
}

void UpDown::userUp() {
    UpClick();
    // The up arrow moves towards Max, so with Min above Max the increment is subtracted.
    step(min_ <= max_ ? increment_ : -increment_);
}

void UpDown::userDown() {
    DownClick();
    step(min_ <= max_ ? -increment_ : increment_);
}

// ----- ScrollBar -----

ScrollBar::ScrollBar(Form* form, const QString& name, int index, bool vertical) : Control(form, name, index) {
    bar_ = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal);
    setWidget(bar_);
    apply();
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int pos) {
        // Writes made by apply also emit valueChanged; the flag keeps them from coming back as
        // user input.
        if (updating_) return;
        const int sign = max_ >= min_ ? 1 : -1;
        setValue(min_ + sign * pos);
    });
}

int ScrollBar::clamp(int v) const { return std::clamp(v, std::min(min_, max_), std::max(min_, max_)); }

void ScrollBar::apply() {
    updating_ = true;
    // The Qt bar counts the distance from Min, from 0 up. With Min 100, Max 0 and Value 30 it
    // stands at 70; dragged to 80, it gives 100 - 80 = 20.
    bar_->setRange(0, std::abs(max_ - min_));
    bar_->setSingleStep(small_);
    bar_->setPageStep(large_);
    bar_->setValue(std::abs(value_ - min_));
    updating_ = false;
}

void ScrollBar::setValue(int v) {
    v = clamp(v);
    if (v == value_) return;
    value_ = v;
    apply();
    Change();
}

void ScrollBar::setMin(int v) {
    min_ = v;
    value_ = clamp(value_);
    apply();
}

void ScrollBar::setMax(int v) {
    max_ = v;
    value_ = clamp(value_);
    apply();
}

void ScrollBar::userLines(int lines) {
    const int sign = max_ >= min_ ? 1 : -1;
    setValue(value_ + sign * lines * small_);
}

void ScrollBar::userPages(int pages) {
    const int sign = max_ >= min_ ? 1 : -1;
    setValue(value_ + sign * pages * large_);
}

}  // namespace vt::ui
