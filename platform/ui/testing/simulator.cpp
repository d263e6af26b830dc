/*
 * Plays a person's part on one form: a control is looked up by name, a pixel point on it is
 * chosen, and real mouse or key events go there through the input layer. Mouse steps share one
 * path: find() and actionable() get the control, freePoint() or a part's own rectangle gives the
 * point, and reach() refuses one a person could not get at and has the window's layout checked.
 * Where a check does not hold, a std::logic_error names the obstacle. Focus, closing, resizing and
 * moving act on the widget directly. A press leaves its button held in the input layer until the
 * matching release.
 */
#include "ui/testing/simulator.h"

#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"
#include "ui/controls/tabbed.h"
#include "ui/controls/treeview.h"
#include "ui/event.h"
#include "ui/testing/realinput.h"
#include "ui/testing/item_points.h"
#include "ui/testing/layout_check.h"
#include "runtime/clock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

namespace vt::ui::testing {

namespace in = vt::ui::input;

namespace {

Qt::KeyboardModifiers modsOf(int16_t shift) {
    Qt::KeyboardModifiers m;
    if (shift & vbShiftMask) m |= Qt::ShiftModifier;
    if (shift & vbCtrlMask) m |= Qt::ControlModifier;
    if (shift & vbAltMask) m |= Qt::AltModifier;
    return m;
}

// The value is compared as a whole, so a sum of several buttons falls through to the left one.
// mouseMove() below reads the same constants as bits instead.
Qt::MouseButton qtButton(int16_t button) {
    switch (button) {
    case vbRightButton: return Qt::RightButton;
    case vbMiddleButton: return Qt::MiddleButton;
    default: return Qt::LeftButton;
    }
}

// The Qt key of an old key code.
int qtKeyOf(int16_t code) {
    switch (code) {
    case vbKeyReturn: return Qt::Key_Return;
    case vbKeyEscape: return Qt::Key_Escape;
    case vbKeyBack: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case vbKeyPageUp: return Qt::Key_PageUp;
    case vbKeyPageDown: return Qt::Key_PageDown;
    case vbKeyEnd: return Qt::Key_End;
    case vbKeyHome: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case vbKeyUp: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case vbKeyDown: return Qt::Key_Down;
    case vbKeyDelete: return Qt::Key_Delete;
    case 45: return Qt::Key_Insert;
    case 32: return Qt::Key_Space;
    case 93: return Qt::Key_Menu;
    default: break;
    }
    // The function keys run without a gap in both numberings: 112 gives F1, and 116 gives
    // Qt::Key_F1 + 4, which is F5.
    if (code >= 112 && code <= 123) return Qt::Key_F1 + (code - 112);
    // Qt numbers digits and capital letters by their character codes, so these pass through
    // unchanged. Letters are expected as capitals; Shift travels apart, in the modifiers.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return code;
    return Qt::Key_unknown;
}

// The text that goes with the key event, since Qt's edit boxes insert an event's text and not its
// key code. It has to agree with what qtKeyOf() gives for the same code.
QString textOfKey(int16_t code, int16_t shift) {
    switch (code) {
    case vbKeyReturn: return QStringLiteral("\r");
    case vbKeyEscape: return QString(QChar(27));
    case vbKeyBack: return QString(QChar(8));
    case 9: return QStringLiteral("\t");
    case 32: return QStringLiteral(" ");
    default: break;
    }
    // With Ctrl or Alt held a letter or digit is a shortcut and must not type itself. Enter,
    // Escape, Backspace, Tab and Space have returned their text before this test.
    if (shift & (vbCtrlMask | vbAltMask)) return QString();
    if (code >= '0' && code <= '9') return QString(QChar(code));
    // A letter arrives as its capital, 'A' being 65; without Shift, 32 is added, which gives 97,
    // 'a'.
    if (code >= 'A' && code <= 'Z') return QString(QChar((shift & vbShiftMask) ? code : code + 32));
    return QString();
}

}  // namespace

void Simulator::fail(const QString& name, const char* what) { fail(name, QString::fromLatin1(what)); }

// Never returns. The callers count on that: after a failed test they go straight on to use the
// pointer or index they have just tested.
void Simulator::fail(const QString& name, const QString& what) {
    throw std::logic_error(QStringLiteral("%1.%2 %3").arg(form_.name(), name, what).toStdString());
}

// Never gives back a null pointer: what cannot be found ends in fail(). The index belongs to the
// last part of a dotted name and is -1 for a control outside an array. The name is split at its
// last dot and the owner is looked up by the same method, so "A.B.c" first finds "A.B", which in
// turn finds "A".
ControlBase* Simulator::find(const QString& name, int index) {
    // "VmCubeEditCtrl1.trvCube": the control of that name on the surface of the user control named
    // first (where a nearer surface has a control of the same name).
    // "VmDimEditCols(0).trvMembers": the user control is an element of a control array.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) {
        QString owner = name.left(dot);
        int ownerIndex = -1;
        // For "VmDimEditCols(0)", 16 characters with the bracket at 13, mid(14, 1) is "0": the
        // index becomes 0 and the name is cut to 13 characters. When the brackets hold no number,
        // the whole text stays the owner's name.
        if (owner.endsWith(QLatin1Char(')'))) {
            if (const qsizetype open = owner.lastIndexOf(QLatin1Char('(')); open > 0) {
                bool number = false;
                const int n = owner.mid(open + 1, owner.size() - open - 2).toInt(&number);
                if (number) {
                    ownerIndex = n;
                    owner.truncate(open);
                }
            }
        }
        auto* h = dynamic_cast<ControlHost*>(find(owner, ownerIndex));
        if (!h) fail(name.left(dot), "is not a user control");
        const QString own = name.mid(dot + 1);
        // Only the owner's own surface is searched here. A control deeper down needs its nearer
        // owner in the dotted name, as there is no descent from this point.
        for (ControlBase* k : h->hostedControls())
            if (k->name().compare(own, Qt::CaseInsensitive) == 0 && k->index() == index) return k;
        fail(name, "does not exist");
    }
    // The form's own controls win over those of the same name inside user controls.
    ControlBase* c = form_.control(name, index);
    if (!c) {
        // A control on the surface of a user control of the form, or of a user control hosted in
        // one: the nearest surface that has it.
        QList<ControlBase*> level = form_.controls();
        // Goes down one level of surfaces per round, so a shallow match hides a deeper one.
        // Controls that host nothing add nothing to the next level, which ends the search when no
        // hosts are left.
        while (!c && !level.isEmpty()) {
            QList<ControlBase*> next;
            for (ControlBase* host : level)
                if (auto* h = dynamic_cast<ControlHost*>(host))
                    for (ControlBase* k : h->hostedControls()) {
                        // The round is not cut short at a match: with two on the same level, the
                        // last one met is returned. A dotted name picks a particular one.
                        if (k->name().compare(name, Qt::CaseInsensitive) == 0 && k->index() == index) c = k;
                        next << k;
                    }
            level = next;
        }
    }
    if (!c) fail(name, "does not exist");
    return c;
}

// Makes sure that there is a widget and that the form is shown, and no more. Whether the widget
// itself is hidden, disabled or covered comes out later in reach(), because that depends on the
// point.
Control* Simulator::actionable(const QString& name, int index) {
    auto* c = qobject_cast<Control*>(find(name, index));
    if (!c || !c->widget()) fail(name, "is not a visible control");
    if (!form_.visible()) fail(name, "is on a form that is not shown");
    return c;
}

// The obstacle is reported before the layout is looked at, so a control out of reach fails with
// the reason that concerns this step.
void Simulator::reach(const QString& name, QWidget* w, QPoint p) {
    if (const QString why = in::obstacle(w, p); !why.isEmpty()) fail(name, why);
    checkLayoutOf(w);
}

// Finds a point that can be clicked even when another widget lies over part of the area. The
// centre is preferred; a null rectangle means the whole widget.
QPoint Simulator::freePoint(const QString& name, QWidget* w, QRect area) {
    if (area.isNull()) area = w->rect();
    const QPoint centre = area.center();
    if (in::obstacle(w, centre).isEmpty()) return centre;
    // A spot of the area that nothing covers, as a person would find.
    for (int gy = 1; gy <= 7; ++gy)
        for (int gx = 1; gx <= 7; ++gx) {
            // The 49 points lie on the eighths of the area, so its edges are left out: in an area
            // 80 pixels wide starting at 0, they stand at 10, 20 and so on to 70.
            const QPoint p(area.left() + area.width() * gx / 8, area.top() + area.height() * gy / 8);
            if (in::obstacle(w, p).isEmpty()) return p;
        }
    // No point was free, so reach() is asked about the centre again to fail with the centre's own
    // reason.
    reach(name, w, centre);
    return centre;
}

// The check covers the whole top-level window, not just the widget acted on.
void Simulator::checkLayoutOf(QWidget* w) {
    if (w) LayoutCheck::instance().check(w->window());
}

// ----- clicks on whole controls -----

QPoint Simulator::clickPoint(const QString& name, Control* c) {
    QWidget* w = c->widget();
    // The click aims at the indicator because Qt answers only to clicks on the indicator and the
    // caption. In a wide box with a short caption the middle can lie beyond both, and a click
    // there would do nothing.
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return freePoint(name, w, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box));
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        opt.text = radio->text();
        return freePoint(name, w, radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, radio));
    }
    return freePoint(name, w, w->rect());
}

void Simulator::click(const QString& name, int index) {
    Control* c = actionable(name, index);
    QWidget* w = c->widget();
    const QPoint p = clickPoint(name, c);
    // freePoint() has only looked for obstacles when it finds a point; this call adds the layout
    // check before the click.
    reach(name, w, p);
    in::click(w, p);
}

void Simulator::dblClick(const QString& name, int index) {
    Control* c = actionable(name, index);
    QWidget* w = c->widget();
    const QPoint p = clickPoint(name, c);
    reach(name, w, p);
    in::doubleClick(w, p);
}

namespace {
// The fraction is dropped before the conversion to pixels, so 10.9 counts as 10.
QPoint pixelsOf(float x, float y) { return {toPixels(static_cast<int>(x)), toPixels(static_cast<int>(y))}; }
}  // namespace

// Only the press: the button stays held for the moves that follow, until mouseUp() is called with
// the same button.
void Simulator::mouseDown(const QString& name, int16_t button, float x, float y, int index) {
    Control* c = actionable(name, index);
    const QPoint p = pixelsOf(x, y);
    reach(name, c->widget(), p);
    in::mousePress(c->widget(), p, qtButton(button));
}

void Simulator::mouseUp(const QString& name, int16_t button, float x, float y, int index) {
    Control* c = actionable(name, index);
    const QPoint p = pixelsOf(x, y);
    // The control is tested again, since the handlers of the press have run by now. If they hid or
    // disabled it, the step fails here and no release is sent.
    reach(name, c->widget(), p);
    in::mouseRelease(c->widget(), p, qtButton(button));
}

void Simulator::mouseMove(const QString& name, int16_t button, float x, float y, int index) {
    Control* c = actionable(name, index);
    const QPoint p = pixelsOf(x, y);
    reach(name, c->widget(), p);
    // Here the button is a set of bits, and 0 is a move with nothing pressed. Naming a button does
    // not press it: the input layer afterwards keeps only those that were held before as well.
    Qt::MouseButtons held;
    if (button & vbLeftButton) held |= Qt::LeftButton;
    if (button & vbRightButton) held |= Qt::RightButton;
    if (button & vbMiddleButton) held |= Qt::MiddleButton;
    in::mouseMove(c->widget(), p, held);
}

// ----- the keyboard -----

void Simulator::giveFocus(const QString& name, Control* c) {
    QWidget* w = c->widget();
    reach(name, w, w->rect().center());
    // Both have to agree: the control's own rule and the focus policy of the widget behind it.
    if (!c->takesFocus() || w->focusPolicy() == Qt::NoFocus) fail(name, "takes no focus");
    // The window comes first, because hasFocus() holds only for the application's focus widget,
    // which is none of this window's while another one is active.
    in::activateWindow(w);
    // As a person who moves there with the Tab key, without the select-all a Tab gives a box.
    if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    // Lets the handlers of the focus change run before any key is sent, and brings up an error
    // that escaped from one of them.
    in::settle();
}

void Simulator::focus(const QString& name, int index) { giveFocus(name, actionable(name, index)); }

// Adds to what the box holds, at its cursor; retype() replaces it. The keys go to the window's
// focus widget, so a focus handler that moves the focus on also moves where the text lands.
void Simulator::type(const QString& name, const QString& text, int index) {
    Control* c = actionable(name, index);
    if (!qobject_cast<TextBox*>(c) && !qobject_cast<ComboBox*>(c)) fail(name, "takes no typing");
    if (auto* t = qobject_cast<TextBox*>(c); t && t->locked()) fail(name, "is locked");
    giveFocus(name, c);
    in::typeText(c->widget(), text);
}

void Simulator::retype(const QString& name, const QString& text, int index) {
    Control* c = actionable(name, index);
    if (!qobject_cast<TextBox*>(c) && !qobject_cast<ComboBox*>(c)) fail(name, "takes no typing");
    if (auto* t = qobject_cast<TextBox*>(c); t && t->locked()) fail(name, "is locked");
    giveFocus(name, c);
    // Selects the old text, so the first character typed replaces it.
    in::key(c->widget(), Qt::Key_A, Qt::ControlModifier);
    // Typing an empty text would send no key and leave the old text selected but still there,
    // hence the Delete.
    if (text.isEmpty()) in::key(c->widget(), Qt::Key_Delete);
    else in::typeText(c->widget(), text);
}

void Simulator::paste(const QString& name, const QString& text, int index) {
    Control* c = actionable(name, index);
    if (!qobject_cast<TextBox*>(c) && !qobject_cast<ComboBox*>(c)) fail(name, "takes no typing");
    if (auto* t = qobject_cast<TextBox*>(c); t && t->locked()) fail(name, "is locked");
    giveFocus(name, c);
    // The clipboard's earlier content is lost and not put back, so a later step sees this text on
    // it.
    QGuiApplication::clipboard()->setText(text);
    in::key(c->widget(), Qt::Key_A, Qt::ControlModifier);
    in::key(c->widget(), Qt::Key_V, Qt::ControlModifier);
}

void Simulator::key(const QString& name, int16_t keyCode, int16_t shift, int index) {
    Control* c = actionable(name, index);
    // A control that takes no focus needs only to be within reach; the key then goes to whatever
    // has the focus in the window.
    if (c->takesFocus())
        giveFocus(name, c);
    else
        reach(name, c->widget(), c->widget()->rect().center());
    in::key(c->widget(), qtKeyOf(keyCode), modsOf(shift), textOfKey(keyCode, shift));
}

// ----- boxes, buttons and lists -----

void Simulator::tick(const QString& name, bool on, int index) {
    auto* c = qobject_cast<CheckBox*>(actionable(name, index));
    if (!c) fail(name, "is not a check box");
    // Only the value 1 counts as ticked. A box at 2 is therefore clicked when it should be on and
    // left alone when it should be off. A box already as wanted gets no click, so being disabled
    // or covered does not fail the step.
    if ((c->value() == 1) != on) click(name, index);
}

void Simulator::choose(const QString& name, int index) {
    if (!qobject_cast<OptionButton*>(actionable(name, index))) fail(name, "is not an option button");
    click(name, index);
}

void Simulator::pickInCombo(const QString& name, QComboBox* box, int listIndex) {
    if (listIndex < 0) fail(name, "has no such entry");
    // The arrow opens the list; the entry is clicked in it.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.subControls = QStyle::SC_All;
    QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    if (!arrow.isValid() || arrow.isEmpty()) arrow = box->rect();
    // In an editable box the middle is the text field, where a click only sets the cursor, so the
    // arrow is used. In the other kind a click anywhere opens the list.
    const QPoint p = box->isEditable() ? arrow.center() : box->rect().center();
    reach(name, box, p);
    in::click(box, p);
    QAbstractItemView* view = box->view();
    if (!view || !view->isVisible()) fail(name, "did not open its list");
    // A list may read its entries again as it opens (the drive list).
    if (listIndex >= box->count()) {
        // The list is closed before failing, because an open popup would stand in the way of the
        // next step.
        box->hidePopup();
        fail(name, "has no such entry");
    }
    const QModelIndex idx = view->model()->index(listIndex, box->modelColumn(), view->rootIndex());
    // The row has to be scrolled into view before its rectangle is read, or the point could lie
    // outside the viewport.
    view->scrollTo(idx);
    const QRect r = view->visualRect(idx);
    QWidget* port = view->viewport();
    // The visible part of the row.
    const QPoint q = r.intersected(port->rect()).center();
    if (const QString why = in::obstacle(port, q); !why.isEmpty()) fail(name, QStringLiteral("entry %1 %2").arg(listIndex).arg(why));
    // The list opens with the current entry under the pointer and takes no release there at once;
    // a hand that comes back to it from elsewhere in the list is not such a release.
    const QPoint opened = box->mapToGlobal(p);
    // Picks, from the row's own point and four points just inside the corners, the one farthest
    // from the opening click by |dx| + |dy|. The measure is in screen coordinates, as the box and
    // its list are separate windows.
    QPoint away = q;
    for (const QPoint corner : {QPoint(2, 2), QPoint(port->width() - 3, 2), QPoint(2, port->height() - 3),
                                QPoint(port->width() - 3, port->height() - 3)})
        if ((port->mapToGlobal(corner) - opened).manhattanLength() > (port->mapToGlobal(away) - opened).manhattanLength()) away = corner;
    in::mouseMove(port, away);
    // The list may have scrolled under the moving pointer: the entry is clicked where it is now.
    QPoint at = view->visualRect(idx).intersected(port->rect()).center();
    in::mouseMove(port, at);
    at = view->visualRect(idx).intersected(port->rect()).center();
    // Clicking without this test could choose a neighbouring entry and let the step pass with the
    // wrong one.
    if (view->indexAt(at) != idx) fail(name, QStringLiteral("entry %1 moved away from under the pointer").arg(listIndex));
    in::click(port, at);
    // A list that has closed is the sign that the click was taken as a choice.
    if (view->isVisible()) fail(name, "kept its list open after the click");
}

void Simulator::clickListRow(const QString& name, QListWidget* list, int row, int16_t shift, bool twice) {
    if (row < 0 || row >= list->count()) fail(name, "has no such entry");
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    const QRect r = list->visualItemRect(item);
    QWidget* port = list->viewport();
    // Half way along the row, but at most 20 pixels in: a row 300 wide is clicked at 20, one 30
    // wide at 15. The middle of a row wider than the list could be out of sight.
    const QPoint p(r.left() + std::min(r.width() / 2, 20), r.center().y());
    reach(name, port, p);
    if (twice)
        in::doubleClick(port, p, modsOf(shift));
    else
        in::click(port, p, Qt::LeftButton, modsOf(shift));
}

void Simulator::pick(const QString& name, int listIndex, int index) {
    Control* c = actionable(name, index);
    // The kind of control decides the way: these two open a popup list first, while the two below
    // show their rows at once.
    if (qobject_cast<ComboBox*>(c) || qobject_cast<DriveListBox*>(c)) {
        auto* box = qobject_cast<QComboBox*>(c->widget());
        if (!box) fail(name, "shows no list");
        pickInCombo(name, box, listIndex);
    } else if (qobject_cast<ListBox*>(c) || qobject_cast<FileListBox*>(c)) {
        auto* list = qobject_cast<QListWidget*>(c->widget());
        if (!list) fail(name, "shows no list");
        clickListRow(name, list, listIndex, 0, false);
    } else {
        fail(name, "is not a combo box, list box, drive list or file list");
    }
}

void Simulator::pick(const QString& name, const QString& text, int index) {
    Control* c = actionable(name, index);
    // Stays -1 when no entry is equal to the text, capitals included, or when the control is none
    // of the four kinds. Of several equal entries the first is taken.
    int n = -1;
    if (auto* cb = qobject_cast<ComboBox*>(c)) {
        for (int i = 0; i < cb->listCount() && n < 0; ++i)
            if (cb->list(i) == text) n = i;
    } else if (auto* lb = qobject_cast<ListBox*>(c)) {
        for (int i = 0; i < lb->listCount() && n < 0; ++i)
            if (lb->list(i) == text) n = i;
    } else if (auto* dl = qobject_cast<DriveListBox*>(c)) {
        n = static_cast<int>(dl->list().indexOf(text));
    } else if (auto* fl = qobject_cast<FileListBox*>(c)) {
        for (int i = 0; i < fl->listCount() && n < 0; ++i)
            if (fl->list(i) == text) n = i;
    }
    if (n < 0) fail(name, QStringLiteral("has no entry \"%1\"").arg(text));
    pick(name, n, index);
}

void Simulator::openFolder(const QString& name, const QString& folder, int index) {
    auto* dl = qobject_cast<DirListBox*>(actionable(name, index));
    if (!dl) fail(name, "is not a folder list");
    auto* list = qobject_cast<QListWidget*>(dl->widget());
    if (!list) fail(name, "shows no list");
    // The rows: the path from the drive's root down to the open folder, then its subfolders. A
    // folder is named by its last component, the root by its path.
    int row = -1;
    // Index -1 is the open folder, lower ones its parents, and 0 onwards its subfolders. With a
    // path depth of 3 the root is -3 and row 0, the open folder row 2, the first subfolder row 3.
    // A parent is met before a subfolder of the same name and wins.
    for (int i = -dl->pathDepth(); i < dl->listCount() && row < 0; ++i) {
        const QString path = dl->list(i);
        // For a root such as "C:/" nothing follows the last separator, so the name is empty; that
        // is why the root is compared by its whole path.
        const QString last = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
        // The open folder itself is passed over, as there is nothing left to open.
        if (i != -1 && (last == folder || (i == -dl->pathDepth() && path == folder))) row = i + dl->pathDepth();
    }
    if (row < 0) fail(name, QStringLiteral("shows no folder \"%1\" to open").arg(folder));
    clickListRow(name, list, row, 0, true);
}

void Simulator::close() {
    if (!form_.isLoaded()) throw std::logic_error("closing a form that is not loaded");
    QWidget* w = form_.window();
    if (!w || !w->isVisible()) {
        // A form that is loaded but not shown has no close box to click.
        throw std::logic_error(QStringLiteral("%1 is not shown, so its close box cannot be clicked").arg(form_.name()).toStdString());
    }
    // close() called from code would get through to a window that a modal one blocks for a person,
    // so that case is refused here.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w)
        throw std::logic_error(QStringLiteral("%1 is behind the modal window \"%2\"").arg(form_.name(), modal->windowTitle()).toStdString());
    // The close box asks the window to close, as the window manager does.
    w->close();
    // Runs what the closing set off; the form's window may be gone afterwards and is not touched
    // again.
    in::settle();
}

void Simulator::resize(int width, int height) {
    if (!form_.visible()) fail(QStringLiteral("(form)"), "is not shown");
    QWidget* w = form_.window();
    // The width asked for includes the borders, while QWidget::resize() sets the inside. If the
    // form is 5000 wide with a scale width of 4880, the borders take 120, and a request for 6000
    // gives 5880 inside, then turned into pixels.
    const int cw = toPixels(width - (form_.width() - form_.scaleWidth()));
    const int ch = toPixels(height - (form_.height() - form_.scaleHeight()));
    // Equal limits in both directions mean a fixed window. Asking for the size it already has is
    // let through.
    if (w->minimumWidth() == w->maximumWidth() && w->minimumHeight() == w->maximumHeight() && (cw != w->width() || ch != w->height()))
        fail(QStringLiteral("(form)"), "has a fixed size; a person cannot resize it");
    w->resize(cw, ch);
    in::settle();
    // Looked at only after settle(), when the form's resize handlers have moved their controls.
    checkLayoutOf(w);
}

void Simulator::moveTo(int left, int top) {
    if (!form_.visible()) fail(QStringLiteral("(form)"), "is not shown");
    QWidget* w = form_.window();
    // move() places the corner of the frame, so unlike in resize() no border is taken off.
    w->move(toPixels(left), toPixels(top));
    in::settle();
    checkLayoutOf(w);
}

void Simulator::activate() {
    if (!form_.visible()) fail(QStringLiteral("(form)"), "is not shown");
    in::activateWindow(form_.window());
}

void Simulator::activateSpreadsheet() { Activation::activateExternal(); }

void Simulator::pump() {
    vt::doEvents();
    QCoreApplication::processEvents();
    // Inside a running event handler the depth is above 0 and the deferred work stays queued for
    // later.
    if (DispatchScope::depth() == 0) flushDeferred();
}

// ----- trees, lists, tabs, toolbars, up-downs, scroll bars -----

namespace {
ListItem* listItem(ListView* l, const QString& key) {
    // "#3" is the third item, counted from 1. "#0", a number past the end or text that is no
    // number (read as 0) gives a null pointer, and a key that itself begins with "#" cannot be
    // looked up.
    if (key.startsWith(QLatin1Char('#'))) {
        const int i = key.mid(1).toInt();
        return i >= 1 && i <= l->listItems().count() ? l->listItems().item(i) : nullptr;
    }
    return l->listItems().find(key);
}
}  // namespace

QPoint Simulator::nodePoint(const QString& name, TreeView* t, Node* n, ItemPart part) {
    auto* view = qobject_cast<QTreeWidget*>(t->widget());
    // Every parent up to the root must be expanded, or the node has no row to click. The nearest
    // collapsed one is named in the message.
    for (Node* p = n->parent(); p; p = p->parent())
        if (!p->expanded()) fail(name, QStringLiteral("has node \"%1\" inside the collapsed node \"%2\"").arg(n->text(), p->text()));
    if (!n->widgetItem()) fail(name, QStringLiteral("does not show node \"%1\"").arg(n->text()));
    const QPoint p = itemPoint(view, view->indexFromItem(n->widgetItem()), part);
    // The result is in the tree's coordinates, whereas the check below uses those of the viewport.
    // Callers have to map it back with mapFrom() before they click in the viewport.
    const QPoint inTree = view->viewport()->mapTo(view, p);
    reach(name, view->viewport(), p);
    return inTree;
}

void Simulator::clickNode(const QString& tree, const QString& key, int16_t button) {
    auto* t = qobject_cast<TreeView*>(actionable(tree, -1));
    if (!t) fail(tree, "is not a tree view");
    auto* view = qobject_cast<QTreeWidget*>(t->widget());
    // An empty key means a click beside all nodes; emptyPoint() answers with a negative x when
    // there is no such place.
    if (key.isEmpty()) {
        const QPoint p = emptyPoint(view);
        if (p.x() < 0) fail(tree, "has no empty space to click");
        reach(tree, view->viewport(), p);
        in::click(view->viewport(), p, qtButton(button));
        return;
    }
    Node* n = t->nodes().find(key);
    if (!n) fail(tree, QStringLiteral("has no node \"%1\"").arg(key));
    const QPoint p = view->viewport()->mapFrom(view, nodePoint(tree, t, n, ItemPart::Text));
    in::click(view->viewport(), p, qtButton(button));
}

void Simulator::expandNode(const QString& tree, const QString& key, bool expand) {
    auto* t = qobject_cast<TreeView*>(actionable(tree, -1));
    if (!t) fail(tree, "is not a tree view");
    Node* n = t->nodes().find(key);
    if (!n) fail(tree, QStringLiteral("has no node \"%1\"").arg(key));
    // A click on the branch mark toggles, so one on a node already as wanted would undo it.
    if (n->expanded() == expand) return;
    auto* view = qobject_cast<QTreeWidget*>(t->widget());
    const QPoint p = view->viewport()->mapFrom(view, nodePoint(tree, t, n, ItemPart::Branch));
    in::click(view->viewport(), p);
    // The click may have had no effect, for one because the program's handler turned it back, so
    // the node's state is read again.
    if (n->expanded() != expand) fail(tree, QStringLiteral("did not %1 node \"%2\"").arg(expand ? "expand" : "collapse", n->text()));
}

void Simulator::tickNode(const QString& tree, const QString& key, bool on) {
    auto* t = qobject_cast<TreeView*>(actionable(tree, -1));
    if (!t || !t->checkboxes()) fail(tree, "shows no check boxes");
    Node* n = t->nodes().find(key);
    if (!n) fail(tree, QStringLiteral("has no node \"%1\"").arg(key));
    if (n->checked() == on) return;
    auto* view = qobject_cast<QTreeWidget*>(t->widget());
    const QPoint p = view->viewport()->mapFrom(view, nodePoint(tree, t, n, ItemPart::CheckBox));
    // The release is already queued while the program handles the press, so a handler that lets
    // events run meets it there, as with a fast hand.
    in::quickClick(view->viewport(), p);
}

// Gives viewport coordinates, ready to click, unlike nodePoint().
QPoint Simulator::listItemPoint(const QString& name, ListView* l, ListItem* i, ItemPart part) {
    auto* view = qobject_cast<QTreeWidget*>(l->widget());
    if (!i->widgetItem()) fail(name, QStringLiteral("does not show item \"%1\"").arg(i->text()));
    const QPoint p = itemPoint(view, view->indexFromItem(i->widgetItem()), part);
    reach(name, view->viewport(), p);
    return p;
}

void Simulator::clickItem(const QString& list, const QString& key, int16_t button, int16_t shift) {
    auto* l = qobject_cast<ListView*>(actionable(list, -1));
    if (!l) fail(list, "is not a list view");
    ListItem* i = listItem(l, key);
    if (!i) fail(list, QStringLiteral("has no item \"%1\"").arg(key));
    const QPoint p = listItemPoint(list, l, i, ItemPart::Text);
    in::click(qobject_cast<QTreeWidget*>(l->widget())->viewport(), p, qtButton(button), modsOf(shift));
}

void Simulator::dblClickItem(const QString& list, const QString& key) {
    auto* l = qobject_cast<ListView*>(actionable(list, -1));
    if (!l) fail(list, "is not a list view");
    ListItem* i = listItem(l, key);
    if (!i) fail(list, QStringLiteral("has no item \"%1\"").arg(key));
    const QPoint p = listItemPoint(list, l, i, ItemPart::Text);
    in::doubleClick(qobject_cast<QTreeWidget*>(l->widget())->viewport(), p);
}

void Simulator::tickItem(const QString& list, const QString& key, bool on) {
    auto* l = qobject_cast<ListView*>(actionable(list, -1));
    if (!l || !l->checkboxes()) fail(list, "shows no check boxes");
    ListItem* i = listItem(l, key);
    if (!i) fail(list, QStringLiteral("has no item \"%1\"").arg(key));
    if (i->checked() == on) return;
    const QPoint p = listItemPoint(list, l, i, ItemPart::CheckBox);
    in::click(qobject_cast<QTreeWidget*>(l->widget())->viewport(), p);
}

void Simulator::switchTab(const QString& name, int tab) {
    auto* t = qobject_cast<TabbedDialog*>(actionable(name, -1));
    if (!t) fail(name, "is not a tabbed dialog");
    if (tab < 0 || tab >= t->tabBar()->count()) fail(name, "has no such tab");
    if (!t->tabVisible(tab)) fail(name, QStringLiteral("has tab %1 hidden").arg(tab));
    if (!t->tabEnabled(tab)) fail(name, QStringLiteral("has tab %1 disabled").arg(tab));
    QTabBar* bar = t->tabBar();
    const QRect r = bar->tabRect(tab);
    // The whole tab has to lie within the bar: one partly cut off at the end counts as out of
    // sight.
    if (!bar->rect().contains(r)) fail(name, QStringLiteral("has tab %1 out of sight").arg(tab));
    reach(name, bar, r.center());
    in::click(bar, r.center());
}

void Simulator::clickToolButton(const QString& toolbar, const QString& key) {
    auto* t = qobject_cast<Toolbar*>(actionable(toolbar, -1));
    if (!t) fail(toolbar, "is not a toolbar");
    ToolButton* b = t->button(key);
    QWidget* w = b->widget();
    if (!b->visible()) fail(toolbar, QStringLiteral("has button %1 hidden").arg(key));
    if (!b->enabled()) fail(toolbar, QStringLiteral("has button %1 disabled").arg(key));
    // Asks obstacle() directly so that the message names the button as well as the toolbar. The
    // layout check that reach() would have made follows on its own.
    if (const QString why = in::obstacle(w, w->rect().center()); !why.isEmpty())
        fail(toolbar, QStringLiteral("button %1 %2").arg(key, why));
    checkLayoutOf(w);
    in::click(w, w->rect().center());
}

void Simulator::upDown(const QString& name, bool up) {
    auto* u = qobject_cast<UpDown*>(actionable(name, -1));
    if (!u) fail(name, "is not an up-down");
    // The two arrows are child buttons told apart by their object names, "up" and "down".
    auto* arrow = u->widget()->findChild<QToolButton*>(up ? QStringLiteral("up") : QStringLiteral("down"));
    if (!arrow) fail(name, "has no arrow");
    reach(name, arrow, arrow->rect().center());
    in::click(arrow, arrow->rect().center());
}

void Simulator::scroll(const QString& name, int lines) {
    auto* s = qobject_cast<ScrollBar*>(actionable(name, -1));
    if (!s) fail(name, "is not a scroll bar");
    auto* bar = qobject_cast<QScrollBar*>(s->widget());
    // The style works out the arrow's place from these values, so they are copied from the bar as
    // it stands.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    opt.subControls = QStyle::SC_All;
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, lines > 0 ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine, bar);
    // The sign chooses the arrow and the size the number of clicks: -3 is three clicks on the
    // arrow towards the minimum, 0 none. The arrow is tested before each click, since a handler
    // may have disabled or covered it.
    for (int i = 0; i < std::abs(lines); ++i) {
        reach(name, bar, r.center());
        in::click(bar, r.center());
    }
}

void Simulator::drag(const QString& from, const QString& fromKey, const QString& to, const QString& toKey, int fromIndex,
                     int toIndex) {
    Control* src = actionable(from, fromIndex);
    Control* dst = actionable(to, toIndex);
    // The pointer goes down on the source (its node or item), moves a little, travels to the target
    // and is released there.
    auto pointIn = [&](const QString& name, Control* c, const QString& key) -> std::pair<QWidget*, QPoint> {
        if (auto* t = qobject_cast<TreeView*>(c); t && !key.isEmpty()) {
            Node* n = t->nodes().find(key);
            if (!n) fail(name, QStringLiteral("has no node \"%1\"").arg(key));
            auto* view = qobject_cast<QTreeWidget*>(t->widget());
            return {view->viewport(), view->viewport()->mapFrom(view, nodePoint(name, t, n, ItemPart::Text))};
        }
        if (auto* l = qobject_cast<ListView*>(c); l && !key.isEmpty()) {
            ListItem* i = listItem(l, key);
            if (!i) fail(name, QStringLiteral("has no item \"%1\"").arg(key));
            return {qobject_cast<QTreeWidget*>(l->widget())->viewport(), listItemPoint(name, l, i, ItemPart::Text)};
        }
        if (auto* list = qobject_cast<QListWidget*>(c->widget()); list && qobject_cast<ListBox*>(c) && !key.isEmpty()) {
            const QList<QListWidgetItem*> found = list->findItems(key, Qt::MatchExactly);
            if (found.isEmpty()) fail(name, QStringLiteral("has no entry \"%1\"").arg(key));
            list->scrollToItem(found.first());
            const QRect r = list->visualItemRect(found.first());
            return {list->viewport(), QPoint(r.left() + std::min(r.width() / 2, 20), r.center().y())};
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(c->widget())) {
            QWidget* port = area->viewport();
            // With no key the drop is meant for the list as a whole, so a place without an item is
            // preferred; any free point serves when the items fill the view.
            const QPoint e = qobject_cast<QAbstractItemView*>(area) ? emptyPoint(qobject_cast<QAbstractItemView*>(area)) : QPoint(-1, -1);
            return {port, e.x() >= 0 ? e : freePoint(name, port, port->rect())};
        }
        return {c->widget(), freePoint(name, c->widget(), c->widget()->rect())};
    };
    const auto [sw, sp] = pointIn(from, src, fromKey);
    // Worked out before the button goes down, so a missing target node or item fails without
    // leaving a drag under way.
    const auto [dw, dp] = pointIn(to, dst, toKey);
    reach(from, sw, sp);
    // Handlers run at every step of the drag and may delete the source, hence the tests of this
    // pointer between the moves.
    QPointer<QWidget> source(sw);
    in::mouseMove(sw, sp);
    // The moves after the press go 4, 8 and 12 pixels both ways, 8, 16 and 24 by |dx| + |dy|. Qt's
    // default drag distance is 10, so the second one passes it.
    in::mousePress(sw, sp, Qt::LeftButton);
    // Past the drag threshold, then across to the target in a few steps, then over it.
    for (int step = 1; step <= 3 && source; ++step) in::mouseMove(sw, sp + QPoint(4 * step, 4 * step), Qt::LeftButton);
    if (!source) return;
    const QPoint a = sw->mapTo(sw->window(), sp);
    const QPoint b = dw->mapTo(dw->window(), dp);
    // The steps between are taken in the coordinates of the shared window: from (10, 10) to (110,
    // 50) they are (35, 20), (60, 30), (85, 40) and (110, 50). Between two windows the pointer
    // goes straight to the target.
    if (sw->window() == dw->window()) {
        for (int step = 1; step <= 4 && source; ++step)
            in::mouseMove(sw, sw->mapFrom(sw->window(), a + (b - a) * step / 4), Qt::LeftButton);
    }
    if (!source) return;
    // The moves and the release all go through the source, in its coordinates, because Qt keeps
    // the mouse with the widget that was pressed. The target's point may therefore be negative or
    // beyond the source's size.
    const QPoint end = sw->mapFromGlobal(dw->mapToGlobal(dp));
    in::mouseMove(sw, end, Qt::LeftButton);
    if (source) in::mouseRelease(sw, end, Qt::LeftButton);
}

}  // namespace vt::ui::testing
