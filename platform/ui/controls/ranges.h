#pragma once
// Progress bar, up-down and scroll bars.

#include "ui/control.h"

class QProgressBar;
class QScrollBar;

namespace vt::ui {

// Min, Max and Value as floating point; a value outside the range is clamped.
class ProgressBar : public Control {
    Q_OBJECT
    Q_PROPERTY(double Value READ value WRITE setValue)
    Q_PROPERTY(double Min READ min WRITE setMin)
    Q_PROPERTY(double Max READ max WRITE setMax)
public:
    ProgressBar(Form* form, const QString& name, int index = -1);
    double value() const { return value_; }
    void setValue(double v);
    double min() const { return min_; }
    double max() const { return max_; }
    void setMin(double v);
    void setMax(double v);
    bool takesFocus() const override { return false; }

private:
    void apply();
    QProgressBar* bar_;
    double min_ = 0, max_ = 100, value_ = 0;
};

// Arrows that step a value between Min and Max and show it in a buddy control's property.
class UpDown : public Control {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Max READ max WRITE setMax)
public:
    UpDown(Form* form, const QString& name, int index = -1);
    int value() const { return value_; }
    // Clamped; a change raises Change and updates the buddy.
    void setValue(int v);
    int min() const { return min_; }
    int max() const { return max_; }
    void setMin(int v);
    void setMax(int v);
    int increment() const { return increment_; }
    void setIncrement(int i) { increment_ = std::max(1, i); }
    void setWrap(bool w) { wrap_ = w; }
    // The buddy and the property the value is written to ("Caption" of a label, "Text" of a box).
    void setBuddy(Control* buddy, const QString& property);
    Control* buddy() const { return buddy_; }

    Event<> Change{this};
    Event<> UpClick{this};
    Event<> DownClick{this};

    void userUp();
    void userDown();

private:
    void step(int delta);
    void syncBuddy();
    int value_ = 0, min_ = 0, max_ = 10, increment_ = 1;
    bool wrap_ = false;
    QPointer<Control> buddy_;
    QString buddyProperty_;
};

// A scroll bar. Min may be larger than Max; the up (left) arrow moves the value towards Min.
class ScrollBar : public Control {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Max READ max WRITE setMax)
public:
    ScrollBar(Form* form, const QString& name, int index = -1, bool vertical = true);
    int value() const { return value_; }
    // Clamped to the range; a change raises Change.
    void setValue(int v);
    int min() const { return min_; }
    int max() const { return max_; }
    void setMin(int v);
    void setMax(int v);
    int smallChange() const { return small_; }
    int largeChange() const { return large_; }
    void setSmallChange(int v) { small_ = std::max(1, v); }
    void setLargeChange(int v) { large_ = std::max(1, v); }

    Event<> Change{this};
    Event<> Scroll{this};

    // The user clicks the arrows (lines) or the track (pages); negative towards Min.
    void userLines(int lines);
    void userPages(int pages);

private:
    void apply();
    int clamp(int v) const;
    QScrollBar* bar_;
    int value_ = 0, min_ = 0, max_ = 32767, small_ = 1, large_ = 1;
    bool updating_ = false;
};

class VScrollBar : public ScrollBar {
    Q_OBJECT
public:
    VScrollBar(Form* form, const QString& name, int index = -1) : ScrollBar(form, name, index, true) {}
};

class HScrollBar : public ScrollBar {
    Q_OBJECT
public:
    HScrollBar(Form* form, const QString& name, int index = -1) : ScrollBar(form, name, index, false) {}
};

}  // namespace vt::ui
