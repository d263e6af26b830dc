/*
 * Checks the program's shown windows against two sources: Qt's own view of visibility, ownership
 * and activation, and the stacking list that the window manager keeps on the X root window, read
 * by running xprop. Window ids from that list are matched back to widgets, giving a bottom-to-top
 * order in which a higher index means nearer the person. Ownership is checked on every platform,
 * order and activation only with a window manager. The public check repeats the whole inspection
 * while waiting, because the desktop restacks windows asynchronously.
 */
#include "ui/testing/stacking.h"

#include "ui/owner.h"
#include "ui/testing/realinput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace vt::ui::testing {
namespace {

// A property of the screen's root window as xprop prints it ("" when it has none).
QString rootProperty(const char* name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"), QString::fromLatin1(name)});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0) return QString();
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    // A set window property prints like "NAME: window id # 0x1, 0x2", so the part after the first
    // '#' is the value; output without '#' counts as no property.
    return out.contains(QLatin1Char('#')) ? out.section(QLatin1Char('#'), 1).trimmed() : QString();
}

QList<quint64> windowIds(const QString& list) {
    QList<quint64> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(list); it.hasNext();) ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

QList<QWidget*> shownWindows() {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType t = w->windowType();
        if (w->isVisible() && !w->isMinimized() && t != Qt::Popup && t != Qt::ToolTip && t != Qt::Desktop) shown << w;
    }
    return shown;
}

QString name(const QWidget* w) {
    const QString title = w->windowTitle();
    return title.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName()
                           : QStringLiteral("\"%1\"").arg(title);
}

// Follows the chain of owners upwards, so a dialog opened from a dialog counts as owned by the
// first window too; a window does not own itself.
bool ownedBy(const QWidget* w, const QWidget* owner) {
    for (const QWidget* o = ownerOf(w); o; o = ownerOf(o))
        if (o == owner) return true;
    return false;
}

QStringList problemsNow() {
    QStringList problems;
    const QList<QWidget*> shown = shownWindows();
    bool mainShown = false;
    for (QWidget* w : shown) mainShown = mainShown || qobject_cast<QMainWindow*>(w);
    if (mainShown) {
        for (QWidget* w : shown) {
            if (qobject_cast<QMainWindow*>(w)) continue;
            const QWidget* owner = ownerOf(w);
            if (!owner || !owner->isVisible()) problems << QStringLiteral("%1 has no shown owner window").arg(name(w));
        }
    }
    if (!windowManagerRuns()) return problems;
    const QList<QWidget*> order = stackingOrder();
    for (QWidget* w : shown) {
        if (!order.contains(w)) continue;
        const QWidget* owner = ownerOf(w);
        // With order [dialog, main], main is the owner at 1 and dialog is at 0, so 1 > 0 reports
        // it. An owner absent from the order gives -1 and reports nothing.
        if (owner && order.indexOf(owner) > order.indexOf(w))
            problems << QStringLiteral("%1 is under %2, its owner").arg(name(w), name(owner));
    }
    QWidget* active = QApplication::activeWindow();
    if (!active && !order.isEmpty()) problems << QStringLiteral("no window is active: the keys go nowhere");
    if (active && order.contains(active)) {
        for (qsizetype i = order.indexOf(active) + 1; i < order.size(); ++i)
            if (!ownedBy(order[i], active))
                problems << QStringLiteral("%1, the active window, is under %2").arg(name(active), name(order[i]));
    }
    return problems;
}

}  // namespace

bool windowManagerRuns() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // Asked once per process, after the platform test, so other platforms never start xprop.
    static const bool runs = !rootProperty("_NET_SUPPORTING_WM_CHECK").isEmpty();
    return runs;
}

QList<QWidget*> stackingOrder() {
    QList<QWidget*> order;
    if (!windowManagerRuns()) return order;
    const QList<QWidget*> shown = shownWindows();
    for (quint64 id : windowIds(rootProperty("_NET_CLIENT_LIST_STACKING")))
        for (QWidget* w : shown)
            if (w->internalWinId() == id) order << w;
    return order;
}

QString windowsOutOfPlace(int ms) {
    QStringList problems = problemsNow();
    // Each try overwrites problems, so a timeout reports the latest state, not the first.
    if (windowManagerRuns()) input::waitFor([&problems] { return (problems = problemsNow()).isEmpty(); }, ms);
    return problems.join(QLatin1Char('\n'));
}

}  // namespace vt::ui::testing
