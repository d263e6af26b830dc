#pragma once
// What the two load runs (a delimited file, a report) do once their rows are in the fact
// database: the cube rebuilt and the session reopened, the counters shown and audited, the audit
// trail stored, the wizard's buttons put back and the person told of anything that failed after
// the rows were committed. A run whose rows could not be written ends with endFailedLoadRun.
//
//   LoadRunEnding end;
//   end.tree = trvProgress; end.root = root; ...   // what the route ran and how it shows it
//   endLoadRun(end);

#include "after_commit.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vt::ui {
class CommandButton;
class Node;
class TreeView;
}  // namespace vt::ui

namespace vt::dataimport {

// Figures the run names for a reason of their own (not an error of the input), such as those a
// calculated cell computes: shown under the counters as an open node holding one line per figure.
struct FigureGroup {
    QString heading;
    QStringList lines;
};

struct LoadRunEnding {
    ui::TreeView* tree = nullptr;
    ui::Node* root = nullptr;
    bool auditing = false;
    QString status;
    int64_t processed = 0, loaded = 0, notLoaded = 0;
    // The counters are shown and audited.
    bool showSummary = false;
    // The cube is rebuilt from the fact database and the session opened again.
    bool rebuild = false;
    // The committed rows carry the rebuild mark, cleared once the cube is rebuilt and its
    // structure stored.
    bool markWritten = false;
    bool structureStored = true;
    // The builder's error goes into the audit log with the date (the file route) or without.
    bool buildErrorDated = false;
    // The file route audits the loaded count of a rebuilt cube as "Records Loaded :  N".
    bool spacedLoadedAudit = false;
    QString appFolder, factPath, errorPath;
    std::vector<FigureGroup> figureGroups;
    // The view buttons follow their check boxes.
    ui::CommandButton* viewAudit = nullptr;
    bool auditChecked = false;
    ui::CommandButton* viewErrors = nullptr;
    bool errorsChecked = false;
    // Set once the run has ended; the wizard's Finish needs it.
    bool* loadDone = nullptr;
    // Disabled when the run ends (before the audit trail is stored) and enabled at its very end.
    std::vector<ui::CommandButton*> disableAtEnd, enableAtEnd;
    // Steps after the commit that already ran (the new structure stored).
    AfterCommit after;
};

// Adds a figure's line to the group of that heading, made when it is the first.
void addFigure(std::vector<FigureGroup>& groups, const QString& heading, const QString& line);

// Why a report's figure is not loaded: a calculated cell computes it.
QString calculatedCellReason(const QString& calcCellName);
// The heading of the figures a file load wrote where a calculated cell computes what the cube shows.
QString loadedUnderCalculatedCell(const QString& calcCellName);

}  // namespace vt::dataimport
