#pragma once
// cubFile: the local cube builder. It turns a cube model into the cube's fact database (a table
// per hierarchy, "Fact" with the data and the data entry change table "deFact") and the local
// cube file built from that database.
//
// Callers create one, set the cube and the paths, call execute once with the steps they want and
// show lastError when the result is not cuberrorsuccess:
//
//     vt::cubFile builder;
//     builder.setTheCube(cube);
//     builder.setTheMDB(appDir + "/Sales.VTF");
//     builder.setTheCub(appDir + "/Sales.CUB");
//     builder.setTheProvider("MSOLAP.2");
//     if (builder.execute(vt::CREATE_MDB | vt::MAKE_CUB | vt::CREATE_DATA_ENTRY_TABLE | vt::RETAIN_DATA)
//             != vt::cuberrorsuccess)
//         show(builder.lastError());
//
// execute prepares the model first, and these changes stay in the caller's cube: the measures
// dimension is named "Measures", levels without members are deleted, time dimensions lose their
// parent-child mark. A parent-child dimension that is built as regular (more than one hierarchy,
// or one level only) is marked parent-child again before execute returns.
//
// The steps and checks below are the builder's own procedures; the build calls them in order and
// the tests call them one by one. Each opens the fact database itself and closes it before it
// returns.

#include "model/cube.h"
#include "model/dimension.h"
#include "runtime/deliverable.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vt::dao {
class Database;
class TableDef;
}  // namespace vt::dao

namespace vt::makecub {
// The deliverable's context (error trap, project name "VtMakeCub").
vt::DeliverableContext& deliverable();
}  // namespace vt::makecub

namespace vt {

// The steps execute runs, a bit set.
enum eMakeCubOptions : int32_t {
    INITIALIZE_FACT = 1,          // empty the fact table
    CREATE_MDB = 2,               // create or rebuild the fact database
    MAKE_CUB = 4,                 // build the local cube file
    CREATE_DATA_ENTRY_TABLE = 8,  // the database step (re)creates "deFact"
    RETAIN_DATA = 16,             // the database step keeps the file and "Fact" with its rows
    UPDATE_CUBE = 32,             // accepted; no step reads it
};

// The result of execute.
enum eCubFileErrors : int32_t {
    cuberrorsuccess = 0,
    cubErrorCannotInitialize = 1,
    cubErrorInvalidMDB = 2,
    cubErrorNoFactTable = 3,
    cubErrorCannotCreateCub = 4,
    cubErrorFailMakeCube = 5,
    cubErrorMDBLocked = 6,
    cubErrorFailUpdateCube = 7,
    cubErrorInvalidHierarchyDimension = 8,
    cubErrorNoMeasureDimension = 9,
    cubErrorNoMeasures = 10,
    cubErrorDimensionWithNoHierarchy = 11,
    cubErrorHierarchyWithNoLevel = 12,
    cubErrorCubNotCreated = 13,
};

class cubFile : public Object {
public:
    CubeRef theCube() const { return theCube_; }
    void setTheCube(const CubeRef& cube) { theCube_ = cube; }
    const QString& theMDB() const { return theMDB_; }
    void setTheMDB(const QString& path) { theMDB_ = path; }
    const QString& theCub() const { return theCub_; }
    void setTheCub(const QString& path) { theCub_ = path; }
    const QString& theProvider() const { return theProvider_; }
    void setTheProvider(const QString& provider) { theProvider_ = provider; }
    bool debugMode() const { return debugMode_; }
    void setDebugMode(bool on) { debugMode_ = on; }
    // The error text of the last execute; empty after success.
    const QString& lastError() const { return lastError_; }

    // Runs the build: model preparation, the structure check, then the database step
    // (CREATE_MDB), the fact table emptying (INITIALIZE_FACT) and the cube file step (MAKE_CUB),
    // each only when its bit is set and every earlier requested step succeeded.
    eCubFileErrors execute(int32_t doWhat);

    // --- The fact database -------------------------------------------------------------------
    // Creates or rebuilds the fact database from the model: 0, 2 (the file cannot be created),
    // 6 (the existing "deFact" cannot be deleted) or 4 (any other failure; lastError tells why).
    eCubFileErrors createMDB();
    // Empties "Fact": 0, 2 (no database file) or 3 (no table "Fact").
    eCubFileErrors initializeFACT();
    // True when the database has a table of that name, letter case ignored.
    static bool tableExists(dao::Database& theDB, const QString& tableName);
    // True when the table has a field of exactly that name.
    static bool fieldExists(dao::TableDef& theTable, const QString& fieldName);

    // --- Keeping "Fact" in line with the model -----------------------------------------------
    // Carries the new names of renamed members and measures into "Fact". False when the step
    // failed (lastError tells why); the build must then stop before fixFact.
    bool checkFactForRenamedMembers();
    // Gives the columns of renamed dimensions in "Fact" and "deFact" their dimension's current
    // name, values kept, so that the schema check does not take them for new dimensions and fixFact
    // does not drop them. False when the step failed (lastError tells why).
    bool checkFactForRenamedDimensions();
    // Removes the columns of vanished measures and dimensions and the rows of vanished members.
    // False when the step failed (lastError tells why).
    bool fixFact();
    // True when "Fact" holds, or now holds, a row whose members are all leaves; False when the
    // database file or "Fact" is missing, or the check failed.
    bool checkForRecordInFactTable();
    // The caption of the member of that exact name in the hierarchy, or "".
    static QString nameToCaption(const HierarchyRef& aHier, const QString& aName);
    // aMem when a member of theList has exactly its name, else nothing.
    static MemberRef getMemberFromList(const MemberCollection& theList, const MemberRef& aMem);

    // --- The cube file step and the structure check ------------------------------------------
    // Defined by the sources of the cube file step (see CMakeLists.txt).
    eCubFileErrors makeCub();
    bool checkStructure();

    // The flags of the current run: set from the options at the start of every run.
    bool buildDataEntryTable() const { return buildDataEntryTable_; }
    bool retainData() const { return retainData_; }
    void setRetainData(bool keep) { retainData_ = keep; }

private:
    eCubFileErrors runSteps(int32_t doWhat, std::vector<DimensionRef>& restoreList);
    eCubFileErrors prepareModel(std::vector<DimensionRef>& restoreList);
    eCubFileErrors buildFactDatabase();
    // After a successful run: the former names of renamed members, or of renamed dimensions, are
    // no longer needed.
    void forgetFormerNames();
    void forgetFormerDimensionNames();

    CubeRef theCube_;
    QString theMDB_;
    QString theCub_;
    QString theProvider_;
    bool debugMode_ = false;
    QString lastError_;
    bool buildDataEntryTable_ = false;
    bool retainData_ = false;
};

}  // namespace vt
