#pragma once
// The command bars as the host window shows them: bar 1 ("Worksheet Menu Bar") as the menu bar,
// every other visible bar as a toolbar. A click on an item clicks the control (its Click event to
// every holder, then its built-in action). The window follows changes to the bars: menus are
// filled each time they open, and the bars are rebuilt when their visible controls change.

#include "sheet/fwd.h"

#include <QObject>
#include <QString>
#include <functional>

class QMainWindow;
class QMenu;
class QToolBar;

namespace vt::host {

class BarsView : public QObject {
    Q_OBJECT
public:
    using Click = std::function<void(const sheet::ControlRef&)>;
    // extend adds the host's own items to a popup after its controls (the workbook list of "&Window").
    using Extend = std::function<void(QMenu*, const sheet::ControlRef&)>;
    BarsView(QMainWindow& window, sheet::Application& app, Click click, Extend extend);
    // Rebuilds the menu bar and toolbars when the bars changed since the last call; not while a
    // click on one of their items still runs (the menu or toolbar it came from is still handling
    // it): the next refresh after it does.
    void refresh();

private:
    void run(const sheet::ControlRef& control);
    void rebuild();
    void fill(QMenu* menu, const sheet::ControlRef& popup);
    QString signature() const;

    QMainWindow& window_;
    sheet::Application& app_;
    Click click_;
    Extend extend_;
    QString shown_;
    QList<QToolBar*> toolbars_;
    QList<QMenu*> menus_;
    int running_ = 0;  // clicks on an item still running
};

}  // namespace vt::host
