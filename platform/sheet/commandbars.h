#pragma once
// Command bars: the worksheet menu bar with its built-in items, bars added by code and add-ins,
// controls with their Click event and the built-in actions that run after the handlers.

#include "runtime/variant.h"
#include "sheet/events.h"
#include "sheet/fwd.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt::sheet {

// Ids of the built-in controls.
namespace builtin {
constexpr int FileNew = 18;
constexpr int FileOpen = 23;
constexpr int FileClose = 106;
constexpr int FileSave = 3;
constexpr int FileSaveAs = 748;
constexpr int FileExit = 752;
constexpr int EditUndo = 128;
constexpr int EditCut = 21;
constexpr int EditCopy = 19;
constexpr int EditPaste = 22;
constexpr int EditClearAll = 1964;
constexpr int EditClearFormats = 872;
constexpr int EditClearContents = 3125;
constexpr int EditClearComments = 1592;
constexpr int ViewFormulaBar = 849;
constexpr int ViewStatusBar = 850;
constexpr int InsertRows = 296;
constexpr int InsertColumns = 297;
constexpr int InsertWorksheet = 852;
constexpr int FormatCells = 855;
constexpr int FormatRowHeight = 541;
constexpr int FormatColumnWidth = 542;
constexpr int FormatSheetRename = 889;
constexpr int DataSortAscending = 210;
constexpr int DataSortDescending = 211;
constexpr int DataRefresh = 459;
constexpr int DataHideDetail = 462;
constexpr int DataShowDetail = 463;
constexpr int ToolsAddIns = 943;
constexpr int ToolsComAddIns = 3754;
constexpr int HelpContents = 984;
}  // namespace builtin

class CommandBarControls : public Object {
public:
    CommandBarControls(Application* app, std::weak_ptr<CommandBar> bar, std::weak_ptr<CommandBarControl> owner)
        : app_(app), bar_(std::move(bar)), owner_(std::move(owner)) {}
    int Count() const;
    ControlRef Item(int index) const;             // 5 when out of range
    ControlRef Item(const QString& caption) const;  // "&" and letter case ignored; 5 when missing
    // msoControlButton or msoControlPopup; appended, or in front of control Before; Temporary
    // controls go when the host ends, the others come back at its next start.
    ControlRef Add(int Type = 1, std::optional<int> Id = std::nullopt, const Variant& Parameter = Variant(),
                   std::optional<int> Before = std::nullopt, bool Temporary = false);

    // ---- layer internals
    std::vector<ControlRef>& list() { return items_; }
    const std::vector<ControlRef>& list() const { return items_; }
    ControlRef find(const QString& caption) const;  // nullptr when missing

private:
    Application* app_;
    std::weak_ptr<CommandBar> bar_;
    std::weak_ptr<CommandBarControl> owner_;
    std::vector<ControlRef> items_;
};

class CommandBarControl : public Object, public std::enable_shared_from_this<CommandBarControl> {
public:
    using Sink = CommandBarButtonEvents;
    CommandBarControl(Application* app, std::weak_ptr<CommandBar> bar, int type, int id, bool temporary);

    QString Caption() const;
    void setCaption(const QString& c);
    QString Tag() const;
    void setTag(const QString& t);
    bool Visible() const;
    void setVisible(bool v);
    bool Enabled() const;
    void setEnabled(bool v);
    bool BeginGroup() const;
    void setBeginGroup(bool v);
    int Type() const;
    int Id() const;
    QString Parameter() const;
    void setParameter(const QString& p);
    QString TooltipText() const;
    void setTooltipText(const QString& t);
    QString OnAction() const;
    void setOnAction(const QString& a);
    bool BuiltIn() const;
    // The controls of a popup; 438 for a button.
    std::shared_ptr<CommandBarControls> Controls() const;
    void Delete();
    // Clicks the control: Click to every holder, then the built-in action unless CancelDefault.
    void Execute();

    EventSource<CommandBarButtonEvents>& events() { return events_; }

    // ---- layer internals
    bool alive() const { return alive_; }
    void check() const;  // 424 once deleted
    bool temporary() const { return temporary_; }
    void setBuiltInAction(std::function<void()> action, bool builtIn = true);
    // A built-in switch (View > Formula Bar): shown with a check mark while `checked` says so.
    void setCheckedWhen(std::function<bool()> checked) { checkedWhen_ = std::move(checked); }
    bool isSwitch() const { return static_cast<bool>(checkedWhen_); }
    bool isChecked() const { return checkedWhen_ && checkedWhen_(); }
    void setParentList(CommandBarControls* list) { parentList_ = list; }
    void markDeleted();
    QJsonObject toJson() const;
    void fromJson(const QJsonObject& o);

private:
    Application* app_;
    std::weak_ptr<CommandBar> bar_;
    int type_, id_;
    bool temporary_;
    QString caption_, tag_, parameter_, tooltip_, onAction_;
    bool visible_ = true, enabled_ = true, beginGroup_ = false, builtIn_ = false;
    bool alive_ = true;
    std::function<void()> action_;
    std::function<bool()> checkedWhen_;
    std::shared_ptr<CommandBarControls> children_;
    CommandBarControls* parentList_ = nullptr;
    EventSource<CommandBarButtonEvents> events_;
};

class CommandBar : public Object, public std::enable_shared_from_this<CommandBar> {
public:
    CommandBar(Application* app, QString name, bool builtIn, bool temporary);
    QString Name() const;
    bool Visible() const;
    void setVisible(bool v);
    bool BuiltIn() const;
    std::shared_ptr<CommandBarControls> Controls() const;
    void Delete();  // 1004 for a built-in bar

    // ---- layer internals
    bool alive() const { return alive_; }
    void check() const;
    bool temporary() const { return temporary_; }
    void markDeleted();

private:
    Application* app_;
    QString name_;
    bool builtIn_, temporary_;
    bool visible_ = true;
    bool alive_ = true;
    mutable std::shared_ptr<CommandBarControls> controls_;
};

class CommandBars : public Object {
public:
    explicit CommandBars(Application* app);
    int Count() const;
    CommandBarRef Item(int index) const;           // 1 is "Worksheet Menu Bar"; 5 when out of range
    CommandBarRef Item(const QString& name) const;  // letter case ignored; 5 when missing
    CommandBarRef Add(const QString& Name, bool Temporary = false);

    // ---- layer internals
    void buildBuiltIns();  // builtin_menus.cpp
    void remove(const CommandBar* bar);
    const std::vector<CommandBarRef>& list() const { return bars_; }
    // Persistent controls and bars added by code, for the host settings file.
    QJsonObject saveState() const;
    void loadState(const QJsonObject& o);
    void dropTemporary();
    // The control with a built-in id anywhere on bar 1 (nullptr when missing).
    ControlRef findBuiltIn(int id) const;

private:
    Application* app_;
    std::vector<CommandBarRef> bars_;
};

// Caption compare for control look-up: "&" removed, letter case ignored.
bool sameCaption(const QString& a, const QString& b);

}  // namespace vt::sheet
