#pragma once
// Menus: a form's menu tree. Top-level menus are used as popups (Form::popupMenu); an entry's
// container is the menu it belongs to. Caption "-" makes a separator.
//
//     add(mnuMember, {}, nullptr)->setCaption("Member");      // top level, hidden: a popup
//     add(mnuMemberAdd, {}, mnuMember)->setCaption("Add...");
//     mnuMember->Click = [this] { /* the builder: captions and enabled states */ };
//     mnuMemberAdd->Click = [this] { addMember(); };
//     ...
//     popupMenu(mnuMember);   // runs the builder, shows the entries, runs the chosen entry's Click

#include "ui/control.h"

namespace vt::ui {

class Menu : public ControlBase {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(bool Checked READ checked WRITE setChecked)
public:
    Menu(Form* form, const QString& name, int index = -1);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool checked() const { return checked_; }
    void setChecked(bool c) { checked_ = c; }
    // The entries directly under this menu, in creation order.
    QList<Menu*> entries() const;
    // "name" or "name(index)": how a prompter names the entry.
    QString entryName() const;

    Event<> Click{this};

private:
    QString caption_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
};

}  // namespace vt::ui
