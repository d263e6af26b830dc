#pragma once
// The data entry sheet support: the state of the one data entry workbook in data entry mode and
// the procedures that connect it to its cube, draw it, take its edits, write them back, track
// them in "deFact" and commit them.
//
// ----- Developer guide ---------------------------------------------------------------------------
// dataEntry() is the state (one per deliverable context, fresh in every test). The add-in's event
// handlers (app_events.cpp) set the six sheet references when a "Data Entry" sheet is activated
// and call Menus::createDataEntryMenu / removeDataEntryMenu (data_entry_menu.cpp); while
// `dataEntryActive` is set, edits reach dataValueChanged and double clicks sheetDoubleClicked.
//
// A server cube's sheet whose server cannot be reached as it is activated still enters data entry
// mode, without a session (`awayText` says why): its edits go to keepFiguresWhileAway and its commit
// connects it first (data_entry_away.cpp).
//
// Guards: `sheetUpdating` while the support writes into the grid itself (hold a SheetUpdating
// scope), shell().ignoreEvents while it activates sheets or writes other sheets (IgnoreEvents),
// `creatingSheet` while the wizard builds a workbook. Every scope clears its flag on every way
// out, error path included.
//
// Files: the application directory is the folder of shell().storeFile; a workbook's tracking
// database is that folder's "<Details A5>.VTF", a local cube's file "<Details A5>.CUB".
// ------------------------------------------------------------------------------------------------

#include "dao/database.h"
#include "model/cube.h"
#include "olap/ado_connection.h"
#include "olap/adomd_cellset.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/variant.h"
#include "sheet/fwd.h"

#include <QHash>
#include <QMap>
#include <functional>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace vt::vtmain {

class Menus;
namespace detail {
struct EditMemory;
}

// A figure of "deFact" that was never committed, found when the sheet connected again: its members
// (dimension name case-folded -> member name) and the figure.
struct UncommittedFigure {
    QHash<QString, QString> members;
    double value = 0;
};

struct DataEntryState {
    // The sheets of the data entry workbook in use.
    sheet::WorksheetRef deSheet;  // "Data Entry", the grid
    sheet::WorksheetRef detailSheet, hiddenSheet, coordSheet, ifSheet, copySheet;

    // The cube side.
    CubeRef theCube;  // a local cube's definition, loaded from its store item
    olap::KConnectionRef theConnection;
    olap::KSessionRef theSession;
    olap::KCommandRef theCommand;  // edits are only taken while it is set
    std::shared_ptr<olap::Connection> adoConnection;
    std::shared_ptr<olap::Cellset> theCellset;
    bool transStarted = false;

    // Change tracking.
    dao::DatabasePtr deDatabase;
    dao::RecordsetPtr deFactRS;
    // Figures taken before this connection and never committed: offered to the person once the
    // sheet is drawn.
    std::vector<UncommittedFigure> uncommitted;
    // A server cube's sheet in data entry mode while its server cannot be reached (or the person
    // stopped connecting): why, in plain words. The sheet has no session; its tracking database is
    // open and keeps the figures typed until the sheet connects (data_entry_away.cpp).
    QString awayText;
    bool awayStopped = false;  // the person stopped the wait for the server
    // The figures offered again are figures the person was told are kept: they are entered again
    // without asking.
    bool enterKeptFigures = false;
    // What one edit keeps for the next (the layout's links, model members); the drawing drops it.
    std::shared_ptr<detail::EditMemory> editMemory;

    // From the Details sheet.
    bool serverCube = false;
    QString cubeLocation;
    QString serverName;
    QString nullText;

    // The Data Entry menu's switches.
    bool autoUpdate = false;
    bool autoFit = false;
    bool allowParentChanges = false;

    // Parent-level changes.
    bool parentChanged = false;
    bool parentWarningDone = false;
    std::optional<QMap<QString, double>> parentValues;  // "K" + cell key -> value typed

    // Guards.
    bool dataEntryActive = false;
    bool sheetUpdating = false;
    bool creatingSheet = false;

    // Spreadsheet settings saved for the time of data entry mode (0: nothing saved).
    int savedCalculation = 0;
    int savedReferenceStyle = 0;

    // Write-back options.
    bool useAllocation = false;
    bool useWeighted = false;
    QString weightExpression;

    // Grid colours (palette indexes).
    int normalColour = 0, parentColour = 0, parentDataColour = 0, calcColour = 0, changedColour = 0,
        changedParentColour = 0, sliceColour = 0, labelColour = 0, labelColour2 = 0;
};

// The add-in's data entry state (one per deliverable context).
DataEntryState& dataEntry();

// Sets sheetUpdating for a scope and clears it on every way out.
class SheetUpdating {
public:
    SheetUpdating() { dataEntry().sheetUpdating = true; }
    ~SheetUpdating() { dataEntry().sheetUpdating = false; }
    SheetUpdating(const SheetUpdating&) = delete;
    SheetUpdating& operator=(const SheetUpdating&) = delete;
};

// ---- state and paths
void getDataEntryOptions();
// The folder of the store file, ending with a separator.
QString applicationDirectory();
// The application directory's file "<Details A5><extension>"; empty (after a message) when A5 is not
// a plain file name.
QString detailsFilePath(const QString& extension);

// ---- the tracking database ("deFact")
void createDataEntryTableForServer(const olap::KSessionRef& theSess);
// Adds the table "deFact" to a tracking database: a text field for each dimension, the two values
// and the comment.
void createTrackingTable(const dao::DatabasePtr& db, const QStringList& dimensions);
void dataEntryConnectToMDB();
// Adds the rows of a tracking database's "deFact" to the figures offered again (data entry state).
void keepUncommittedFigures(const dao::DatabasePtr& db);
// The figures a tracking database's "deFact" holds (none without the table).
std::vector<UncommittedFigure> trackedFigures(const dao::DatabasePtr& db);
// Tells the person of the figures taken before and never committed, and enters those they want
// again into the grid as typed (data_entry_uncommitted.cpp).
void offerUncommittedFigures();
int realRecordCount(const dao::RecordsetPtr& recSet);
void clearTable(const dao::RecordsetPtr& recSet);
bool tableExists(const dao::DatabasePtr& theDB, const QString& tableName);
// Positions from 1; -1 when no row matches. Slots with an empty name take no part.
int findRecordPos(const QStringList& fNames, const QStringList& fValues, const dao::RecordsetPtr& factRS);
// The number of pending changes, counted through a handle of its own.
int pendingChangeCount();

// ---- a server cube's sheet while its server cannot be reached (data_entry_away.cpp)
// Data entry mode without the server: the tracking database opened (made from the Details sheet's
// dimensions when there is none), the figures it keeps shown on the grid. False (after a message)
// when it cannot be opened.
bool openSheetWhileAway();
// The figures typed into the grid of such a sheet: each kept in "deFact" over what the grid showed,
// the person told they are kept.
void keepFiguresWhileAway();
// Connects such a sheet (the wait shown); the figures it kept are entered again as typed. False
// when it still cannot connect: the sheet stays as it was, its figures kept.
bool connectKeptSheet();
// The figures such a sheet keeps, for the person: "B5 (Amount, Apples, North): 14" a line.
QStringList keptFigureLines();

// ---- checking and member names
bool checkCube(const olap::KSessionRef& theSession, const sheet::WorksheetRef& detail,
               const sheet::WorksheetRef& coordSheet);
QString inSlice(const olap::KSessionRef& theSession, const QString& aMem);
olap::KMemberRef findMember(const olap::KHierarchyRef& aHier, const QString& memName);
QString removeIllegalChars2(const QString& instring);
QString removeLevelName(const QString& instring);
QString removeAmpers(const QString& instring);

// ---- connecting
// Names the data entry workbook as what holds the cube files its connections open (the organizer
// and Open Cube tell the person to close it).
std::function<QString()> dataEntryHolderName();
bool dataEntryConnectToCube();
bool adoMDConnect();
bool RunQuery(const QString& sQuery);
bool CellSetIsWritable();

// ---- drawing and refreshing
void reDrawWholeSheet();
void getRowAndColPos(const QStringList& rowElements, const QStringList& colElements, int& rPos, int& cPos);
void refreshData(int irPos = -1, int icPos = -1);
void sheetDoubleClicked(const sheet::RangeRef& theTarget);

// ---- editing and writing back
void dataValueChanged(const sheet::RangeRef& theTarget);
// A figure typed into the grid of a data entry sheet that is not connected to its cube: the cells
// of `target` that are grid cells (those the If sheet watches) get back what the copy sheet holds,
// and the person is told.
void refuseUnconnectedEdit(const sheet::WorksheetRef& grid, const sheet::WorksheetRef& ifSheet,
                           const sheet::WorksheetRef& copySheet, const sheet::RangeRef& target);
QString getMemberName(const olap::KMemberRef& aMem);
void postDataToMDB(const QStringList& rowElements, const QStringList& colElements, double value, double oldValue);
// False when the server refused the value (after its message).
bool postDataToCube(int rPos, int cPos, double value, bool doRefresh, const QString& serverTuple);
bool WriteBackData(int rPos, int cPos, double theValue, bool fromUndo, bool doRefresh, const QString& serverTuple,
                   const QString& sliceCoord);
bool postServerValue(const QString& updateTuple, double theValue);
// The UPDATE CUBE statement for a cell.
QString updateCubeStatement(const QString& cubeName, const QString& updateTuple, double theValue);
void disableDEUPdateMenu();

// ---- commit
// `leaving`: data entry mode ends right after (the person leaves the sheet or closes the
// workbook), so a commit the cube refuses does not connect the sheet again.
void deCommit(bool leaving = false);
void deViewChanges();
// Finishes a commit that was stopped after its changes reached "Fact": rebuilds the local cube file
// and puts the logged audit trails into the store.
void finishUnfinishedCommit(const QString& cub, const QString& mdb);
// A local commit passes the points (runtime/passing_points.h) "commit" "applied" (the rows are in
// "Fact" but not committed) and "commit" "committed" (the transaction is committed, the cube file
// not yet rebuilt).

}  // namespace vt::vtmain
