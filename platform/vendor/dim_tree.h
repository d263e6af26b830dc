#pragma once
// KDimTree: the OLAP vendor's dimension tree control ("KDimTreeCtrl.KDimTree"), a member tree of
// one dimension of a command's axis. Hosts create it by ProgID and call it by dispatch number:
//
//   4  multiSelect (Boolean)  ticks and Ctrl-clicks choose several members; a right click offers
//                             the selection methods (select or clear children, descendants,
//                             siblings, the level, all)
//   5  bind(axis, position)   shows the dimension at `position` (from 0) of the KAxis, as a tree of
//                             its default hierarchy whose children load when a node opens, with the
//                             axis dimension's member set chosen
//   6  apply()                picker: writes the picked member as the member set {member}, marking
//                             the command modified only when item 0 changes; otherwise writes the
//                             chosen members
//   17 autoApply (Boolean)    True (as created): every change of the choice is written into the
//                             axis dimension's member set at once, in tree order, marking the
//                             command modified; False: nothing is written until apply
//   25 pickerMode (Boolean)   a click picks one member, shown selected
//   event 1 OnRightClickPopup(PopupMenu, Member, Cancel): before the context menu; Cancel True
//                             suppresses it
//
// Settings may come before or after bind; they apply to the tree shown. Tree order is the
// hierarchy's order (a parent before its children, a parent-child parent's data member first). The
// nodes' keys are the members' unique names; a node's children load when it opens.

#include "olap/k_command.h"
#include "runtime/variant.h"
#include "ui/controls/treeview.h"
#include "ui/prompter.h"
#include "ui/usercontrol.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace vt::vendor {

inline const QString kDimTreeProgId = QStringLiteral("KDimTreeCtrl.KDimTree");

// The popup menu a right click offers, passed with OnRightClickPopup.
class KPopupMenu : public Object {
public:
    explicit KPopupMenu(QList<ui::MenuEntry> entries) : entries_(std::move(entries)) {}
    const QList<ui::MenuEntry>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }

private:
    QList<ui::MenuEntry> entries_;
};

class KDimTree : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(bool multiSelect READ multiSelect WRITE setMultiSelect)
    Q_PROPERTY(bool autoApply READ autoApply WRITE setAutoApply)
    Q_PROPERTY(bool pickerMode READ pickerMode WRITE setPickerMode)
    Q_CLASSINFO("dispid 4", "multiSelect")
    Q_CLASSINFO("dispid 5", "bind")
    Q_CLASSINFO("dispid 6", "apply")
    Q_CLASSINFO("dispid 17", "autoApply")
    Q_CLASSINFO("dispid 25", "pickerMode")
    Q_CLASSINFO("event 1", "OnRightClickPopup")
public:
    using UserControl::UserControl;

    bool multiSelect() const { return multiSelect_; }
    void setMultiSelect(bool on);
    bool autoApply() const { return autoApply_; }
    void setAutoApply(bool on);
    bool pickerMode() const { return pickerMode_; }
    void setPickerMode(bool on);

    // axis: a KAxis; position from 0 (the library's error when out of range).
    Q_INVOKABLE void bind(const vt::Variant& axis, int position);
    Q_INVOKABLE void apply();
    // Lets go of the bound dimension and the members shown (the cube can close).
    void unbind();

    // The members chosen now (tree order) and the member picked, as unique names.
    QStringList chosen() const;
    QString picked() const;
    olap::KAxisDimensionRef boundDimension() const { return bound_; }
    // Called after every change of the choice (the briefing book viewer follows it).
    std::function<void()> onChoiceChanged;

    ui::Ctl<ui::TreeView> tvwMembers{this, "tvwMembers"};

Q_SIGNALS:
    void OnRightClickPopup(const vt::Variant& PopupMenu, const vt::Variant& Member, vt::Variant* Cancel);

protected:
    void build() override;
    void UserControl_Resize() override;

private:
    // The node of a member, loading its ancestors' children; nullptr when not in the tree.
    ui::Node* nodeOf(const QString& uniqueName);
    olap::KMemberRef memberOf(ui::Node* node) const;
    ui::Node* addNode(ui::Node* parent, const olap::KMemberRef& member);
    void loadChildren(ui::Node* node);
    void showChoice();
    void choiceChanged();
    void writeChoice(bool markOnlyWhenFirstChanges);
    void toggle(const olap::KMemberRef& member, bool on);
    bool rightClick(const olap::KMemberRef& member);  // the Cancel value
    void selectionMethod(const QString& entry, const olap::KMemberRef& member);
    std::vector<olap::KMemberRef> inTreeOrder(std::vector<olap::KMemberRef> members) const;

    bool multiSelect_ = false, autoApply_ = true, pickerMode_ = false;
    olap::KAxisDimensionRef bound_;
    QHash<QString, olap::KMemberRef> members_;  // by folded unique name: every member shown so far
    std::vector<olap::KMemberRef> chosen_;
    olap::KMemberRef picked_;
    int16_t lastShift_ = 0;
    bool updating_ = false;
};

}  // namespace vt::vendor
