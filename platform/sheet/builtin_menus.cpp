// The built-in items of the worksheet menu bar and what each does. The items act on the active
// workbook, sheet and selection as the person does (protection applies, Undo records contents),
// and ask through the application's prompts. The host window supplies the actions that need the
// window (File > New and Exit, Tools > Add-Ins and COM Add-Ins) or the installation (Help).

#include "sheet/application.h"
#include "sheet/clipboard.h"
#include "sheet/commandbars.h"
#include "sheet/display.h"
#include "sheet/pivot.h"
#include "sheet/pivot_layout.h"
#include "sheet/range.h"
#include "sheet/sort.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <functional>
#include <optional>

namespace vt::sheet {

namespace {

// The selection may also be a chart sheet or Nothing; both end in the refusal, so an action that
// gets past this call holds a real range. Callers use the result without a null check, which
// counts on refuse() leaving by an exception.
RangeRef selectedRange(Application& a) {
    const Variant selection = a.Selection();
    auto range = selection.isObject() ? selection.objectAs<Range>() : nullptr;
    if (!range) refuse(QStringLiteral("Select the cells first."));
    return range;
}

// A number the person enters for a size, within its bounds; nothing when cancelled.
std::optional<double> askSize(Application& a, const QString& prompt, const QString& title, const Variant& current,
                              double most, const QString& refusal) {
    // Without prompts nobody can be asked, which counts as a cancel: the caller changes nothing.
    if (!a.prompts()) return std::nullopt;
    // A current value that is not a number leaves the box empty instead of showing a misleading
    // size.
    const QString shown = current.isNumber() ? generalNumberText(current.toDouble()) : QString();
    const std::optional<QString> text = a.prompts()->inputBox(prompt, title, shown);
    // A cancel must leave here, before the parsing, or it would be answered with the refusal text.
    if (!text) return std::nullopt;
    const std::optional<double> value = parseLocaleNumber(*text);
    // Both bounds are allowed. With most = 409, entries of 0 and 409 pass, while -1, 409.5 and
    // text that does not parse as a number are refused.
    if (!value || *value < 0 || *value > most) refuse(refusal);
    return value;
}

// What the status bar says of a table whose refresh was cancelled or failed.
QString notRefreshedNote(const PivotTable& table) {
    // The text is also a key: the refresh below compares the status bar with it to recognise its
    // own note. It must therefore come out the same each time for the same table name.
    return QStringLiteral("PivotTable %1 was not refreshed: its figures are from before.").arg(table.Name());
}

// Data > Refresh Data: the PivotTable report that holds the active cell is drawn again from its
// cube. When the person stops the refresh or it fails, the table keeps its figures and the status
// bar says that they are from before, until the table is refreshed.
void refreshPivotTableAtActiveCell(Application& a) {
    // The cast gives null for a chart sheet or when no sheet is active; both fall through to the
    // refusal at the end.
    const auto ws = std::dynamic_pointer_cast<Worksheet>(a.ActiveSheet());
    if (ws) {
        const auto [row, column] = ws->activeCell();
        // The first table whose drawn area holds the active cell is the one refreshed; the search
        // ends with it.
        for (const PivotTableRef& table : ws->pivotTableList())
            if (table->drawing().area.contains(row, column)) {
                // Built once before the refresh, so that the failure path and the comparison after
                // success use the same text.
                const QString note = notRefreshedNote(*table);
                try {
                    table->RefreshTable();
                } catch (const VtError&) {
                    // The note is set before the error goes on, so the caller still learns of the
                    // failure and the status bar already tells the state of the figures.
                    // Exceptions of other types pass through without a note.
                    a.setStatusBar(Variant(note));
                    throw;
                }
                // Takes back only this table's own note, left by an earlier failed refresh. A
                // status text set by other code, or the note of a table with another name, stays.
                // False returns the bar to the host's text.
                if (a.StatusBar().toString() == note) a.setStatusBar(Variant(false));
                return;
            }
    }
    // Reached only when no table holds the active cell, since a successful refresh has returned
    // and a failed one has thrown.
    refuse(QStringLiteral("Select a cell in the PivotTable report to refresh first."));
}

// Data > Group and Outline > Show Detail and Hide Detail: the member of a PivotTable report at the
// active cell shows or hides its detail.
void showDetailAtActiveCell(Application& a, bool show) {
    const auto ws = std::dynamic_pointer_cast<Worksheet>(a.ActiveSheet());
    if (!ws) refuse(QStringLiteral("Cannot show or hide detail for this selection."));
    // The active cell alone decides; the extent of the selection plays no part.
    const auto [row, column] = ws->activeCell();
    showPivotDetailAt(*ws, row, column, show);
}

}  // namespace

// Builds the bar from left to right, so the order of the calls is the order of the menus and
// items. Each call appends a new bar to bars_, so a second call would add a second menu bar.
void CommandBars::buildBuiltIns() {
    auto bar = std::make_shared<CommandBar>(app_, QStringLiteral("Worksheet Menu Bar"), true, false);
    bars_.push_back(bar);
    const auto& names = app_->options().builtInCaptions;
    // The lookup uses the whole standard caption, with its "&" and dots: "&File" may become
    // "&Datei", and a caption without an entry is shown as it is. Items with equal captions would
    // share one replacement.
    auto shown = [&](const char* caption) {
        const QString c = QString::fromUtf8(caption);
        return names.value(c, c);
    };
    // The actions are stored in the controls and run long after this function has returned, so
    // they capture this pointer by value. Only the helpers used during the build may capture
    // locals by reference.
    Application* a = app_;
    // Returns the new control so that a popup can be filled through its Controls() and an item can
    // be given a group line or a check mark. Popups, and items whose action comes from the host,
    // are stored with an empty action.
    auto add = [&](const std::shared_ptr<CommandBarControls>& list, int type, int id, const char* caption,
                   std::function<void()> action = {}) {
        auto c = std::make_shared<CommandBarControl>(a, bar, type, id, false);
        c->setCaption(shown(caption));
        c->setBuiltInAction(std::move(action), true);
        c->setParentList(list.get());
        list->list().push_back(c);
        return c;
    };
    // An item acting as the person on the selection.
    auto onSelection = [a](std::function<void(const RangeRef&)> f) {
        return [a, f = std::move(f)]() {
            // Opened before the selection is read and closed by its destructor, so the count of
            // acting scopes is balanced again even when the selection is refused or f throws. The
            // selection is read at each click, not when the menu is built.
            Application::PersonScope person(*a);
            f(selectedRange(*a));
        };
    };
    auto top = bar->Controls();
    // Asked at each click; with no workbook open it gives null, and Close and Save then do
    // nothing.
    auto activeBook = [a]() { return a->ActiveWorkbook(); };

    auto file = add(top, msoControlPopup, 30002, "&File");
    add(file->Controls(), msoControlButton, builtin::FileNew, "&New...", [a]() { a->Workbooks()->Add(); });
    add(file->Controls(), msoControlButton, builtin::FileOpen, "&Open...", [a]() {
        if (!a->prompts()) return;
        const QString path = a->prompts()->openFileName(QStringLiteral("Open"));
        // An empty path means that no file was chosen.
        if (!path.isEmpty()) a->Workbooks()->Open(path);
    });
    add(file->Controls(), msoControlButton, builtin::FileClose, "&Close", [activeBook]() {
        if (auto wb = activeBook()) wb->Close();
    });
    add(file->Controls(), msoControlButton, builtin::FileSave, "&Save", [activeBook]() {
        if (auto wb = activeBook()) wb->Save();
    });
    add(file->Controls(), msoControlButton, builtin::FileSaveAs, "Save &As...",
        [a]() { a->Dialogs(xlDialogSaveAs)->Show(); });
    add(file->Controls(), msoControlButton, builtin::FileExit, "E&xit");

    auto edit = add(top, msoControlPopup, 30003, "&Edit");
    // Does not go through onSelection: undoing needs no selected range, so it must not be refused
    // while a chart sheet is active.
    add(edit->Controls(), msoControlButton, builtin::EditUndo, "&Undo", [a]() {
        Application::PersonScope person(*a);
        a->Undo();
    });
    add(edit->Controls(), msoControlButton, builtin::EditCut, "Cu&t",
        onSelection([a](const RangeRef& r) { copyCells(*a, r, true); }))
        ->setBeginGroup(true);
    add(edit->Controls(), msoControlButton, builtin::EditCopy, "&Copy",
        onSelection([a](const RangeRef& r) { copyCells(*a, r, false); }));
    add(edit->Controls(), msoControlButton, builtin::EditPaste, "&Paste",
        onSelection([a](const RangeRef& r) { pasteCells(*a, r); }));
    auto clear = add(edit->Controls(), msoControlPopup, 30021, "Cle&ar");
    clear->setBeginGroup(true);
    // Puts a default Style in place of the whole style, in each area of a selection with several
    // areas.
    auto clearFormats = [](const RangeRef& r) { r->sheet()->changeStyle(r->areas(), [](Style& s) { s = Style(); }); };
    add(clear->Controls(), msoControlButton, builtin::EditClearAll, "&All", onSelection([clearFormats](const RangeRef& r) {
            clearFormats(r);  // first: refused on a protected sheet before anything changes
            r->ClearComments();
            r->ClearContents();
        }));
    add(clear->Controls(), msoControlButton, builtin::EditClearFormats, "&Formats", onSelection(clearFormats));
    add(clear->Controls(), msoControlButton, builtin::EditClearContents, "&Contents",
        onSelection([](const RangeRef& r) { r->ClearContents(); }));
    add(clear->Controls(), msoControlButton, builtin::EditClearComments, "Co&mments",
        onSelection([](const RangeRef& r) { r->ClearComments(); }));

    auto view = add(top, msoControlPopup, 30004, "&View");
    add(view->Controls(), msoControlButton, builtin::ViewFormulaBar, "&Formula Bar",
        [a]() { a->setDisplayFormulaBar(!a->DisplayFormulaBar()); })
        ->setCheckedWhen([a]() { return a->DisplayFormulaBar(); });
    add(view->Controls(), msoControlButton, builtin::ViewStatusBar, "&Status Bar",
        [a]() { a->setDisplayStatusBar(!a->DisplayStatusBar()); })
        ->setCheckedWhen([a]() { return a->DisplayStatusBar(); });

    auto insert = add(top, msoControlPopup, 30005, "&Insert");
    // The selection is widened to whole rows first: B2:B4 stands for rows 2 to 4.
    add(insert->Controls(), msoControlButton, builtin::InsertRows, "&Rows",
        onSelection([](const RangeRef& r) { r->EntireRow()->Insert(); }));
    add(insert->Controls(), msoControlButton, builtin::InsertColumns, "&Columns",
        onSelection([](const RangeRef& r) { r->EntireColumn()->Insert(); }));
    add(insert->Controls(), msoControlButton, builtin::InsertWorksheet, "&Worksheet", [a]() {
        Application::PersonScope person(*a);
        if (auto wb = a->ActiveWorkbook()) wb->Worksheets()->Add();
    });

    auto format = add(top, msoControlPopup, 30006, "F&ormat");
    add(format->Controls(), msoControlButton, builtin::FormatCells, "C&ells...", onSelection([a](const RangeRef& r) {
            if (!a->prompts()) return;
            const Variant current = r->NumberFormat();
            // When the selection has no single format text to show, the box offers "General".
            // Accepting it unchanged then sets General on the whole selection.
            const auto text = a->prompts()->inputBox(QStringLiteral("Number format:"), QStringLiteral("Format Cells"),
                                                     current.isString() ? current.toString() : QStringLiteral("General"));
            // Only a cancel is skipped; an emptied box is still passed on as the format.
            if (text) r->setNumberFormat(*text);
        }));
    auto row = add(format->Controls(), msoControlPopup, 30026, "&Row");
    add(row->Controls(), msoControlButton, builtin::FormatRowHeight, "H&eight...", onSelection([a](const RangeRef& r) {
            // The condition tests whether there is a value, not whether it differs from zero, so
            // an entered height of 0 is applied.
            if (auto h = askSize(*a, QStringLiteral("Row height:"), QStringLiteral("Row Height"), r->RowHeight(), 409,
                                 QStringLiteral("Row height must be a number from 0 to 409.")))
                r->setRowHeight(*h);
        }));
    auto column = add(format->Controls(), msoControlPopup, 30027, "&Column");
    add(column->Controls(), msoControlButton, builtin::FormatColumnWidth, "&Width...", onSelection([a](const RangeRef& r) {
            if (auto w = askSize(*a, QStringLiteral("Column width:"), QStringLiteral("Column Width"), r->ColumnWidth(), 255,
                                 QStringLiteral("Column width must be a number from 0 to 255.")))
                r->setColumnWidth(*w);
        }));
    auto sheet = add(format->Controls(), msoControlPopup, 30028, "S&heet");
    add(sheet->Controls(), msoControlButton, builtin::FormatSheetRename, "&Rename...", [a]() {
        Application::PersonScope person(*a);
        // Works on any kind of sheet, chart sheets included, hence no onSelection. The sheet is
        // fetched once, before the prompt, so the new name goes to the sheet whose name the box
        // showed.
        const SheetRef s = a->ActiveSheet();
        if (!s || !a->prompts()) return;
        const auto name = a->prompts()->inputBox(QStringLiteral("Sheet name:"), QStringLiteral("Rename Sheet"), s->Name());
        if (name) s->setName(*name);
    });

    auto tools = add(top, msoControlPopup, 30007, "&Tools");
    add(tools->Controls(), msoControlButton, builtin::ToolsAddIns, "Add-&Ins...");
    add(tools->Controls(), msoControlButton, builtin::ToolsComAddIns, "&COM Add-Ins...");

    auto data = add(top, msoControlPopup, 30011, "&Data");
    add(data->Controls(), msoControlButton, builtin::DataSortAscending, "Sort &Ascending",
        onSelection([](const RangeRef& r) { sortRows(r, false); }));
    add(data->Controls(), msoControlButton, builtin::DataSortDescending, "Sort &Descending",
        onSelection([](const RangeRef& r) { sortRows(r, true); }));
    auto outline = add(data->Controls(), msoControlPopup, 30051, "&Group and Outline");
    outline->setBeginGroup(true);
    // Uses the active cell instead of onSelection, so a wrong place is answered with the refusal
    // about detail and not with "Select the cells first."
    add(outline->Controls(), msoControlButton, builtin::DataHideDetail, "&Hide Detail", [a]() {
        Application::PersonScope person(*a);
        showDetailAtActiveCell(*a, false);
    });
    add(outline->Controls(), msoControlButton, builtin::DataShowDetail, "&Show Detail", [a]() {
        Application::PersonScope person(*a);
        showDetailAtActiveCell(*a, true);
    });
    add(data->Controls(), msoControlButton, builtin::DataRefresh, "&Refresh Data", [a]() {
           Application::PersonScope person(*a);
           refreshPivotTableAtActiveCell(*a);
       })->setBeginGroup(true);

    add(top, msoControlPopup, 30009, "&Window");
    // The program's help: the host supplies where it is installed.
    auto help = add(top, msoControlPopup, 30010, "&Help");
    add(help->Controls(), msoControlButton, builtin::HelpContents, "Vantrel Tessivo &Help");
}

}  // namespace vt::sheet
