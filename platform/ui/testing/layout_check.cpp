/*
 * Measures the widgets of a shown window against the room their style or rectangle gives them, and
 * words each mismatch as a sentence. layoutProblems walks the visible widgets, sends each to the
 * check for its class and then compares the controls directly inside it; sizeProblems repeats that
 * walk at other window sizes and puts the size back. LayoutCheck::check joins the two, drops lines
 * already reported and hands the rest to the reporter, without which it does nothing. A
 * WindowWatch on the application's events calls it for windows as they are shown. Because resizing
 * runs the event loop, sizing_ and sized_ keep a window from being checked or resized again
 * meanwhile.
 */
#include "ui/testing/layout_check.h"

#include "ui/control.h"
#include "ui/form.h"
#include "ui/look.h"
#include "ui/testing/realinput.h"
#include "ui/testing/captions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QRegion>
#include <QAbstractScrollArea>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace vt::ui::testing {
namespace {

// A control's own widget (not a part inside it).
bool isControlWidget(const QWidget* w) {
    Control* c = controlOf(const_cast<QWidget*>(w));
    return c && c->widget() == w;
}

// Whether a widget paints all of its rectangle, hiding what lies behind it.
bool opaque(const QWidget* w) {
    // Scroll areas, line edits and combo boxes draw a background of their own even without
    // autoFillBackground, so they are counted by class. A widget not recognised here covers
    // nothing in seen().
    return w->autoFillBackground() || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// A container without border, title or colour of its own: a person sees only what it holds.
bool plainContainer(const QWidget* w) { return w->property("vtPlainContainer").toBool(); }

// What a person could see of a widget, in window coordinates, before anything covers it.
QRegion perceivable(const QWidget* w) {
    // Window coordinates let regions of widgets with different parents be compared and subtracted.
    const QPoint origin = w->mapTo(w->window(), QPoint(0, 0));
    const QRegion whole(QRect(origin, w->size()));
    if (!plainContainer(w)) return whole;
    // A plain container is the sum of its visible children, at any depth. One that holds nothing
    // visible gives an empty region, so coveredWhole() is true for it and the checks pass it by.
    QRegion r;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible()) r += perceivable(c);
    }
    // A child that sticks out is clipped by its container, at each level of nesting.
    return r.intersected(whole);
}

// What a person sees of it: less what opaque widgets in front cover (later siblings of the widget
// and of its containers).
QRegion seen(const QWidget* w) {
    // Climbs from the widget to the window. Qt keeps children() in stacking order, so only
    // siblings after the current one can lie in front: with children A, B, C and a widget inside
    // B, only C can cover it at that level.
    QRegion r = perceivable(w);
    for (const QWidget* a = w; a && !a->isWindow() && !r.isEmpty(); a = a->parentWidget()) {
        const QWidget* parent = a->parentWidget();
        if (!parent) break;
        bool after = false;
        for (QObject* o : parent->children()) {
            if (o == a) {
                after = true;
                continue;
            }
            auto* s = qobject_cast<QWidget*>(o);
            if (!after || !s || s->isWindow() || !s->isVisible() || !opaque(s)) continue;
            r -= QRegion(QRect(s->mapTo(s->window(), QPoint(0, 0)), s->size()));
        }
    }
    return r;
}

bool coveredWhole(const QWidget* w) { return seen(w).isEmpty(); }

// Looks at ancestors only, so an item view itself is not inside one unless it is nested in
// another.
bool insideItemView(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    return false;
}

// horizontalAdvance measures a single line, so the text is split first and the longest line
// decides the width.
int widest(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

int lineCount(const QString& text) { return static_cast<int>(text.count(QLatin1Char('\n'))) + 1; }

// Folds line breaks and runs of spaces so a report stays on one line, and holds the text to 60
// characters: one of 61 becomes its first 57 and three dots.
QString quoted(const QString& text) {
    QString t = text.simplified();
    if (t.size() > 60) t = t.left(57) + QStringLiteral("...");
    return QStringLiteral("\"%1\"").arg(t);
}

// Measures the text the way the label would draw it: as a rich text document, as wrapped plain
// text, or line by line as written. A blank label or one that shows a picture has no text to cut.
void checkLabel(const QLabel* l, QStringList& out) {
    const QString text = l->text();
    if (text.trimmed().isEmpty() || !l->pixmap().isNull()) return;
    // contentsRect leaves out the frame but not the label's own margin, which is taken off on all
    // four sides.
    const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm = l->fontMetrics();
    const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    int needW = 0, needH = 0;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        // With the width fixed the document wraps as the label does, and its height is that of the
        // wrapped text. A word too long to break still makes idealWidth exceed the label's width.
        if (l->wordWrap()) doc.setTextWidth(cr.width());
        needW = static_cast<int>(doc.idealWidth());
        needH = static_cast<int>(doc.size().height());
    } else if (l->wordWrap()) {
        // The rectangle is as wide as the label and practically endless in height, so the result
        // is the full height of the wrapped text and not what the label happens to show.
        const QRect b = fm.boundingRect(QRect(0, 0, cr.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        needW = b.width();
        needH = b.height();
    } else {
        needW = widest(fm, text);
        needH = fm.height() * lineCount(text) - (lineCount(text) > 1 ? 0 : 0);
        // The gap between lines counts only between them. With a font height of 16 and a line
        // spacing of 18, three lines need 2 * 18 + 16 = 52 pixels.
        if (lineCount(text) > 1) needH = fm.lineSpacing() * (lineCount(text) - 1) + fm.height();
    }
    // One pixel of slack absorbs rounding: in a width of 100, a need of 101 passes and 102 is
    // reported.
    if (needW > cr.width() + 1 || needH > cr.height() + 1)
        out << QStringLiteral("the text %1 of %2 is cut off: it needs %3 x %4 pixels, its control gives %5 x %6")
                   .arg(quoted(text), input::describe(l))
                   .arg(needW)
                   .arg(needH)
                   .arg(cr.width())
                   .arg(cr.height());
}

// For check boxes and option buttons the style says where the text goes, since it knows the size
// of the mark. For push and tool buttons the room is the rectangle less a small border and an icon
// beside the text. Other button classes are not measured.
void checkButton(const QAbstractButton* b, QStringList& out) {
    const QString text = shownCaption(b->text());
    if (text.trimmed().isEmpty()) return;
    const QFontMetrics fm = b->fontMetrics();
    QRect room;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    if (qobject_cast<const QCheckBox*>(b)) {
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    } else if (qobject_cast<const QRadioButton*>(b)) {
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    } else if (qobject_cast<const QPushButton*>(b)) {
        // For example, a button 100 pixels wide leaves 94 for its text, and 74 once a 16 pixel
        // icon and its gap of 4 are taken off the left.
        room = b->rect().adjusted(3, 2, -3, -2);
        if (!b->icon().isNull()) room.setLeft(room.left() + b->iconSize().width() + 4);
    } else if (auto* t = qobject_cast<const QToolButton*>(b)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        room = b->rect().adjusted(2, 2, -2, -2);
        if (!b->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) room.setLeft(room.left() + b->iconSize().width() + 2);
    } else {
        return;
    }
    const int needW = widest(fm, text);
    const int needH = lineCount(text) > 1 ? fm.lineSpacing() * (lineCount(text) - 1) + fm.height() : fm.height();
    if (needW > room.width() + 1 || needH > room.height() + 2)
        out << QStringLiteral("the text %1 of %2 is cut off: it needs %3 x %4 pixels, its control gives %5 x %6")
                   .arg(quoted(text), input::describe(b))
                   .arg(needW)
                   .arg(needH)
                   .arg(room.width())
                   .arg(room.height());
}

void checkGroupBox(const QGroupBox* g, QStringList& out) {
    const QString text = shownCaption(g->title());
    if (text.trimmed().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opt.textAlignment = g->alignment();
    // Only the left edge of the label's rectangle is used; the style places it by the alignment
    // set above. A title that starts at 10 and needs 95 pixels ends at 105, so a frame 100 wide is
    // reported as giving 90.
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int need = g->fontMetrics().horizontalAdvance(text);
    if (label.left() + need > g->width())
        out << QStringLiteral("the title %1 of %2 is cut off: it needs %3 pixels, the frame gives %4")
                   .arg(quoted(text), input::describe(g))
                   .arg(need)
                   .arg(g->width() - label.left());
}

void checkTabBar(const QTabBar* bar, QStringList& out) {
    const QFontMetrics fm = bar->fontMetrics();
    // Half of the style's horizontal tab space is asked for besides the text: with a space of 24,
    // a text of 60 pixels needs a tab of 72.
    const int pad = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar) / 2;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QString text = shownCaption(bar->tabText(i));
        const QRect r = bar->tabRect(i);
        // A bar that scrolls its tabs shows arrows that bring the others into sight.
        if ((r.right() > bar->width() || r.left() < 0) && bar->usesScrollButtons())
            continue;
        if (r.right() > bar->width() || r.left() < 0)
            out << QStringLiteral("tab %1 of %2 is out of sight").arg(quoted(text), input::describe(bar));
        else if (fm.horizontalAdvance(text) + pad > r.width())
            out << QStringLiteral("the text of tab %1 of %2 is cut off: it needs %3 pixels, the tab gives %4")
                       .arg(quoted(text), input::describe(bar))
                       .arg(fm.horizontalAdvance(text) + pad)
                       .arg(r.width());
    }
}

// The column headers of a list control: each shown header's text with the room its style draws
// around it. (A spreadsheet's grid is not a list: its column letters may be narrowed away.)
void checkHeader(const QHeaderView* h, QStringList& out) {
    // The header's parent is its view, so this passes only views that are themselves the widget of
    // a control.
    if (h->orientation() != Qt::Horizontal || !h->model() || !h->parentWidget() || !isControlWidget(h->parentWidget())) return;
    for (int s = 0; s < h->count(); ++s) {
        // s is a logical index, as sectionSize, isSectionHidden and headerData all expect, so a
        // column the user has moved is still compared with its own text.
        const int size = h->sectionSize(s);
        if (h->isSectionHidden(s) || size <= 0) continue;
        const QString text = h->model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty()) continue;
        QStyleOptionHeader opt;
        opt.initFrom(h);
        opt.section = s;
        opt.text = text;
        opt.orientation = Qt::Horizontal;
        // The sort arrow takes room beside the text, so the option must carry it for the style to
        // count it in the size below.
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == s)
            opt.sortIndicator = h->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        const int need = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
        if (need > size)
            out << QStringLiteral("the column header %1 of %2 is cut off: it needs %3 pixels, the column gives %4")
                       .arg(quoted(text), input::describe(h->parentWidget()))
                       .arg(need)
                       .arg(size);
    }
}

// Asks for the font's height and one pixel above and below it: a font 16 high needs 18.
void checkEditHeight(const QWidget* w, QStringList& out) {
    const int need = w->fontMetrics().height() + 2;
    if (w->height() < need)
        out << QStringLiteral("%1 is too low for its text: it needs %2 pixels, it has %3").arg(input::describe(w)).arg(need).arg(w->height());
}

// QToolBar hides the widget of an action that does not fit, so a visible action with a hidden
// widget sits in the overflow. The first one found is enough for the report.
void checkToolbar(const QToolBar* bar, QStringList& out) {
    for (QAction* a : bar->actions()) {
        QWidget* w = bar->widgetForAction(a);
        if (a->isVisible() && w && !w->isVisible()) {
            out << QStringLiteral("%1 does not show all its buttons: %2 is in its overflow")
                       .arg(input::describe(bar), w->objectName().isEmpty() ? a->text() : w->objectName());
            return;
        }
    }
}

// A strip of tool buttons shows each of them whole.
void checkToolStrip(const QWidget* strip, QStringList& out) {
    for (QObject* o : strip->children()) {
        auto* b = qobject_cast<QToolButton*>(o);
        // geometry() is in the strip's coordinates, like its rect(). Buttons hidden on purpose are
        // passed over, and one cut off button stands for the rest.
        if (b && !b->isHidden() && !strip->rect().contains(b->geometry())) {
            out << QStringLiteral("%1 does not show all its buttons: %2 is cut off").arg(input::describe(strip), b->objectName());
            return;
        }
    }
}

// The part after a tab is the shortcut column: "Open\tCtrl+O" is named by "Open" alone.
QString shownMenuText(const QAction* a) { return shownCaption(a->text().section(QLatin1Char('\t'), 0, 0)); }

// A menu shows every entry whole: it is as wide as its entries need and each lies inside it.
void checkMenu(const QMenu* m, QStringList& out) {
    const QString what = m->title().isEmpty() ? QStringLiteral("the menu") : QStringLiteral("the menu %1").arg(quoted(shownCaption(m->title())));
    // The size hint decides whether the menu is too narrow. The widest entry is looked for only to
    // have one to name in the message; a menu without visible entries has none and is not
    // reported.
    const int need = m->sizeHint().width();
    const QAction* widest = nullptr;
    int widestText = -1;
    for (QAction* a : m->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        const QRect g = m->actionGeometry(a);
        if (g.isEmpty() || !m->rect().contains(g))
            out << QStringLiteral("the entry %1 of %2 is out of sight").arg(quoted(shownMenuText(a)), what);
        const int w = m->fontMetrics().horizontalAdvance(a->text());
        if (w > widestText) widest = a, widestText = w;
    }
    if (widest && need > m->width())
        out << QStringLiteral("the entry %1 of %2 is cut off: the menu needs %3 pixels, it is %4 wide")
                   .arg(quoted(shownMenuText(widest)), what)
                   .arg(need)
                   .arg(m->width());
}

// A menu bar shows all its menus (none in the overflow behind its extension button).
void checkMenuBar(const QMenuBar* bar, QStringList& out) {
    for (QAction* a : bar->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        // An entry that has no rectangle, or one that is not wholly within the bar, counts as
        // being in the overflow.
        const QRect g = bar->actionGeometry(a);
        if (g.isEmpty() || !bar->rect().contains(g)) {
            out << QStringLiteral("the menu bar does not show all its menus: %1 is in its overflow").arg(quoted(shownMenuText(a)));
            return;
        }
    }
}

// Compares only the direct children of one parent; layoutProblems calls it for each widget it gets
// through, so deeper levels get their turn. Inner parts that are no control, empty controls and
// those wholly covered are left out, as nobody sees them collide.
void checkPlacement(QWidget* parent, QStringList& out) {
    QList<QWidget*> kids;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible() && isControlWidget(w) && w->width() > 0 && w->height() > 0 && !coveredWhole(w)) kids << w;
    }
    const QRect room = parent->rect();
    for (QWidget* w : kids) {
        if (!room.contains(w->geometry()))
            out << QStringLiteral("%1 reaches outside %2 (it is at %3,%4 %5 x %6 in %7 x %8)")
                       .arg(input::describe(w), parent->isWindow() ? QStringLiteral("the window") : input::describe(parent))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(room.width())
                       .arg(room.height());
    }
    // Each pair is compared once. The test uses perceivable() and not seen(), because seen() takes
    // away what an opaque control in front covers, and two such controls would then never
    // intersect. Controls that only touch, one ending where the next begins, do not overlap.
    for (int i = 0; i < kids.size(); ++i)
        for (int j = i + 1; j < kids.size(); ++j) {
            // Two controls a person sees drawn over one another.
            if (!perceivable(kids[i]).intersects(perceivable(kids[j]))) continue;
            out << QStringLiteral("%1 and %2 overlap").arg(input::describe(kids[i]), input::describe(kids[j]));
        }
}

}  // namespace

// A window narrower than its title (a message box, an input box, a form, any dialog): the title bar
// cuts the title. The main window's title bar is as wide as the screen it fills.
static void checkTitle(QWidget* window, QStringList& out) {
    if (!window->isWindow() || window->windowTitle().isEmpty() || qobject_cast<QMainWindow*>(window)) return;
    const Qt::WindowType type = window->windowType();
    // Popups, tool tips and frameless windows have no title bar that could cut the title.
    if (type == Qt::Popup || type == Qt::ToolTip || (window->windowFlags() & Qt::FramelessWindowHint)) return;
    const int needed = titleBarWidth(window->windowTitle());
    if (window->width() < needed)
        out << QStringLiteral("the window's title %1 is cut off: it needs %2 pixels, the window is %3 wide")
                   .arg(quoted(window->windowTitle()))
                   .arg(needed)
                   .arg(window->width());
}

QStringList layoutProblems(QWidget* window) {
    QStringList out;
    if (!window || !window->isVisible()) return out;
    checkTitle(window, out);
    // The window itself comes first, so that the controls placed directly in it are compared too.
    QList<QWidget*> all{window};
    all += window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // findChildren also returns dialogs and menus owned by this window. They are windows with
        // a layout of their own and are not part of this one.
        if (w != window && (w->isWindow() || !w->isVisible())) continue;
        // A header lies inside its item view, so it has to be handled before the next test, which
        // drops everything within one.
        if (auto* h = qobject_cast<QHeaderView*>(w); h && w->width() > 0 && w->height() > 0 && !coveredWhole(w)) {
            checkHeader(h, out);
            continue;
        }
        if (w->width() <= 0 || w->height() <= 0 || insideItemView(w) || coveredWhole(w)) continue;
        if (auto* m = qobject_cast<QMenu*>(w)) {
            checkMenu(m, out);
            continue;
        }
        if (auto* mb = qobject_cast<QMenuBar*>(w)) {
            checkMenuBar(mb, out);
            continue;
        }
        // The first class that matches decides the text check. The line edit inside a combo box is
        // skipped because the combo box is measured itself.
        if (auto* l = qobject_cast<QLabel*>(w))
            checkLabel(l, out);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            checkButton(b, out);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            checkGroupBox(g, out);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            checkTabBar(t, out);
        else if (auto* bar = qobject_cast<QToolBar*>(w))
            checkToolbar(bar, out);
        else if (w->property("vtToolStrip").toBool())
            checkToolStrip(w, out);
        else if (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
            checkEditHeight(w, out);
        else if (qobject_cast<QComboBox*>(w))
            checkEditHeight(w, out);
        checkPlacement(w, out);
    }
    // Widgets described in the same words give equal sentences; one of them is kept, in the order
    // found.
    out.removeDuplicates();
    return out;
}

namespace {

bool popupLike(const QWidget* w) {
    const Qt::WindowType t = w->windowType();
    return t == Qt::Popup || t == Qt::ToolTip || t == Qt::SplashScreen || t == Qt::Desktop;
}

// The form whose window this is, if any.
Form* formOf(QWidget* window) {
    // Finds the form through a control that is a direct child of the window. A form without such a
    // control gives null, and sizeProblems then restores the size in pixels only.
    for (QObject* o : window->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        Control* c = w ? controlOf(w) : nullptr;
        if (c && c->form() && c->form()->window() == window) return c->form();
    }
    return nullptr;
}

// Resizes a window as a person's drag of its frame does and lets it lay itself out.
void resizeAsPerson(QWidget* window, QSize size) {
    // The events run here include handlers that may hide or destroy the window, so callers test
    // their guard before touching it again.
    window->resize(size);
    QCoreApplication::processEvents();
}

QStringList prefixed(const QStringList& problems, const QString& how) {
    QStringList out;
    for (const QString& p : problems) out << how + QStringLiteral(": ") + p;
    return out;
}

}  // namespace

QStringList sizeProblems(QWidget* window) {
    QStringList out;
    // Only a shown, framed window in its normal state and with room between its size limits can be
    // dragged to another size.
    if (!window || !window->isVisible() || popupLike(window) || window->isMaximized() || window->isMinimized() ||
        window->isFullScreen() || window->minimumSize() == window->maximumSize())
        return out;
    const QPointer<QWidget> guard(window);
    // What showing it set going (its activation, a form's first layout) happens first.
    QCoreApplication::processEvents();
    // Those events may have closed the window or fixed its size, so the conditions are tested
    // again, and the size to return to is read only after them.
    if (!guard || !window->isVisible() || window->minimumSize() == window->maximumSize()) return out;
    const QSize was = window->size();
    Form* form = formOf(window);
    const int formWidth = form ? form->scaleWidth() : 0, formHeight = form ? form->scaleHeight() : 0;

    // The smallest size the window declares. (A window without one is not dragged down: a person
    // who shrinks it to nothing sees nothing, and some forms take the layout they then have as
    // their own.)
    if (!window->minimumSize().isNull() && window->minimumSize() != was) {
        resizeAsPerson(window, window->minimumSize());
        if (!guard || !window->isVisible()) return out;
        // The size is read back because the layout or a handler may have settled on another than
        // the one asked for.
        const QSize smallest = window->size();
        out += prefixed(layoutProblems(window), QStringLiteral("at its smallest size (%1 x %2)").arg(smallest.width()).arg(smallest.height()));
    }

    // Enlarged by half, within the screen.
    QSize big = (was * 3 / 2).boundedTo(window->maximumSize());
    // A window of 1200 x 700 would grow to 1800 x 1050; a screen with 1600 x 900 free holds it to
    // that.
    if (QScreen* screen = window->screen()) big = big.boundedTo(screen->availableGeometry().size());
    if (big.width() > was.width() || big.height() > was.height()) {
        resizeAsPerson(window, big);
        if (!guard || !window->isVisible()) return out;
        out += prefixed(layoutProblems(window), QStringLiteral("enlarged to %1 x %2").arg(window->width()).arg(window->height()));
    }

    // Back as it was (a form to its very size in twips, which pixels round).
    resizeAsPerson(window, was);
    // At 15 twips to a pixel, for example, a width of 4000 twips falls between 266 and 267 pixels,
    // so resizing in pixels alone would leave the form slightly changed.
    if (guard && form && form->isLoaded() && (form->scaleWidth() != formWidth || form->scaleHeight() != formHeight))
        form->resizeClient(formWidth, formHeight);
    return out;
}

LayoutCheck& LayoutCheck::instance() {
    static LayoutCheck c;
    return c;
}

namespace {

// Checks each window shown once the events that lay it out have run.
class WindowWatch : public QObject {
public:
    using QObject::QObject;
    // Installed on the application, the filter sees the Show of child widgets too, so only windows
    // are taken. The check is queued because the layout is not finished yet at this point.
    // Returning false lets the event go on to its receiver.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && !pending_.contains(w)) {
                pending_.append(w);
                QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void run() {
        // The list is taken over before the checks, because they run events in which more windows
        // may show and be added to pending_. With several calls queued, the first handles all the
        // windows and the later ones find none. A window destroyed meanwhile is a null pointer
        // here.
        const QList<QPointer<QWidget>> due = std::move(pending_);
        pending_.clear();
        for (const QPointer<QWidget>& w : due)
            if (w && w->isVisible()) LayoutCheck::instance().check(w, true);
    }
    QList<QPointer<QWidget>> pending_;
};

}  // namespace

// Asking for the state it is already in does nothing. Deleting the watcher also discards its
// queued calls, as it is their context object.
void LayoutCheck::watch(bool on) {
    if (on && !watcher_) {
        watcher_ = new WindowWatch(qApp);
        qApp->installEventFilter(watcher_);
    } else if (!on && watcher_) {
        qApp->removeEventFilter(watcher_);
        delete watcher_;
        watcher_ = nullptr;
    }
}

// Problems reported before can be reported again and windows resized again; the reporter and the
// watcher stay as they are.
void LayoutCheck::reset() {
    reported_.clear();
    sized_.clear();
    resizing_ = true;
}

void LayoutCheck::check(QWidget* window, bool withSizes) {
    // A window being resized by its own check is looked at by that check alone.
    if (!reporter_ || !window || window == sizing_) return;
    // Read before the resizing, whose events may change the title or destroy the window.
    const QString title = window->windowTitle();
    QStringList problems = layoutProblems(window);
    sized_.removeAll(QPointer<QWidget>());
    if (withSizes && resizing_ && !sized_.contains(window)) {
        // Noted before the resizing starts, so that a check reached from its events does not start
        // it again.
        sized_.append(window);
        // Another window may show and be checked during these events, so the calls can nest; the
        // outer window is put back when the inner one is done.
        QWidget* outer = sizing_;
        sizing_ = window;
        problems += sizeProblems(window);
        sizing_ = outer;
    }
    for (const QString& p : problems) {
        // The title is part of the key: the same problem in two windows with the same title is
        // reported once.
        const QString line = QStringLiteral("layout of \"%1\": %2").arg(title, p);
        if (reported_.contains(line)) continue;
        reported_.insert(line);
        reporter_(line);
    }
}

}  // namespace vt::ui::testing
