/*
 * Keeps the entries, the selected number and the edit text of a combo box and a list box in plain
 * members and treats the Qt widget as a picture of them. Methods that change what is shown write
 * the members first, then call sync(), which refills the widget. The widget's own signals come
 * back through the handlers connected in the constructors, and updating_ makes those handlers
 * ignore what sync() does. The per-entry lists run in parallel, so an insertion or removal must
 * hit each of them at the same index. Click and Change follow the update, so their handlers read
 * the new state.
 */
#include "ui/controls/lists.h"

#include "runtime/error.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace vt::ui {

// ----- ComboBox -----

ComboBox::ComboBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    box_ = new QComboBox;
    box_->setEditable(true);
    // Without this, Enter in the edit part would add a row to the widget that items_ does not
    // hold, and the row numbers would no longer match.
    box_->setInsertPolicy(QComboBox::NoInsert);
    setWidget(box_);
    // Qt emits activated for a choice by the user and not for setCurrentIndex in code, so sync()
    // cannot end up in userPick.
    QObject::connect(box_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { userPick(i); });
    // Typed text is the box's text; the entry it names (none when it names none) is its ListIndex,
    // as when code sets the text.
    QObject::connect(box_, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (updating_ || style_ == 2 || t == text_) return;
        text_ = t;
        listIndex_ = static_cast<int>(items_.indexOf(t));
        Change();
    });
}

// Rebuilds the box from the members. It raises no event itself; callers raise Click or Change
// afterwards.
void ComboBox::sync() {
    updating_ = true;
    QSignalBlocker b(box_);
    box_->clear();
    box_->addItems(items_);
    // Qt makes the first row current when rows go into an empty box, so the index has to be
    // written even when it is -1.
    box_->setCurrentIndex(listIndex_);
    // Must follow setCurrentIndex, which puts the entry's own text into the edit part. The text
    // may name no entry at all, and would be lost in the other order.
    if (style_ != 2) box_->setEditText(text_);
    updating_ = false;
}

void ComboBox::setStyle(int s) {
    style_ = s;
    // Switching editable on or off creates or drops the widget's line edit, so sync() has to fill
    // the text in again.
    box_->setEditable(s != 2);
    sync();
}

void ComboBox::clear() {
    items_.clear();
    data_.clear();
    listIndex_ = -1;
    if (style_ != 2) text_.clear();
    sync();
}

void ComboBox::addItem(const QString& item, int index) {
    // An index outside 0 to the count means the end: with 3 entries, both -1 and 9 become 3.
    // newIndex_ then reports the place really used.
    if (index < 0 || index > items_.size()) index = static_cast<int>(items_.size());
    items_.insert(index, item);
    data_.insert(index, 0);
    // Keeps the same entry selected when one goes in at or before it: with entry 2 selected,
    // inserting at 2 makes it 3. A ListIndex of -1 stays, since index is at least 0 here.
    if (listIndex_ >= index) ++listIndex_;
    newIndex_ = index;
    sync();
}

void ComboBox::removeItem(int index) {
    if (index < 0 || index >= items_.size()) raiseError(err::InvalidProcedureCall);
    items_.removeAt(index);
    data_.removeAt(index);
    // Removing the selected entry leaves no selection and empties the edit text. Removing an
    // earlier one only renumbers: with entry 3 selected, removing entry 1 makes it 2.
    if (listIndex_ == index) {
        listIndex_ = -1;
        if (style_ != 2) text_.clear();
    } else if (listIndex_ > index) {
        --listIndex_;
    }
    sync();
}

QString ComboBox::list(int index) const { return index >= 0 && index < items_.size() ? items_[index] : QString(); }

void ComboBox::setList(int index, const QString& text) {
    if (index < 0 || index >= items_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    items_[index] = text;
    sync();
}

int ComboBox::itemData(int index) const {
    if (index < 0 || index >= data_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    return data_[index];
}

void ComboBox::setItemData(int index, int data) {
    if (index < 0 || index >= data_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    data_[index] = data;
}

void ComboBox::setListIndex(int i) {
    if (i < -1 || i >= items_.size()) raiseError(err::InvalidPropertyValue);
    // Setting the present index again does nothing, which spares the caller a Click. userPick has
    // to raise its own Click in that case.
    if (i == listIndex_) return;
    listIndex_ = i;
    if (style_ != 2) text_ = list(i);
    sync();
    Click();
}

QString ComboBox::text() const { return style_ == 2 ? list(listIndex_) : text_; }

void ComboBox::setText(const QString& t) {
    if (style_ == 2) {
        // A drop-down list has no text of its own, so the text is looked up and the first match
        // selected. Going through setListIndex means that this raises Click, not Change.
        const int i = static_cast<int>(items_.indexOf(t));
        if (i < 0) raiseError(383, QStringLiteral("'Text' property is read-only"));
        setListIndex(i);
        return;
    }
    if (t == text_) return;
    text_ = t;
    const int i = static_cast<int>(items_.indexOf(t));
    listIndex_ = i;
    sync();
    Change();
}

// Unlocking does not enable a box whose control is disabled; both conditions must allow it.
void ComboBox::setLocked(bool l) { box_->setEnabled(!l && enabled()); }

void ComboBox::userPick(int index) {
    // In an editable box, choosing a row changes the edit text first, so the editTextChanged
    // handler may already have moved listIndex_ here. Click is still due.
    if (index == listIndex_) {
        Click();
        return;
    }
    setListIndex(index);
}

void ComboBox::userType(const QString& text) {
    // Sends one key per character. The key code is the upper-case character when that is below
    // 128, otherwise 255: "a" gives 65 and "é" gives 255. The character itself goes along
    // unchanged.
    for (QChar ch : text) userKey(static_cast<int16_t>(ch.toUpper().unicode() < 128 ? ch.toUpper().unicode() : 255), 0, ch);
}

void ComboBox::keyAction(int16_t keyCode, int16_t, QChar ch) {
    if (style_ == 2) {
        // A drop-down list: letters move to the next entry that starts with them; arrows step.
        if (keyCode == vbKeyDown && listIndex_ + 1 < items_.size()) setListIndex(listIndex_ + 1);
        else if (keyCode == vbKeyUp && listIndex_ > 0) setListIndex(listIndex_ - 1);
        else if (!ch.isNull()) {
            for (int k = 1; k <= items_.size(); ++k) {
                // Starts after the selected entry and wraps round: with entry 2 of 4 selected, it
                // tries 3, 0, 1 and then 2 itself. With nothing selected it starts at 0. An empty
                // list does not enter the loop, so there is no division by zero.
                const int i = (listIndex_ + k) % static_cast<int>(items_.size());
                if (items_[i].startsWith(ch, Qt::CaseInsensitive)) {
                    setListIndex(i);
                    break;
                }
            }
        }
        return;
    }
    if (!ch.isNull()) {
        text_ += ch;
        // The typed text selects an entry only on an exact, case-sensitive match; until then
        // ListIndex is -1.
        listIndex_ = static_cast<int>(items_.indexOf(text_));
        sync();
        Change();
    } else if (keyCode == vbKeyBack && !text_.isEmpty()) {
        text_.chop(1);
        listIndex_ = static_cast<int>(items_.indexOf(text_));
        sync();
        Change();
    }
}

// ----- ListBox -----

ListBox::ListBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(list_);
    QObject::connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (updating_) return;
        // The real widget changed its selection (mouse or keys): take it over and raise Click.
        for (int i = 0; i < items_.size(); ++i) selected_[i] = list_->item(i)->isSelected();
        const int cur = list_->currentRow();
        if (cur != listIndex_) {
            listIndex_ = cur;
            Click();
        }
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this] { DblClick(); });
}

void ListBox::sync() {
    updating_ = true;
    QSignalBlocker b(list_);
    list_->clear();
    list_->addItems(items_);
    // Clearing the widget dropped its selection, so each row gets its flag back from selected_.
    for (int i = 0; i < items_.size(); ++i) list_->item(i)->setSelected(selected_[i]);
    // NoUpdate moves the current row without touching the selection restored just above; a plain
    // setCurrentRow could change it.
    if (listIndex_ >= 0) list_->setCurrentRow(listIndex_, QItemSelectionModel::NoUpdate);
    updating_ = false;
}

void ListBox::clear() {
    items_.clear();
    data_.clear();
    selected_.clear();
    listIndex_ = -1;
    topIndex_ = 0;
    sync();
}

void ListBox::addItem(const QString& item, int index) {
    if (index < 0 || index > items_.size()) index = static_cast<int>(items_.size());
    items_.insert(index, item);
    data_.insert(index, 0);
    selected_.insert(index, false);
    if (listIndex_ >= index) ++listIndex_;
    newIndex_ = index;
    sync();
}

void ListBox::removeItem(int index) {
    if (index < 0 || index >= items_.size()) raiseError(err::InvalidProcedureCall);
    items_.removeAt(index);
    data_.removeAt(index);
    selected_.removeAt(index);
    // The number follows its entry: with entry 4 current, removing entry 1 makes it 3, and
    // removing entry 4 itself makes it -1.
    if (listIndex_ == index)
        listIndex_ = -1;
    else if (listIndex_ > index)
        --listIndex_;
    sync();
}

QString ListBox::list(int index) const { return index >= 0 && index < items_.size() ? items_[index] : QString(); }

void ListBox::setList(int index, const QString& text) {
    if (index < 0 || index >= items_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    items_[index] = text;
    sync();
}

int ListBox::itemData(int index) const {
    if (index < 0 || index >= data_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    return data_[index];
}

void ListBox::setItemData(int index, int data) {
    if (index < 0 || index >= data_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    data_[index] = data;
}

void ListBox::setListIndex(int i) {
    if (i < -1 || i >= items_.size()) raiseError(err::InvalidPropertyValue);
    if (i == listIndex_) return;
    listIndex_ = i;
    // In a single-selection list the flags follow the index, and -1 matches no entry and so clears
    // them all. In the multi-select modes only the current entry moves.
    if (multiSelect_ == 0)
        for (int k = 0; k < selected_.size(); ++k) selected_[k] = k == i;
    sync();
    Click();
}

bool ListBox::selected(int index) const {
    if (index < 0 || index >= selected_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    return selected_[index];
}

void ListBox::setSelected(int index, bool on) {
    if (index < 0 || index >= selected_.size()) raiseError(381, QStringLiteral("Invalid property array index"));
    // Single selection allows one flag at most, so the old one goes before the new one is set.
    // listIndex_ is not moved.
    if (multiSelect_ == 0 && on)
        for (int k = 0; k < selected_.size(); ++k) selected_[k] = false;
    selected_[index] = on;
    sync();
}

int ListBox::selCount() const { return static_cast<int>(std::count(selected_.begin(), selected_.end(), true)); }

void ListBox::setMultiSelect(int m) {
    multiSelect_ = m;
    list_->setSelectionMode(m == 1 ? QAbstractItemView::MultiSelection
                            : m == 2 ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
}

void ListBox::setTopIndex(int i) {
    // Holds the value between 0 and the last entry: with 5 entries, 9 becomes 4. For an empty list
    // the inner max keeps the upper bound at 0, and nothing is scrolled.
    topIndex_ = std::clamp(i, 0, std::max(0, static_cast<int>(items_.size()) - 1));
    if (topIndex_ < list_->count()) list_->scrollToItem(list_->item(topIndex_), QAbstractItemView::PositionAtTop);
}

void ListBox::userClickItem(int index, int16_t shift) {
    if (index < 0 || index >= items_.size()) return;
    userMouseDown(vbLeftButton, shift, 0, 0);
    if (multiSelect_ == 1) {
        selected_[index] = !selected_[index];
    } else if (multiSelect_ == 2 && (shift & vbCtrlMask)) {
        selected_[index] = !selected_[index];
    } else if (multiSelect_ == 2 && (shift & vbShiftMask) && listIndex_ >= 0) {
        // The range runs from the current entry to the clicked one in either direction: current 5
        // and a click on 2 select 2 to 5 and clear the rest.
        const int a = std::min(listIndex_, index), b = std::max(listIndex_, index);
        for (int k = 0; k < selected_.size(); ++k) selected_[k] = k >= a && k <= b;
    } else {
        for (int k = 0; k < selected_.size(); ++k) selected_[k] = k == index;
    }
    // Set directly and not through setListIndex, which would reset the flags in a single-selection
    // list and raise no Click for the entry that is already current.
    listIndex_ = index;
    sync();
    Click();
    userMouseUp(vbLeftButton, shift, 0, 0);
}

void ListBox::userDblClickItem(int index) {
    userClickItem(index, 0);
    DblClick();
}

void ListBox::keyAction(int16_t keyCode, int16_t, QChar) {
    // With nothing selected, Down goes to entry 0 and Up does nothing. At either end the key has
    // no effect and no Click is raised.
    if (keyCode == vbKeyDown && listIndex_ + 1 < items_.size()) setListIndex(listIndex_ + 1);
    else if (keyCode == vbKeyUp && listIndex_ > 0) setListIndex(listIndex_ - 1);
}

}  // namespace vt::ui
