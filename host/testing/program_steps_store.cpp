// The store's steps of ProgramSteps: the Open commands, saving and closing workbooks, and the
// organizer's documentation, backup and restore.

#include "host/testing/program_steps.h"

#include "addin/frm_open.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "host/hostwindow.h"
#include "sheet/workbook.h"
#include "ui/controls/listview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>

namespace vt::host::test {

using ui::testing::Simulator;

// The handler is registered before the menu is clicked because the dialog is answered while that
// click is still under way. By the time clickMenu returns, `listed` has been filled through the
// captured reference. If the dialog never opens, the list comes back empty.
QStringList ProgramSteps::openFromStore(const QStringList& menu, bool open) {
    QStringList listed;
    user().onModal(QStringLiteral("frmOpen"), [&listed, open](ui::Form& f) {
        Simulator dialog(f);
        auto* list = dialog.as<ui::ListView>(QStringLiteral("lstStore"));
        // List items count from 1, so the loop includes count() itself. The names are read before
        // a button is pressed, while the dialog is still up.
        for (int i = 1; i <= list->listItems().count(); ++i) listed << list->listItems().item(i)->text();
        if (!open) {
            dialog.click(QStringLiteral("butCancel"));
            return;
        }
        // This path needs at least one item in the store, since it picks one without looking at
        // the count.
        dialog.clickItem(QStringLiteral("lstStore"), QStringLiteral("#1"));
        dialog.click(QStringLiteral("butOpen"));
    });
    EXPECT_TRUE(clickMenu(menu));
    return listed;
}

// Asks the store file itself and not a list on screen, so it also works while the organizer is
// open, as backUpDeleteAndRestoreCubes needs. Items are numbered from 1 within their type.
QStringList ProgramSteps::storeItems(int32_t type) const {
    QStringList names;
    applicationStore store;
    for (int32_t i = 1; i <= store.itemCount(storeFile(), type); ++i) names << store.itemName(storeFile(), i, type);
    return names;
}

void ProgramSteps::saveWorkbookAs(const QString& path) {
    user().answerFile(path);
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    // newMessages reports everything since the last look, so a message left unread by an earlier
    // step fails here too.
    EXPECT_EQ(newMessages(), QStringList());
}

void ProgramSteps::switchToWorkbook(const QString& fileName) {
    QTabBar* books = host->workbookTabs();
    int tab = -1;
    for (int i = 0; i < books->count(); ++i)
        if (books->tabText(i) == fileName) tab = i;
    // Stops before tabRect is asked for tab -1. A fatal assertion leaves only this method, so the
    // caller runs on.
    ASSERT_GE(tab, 0) << fileName.toStdString();
    ui::input::click(books, books->tabRect(tab).center());
    pumpEvents();
}

void ProgramSteps::closeAllWorkbooks() {
    // The count is taken once, which bounds the loop: three open workbooks mean three tries, even
    // if one of them refuses to close. The check after the loop notices what is left.
    for (int open = app->Workbooks()->Count(); open > 0; --open) {
        // Only an unsaved workbook asks about its changes. An answer queued for a saved one would
        // wait for some later, unrelated box.
        if (!app->ActiveWorkbook()->Saved()) user().answerMsgBox(ui::vbNo);
        ASSERT_TRUE(clickMenu({"&File", "&Close"}));
    }
    EXPECT_EQ(app->Workbooks()->Count(), 0);
}

void ProgramSteps::documentCube(const QString& cube) {
    user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
        Simulator organizer(f);
        organizer.clickNode(QStringLiteral("trvTypes"), QStringLiteral("K%1").arg(vtmain::FTYPE_MODELS));
        organizer.clickItem(QStringLiteral("lstItems"), QLatin1Char('K') + cube);
        // Registered inside the organizer's handler and ahead of the DOCUMENT button, whose click
        // brings this second form up on top of the first.
        user().onModal(QStringLiteral("frmCubeDocument"), [&](ui::Form& d) {
            picture(QStringLiteral("document"));
            Simulator(d).click(QStringLiteral("btOk"));
        });
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DOCUMENT"));
        organizer.click(QStringLiteral("butClose"));
    });
    // The result is dropped on purpose: the call moves the mark, so the caller's next newMessages
    // starts with what the organizer shows.
    newMessages();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
}

std::pair<QStringList, QStringList> ProgramSteps::backUpDeleteAndRestoreCubes(const QString& archive) {
    QDir().mkpath(QFileInfo(archive).path());
    const QString cubeType = QStringLiteral("K%1").arg(vtmain::FTYPE_MODELS);
    QStringList afterDelete, afterRestore;
    user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
        Simulator organizer(f);
        organizer.tickNode(QStringLiteral("trvTypes"), cubeType);
        picture(QStringLiteral("organize"));
        user().answerFile(archive);
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("BACKUP"));
        picture(QStringLiteral("backed-up"));
        // One Yes covers the question about deleting the ticked items. A cube used by an open
        // workbook raises a second question, so such workbooks should be closed before this step.
        user().answerMsgBox(ui::vbYes);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DELETE"));
        // Read between the two actions; after the dialog closes only the restored state could be
        // seen.
        afterDelete = storeItems(vtmain::FTYPE_MODELS);
        picture(QStringLiteral("deleted"));
        user().answerFile(archive);
        user().answerMsgBox(ui::vbYes);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("RESTORE"));
        afterRestore = storeItems(vtmain::FTYPE_MODELS);
        picture(QStringLiteral("restored"));
        organizer.click(QStringLiteral("butClose"));
    });
    newMessages();
    EXPECT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
    return {afterDelete, afterRestore};
}

}  // namespace vt::host::test
