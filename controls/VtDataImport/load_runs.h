#pragma once
// The state of one run of "Execute Data Load" on each route (load_run.cpp, report_load.cpp), and
// the co-ordinates and value of one data cell as the report analysis reads them from its detail
// sheets for the report route.

#include "fact_writer.h"
#include "line_loader.h"
#include "line_parser.h"
#include "load_error_log.h"
#include "load_run_end.h"

#include "model/model_types.h"
#include "runtime/error.h"
#include "sheet/fwd.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vt::ui {
class CommandButton;
class Node;
}  // namespace vt::ui

namespace vt::dataimport {

struct ReportCellInfo {
    QStringList Dimensions;      // dimension names, the measures dimension's among them
    QStringList Members;         // member names
    QStringList MemberCaptions;  // member captions (the measure's caption names its "Fact" column)
    double Data = 0;
    int MeasureInd = -1;         // the position of the measures dimension's entry
};

struct ReportRun {
    QString appFolder, factPath;
    FactWriter fact;
    bool auditing = false;
    LoadMode mode = LoadMode::Overwrite;
    std::vector<ui::CommandButton*> buttons;
    std::vector<bool> enabledBefore;
    ui::Node* root = nullptr;
    bool newMembers = false;  // members were pending when the run began
    bool structureChanged = false;
    bool factChanged = false;
    bool stopped = false;  // "Stop on errors!" met a cell it could not load
    QString lastShown;
    QString status = QStringLiteral("Data Import Completed");
    int64_t processed = 0, loaded = 0, notLoaded = 0;
    // The cells to visit: those the analysis found loadable and those a calculated cell computes,
    // which are named and counted as not loaded.
    sheet::RangeRef cells;
    int errorChoice = 0;
    QString errorPath;
    bool logErrors = false;
    std::unique_ptr<LoadErrorLog> errors;
    bool logFailed = false;  // the error log could not be written: the run is undone
    // The members added to the cube model by this run, taken out again when the run is undone.
    std::vector<std::pair<HierarchyRef, MemberRef>> created;
    // The cube's definition with its new members, stored once the rows are committed.
    QString definitionFile;
    // The disk full or the fact database locked by another process.
    std::optional<VtError> storageFailure;
    // The figures a calculated cell computes, by the cell's name in the order first met.
    std::vector<FigureGroup> calculated;
};

struct FileRun {
    QString appFolder, factPath;
    FactWriter fact;
    // Holds the cube file open: it goes before the cube is rebuilt.
    std::optional<LineParser> parser;
    LineLoader::Settings settings;
    LineLoader::Outcome outcome;
    std::vector<ui::CommandButton*> buttons;
    std::vector<bool> enabledBefore;
    ui::Node* root = nullptr;
    ui::Node* progressNode = nullptr;
    QString status = QStringLiteral("Data Import Completed");
    QString errorPath;
    bool logErrors = false;
    bool logFailed = false;  // the error log could not be written: the load is undone
    // The disk full or the fact database locked by another process.
    std::optional<VtError> storageFailure;
    // The figures written where a calculated cell computes what the cube shows, by the cell's name,
    // and the members of the lines' fields as the cube model holds them.
    std::vector<FigureGroup> calculated;
    QHash<QString, MemberRef> members;
};

}  // namespace vt::dataimport
