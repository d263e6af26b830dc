#pragma once
// The simulated user for tests: acts on a form's controls by name (and index for arrays) with real
// input (ui/testing/realinput.h): each click, key and drag enters at the form's window at the point
// where the control, node, item, tab or button is drawn, and Qt's own dispatch decides who gets it.
// Acting on what a person could not see or reach fails the test and says why: a control that is
// missing, has no size, is hidden, disabled, covered, cut off, in a toolbar's overflow, behind a
// modal window, or a node inside a collapsed one. Before each action the window passes the layout
// check (layout_check.h).
//
//     Simulator sim(form);
//     sim.type("edtWhatDoing", "Saving the cube");
//     sim.click("butClose");
//     sim.tick("chkEmailStore", false);
//     sim.choose("optnKind", 1);
//     sim.pick("cmbServer", "LOCAL");
//     sim.close();                                   // the close box (UnloadMode 0)

#include "ui/control.h"
#include "ui/form.h"
#include "ui/testing/item_points.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QComboBox;
class QListWidget;
class QWidget;

namespace vt::ui {
class TreeView;
class ListView;
class ListItem;
class Node;
}  // namespace vt::ui

namespace vt::ui::testing {

class Simulator {
public:
    explicit Simulator(Form& form) : form_(form) {}

    // The control, failing the test when it is missing. A control of a user control's surface is
    // found by its name alone; "VmCubeEditCtrl1.trvCube" names the user control that holds it.
    ControlBase* find(const QString& name, int index = -1);
    template <class T>
    T* as(const QString& name, int index = -1) {
        auto* c = qobject_cast<T*>(find(name, index));
        if (!c) fail(name, "is not of the expected kind");
        return c;
    }

    void click(const QString& name, int index = -1);
    void dblClick(const QString& name, int index = -1);
    void mouseDown(const QString& name, int16_t button, float x, float y, int index = -1);
    void mouseUp(const QString& name, int16_t button, float x, float y, int index = -1);
    void mouseMove(const QString& name, int16_t button, float x, float y, int index = -1);
    void focus(const QString& name, int index = -1);
    // Types text into a text box or an editable combo box, key by key.
    void type(const QString& name, const QString& text, int index = -1);
    // Replaces what a text box or an editable combo box holds: Ctrl+A selects it all, the text is
    // typed over it (Delete empties it when the text is "").
    void retype(const QString& name, const QString& text, int index = -1);
    // Pastes text copied in another program (the desktop's clipboard) into a text box or an
    // editable combo box with Ctrl+V, over what Ctrl+A selected.
    void paste(const QString& name, const QString& text, int index = -1);
    void key(const QString& name, int16_t keyCode, int16_t shift = 0, int index = -1);
    void pressEnter(const QString& name, int index = -1) { key(name, vbKeyReturn, 0, index); }
    void pressEscape(const QString& name, int index = -1) { key(name, vbKeyEscape, 0, index); }
    // Ticks or clears a check box (clicking it when its state differs).
    void tick(const QString& name, bool on = true, int index = -1);
    // Clicks an option button of an array (or a single one with index -1).
    void choose(const QString& name, int index = -1);
    // Picks an entry of a combo box, list box, drive list or file list, by position or by text.
    void pick(const QString& name, int listIndex, int index = -1);
    void pick(const QString& name, const QString& text, int index = -1);
    // Opens a folder shown in a folder list (a double click on its entry): a subfolder or a folder
    // above the open one by its name, the drive's root by its path.
    void openFolder(const QString& name, const QString& folder, int index = -1);
    // Tree views: by node key.
    void clickNode(const QString& tree, const QString& key, int16_t button = vbLeftButton);
    void expandNode(const QString& tree, const QString& key, bool expand = true);
    void tickNode(const QString& tree, const QString& key, bool on = true);
    // List views: by item key (or "#n" for the item at position n); with vbCtrlMask a click adds
    // the item to the selection of a multi-select list.
    void clickItem(const QString& list, const QString& key, int16_t button = vbLeftButton, int16_t shift = 0);
    void dblClickItem(const QString& list, const QString& key);
    void tickItem(const QString& list, const QString& key, bool on = true);
    // Tabbed dialog, toolbar, up-down, scroll bar.
    void switchTab(const QString& name, int tab);
    void clickToolButton(const QString& toolbar, const QString& key);
    void upDown(const QString& name, bool up);
    void scroll(const QString& name, int lines);
    // Manual drag from a control (or a tree node / list item key / list box entry text) to another
    // control; the indexes pick members of control arrays.
    void drag(const QString& from, const QString& fromKey, const QString& to, const QString& toKey, int fromIndex = -1,
              int toIndex = -1);
    // The close box, a user resize (twips), the window dragged by its title bar to a place of the
    // screen (twips), activation.
    void close();
    void resize(int width, int height);
    void moveTo(int left, int top);
    void activate();
    static void activateSpreadsheet();
    // Runs due timers and pending events (the runtime's pump).
    static void pump();

private:
    Control* actionable(const QString& name, int index);
    // Fails unless a person can reach w at p; checks the layout of its window.
    void reach(const QString& name, QWidget* w, QPoint p);
    // A point of the area that nothing covers (its middle when it can).
    QPoint freePoint(const QString& name, QWidget* w, QRect area);
    QPoint clickPoint(const QString& name, Control* c);
    void giveFocus(const QString& name, Control* c);
    void pickInCombo(const QString& name, QComboBox* box, int listIndex);
    void clickListRow(const QString& name, QListWidget* list, int row, int16_t shift, bool twice);
    QPoint nodePoint(const QString& name, TreeView* t, Node* n, ItemPart part);
    QPoint listItemPoint(const QString& name, ListView* l, ListItem* i, ItemPart part);
    static void checkLayoutOf(QWidget* w);
    [[noreturn]] void fail(const QString& name, const char* what);
    [[noreturn]] void fail(const QString& name, const QString& what);
    Form& form_;
};

}  // namespace vt::ui::testing
