#pragma once
// The spreadsheet layer: the host program's object model, rebuilt without any window. The host
// window (host/) shows it and turns a person's actions into the same calls.
//
// ---------------------------------------------------------------------------------------------
// Developer guide
// ---------------------------------------------------------------------------------------------
// Objects. Everything is a std::shared_ptr to a vt::Object (so it fits in a vt::Variant):
// ApplicationRef, WorkbookRef, SheetRef / WorksheetRef, RangeRef, CommentRef, ControlRef ...
// Members carry the host's names: getters are the name (`Value()`, `Name()`), setters put "set"
// before it (`setValue(v)`), methods keep theirs (`Activate()`, `Delete()`); optional arguments
// are C++ default arguments or std::optional. Object-valued members return nullptr for Nothing.
// Asking twice for a workbook or sheet gives the same object; ranges are new objects each time
// and compare by `Address()` and `Worksheet()`.
//
//   auto app = Application::create();              // one per process (tests: one per test)
//   auto wb = app->Workbooks()->Add();             // "Book1", Sheet1..Sheet3, active
//   auto ws = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item("Sheet1"));
//   ws->Range("B2")->setValue("'0012");           // taken as typed: text "0012", prefix kept
//   ws->Cells(3, 2)->setValue("=SUM(B1:B2)*2");   // a formula; calculated at once (automatic)
//   auto both = app->Union({ws->Range("A1"), ws->Range("B2:C3")});
//   both->Address();                               // "$A$1,$B$2:$C$3"
//
// Errors are vt::VtError: 1004 a refused method (with the method's own text), 9 a missing item
// of Workbooks/Worksheets/Sheets/AddIns, 5 a missing command bar or control or a Nothing given to
// Union/Intersect, 438 an unsupported member, 424 any member of a deleted sheet, closed workbook,
// range on them or deleted control. Sheet size 65536 x 256 (A..IV); leaving it raises 1004.
//
// Contents. `setValue` takes a text as typed: "'" + text keeps it text (the apostrophe is the
// cell's prefix, not part of `Value`), "=" starts a formula (1004 when it does not parse), a
// number in the user's locale ("1,234.5", "-3", "1E3", "12%") becomes a Double, TRUE/FALSE a
// Boolean, "" clears; dates are not recognised. `Value` of one cell is the value (a formula's
// result); of several cells a 2-D array of the first area. `Formula` gives the formula text
// (functions in capitals, $ signs and quoted sheet names kept) or a constant's text. `Text` is
// the value through the number format and the column width: a number wider than its column shows
// "#" repeated (width counts characters; default 8.43). Formats: General, "0", "0.00", "#,##0",
// "#,##0.00", "0%", "0.00%", "@"; others show as General.
//
// Formulas: numbers, texts, TRUE/FALSE, references (relative/absolute, same sheet, 'Quoted
// Sheet'!, [Book]Sheet!), ranges, + - * / ^ & = <> < > <= >=, unary minus, %, and SUM, IF, AND,
// OR, NOT, MIN, MAX, AVERAGE, COUNT, COUNTA, ABS, ROUND, LEN, ISERROR, ISBLANK. An unknown
// function typed gives #NAME?; one read with a cached result keeps that result. References follow
// row, column and cell deletion and insertion on every sheet; deleted targets and deleted sheets
// give #REF!. Calculation: automatic calculates the formulas that depend on the written cells
// (an index of what each formula reads) before `Change` fires; manual only on
// `Calculate`/`CalculateFull`. Long chains are calculated without deep recursion; circles stop.
// General numbers shrink their decimals (then go scientific) to fit the column, as the host does.
//
// Events. Implement ApplicationEvents, WorkbookEvents, WorksheetEvents or CommandBarButtonEvents
// and hold the source in a WithEvents<T> member (events.h): assigning subscribes, nullptr
// unsubscribes. Events fire synchronously inside the call that causes them, by code and by the
// person alike, in this order: the sheet's event, the workbook's, the application's; `Cancel` is
// one flag through all of them. A handler's exception is contained (eventLog().failures()).
//   Activate sheet S:          SheetDeactivate(old), SheetActivate(S)
//   ... of another workbook W: WorkbookDeactivate(old), WorkbookActivate(W), then the sheet pair
//   Worksheets.Add / Copy:     as activating the new sheet (it becomes active)
//   Delete the active sheet:   SheetDeactivate(it), removal, SheetActivate(next visible)
//   Workbooks.Add:             WorkbookDeactivate(old), WorkbookActivate(new)
//   Workbooks.Open:            WorkbookDeactivate(old), WorkbookOpen(new), WorkbookActivate(new)
//   Close:                     BeforeClose, WorkbookBeforeClose (Cancel stops), save question,
//                              WorkbookDeactivate, removal, WorkbookActivate(next)
//   Save / SaveAs / dialog:    WorkbookBeforeSave (Cancel stops), then the write
//   Any write of contents:     recalculation, Change(Target), SheetChange(Sh, Target)
//   Range.Select:              SelectionChange, SheetSelectionChange
//   Control click:             Click(Ctrl, CancelDefault) to each holder, then the built-in action
// Format, protection and visibility changes raise nothing.
//
// Undo records the person's last change of contents (Application::PersonScope marks an action as
// the person's); a change of contents by code empties it; `Undo()` with nothing raises 1004.
//
// Protection: Worksheet::Protect(Password, DrawingObjects, Contents, ...) refuses writes to
// locked cells, format changes and (with DrawingObjects) comment changes; Workbook::Protect
// refuses adding, deleting, renaming, hiding and showing sheets. Passwords are compared through
// the 16-bit hash files keep; protecting again with the same password changes nothing, with
// another raises 1004; a wrong password for Unprotect raises 1004.
//
// Files: Workbooks.Open opens zero-length files itself (one empty sheet named after the file),
// and ".csv" and ".txt" files that are not workbook packages as delimited text (delimited.h);
// such a workbook is saved only as a workbook file under a name the person chooses, and no
// workbook is ever written under a text file's name. Everything else goes through the
// WorkbookFileFormat installed with setFileFormat(); a new application has the workbook file
// format of workbookfile.h (Office Open XML). Cut, copy and paste: clipboard.h. Questions
// (save changes, delete sheet, Save As name) go to the Prompts set with setPrompts(); without
// one, an operation that has to ask is refused.
//
// The program installs the ui layer's prompter as the prompts: target platform_sheet_ui,
// Application::setPrompts(&userPrompts()) (sheet/ui/user_prompts.h); the model itself needs no
// widgets. Add-ins: an outside component registers an AddInImplementation for a file name
// (registerAddInImplementation); installing one writes its start-up entry ("OPEN", "OPEN1", ...)
// into the registry under HKCU "Software\Microsoft\Office\<Version>\Excel\Options"; `Run`
// finds a macro in the loaded add-ins or raises 1004. Members called by name: getMember /
// letMember and typeName (sheet/latebound.h).
//
// Pivot tables and charts (pivot.h, chart.h): Workbook::PivotCaches()->Add(xlExternal) with a
// connection to an OLAP cube (platform/olap), CreatePivotTable, cube and pivot fields; the table is
// drawn as cells while ManualUpdate is False, opening the cube only for each drawing. Charts
// (Charts()->Add, ChartSheet::Location, ChartObjects, Worksheet::Paste) show the table the selection
// lay in. Workbook files keep both (pivot_file.h). Watched by tests (runtime/watcher.h: the pivot points).
//
// Host state: shutdown() drops temporary command bar controls and writes the persistent ones and
// the add-in list to the settings file; the next Application::create brings them back.
//
// The person's actions at the host window: sheet/user_actions.h. Test machinery is in
// sheet/testing/sheet_kit.h (the library platform_sheet_testing): ScriptedPrompts, Person (the simulated person),
// buildWorkbook / dumpSheet (fixtures and golden dumps), RecordingAddIn, DumpFileFormat; the
// events and settings an application raised, eventRecord (sheet/testing/event_record.h). A file
// "held open" by another program or component: a vt::FileHold on it (runtime/heldfiles.h).

#include "sheet/addins.h"
#include "sheet/application.h"
#include "sheet/chart.h"
#include "sheet/comaddin.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/events.h"
#include "sheet/files.h"
#include "sheet/latebound.h"
#include "sheet/pivot.h"
#include "sheet/prompts.h"
#include "sheet/range.h"
#include "sheet/workbookfile.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
