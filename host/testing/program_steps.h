#pragma once
// Steps a person takes in the running program, for tests that walk through the work as a person
// does: the cube designed in the cube wizard, data loaded with profiles and from reports, pivot
// tables, data entry worksheets and briefing books made, the store's items opened, documented,
// backed up and restored. Each step acts only through real input on the window and the real
// dialogs, checks what a person would see on the way (no message where none belongs), and leaves a
// picture of the screen where `picturesFolder` is set.
//
//     class MyTest : public vt::host::test::ProgramSteps {};
//     TEST_F(MyTest, X) {
//         startProgram();
//         ASSERT_NO_FATAL_FAILURE(newCube("Sales"));
//         addDimension("Region");
//         addMembers("Region", {"Europe", "Asia"});
//         buildCube("Sales");
//     }

#include "host/testing/running_program.h"
#include "model/model_types.h"
#include "sheet/fwd.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vt::ui {
class FormSet;
class TreeView;
namespace testing {
class Simulator;
}
}  // namespace vt::ui
namespace vt::vtmain {
class frmVelmoraModel;
class frmDataLoadingProfile;
}  // namespace vt::vtmain
namespace vt::outside {
class VmExcelCubeCtrl;
}

namespace vt::host::test {

class ProgramSteps : public RunningProgram {
protected:
    // ---- pictures (program_steps.cpp)
    // A picture of the screen after a step, numbered in the order of the steps, in picturesFolder
    // (with "-openbox" after it on a desktop with a window manager; emptied at the first picture).
    // The windows are checked to stand in their places first.
    void picture(const QString& step);
    QString picturesFolder;
    int picturesTaken = 0;

    // ---- the add-in's forms
    static ui::FormSet& addinForms();
    static vtmain::frmVelmoraModel& cubeForm();
    static outside::VmExcelCubeCtrl* cubeWizard();
    static ui::testing::Simulator cubeSim();
    static ui::TreeView* cubeTree();
    static ui::TreeView* memberTree();
    static vtmain::frmDataLoadingProfile& loadForm();

    // ---- the cube wizard (program_steps_cube.cpp)
    // New > Cube, the name typed into the name dialog.
    void newCube(const QString& name);
    // A dimension added with the editor's button; its type is the one the add dialog proposes.
    void addDimension(const QString& name);
    // Top members of a dimension, added with the Add Member button once the dimension is chosen in
    // the structure tree.
    void addMembers(const QString& dimension, const QStringList& names);
    // Children of a member, added through the member's popup menu.
    void addChildren(const QString& parent, const QStringList& names);
    // The calendar of a time dimension: the member list's popup opens the calendar page, whose
    // dates are typed over and whose levels are Year, Quarter and Month.
    void generateCalendar(const QString& dimension, int firstYear, int lastYear);
    // A property of a level: the level's popup opens the properties page, the property is added
    // by name, and the values typed into the grid down its column, one member after the other.
    void addProperty(const QString& level, const QString& name, const QStringList& values);
    // A calculated cell through the calculations wizard: the Measures dimension's popup opens the
    // calculation rules, a measure's popup a custom formula, typed; on the subcube page the time
    // dimension (Time) is narrowed to the last month of a year. The month clicked, which the cell
    // the program stored names.
    QString addCalculatedCell(const QString& measure, const QString& formula, const QString& year);
    // Next checks the design and shows the build page; Build Cube makes the cube file and its
    // fact database, and says so.
    void buildCube(const QString& name);
    // Finish saves the design to the application.
    void finishCube();
    // The cube the wizard shows, null when it is not shown.
    static CubeRef designedCube();
    // Cancel closes the wizard.
    void closeCube();

    // ---- the store (program_steps_store.cpp)
    // An Open command of the add-in menu: the items its dialog lists; the first is opened when
    // `open` holds, else the dialog is cancelled.
    QStringList openFromStore(const QStringList& menu, bool open);
    // The store's items of a kind, by name.
    QStringList storeItems(int32_t type) const;
    // File > Save As, the path typed into the file dialog.
    void saveWorkbookAs(const QString& path);
    // The workbook's tab clicked, by its file name.
    void switchToWorkbook(const QString& fileName);
    // Every workbook closed with File > Close, those not saved without saving.
    void closeAllWorkbooks();
    // Organize: a cube documented; the documentation is a sheet of the spreadsheet.
    void documentCube(const QString& cube);
    // Organize: the cubes backed up into an archive, deleted and restored from the archive; the
    // store's cubes after the deletion and after the restore.
    std::pair<QStringList, QStringList> backUpDeleteAndRestoreCubes(const QString& archive);

    // ---- data loading (program_steps_load.cpp)
    // New > Data Loading Profile on the store's first cube, the file route: the file chosen in a
    // folder of the application folder, the load run; Finish saves the profile under a name.
    void newFileLoadProfile(const QString& folderName, const QString& file, const QString& profile);
    // The data load wizard from its file page on: the file chosen in its folder, the fields
    // matched by their names, the load run.
    void loadFileFromInputPage(const QString& folderName, const QString& file);
    // Open > Data Loading Profile shows the profile at its last step; Execute Data Load loads its
    // file again, Save Loading Profile saves it under the same name, and Finish.
    void loadWithProfileAgain(const QString& profile);
    // New > Data Loading Profile on the store's first cube, the report route over the active
    // sheet (the range proposed is `range`): the analysis marks one cell as naming no member of
    // `dimension`, Add Members creates `member` from that cell, picked on the sheet; the load runs.
    void loadReportAddingMember(const QString& range, const QString& dimension, const QString& member);

    // ---- analysis and data entry (program_steps_analysis.cpp)
    // New > PivotTable on the store's first cube, the layout the wizard proposes: the sheet with
    // the table.
    sheet::WorksheetRef newPivotTable();
    // The point of the cell of a pivot table that shows this text (a failure when none does).
    QPoint pivotCellPoint(const sheet::WorksheetRef& ws, const QString& text);
    // A cell of the sheet's pivot table clicked, then Data > Refresh Data.
    void refreshPivotTable(const sheet::WorksheetRef& ws);
    // New > Data Entry Worksheet on the store's first cube, the layout the wizard proposes: its
    // sheet.
    sheet::WorksheetRef newDataEntrySheet();
    // A double click on the background member in the sheet's corner (B1) picks another from the
    // member tree: `member`, below `parent`.
    void pickEntryMember(const QString& parent, const QString& member);
    // Cells typed over as a person types into cells, each a click, the text and Enter ((column,
    // row) points).
    void typeCells(const std::vector<std::pair<QPoint, QString>>& cells);
    // Data Entry > Commit, which says it succeeded.
    void commitEntries();
    // New > Briefing Book on the store's first cube: a page added and the book saved in the
    // viewer under this file, Finish.
    void newBriefingBook(const QString& file);
};

}  // namespace vt::host::test
