#pragma once
// Combo box and list box. Entries are numbered from 0; ListIndex -1 means none.

#include "ui/control.h"

#include <QStringList>

class QComboBox;
class QListWidget;

namespace vt::ui {

class ComboBox : public Control {
    Q_OBJECT
    Q_PROPERTY(int ListIndex READ listIndex WRITE setListIndex)
    Q_PROPERTY(int ListCount READ listCount)
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    ComboBox(Form* form, const QString& name, int index = -1);

    // 0 drop-down combo (typing allowed), 1 simple combo, 2 drop-down list.
    int style() const { return style_; }
    void setStyle(int s);
    void clear();
    // Adds at the end, or before the entry at index.
    void addItem(const QString& item, int index = -1);
    void removeItem(int index);  // error 5 when out of range
    QString list(int index) const;  // "" when out of range
    void setList(int index, const QString& text);
    int listCount() const { return static_cast<int>(items_.size()); }
    int itemData(int index) const;
    void setItemData(int index, int data);
    int newIndex() const { return newIndex_; }
    int listIndex() const { return listIndex_; }
    // A change of the selection raises Click; out of range (below -1 or past the end) is error 380.
    void setListIndex(int i);
    // The selected entry's text; for style 0 the typed text.
    QString text() const;
    // Style 0: a change raises Change. Style 2: selects the entry with that text (error 383 when
    // none has it).
    void setText(const QString& t);
    void setLocked(bool l);

    Event<> Change{this};
    Event<> DropDown{this};

    // The user chooses an entry from the list (Click, even when it was already chosen).
    void userPick(int index);
    // The user types into the edit part of a style 0 combo.
    void userType(const QString& text);

protected:
    void keyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    void sync();
    QComboBox* box_;
    int style_ = 0;
    QStringList items_;
    QList<int> data_;
    int listIndex_ = -1;
    int newIndex_ = -1;
    QString text_;
    bool updating_ = false;
};

class ListBox : public Control {
    Q_OBJECT
    Q_PROPERTY(int ListIndex READ listIndex WRITE setListIndex)
    Q_PROPERTY(int ListCount READ listCount)
    Q_PROPERTY(QString Text READ text)
public:
    ListBox(Form* form, const QString& name, int index = -1);

    void clear();
    void addItem(const QString& item, int index = -1);
    void removeItem(int index);
    QString list(int index) const;
    void setList(int index, const QString& text);
    int listCount() const { return static_cast<int>(items_.size()); }
    int itemData(int index) const;
    void setItemData(int index, int data);
    int newIndex() const { return newIndex_; }
    int listIndex() const { return listIndex_; }
    // A change raises Click. In a single-selection list the entry is also selected.
    void setListIndex(int i);
    QString text() const { return list(listIndex_); }
    bool selected(int index) const;
    // Selecting in code raises nothing.
    void setSelected(int index, bool on);
    int selCount() const;
    // 0 none, 1 simple (a click toggles an entry), 2 extended.
    int multiSelect() const { return multiSelect_; }
    void setMultiSelect(int m);
    int topIndex() const { return topIndex_; }
    void setTopIndex(int i);

    Event<int> ItemCheck{this};

    // A click on an entry: MouseDown, the selection, Click, MouseUp.
    void userClickItem(int index, int16_t shift);
    void userDblClickItem(int index);

protected:
    void keyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    void sync();
    QListWidget* list_;
    QStringList items_;
    QList<int> data_;
    QList<bool> selected_;
    int listIndex_ = -1;
    int newIndex_ = -1;
    int multiSelect_ = 0;
    int topIndex_ = 0;
    bool updating_ = false;
};

}  // namespace vt::ui
