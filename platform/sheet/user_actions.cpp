/*
 * Carries out the person's actions by wrapping each one in a closure that act() runs as the
 * person's and whose model errors it turns into a false result. The active worksheet is looked up
 * inside the closure, so having none is refused like any failing edit. Most editing actions select
 * their range first and then change it. A refusal leaves its text in lastRefusal_, which a later
 * success does not clear.
 */
#include "sheet/user_actions.h"

#include "sheet/application.h"
#include "sheet/clipboard.h"
#include "sheet/commandbars.h"
#include "sheet/pivot.h"
#include "sheet/prompts.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/error.h"

namespace vt::sheet {

// The scope is declared outside the try, so it still covers refused() and tell(). Only VtError is
// caught; an exception of another type passes through to the caller.
bool UserActions::act(const std::function<void()>& f) {
    Application::PersonScope scope(*app_);
    try {
        f();
        return true;
    } catch (const VtError& e) {
        lastRefusal_ = e.description();
        refused(lastRefusal_);
        // Every VtError reaches refused() and lastRefusal_, but a message box is shown only for
        // errRefused; other error numbers end in a plain false.
        if (e.number() == errRefused) tell(e.description());
        return false;
    }
}

void UserActions::tell(const QString& message) {
    if (!app_->prompts()) return;
    // An error raised by the prompt itself is dropped here; otherwise it would leave act() from
    // inside its handler and the action would throw instead of returning false.
    try {
        app_->prompts()->messageBox(message, vbOKOnly | vbExclamation, QString::fromLatin1(kHostTitle));
    } catch (const VtError&) {
    }
}

namespace {
WorksheetRef activeWorksheet(Application& app) {
    auto ws = std::dynamic_pointer_cast<Worksheet>(app.ActiveSheet());
    if (!ws) refuse(QStringLiteral("There is no active worksheet."));
    return ws;
}
}  // namespace

void UserActions::select(const QString& ref) {
    act([&]() { activeWorksheet(*app_)->Range(ref)->Select(); });
}

bool UserActions::type(const QString& ref, const QString& text) {
    return act([&]() {
        auto r = activeWorksheet(*app_)->Range(ref);
        r->Select();
        // Only the top-left cell receives the text: typing into "B2:C4" selects all six cells and
        // fills B2.
        r->Cells(1, 1)->setValue(text);
    });
}

bool UserActions::paste(const QString& topLeft, const std::vector<QStringList>& block) {
    return act([&]() {
        if (block.empty()) return;
        int cols = 0;
        // Rows may differ in length, so the widest sets the width. Rows of 3 and 1 entries give a
        // 2 by 3 array, whose last two cells in row 2 keep the array's initial value and are
        // written with the rest.
        for (const QStringList& row : block) cols = std::max(cols, static_cast<int>(row.size()));
        VariantArray a(1, static_cast<int>(block.size()), 1, cols);
        for (int i = 0; i < static_cast<int>(block.size()); ++i)
            for (int j = 0; j < block[i].size(); ++j) a.at(i + 1, j + 1) = block[i][j];
        auto r = activeWorksheet(*app_)->Range(topLeft)->Resize(static_cast<int>(block.size()), cols);
        r->Select();
        r->setValue(Variant(a));
    });
}

bool UserActions::copy(const QString& ref) {
    return act([&]() { copyCells(*app_, activeWorksheet(*app_)->Range(ref), false); });
}

bool UserActions::cut(const QString& ref) {
    return act([&]() { copyCells(*app_, activeWorksheet(*app_)->Range(ref), true); });
}

bool UserActions::pasteClipboard(const QString& topLeft) {
    return act([&]() { pasteCells(*app_, activeWorksheet(*app_)->Range(topLeft)); });
}

bool UserActions::clear(const QString& ref) {
    return act([&]() {
        auto r = activeWorksheet(*app_)->Range(ref);
        r->Select();
        r->ClearContents();
    });
}

bool UserActions::deleteRows(const QString& ref) {
    return act([&]() { activeWorksheet(*app_)->Range(ref)->EntireRow()->Delete(); });
}

bool UserActions::insertRows(const QString& ref) {
    return act([&]() { activeWorksheet(*app_)->Range(ref)->EntireRow()->Insert(); });
}

bool UserActions::deleteColumns(const QString& ref) {
    return act([&]() { activeWorksheet(*app_)->Range(ref)->EntireColumn()->Delete(); });
}

bool UserActions::insertColumns(const QString& ref) {
    return act([&]() { activeWorksheet(*app_)->Range(ref)->EntireColumn()->Insert(); });
}

bool UserActions::doubleClick(const QString& ref) {
    // Cleared before the action because a refusal jumps over the assignment below, and a true left
    // from an earlier double-click would then be reported.
    editMode_ = false;
    return act([&]() {
        auto ws = activeWorksheet(*app_);
        auto r = ws->Range(ref);
        r->Select();
        const bool cancel = app_->raiseBeforeDoubleClick(ws, r);
        // When a handler cancels, pivotDoubleClick is not called at all; when it is called and
        // returns true, the cell does not enter edit mode.
        editMode_ = !cancel && !pivotDoubleClick(*ws, r->Row(), r->Column());
    }) && editMode_;
}

bool UserActions::switchSheet(const QString& name) {
    return act([&]() {
        auto wb = app_->ActiveWorkbook();
        if (!wb) refuse(QStringLiteral("There is no active workbook."));
        wb->Sheets()->Item(name)->Activate();
    });
}

bool UserActions::switchWorkbook(const QString& name) {
    return act([&]() { app_->Workbooks()->Item(name)->Activate(); });
}

bool UserActions::closeWorkbook(const QString& name) {
    return act([&]() {
        auto wb = name.isEmpty() ? app_->ActiveWorkbook() : app_->Workbooks()->Item(name);
        // With no name and no active workbook there is nothing to do, and the action still
        // succeeds. It also returns true when Close leaves the workbook open because the person
        // cancelled.
        if (wb) wb->Close();
    });
}

bool UserActions::clickMenu(const QStringList& captions) {
    return act([&]() {
        auto list = app_->CommandBars()->Item(1)->Controls();
        ControlRef c;
        for (int i = 0; i < captions.size(); ++i) {
            c = list->Item(captions[i]);
            // Steps down one level for each caption except the last. For {"&File", "&Save"} the
            // first pass moves to the controls under File, and the second leaves c at Save for the
            // lines below.
            if (i + 1 < captions.size()) list = c->Controls();
        }
        if (!c->Enabled()) refuse(QStringLiteral("'%1' is not enabled.").arg(c->Caption()));
        c->Execute();
    });
}

bool UserActions::click(const ControlRef& control) {
    return act([&]() { control->Execute(); });
}

bool UserActions::fileNewFromTemplate(const QString& path) {
    return act([&]() { app_->Workbooks()->Open(path); });
}

bool UserActions::undo() {
    return act([&]() { app_->Undo(); });
}

}  // namespace vt::sheet
