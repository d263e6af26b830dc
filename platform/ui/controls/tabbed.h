#pragma once
// The tabbed dialog: tabs with captions; controls belong to a tab (add them with page(i) as their
// container) and show only while it is the current tab. A write of Tab that changes it raises
// Click(PreviousTab), as the user's switch does. Disabling or hiding a tab leaves the current tab
// as it is.

#include "ui/control.h"

#include <functional>

class QTabBar;

namespace vt::ui {

class TabbedDialog;

// The area of one tab: the container of that tab's controls.
class TabPage : public ControlBase {
    Q_OBJECT
public:
    TabPage(TabbedDialog* owner, int tab);
    QWidget* childArea() const override { return area_; }
    QWidget* widget() const override { return area_; }
    int tab() const { return tab_; }

private:
    QWidget* area_;
    int tab_;
};

class TabbedDialog : public Control {
    Q_OBJECT
    Q_PROPERTY(int Tab READ tab WRITE setTab)
    Q_PROPERTY(int Tabs READ tabs WRITE setTabs)
    Q_PROPERTY(int Style READ style WRITE setStyle)
public:
    TabbedDialog(Form* form, const QString& name, int index = -1);
    int tab() const { return tab_; }
    void setTab(int t);
    int tabs() const { return static_cast<int>(pages_.size()); }
    // 0: the tabs share the width evenly (the tabbed dialog); 1: each tab fits its caption (the
    // property page).
    int style() const { return style_; }
    void setStyle(int style);
    void setTabs(int n);
    QString tabCaption(int i) const;
    void setTabCaption(int i, const QString& c);
    bool tabEnabled(int i) const;
    void setTabEnabled(int i, bool e);
    bool tabVisible(int i) const;
    void setTabVisible(int i, bool v);
    // The container of tab i's controls.
    TabPage* page(int i);
    bool takesFocus() const override { return true; }

    // The old Click(PreviousTab); the argument-less Click follows it.
    Event<int16_t> TabClick{this};

    void userSwitchTab(int t);
    // The strip of tabs a person clicks.
    QTabBar* tabBar() const { return bar_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void layoutPages();
    void keepCurrent(const std::function<void()>& change);
    QWidget* frame_;
    QTabBar* bar_;
    QList<TabPage*> pages_;
    QList<bool> enabled_, visibleTabs_;
    int tab_ = 0;
    int style_ = 0;
    bool updating_ = false;
};

}  // namespace vt::ui
