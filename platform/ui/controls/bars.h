#pragma once
// Toolbar (buttons by key or index) and status bar (panels).

#include "ui/control.h"
#include "ui/controls/imagelist.h"

#include <memory>
#include <vector>

class QToolButton;
class QStatusBar;
class QLabel;

namespace vt::ui {

class ImageList;
class Toolbar;

class ToolButton {
public:
    const QString& key() const { return key_; }
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    const QString& toolTipText() const { return tip_; }
    void setToolTipText(const QString& t);
    int image() const { return image_; }
    void setImage(int i);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    int index() const;
    // The button a person clicks (nullptr once its bar is gone).
    QToolButton* widget() const { return button_; }
    Variant tag;

private:
    friend class Toolbar;
    Toolbar* bar_ = nullptr;
    QToolButton* button_ = nullptr;
    QString key_, caption_, tip_;
    int image_ = 0;
    bool enabled_ = true, visible_ = true;
};

// The toolbar: a strip of buttons of one size, laid out in rows that wrap when the strip is too
// narrow (one column when vertical), so every button stays in sight. A button's size comes from
// its picture and the longest caption (captions under the pictures), unless set.
class Toolbar : public Control {
    Q_OBJECT
public:
    Toolbar(Form* form, const QString& name, int index = -1);
    ~Toolbar() override;
    // Adds a button at the end; returns it. A duplicate key fails with 35602.
    ToolButton* addButton(const QString& key, const QString& caption = QString(), int image = 0, const QString& toolTip = QString());
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    // Buttons(index from 1) and Buttons(key); 35600 / 35601 when missing.
    ToolButton* button(int index) const;
    ToolButton* button(const QString& key) const;
    void setImageList(ImageList* l);
    void setDisabledImageList(ImageList* l);
    void setVertical(bool v);
    // ButtonWidth and ButtonHeight in twips; 0 sizes the buttons from their pictures and captions.
    void setButtonSize(int width, int height);
    // Captions under the pictures (the default) or to their right.
    void setCaptionsBeside(bool beside);
    bool takesFocus() const override { return false; }

    Event<ToolButton*> ButtonClick{this};

    // A click on a button: Click, then ButtonClick (nothing when hidden or disabled).
    void userClickButton(ToolButton* b);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class ToolButton;
    void refresh(ToolButton* b);
    void layoutButtons();
    QSize buttonSize() const;
    QWidget* strip_;
    std::vector<std::unique_ptr<ToolButton>> buttons_;
    QPointer<ImageList> images_, disabledImages_;
    bool vertical_ = false;
    bool beside_ = false;
    int buttonWidth_ = 0, buttonHeight_ = 0;
    bool laying_ = false;
};

class StatusBar : public Control {
    Q_OBJECT
public:
    StatusBar(Form* form, const QString& name, int index = -1);
    // Docked at the bottom of its container, 255 twips high.
    void attach(ControlBase* container) override;
    int panelCount() const { return static_cast<int>(texts_.size()); }
    void setPanelCount(int n);
    void addPanel(const QString& text = QString(), int width = 1440);
    QString panelText(int index) const;  // 1-based; 35600 when out of range
    void setPanelText(int index, const QString& text);
    int panelWidth(int index) const;
    void setPanelWidth(int index, int twips);
    bool takesFocus() const override { return false; }
    // Re-docks after the container was resized.
    void dock();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void rebuild();
    QWidget* strip_;
    QStringList texts_;
    QList<int> widths_;
    QList<QLabel*> labels_;
};

}  // namespace vt::ui
