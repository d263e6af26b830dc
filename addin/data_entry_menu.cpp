// Entering and leaving data entry mode, the "Data Entry" menu and its buttons.

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/menus.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "common/registry.h"
#include "common/wait_cursor.h"
#include "dao/engine.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <QFile>

namespace vt::vtmain {

using detail::deMessage;
using detail::kCrLf;

namespace {

// Takes the add-in into and out of data entry mode, with the shared dataEntry() state linking the
// steps. Entry switches the application settings, gets the cube from a server or the store file,
// then connects, draws and builds the menu; a failed entry ends in closeDataEntry. Leaving
// restores the settings and asks about uncommitted deFact rows before closeDataEntry lets go of
// sheets, connections and databases. The popup is found by its caption, and its presence tells the
// code whether there is a menu to build or remove. The click handlers change the shared switches
// and keep the button captions in step.
constexpr const char* kModule = "Menus.cls";
const QString kMenuCaption = QStringLiteral("Data Entry");
constexpr int kAutomatic = -4105;
constexpr int kA1 = 1;

// A value that does not convert to a number leaves n at 0, which the callers' "> 0" tests take as
// off.
int readNumber(const QString& name) {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, name, QStringLiteral("D"), Variant(0), v);
    double n = 0;
    ignoreErrors([&] { n = v.toDouble(); });
    return static_cast<int>(n);
}

void writeNumber(const QString& name, int value) {
    common::fWriteValue(QStringLiteral("HKCU"), kPreferencesKey, name, QStringLiteral("D"), Variant(value));
}

// An error during the walk leaves the result null, so callers treat an unreadable menu bar like
// one without the menu.
sheet::ControlRef findMenu(const sheet::ApplicationRef& app) {
    sheet::ControlRef found;
    ignoreErrors([&] {
        auto controls = app->CommandBars()->Item(1)->Controls();
        for (int i = 1; i <= controls->Count(); ++i)
            if (controls->Item(i)->Caption() == kMenuCaption) {
                found = controls->Item(i);
                return;
            }
    });
    return found;
}

// Data entry mode's own settings: automatic calculation and A1 references, the user's kept aside.
void applyModeSettings(const sheet::ApplicationRef& app) {
    DataEntryState& de = dataEntry();
    // 0 means nothing is saved yet. The mode's own value is not saved over the user's: if the
    // first call saved another style and set A1, a second call finds A1 with a style already saved
    // and leaves that alone. Calculation is handled the same way below.
    if (de.savedReferenceStyle == 0 || app->ReferenceStyle() != kA1) de.savedReferenceStyle = app->ReferenceStyle();
    app->setReferenceStyle(kA1);
    if (de.savedCalculation == 0 || app->Calculation() != kAutomatic) de.savedCalculation = app->Calculation();
    app->setCalculation(kAutomatic);
}

}  // namespace

void Menus::restoreDataEntrySettings() {
    DataEntryState& de = dataEntry();
    if (de.savedCalculation != 0 && xlApp->Calculation() != de.savedCalculation) {
        xlApp->setCalculation(de.savedCalculation);
        // Back to 0, so the next applyModeSettings saves whatever calculation it finds, even when
        // that is already automatic.
        de.savedCalculation = 0;
    }
    if (de.savedReferenceStyle != 0 && xlApp->ReferenceStyle() != de.savedReferenceStyle)
        xlApp->setReferenceStyle(de.savedReferenceStyle);
}

// The cube connection alone decides the result, and nothing is drawn without it. The offer of
// uncommitted figures comes last, when the sheet is drawn and the menu is in place.
bool Menus::connectAndDraw() {
    if (!dataEntryConnectToCube()) return false;
    dataEntryConnectToMDB();
    getDataEntryOptions();
    reDrawWholeSheet();
    makeDEMenu();
    offerUncommittedFigures();
    return true;
}

void Menus::createDataEntryMenu() {
    // Becomes true only when the sheet was connected and drawn, or opened while the server is
    // away. A refused name or a cube missing from the store leaves it false, which leads to the
    // clean-up at the end.
    bool connected = false;
    trap({deliverable(), kModule}, "Public Sub createDataEntryMenu()", [&] {
        DataEntryState& de = dataEntry();
        applyModeSettings(xlApp);
        // Set before the connection is tried; closeDataEntry clears it again if the attempt fails.
        de.dataEntryActive = true;
        const QString cubeName = deformat::detailsText(de.detailSheet, deformat::kCubeName);
        if (deformat::detailsFlag(de.detailSheet, deformat::kServerCube)) {
            de.serverCube = true;
            connected = connectAndDraw();
            // A server that cannot be reached: the sheet takes figures all the same and keeps them
            // for when it connects.
            if (!connected && !de.awayText.isEmpty() && openSheetWhileAway()) {
                makeDEMenu();
                connected = true;
            }
        } else {
            de.serverCube = false;
            // A name that is not a plain file name is refused (said so); an empty one is not in the store.
            if (!cubeName.isEmpty() && detailsFilePath(QStringLiteral(".CUB")).isEmpty()) return;
            applicationStore store;
            const QString temp = common::getATempFileName(deliverable());
            // The stored cube is unpacked to a temporary file only for loading. The file is
            // removed before connecting, and also when the item was not found.
            if (store.extractItem(shell().storeFile, cubeName, temp, 1)) {
                de.theCube = std::make_shared<Cube>();
                de.theCube->load(temp, true);
                QFile::remove(temp);
                connected = connectAndDraw();
            } else {
                QFile::remove(temp);
                deMessage(QStringLiteral("The cube that this data entry sheet is based on no longer exists"),
                          ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
            }
        }
    });
    common::mouseNormal(deliverable());
    if (!connected) {
        // A sheet that could not be connected leaves data entry mode with the user's own settings.
        ignoreErrors([&] { restoreDataEntrySettings(); });
        // Restoring the settings has its own guard above, so an error there does not keep
        // closeDataEntry from running.
        trap({deliverable(), kModule}, "Private Sub closeDataEntry()", [&] { closeDataEntry(); });
    }
}

void Menus::makeDEMenu() {
    DataEntryState& de = dataEntry();
    // An existing menu is kept with its buttons, so calling this again does not add a second one.
    if (findMenu(xlApp)) return;
    auto controls = xlApp->CommandBars()->Item(1)->Controls();
    // The popup goes in front of the last control on the bar. The final true makes it temporary,
    // so Office drops it when the application closes.
    sheet::ControlRef popup = controls->Add(sheet::msoControlPopup, std::nullopt, Variant(), controls->Count(), true);
    popup->setCaption(kMenuCaption);
    popup->setTag(QStringLiteral("DATAENTRY"));
    popup->setEnabled(true);
    // Creates one button and ties it to its member variable. The handlers passed in capture this,
    // so the Menus object has to outlive them.
    auto add = [&](ButtonVariable& variable, const QString& caption, const QString& tag, ButtonVariable::Handler handler) {
        sheet::ControlRef b = popup->Controls()->Add(sheet::msoControlButton);
        b->setCaption(caption);
        b->setTag(tag);
        b->setEnabled(true);
        variable.setHandler(std::move(handler));
        variable = b;
    };
    add(dataEntryCommit, QStringLiteral("Commit"), QStringLiteral("COMMIT"),
        [this](const sheet::ControlRef& c, bool& cd) { dataEntryCommit_Click(c, cd); });
    add(dataEntryViewChanges, QStringLiteral("View Changes"), QStringLiteral("VIEWCHANGES"),
        [this](const sheet::ControlRef& c, bool& cd) { dataEntryViewChanges_Click(c, cd); });
    // The setting is read before the button is made because the caption names what a click will
    // do: a saved 1 gives "Disable Auto Update".
    de.autoUpdate = readNumber(QStringLiteral("dataEntryAutoUpdate")) > 0;
    add(dataEntryAutoUpdate, de.autoUpdate ? QStringLiteral("Disable Auto Update") : QStringLiteral("Enable Auto Update"),
        QStringLiteral("AUTOUPDATE"), [this](const sheet::ControlRef& c, bool& cd) { dataEntryAutoUpdate_Click(c, cd); });
    de.autoFit = readNumber(QStringLiteral("dataEntryAutoFit")) > 0;
    add(dataEntryAutoFit, de.autoFit ? QStringLiteral("Disable Autofit") : QStringLiteral("Enable Autofit"),
        QStringLiteral("AUTOFIT"), [this](const sheet::ControlRef& c, bool& cd) { dataEntryAutoFit_Click(c, cd); });
    add(dataEntryAllowParentChanges, QStringLiteral("Enable Parent Changes"), QStringLiteral("ALLOWPARENTCHANGES"),
        [this](const sheet::ControlRef& c, bool& cd) { dataEntryAllowParentChanges_Click(c, cd); });
    // Unlike the two switches above, this one is not read from the preferences: each newly built
    // menu starts with parent changes off, matching its caption.
    de.allowParentChanges = false;
}

bool Menus::removeDataEntryMenu() {
    return trapResult<bool>(
        {deliverable(), kModule}, "Public Function removeDataEntryMenu() As Boolean", [&](bool& ended) {
            // Leaving counts as done unless the user cancels, so having no menu to remove also
            // gives true.
            ended = true;
            DataEntryState& de = dataEntry();
            if (!findMenu(xlApp)) return;
            // Done before the question about changes is asked, which is why the cancel branch has
            // to apply the mode's settings again.
            restoreDataEntrySettings();
            bool usable = false;
            if (de.detailSheet) ignoreErrors([&] {
                    // The name itself is not used. Asking for it shows whether the sheet still
                    // answers before the tracking file's path is worked out.
                    de.detailSheet->Name();
                    usable = true;
                });
            if (!usable) return;
            const QString path = detailsFilePath(QStringLiteral(".VTF"));
            // Without a tracking file there are no uncommitted rows to ask about, so data entry
            // closes without a question.
            if (path.isEmpty() || !fileExists(path)) {
                closeDataEntry();
                return;
            }
            dao::DatabasePtr db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(path);
            dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("deFact"));
            // This count decides whether to ask at all, and it is also the number of deletions if
            // the user answers No.
            const int n = realRecordCount(rs);
            if (n <= 0) {
                rs->Close();
                db->Close();
                closeDataEntry();
                return;
            }
            const int answer = deMessage(QStringLiteral("You have changes that are not committed.") + kCrLf + kCrLf +
                                             QStringLiteral("Select Yes to commit the changes") + kCrLf +
                                             QStringLiteral("Select No to lose the changes or") + kCrLf +
                                             QStringLiteral("Select cancel to return to the Data Entry Sheet"),
                                         ui::vbYesNoCancel + ui::vbQuestion, QStringLiteral("Warning"));
            if (answer == ui::vbYes) {
                // This recordset and database are separate from the ones in the shared state. They
                // are closed first because deCommit works on the same changes and closeDataEntry
                // may delete the file.
                rs->Close();
                db->Close();
                deCommit(true);
                // closeDataEntry counts the rows again, so figures still uncommitted after
                // deCommit keep a server cube's tracking file from being deleted.
                closeDataEntry();
            } else if (answer == ui::vbNo) {
                for (int i = 0; i < n; ++i) {
                    // After a Delete, DAO has no valid current record until the next move, so each
                    // pass moves first. With n = 3 the last row is removed three times, which
                    // empties the table.
                    rs->MoveLast();
                    rs->Delete();
                }
                rs->Close();
                db->Close();
                closeDataEntry();
            } else {
                rs->Close();
                db->Close();
                // Back to the sheet, which stays in data entry mode with data entry mode's settings.
                applyModeSettings(xlApp);
                // While creatingSheet is set, closeDataEntry returns at once, so activating the
                // sheet cannot end the mode. The destructor clears the flag even if Activate
                // throws.
                struct Guard {
                    IgnoreEvents ignoring;
                    Guard() { dataEntry().creatingSheet = true; }
                    ~Guard() { dataEntry().creatingSheet = false; }
                } guard;
                if (de.deSheet) de.deSheet->Activate();
                // Tells the caller that data entry goes on; this is the only branch that does so.
                ended = false;
            }
        });
}

void Menus::closeDataEntry() {
    DataEntryState& de = dataEntry();
    // Nothing is released while the add-in is creating or activating the sheet itself.
    if (de.creatingSheet) return;
    if (sheet::ControlRef menu = findMenu(xlApp)) menu->Delete();
    for (ButtonVariable* b : {&dataEntryCommit, &dataEntryViewChanges, &dataEntryAutoUpdate, &dataEntryAutoFit,
                              &dataEntryAllowParentChanges})
        *b = nullptr;
    QString trackingName;
    // Read before the sheet references are dropped on the next line, because the tracking file's
    // name is needed further down.
    if (de.detailSheet) ignoreErrors([&] { trackingName = deformat::detailsText(de.detailSheet, deformat::kCubeName); });
    de.deSheet = de.detailSheet = de.hiddenSheet = de.coordSheet = de.ifSheet = de.copySheet = nullptr;
    de.dataEntryActive = false;
    de.theCommand = nullptr;
    de.theSession = nullptr;
    de.theConnection = nullptr;
    de.theCube = nullptr;
    de.parentValues.reset();
    de.awayText.clear();
    de.awayStopped = false;
    de.enterKeptFigures = false;
    // Figures taken and neither committed nor dropped by the person (a commit the server did not
    // take) stay in the tracking database, to be offered again at the next connection.
    bool pending = false;
    // The rows have to be counted here, while the database is still open; the result decides below
    // whether its file may go.
    if (de.deDatabase) ignoreErrors([&] {
            const dao::RecordsetPtr rs = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
            pending = realRecordCount(rs) > 0;
            rs->Close();
        });
    // The recordset is closed before its database, each under its own guard, so a failure in one
    // does not stop the other.
    if (de.deFactRS) ignoreErrors([&] { de.deFactRS->Close(); });
    if (de.deDatabase) ignoreErrors([&] { de.deDatabase->Close(); });
    de.deFactRS = nullptr;
    de.deDatabase = nullptr;
    de.uncommitted.clear();
    // A server cube's tracking database lives as long as data entry mode; never a store cube's.
    if (de.serverCube && !pending && isPlainFileName(trackingName) &&
        applicationStore().findItem(shell().storeFile, trackingName, 1).isEmpty()) {
        // A tracking name "Budget" leads to Budget.VTF in the application directory. The database
        // was closed above, since Windows normally refuses to delete a file that is still open.
        const QString path = applicationDirectory() + trackingName + QStringLiteral(".VTF");
        if (fileExists(path)) QFile::remove(path);
    }
    if (de.theCellset && de.theCellset->State() == 1) ignoreErrors([&] { de.theCellset->Close(); });
    if (de.adoConnection && de.adoConnection->State() == 1) {
        // An open transaction is undone before the connection closes. If there is none, the error
        // is ignored and the separate guard still lets Close run.
        ignoreErrors([&] { de.adoConnection->RollbackTrans(); });
        ignoreErrors([&] { de.adoConnection->Close(); });
    }
}

void Menus::dataEntryCommit_Click(const sheet::ControlRef&, bool&) {
    trap({deliverable(), kModule}, "Private Sub dataEntryCommit_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { deCommit(); });
}

void Menus::dataEntryViewChanges_Click(const sheet::ControlRef&, bool&) {
    trap({deliverable(), kModule},
         "Private Sub dataEntryViewChanges_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { deViewChanges(); });
}

void Menus::dataEntryAutoUpdate_Click(const sheet::ControlRef&, bool&) {
    trap({deliverable(), kModule},
         "Private Sub dataEntryAutoUpdate_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             DataEntryState& de = dataEntry();
             // Changes the switch, the saved preference and the caption together, so that the next
             // makeDEMenu starts from the same state.
             auto setOn = [&](bool on) {
                 de.autoUpdate = on;
                 writeNumber(QStringLiteral("dataEntryAutoUpdate"), on ? 1 : 0);
                 dataEntryAutoUpdate->setCaption(on ? QStringLiteral("Disable Auto Update")
                                                    : QStringLiteral("Enable Auto Update"));
             };
             // Switching off needs no look at pending changes; only switching on does.
             if (de.autoUpdate) {
                 setOn(false);
                 return;
             }
             // The recordset is opened afresh so that the count covers the rows now in deFact.
             // Closing may fail on one that is already closed, which does not matter here.
             if (de.deFactRS) ignoreErrors([&] { de.deFactRS->Close(); });
             de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
             if (realRecordCount(de.deFactRS) > 0) {
                 // Changes already waiting must be committed before auto update goes on. Answering
                 // No leaves it off and saves 0.
                 if (deMessage(QStringLiteral("To Enable Auto Update you must commit the current changes.  Do you want to do this"),
                               ui::vbYesNo + ui::vbQuestion, QStringLiteral("Warning")) == ui::vbYes) {
                     deCommit();
                     setOn(true);
                 } else {
                     setOn(false);
                 }
             } else {
                 setOn(true);
             }
         });
}

void Menus::dataEntryAutoFit_Click(const sheet::ControlRef&, bool&) {
    trap({deliverable(), kModule},
         "Private Sub dataEntryAutoFit_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             DataEntryState& de = dataEntry();
             de.autoFit = !de.autoFit;
             dataEntryAutoFit->setCaption(de.autoFit ? QStringLiteral("Disable Autofit") : QStringLiteral("Enable Autofit"));
             // Saved before the columns are fitted, so an error in AutoFit does not lose the
             // choice.
             writeNumber(QStringLiteral("dataEntryAutoFit"), de.autoFit ? 1 : 0);
             // Turned on, the grid's columns fit what they show at once.
             if (de.autoFit && de.deSheet) ignoreErrors([&] { de.deSheet->UsedRange()->EntireColumn()->AutoFit(); });
         });
}

void Menus::dataEntryAllowParentChanges_Click(const sheet::ControlRef&, bool&) {
    trap({deliverable(), kModule},
         "Private Sub dataEntryAllowParentChanges_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             DataEntryState& de = dataEntry();
             // Switching off returns here without a message; the warning belongs to switching on
             // only.
             if (de.allowParentChanges) {
                 dataEntryAllowParentChanges->setCaption(QStringLiteral("Enable Parent changes"));
                 de.allowParentChanges = false;
                 return;
             }
             dataEntryAllowParentChanges->setCaption(QStringLiteral("Disable Parent changes"));
             de.allowParentChanges = true;
             // The box offers only OK, so it informs rather than asks: parent changes are already
             // allowed when it appears.
             deMessage(QStringLiteral("Please be aware that any parent level changes will be allocated down based on the "
                                      "rules defined within the cube.  You may get unexpected results.") +
                           kCrLf +
                           QStringLiteral("If you are unsure, it is recommended that you do not make parent level changes"),
                       ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Warning"));
         });
}

// Finds the button by caption through the shell's application, as it has no Menus object at hand.
// Only captions change here; de.autoUpdate and the saved preference stay as they are.
void disableDEUPdateMenu() {
    const sheet::ApplicationRef& app = shell().excelApp;
    if (!app) return;
    auto controls = app->CommandBars()->Item(1)->Controls();
    for (int i = 1; i <= controls->Count(); ++i) {
        sheet::ControlRef c = controls->Item(i);
        if (c->Caption() != kMenuCaption) continue;
        auto items = c->Controls();
        // The compared text must stay equal to the caption set in makeDEMenu and in the auto
        // update handler, or the button is no longer found.
        for (int j = 1; j <= items->Count(); ++j)
            if (items->Item(j)->Caption() == QLatin1String("Disable Auto Update"))
                items->Item(j)->setCaption(QStringLiteral("Enable Auto Update"));
    }
}

}  // namespace vt::vtmain
