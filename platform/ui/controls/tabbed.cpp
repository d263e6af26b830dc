/*
 * Joins a tab bar with a stack of page areas, of which the current tab's is shown. Pages, enabled
 * flags, visible flags and the bar's tabs are parallel lists, so setTabs grows and shrinks them
 * together. The dialog's tab_ decides what is current: a click on the bar goes through
 * userSwitchTab to setTab, and the bar is set back when it drifts from tab_. While the dialog
 * itself moves the bar, updating_ or a signal blocker keeps that from counting as a click.
 */
#include "ui/controls/tabbed.h"

#include "runtime/error.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace vt::ui {
namespace {

// The tabs of the old tabbed dialog: one row, each tab the same width, sharing the control's
// width between the tabs shown (the tabbed dialog style), or each as wide as its caption (the
// property page style).
class EvenTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    bool fitCaptions = false;
    int shownTabs() const {
        int n = 0;
        for (int i = 0; i < count(); ++i)
            if (isTabVisible(i)) ++n;
        // At least 1, because the result is used as a divisor even when all tabs are hidden.
        return std::max(1, n);
    }

protected:
    QSize tabSizeHint(int index) const override {
        QSize s = QTabBar::tabSizeHint(index);
        // A dialog 300 pixels wide with three tabs shown gives each 100; hide one and the others
        // get 150.
        if (parentWidget() && !fitCaptions) s.setWidth(parentWidget()->width() / shownTabs());
        return s;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

}  // namespace

TabPage::TabPage(TabbedDialog* owner, int tab) : ControlBase(owner->form(), owner->name() + QStringLiteral(".page"), tab), tab_(tab) {
    // The area is a child of the dialog's frame, so the frame must be set as the widget before the
    // first page is made.
    area_ = new QWidget(owner->widget());
    attach(owner);
}

TabbedDialog::TabbedDialog(Form* form, const QString& name, int index) : Control(form, name, index) {
    frame_ = new QWidget;
    bar_ = new EvenTabBar(frame_);
    bar_->setElideMode(Qt::ElideNone);
    bar_->setUsesScrollButtons(false);
    bar_->setExpanding(false);
    setWidget(frame_);
    QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int t) {
        if (!updating_) userSwitchTab(t);
    });
    // The pages are not in a Qt layout; a resize of the frame is what makes them follow its size.
    frame_->installEventFilter(this);
    setTabs(3);
}

bool TabbedDialog::eventFilter(QObject* o, QEvent* e) {
    if (o == frame_ && e->type() == QEvent::Resize) layoutPages();
    return Control::eventFilter(o, e);
}

void TabbedDialog::layoutPages() {
    const int barH = bar_->sizeHint().height();
    bar_->setGeometry(0, 0, frame_->width(), barH);
    for (TabPage* p : pages_) {
        // Each page fills the whole frame, including the strip under the tabs, so the pages are
        // lowered and the bar raised to keep the tabs on top.
        p->childArea()->setGeometry(0, 0, frame_->width(), frame_->height());
        p->childArea()->setVisible(p->tab() == tab_);
        p->childArea()->lower();
    }
    bar_->raise();
}

void TabbedDialog::setStyle(int style) {
    style_ = style == 1 ? 1 : 0;
    static_cast<EvenTabBar*>(bar_)->fitCaptions = style_ == 1;
    bar_->setElideMode(Qt::ElideNone);  // lays the tabs out again
    layoutPages();
}

void TabbedDialog::setTabs(int n) {
    n = std::max(1, n);
    while (pages_.size() > n) {
        delete pages_.last();
        pages_.removeLast();
        enabled_.removeLast();
        visibleTabs_.removeLast();
        QSignalBlocker b(bar_);
        bar_->removeTab(bar_->count() - 1);
    }
    while (pages_.size() < n) {
        const int i = static_cast<int>(pages_.size());
        pages_.append(new TabPage(this, i));
        pages_.last()->setParent(this);
        enabled_.append(true);
        visibleTabs_.append(true);
        QSignalBlocker b(bar_);
        bar_->addTab(QStringLiteral("Tab %1").arg(i));
    }
    // When the current tab is among those removed, the last remaining one takes over, and neither
    // TabClick nor Click is raised.
    if (tab_ >= n) tab_ = n - 1;
    layoutPages();
}

QString TabbedDialog::tabCaption(int i) const {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    return bar_->tabText(i);
}

void TabbedDialog::setTabCaption(int i, const QString& c) {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    bar_->setTabText(i, c);
}

bool TabbedDialog::tabEnabled(int i) const {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    return enabled_[i];
}

void TabbedDialog::setTabEnabled(int i, bool e) {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    enabled_[i] = e;
    keepCurrent([&] { bar_->setTabEnabled(i, e); });
}

bool TabbedDialog::tabVisible(int i) const {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    return visibleTabs_[i];
}

void TabbedDialog::setTabVisible(int i, bool v) {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    visibleTabs_[i] = v;
    keepCurrent([&] { bar_->setTabVisible(i, v); });
}

void TabbedDialog::keepCurrent(const std::function<void()>& change) {
    // The bar moves off a tab it disables or hides; the dialog's current tab stays (no Click).
    updating_ = true;
    change();
    bar_->setCurrentIndex(tab_);
    updating_ = false;
}

TabPage* TabbedDialog::page(int i) {
    if (i < 0 || i >= pages_.size()) raiseError(380);
    return pages_[i];
}

void TabbedDialog::setTab(int t) {
    if (t < 0 || t >= pages_.size()) raiseError(380);
    if (t == tab_) return;
    // Kept before tab_ changes, since TabClick reports the tab that was left: going from 0 to 2
    // raises TabClick(0), then Click.
    const int16_t previous = static_cast<int16_t>(tab_);
    tab_ = t;
    {
        updating_ = true;
        bar_->setCurrentIndex(t);
        updating_ = false;
    }
    // The new page is already showing when the handlers run.
    layoutPages();
    TabClick(previous);
    Click();
}

void TabbedDialog::userSwitchTab(int t) {
    // These limits apply to the user alone; setTab checks just the range, so code can go to a
    // disabled or hidden tab.
    if (t < 0 || t >= pages_.size() || !enabled_[t] || !visibleTabs_[t]) return;
    setTab(t);
}

}  // namespace vt::ui
