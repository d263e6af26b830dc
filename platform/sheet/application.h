#pragma once
// The application object: settings of the host, the workbooks, shortcuts to the active sheet,
// area algebra, calculation, undo, macros, add-ins, command bars and the application events.

#include "runtime/variant.h"
#include "sheet/addins.h"
#include "sheet/cellstore.h"
#include "sheet/clipboard.h"
#include "sheet/constants.h"
#include "sheet/events.h"
#include "sheet/files.h"
#include "sheet/fwd.h"
#include "sheet/geometry.h"
#include "sheet/prompts.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vt::sheet {

struct Formula;

struct ApplicationOptions {
    QString version = QStringLiteral("9.0");
    bool visible = false;
    QString caption;        // empty: the host's standard caption
    QString path;           // the host program's folder; empty: the running program's folder
    QString templatesPath;  // empty: "Templates" under VANTREL_HOME
    QString userName;       // empty: the logon name
    int sheetsInNewWorkbook = 3;
    // The host settings file (persistent command bar controls, the add-in list); empty:
    // "sheethost.json" under VANTREL_HOME. Start-up entries are in the registry.
    QString settingsFile;
    // Captions of the built-in menu items replaced, for a host "in another language"
    // (standard caption -> shown caption, e.g. "&File" -> "&Datei").
    QMap<QString, QString> builtInCaptions;
};

class Application : public Object, public std::enable_shared_from_this<Application> {
public:
    using Sink = ApplicationEvents;
    static ApplicationRef create(ApplicationOptions options = {});
    ~Application() override;

    // ---- host settings
    QString Version() const { return version_; }
    void setVersion(const QString& v) { version_ = v; }
    bool Visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    QString Caption() const;
    void setCaption(const QString& text);  // "" restores the standard caption
    QString Path() const { return path_; }
    QString TemplatesPath() const;         // ends with the path separator
    void setTemplatesPath(const QString& folder) { templatesPath_ = folder; }
    QString UserName() const { return userName_; }
    void setUserName(const QString& name) { userName_ = name; }
    bool ScreenUpdating() const { return screenUpdating_; }
    void setScreenUpdating(bool v);
    bool DisplayAlerts() const { return displayAlerts_; }
    void setDisplayAlerts(bool v);
    int Cursor() const { return cursor_; }
    void setCursor(int v);
    // The status text: False while the host shows its own.
    Variant StatusBar() const;
    void setStatusBar(const Variant& v);  // "" or False gives back the host's own text
    QString statusText() const;           // what the host shows ("Ready" by default)
    int Calculation() const { return calculation_; }
    void setCalculation(int mode);
    int ReferenceStyle() const { return referenceStyle_; }
    void setReferenceStyle(int style);
    bool CutCopyMode() const { return static_cast<bool>(copySource_); }
    void setCutCopyMode(bool v);
    // Whether the host window shows its formula bar and its status bar.
    bool DisplayFormulaBar() const { return displayFormulaBar_; }
    void setDisplayFormulaBar(bool v) { displayFormulaBar_ = v; }
    bool DisplayStatusBar() const { return displayStatusBar_; }
    void setDisplayStatusBar(bool v) { displayStatusBar_ = v; }

    // ---- workbooks and the active objects
    std::shared_ptr<class Workbooks> Workbooks();
    WorkbookRef ActiveWorkbook() const;
    SheetRef ActiveSheet() const;          // may be a chart sheet; nullptr when none
    ChartSheetRef ActiveChart() const;
    // The selection of the active window: a Range, the active chart sheet, or Nothing.
    Variant Selection() const;
    RangeRef Cells(int row, int column) const;
    RangeRef Range(const QString& reference) const;  // also 'Sheet Name'!$A$1, in the active workbook
    RangeRef Rows(int row) const;
    RangeRef Columns(int column) const;
    std::shared_ptr<class Sheets> Charts() const;

    // ---- area algebra: two or more ranges of one sheet
    RangeRef Intersect(std::initializer_list<RangeRef> ranges) const;
    RangeRef Intersect(const std::vector<RangeRef>& ranges) const;
    RangeRef Union(std::initializer_list<RangeRef> ranges) const;
    RangeRef Union(const std::vector<RangeRef>& ranges) const;

    // ---- calculation, undo, macros
    void Calculate();
    void CalculateFull();
    void Undo();
    Variant Run(const QString& macro, const std::vector<Variant>& args = {});

    std::shared_ptr<class AddIns> AddIns();
    std::shared_ptr<class CommandBars> CommandBars();
    std::shared_ptr<Dialog> Dialogs(int which);

    EventSource<ApplicationEvents>& events() { return events_; }

    // ---- services the host puts in place
    void setPrompts(Prompts* prompts) { prompts_ = prompts; }
    Prompts* prompts() const { return prompts_; }
    // The system clipboard (clipboard.h); nullptr gives back the application's own.
    void setClipboard(ClipboardService* clipboard) { clipboard_ = clipboard ? clipboard : &ownClipboard_; }
    ClipboardService& clipboard() const { return *clipboard_; }
    // Told whenever code sets the status bar or the cursor, so that a window shows them at once,
    // also while an operation waits (none when empty).
    void setStatusWatcher(std::function<void()> watcher) { statusWatcher_ = std::move(watcher); }
    void setFileFormat(std::shared_ptr<WorkbookFileFormat> format) { fileFormat_ = std::move(format); }
    WorkbookFileFormat* fileFormat() const { return fileFormat_.get(); }
    void setStartupEntries(std::shared_ptr<StartupEntries> entries) { startup_ = std::move(entries); }
    StartupEntries& startupEntries();
    void registerAddInImplementation(const QString& fileName, std::shared_ptr<AddInImplementation> impl);
    std::shared_ptr<AddInImplementation> addInImplementation(const QString& fileName) const;
    // The failures of event handlers, contained.
    EventLog& eventLog() { return log_; }
    // Loads the add-ins of the start-up entries (the host does this when it starts).
    void loadStartupAddIns();
    // Ends the host's run: drops temporary controls and saves the persistent ones, the add-in list
    // and whether the window was maximised.
    void shutdown();
    // Whether the host's window was maximised when the host last ended; the window sets it as it
    // closes and starts maximised when it is set.
    bool windowMaximized() const { return windowMaximized_; }
    void setWindowMaximized(bool maximized) { windowMaximized_ = maximized; }
    QString settingsFile() const { return settingsFile_; }
    // Runs f as the person's action: protection applies to it even when code may write
    // (UserInterfaceOnly), and it is recorded for Undo.
    bool personActing() const { return personActing_ > 0; }
    class PersonScope {
    public:
        explicit PersonScope(Application& app) : app_(app) { ++app_.personActing_; }
        ~PersonScope() { --app_.personActing_; }

    private:
        Application& app_;
    };

    // ---- layer internals (used by the other classes of the layer)
    const ApplicationOptions& options() const { return options_; }
    void activateWorkbook(const WorkbookRef& wb);
    void activateWorkbookSilently(const WorkbookRef& wb) { active_ = wb; }
    void workbookAdded(const WorkbookRef& wb);
    void workbookRemoved(const WorkbookRef& wb);
    int nextBookNumber() { return ++bookCounter_; }
    void raiseSheetActivation(const SheetRef& from, const SheetRef& to);
    void raiseSheetChange(const WorksheetRef& sheet, const RangeRef& target);
    void raiseSelectionChange(const WorksheetRef& sheet, const RangeRef& target);
    bool raiseBeforeDoubleClick(const WorksheetRef& sheet, const RangeRef& target);
    void raiseWorkbookActivate(const WorkbookRef& wb);
    void raiseWorkbookDeactivate(const WorkbookRef& wb);
    void raiseWorkbookOpen(const WorkbookRef& wb);
    bool raiseWorkbookBeforeClose(const WorkbookRef& wb);
    bool raiseWorkbookBeforeSave(const WorkbookRef& wb, bool saveAsUI);
    void containFailure(const QString& where, const QString& what) { log_.addFailure(where, what); }
    // Recalculation after a change of contents (automatic mode), or marking it due (manual).
    // With the changed cells given, only the formulas that depend on them are calculated again.
    void contentsChanged();
    void contentsChanged(const WorksheetRef& sheet, const AreaList& changed);
    // The index of which formulas read which cells: formulas are added as they are written; any
    // other change of formulas (structural edits, deleted sheets, closed workbooks, copies, undo)
    // marks it for rebuilding.
    void noteFormula(const WorksheetRef& host, int row, int column, const std::shared_ptr<Formula>& f);
    void invalidateDependencies() { depsStale_ = true; }
    uint64_t calcStamp() const { return calcStamp_; }
    void recalculate(bool all);
    // Formulas calculate their precedents first, on the stack. Past kMaxCalcDepth a precedent is
    // put off instead (a long chain of formulas must not exhaust the stack): calculateCell works
    // through the put-off cells, deepest first, and then calculates the cell again. A formula that
    // used a put-off value does not count as calculated until then.
    static constexpr int kMaxCalcDepth = 300;
    int& calcDepth() { return calcDepth_; }
    uint64_t& deferrals() { return deferrals_; }
    void putOff(const WorksheetRef& sheet, int row, int column);
    void calculateCell(const WorksheetRef& sheet, int row, int column);
    // Undo: the person's last change of cell contents.
    struct UndoCell {
        int row, column;
        std::optional<Cell> before;  // nothing when the cell was not stored
    };
    void recordUndo(const WorksheetRef& sheet, const AreaList& target, std::vector<UndoCell> cells);
    void clearUndo() { undo_ = {}; }
    bool canUndo() const { return static_cast<bool>(undo_.sheet.lock()); }
    // The copied range; with the text the person's copy put on the clipboard, and whether it was a cut.
    void setCopySource(RangeRef r, const QString& clipboardText = QString(), bool cut = false) {
        copySource_ = std::move(r);
        copiedText_ = clipboardText;
        cutPending_ = cut;
    }
    RangeRef copySource() const { return copySource_; }
    const QString& copiedText() const { return copiedText_; }
    bool cutPending() const { return cutPending_; }
    const QList<WorkbookRef>& workbookList() const { return workbooks_; }
    QString hostStatusText() const { return QStringLiteral("Ready"); }

private:
    Application() = default;
    void record(const QString& setting, const QString& value) {
        if (recordsEvents(*this)) settingSet(*this, setting, value);
    }
    void loadHostState();
    WorksheetRef sheetForAlgebra(const std::vector<RangeRef>& ranges) const;

    ApplicationOptions options_;
    QString version_, caption_, path_, templatesPath_, userName_, settingsFile_;
    bool visible_ = false;
    bool windowMaximized_ = false;
    bool screenUpdating_ = true;
    bool displayAlerts_ = true;
    int cursor_ = xlDefault;
    QString statusBar_;
    bool statusBarOwn_ = true;
    int calculation_ = xlCalculationAutomatic;
    int referenceStyle_ = xlA1;
    bool calcDue_ = false;
    uint64_t calcStamp_ = 1;
    int calcDepth_ = 0;
    uint64_t deferrals_ = 0;
    struct PutOff {
        std::weak_ptr<Worksheet> sheet;
        int row, column;
    };
    std::vector<PutOff> putOff_;
    std::set<std::tuple<const Worksheet*, int, int>> putOffSeen_, putOffWaiting_;
    struct Dependent {
        Rect rect;  // the cells read
        std::weak_ptr<Formula> formula;
        std::weak_ptr<Worksheet> host;
        int row, column;
    };
    struct SheetDependents {
        std::unordered_map<int, std::vector<Dependent>> byRow;  // references of up to 64 rows
        std::vector<Dependent> wide;                            // taller references
    };
    std::unordered_map<const Worksheet*, SheetDependents> deps_;
    bool depsStale_ = true;
    void rebuildDependencies();
    void indexFormula(const WorksheetRef& host, int row, int column, const std::shared_ptr<Formula>& f);
    bool recalculating_ = false;
    int bookCounter_ = 0;
    int personActing_ = 0;
    QList<WorkbookRef> workbooks_;
    std::weak_ptr<Workbook> active_;
    std::shared_ptr<class Workbooks> workbooksObject_;
    std::shared_ptr<class AddIns> addIns_;
    std::shared_ptr<class CommandBars> commandBars_;
    EventSource<ApplicationEvents> events_;
    Prompts* prompts_ = nullptr;
    std::shared_ptr<WorkbookFileFormat> fileFormat_;
    std::shared_ptr<StartupEntries> startup_;
    QHash<QString, std::shared_ptr<AddInImplementation>> implementations_;
    EventLog log_;
    RangeRef copySource_;
    QString copiedText_;
    bool cutPending_ = false;
    bool displayFormulaBar_ = true, displayStatusBar_ = true;
    MemoryClipboard ownClipboard_;
    ClipboardService* clipboard_ = &ownClipboard_;
    std::function<void()> statusWatcher_;
    struct UndoRecord {
        std::weak_ptr<Worksheet> sheet;
        AreaList target;
        std::vector<UndoCell> cells;
    } undo_;
};

// A dialog of the host: only the Save As dialog is supported.
class Dialog : public Object {
public:
    Dialog(Application* app, int which) : app_(app), which_(which) {}
    // Save As: asks for a file name for the active workbook; True after saving, False when cancelled.
    bool Show();

private:
    Application* app_;
    int which_;
};

}  // namespace vt::sheet
