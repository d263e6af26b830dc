// The shared ending of the file and report load runs (load_run_end.h).

#include "vm_data_import_ctrl.h"

#include "frm_view_error.h"
#include "import_private.h"
#include "load_run_end.h"
#include "rebuild_mark.h"

#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "ui/controls/basic.h"
#include "ui/controls/treeview.h"

#include <QFile>
#include <algorithm>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

QString stamp() { return formatDate(now(), QStringLiteral("General Date")); }

}  // namespace

// Groups stay in the order their headings were first met, and a heading seen again adds its line
// to the existing group.
void addFigure(std::vector<FigureGroup>& groups, const QString& heading, const QString& line) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const FigureGroup& g) { return g.heading == heading; });
    // The iterator returned by the insertion replaces the old one, since growing the vector may
    // move its elements.
    if (group == groups.end()) group = groups.insert(groups.end(), FigureGroup{heading, {}});
    group->lines << line;
}

QString calculatedCellReason(const QString& calcCellName) {
    return QStringLiteral("Not loaded: the calculated cell '") + calcCellName + QStringLiteral("' computes this figure.");
}

QString loadedUnderCalculatedCell(const QString& calcCellName) {
    return QStringLiteral("Loaded, though the calculated cell '") + calcCellName +
           QStringLiteral("' computes what the cube shows for these figures");
}

// Rebuilds the cube and reports through rebuildPending whether the committed rows still wait for a
// rebuild. With no rebuild asked for, the answer is simply whether the mark was written. Otherwise
// it turns false only when the cube was built, buildError stayed empty, the structure was stored
// and the mark was cleared. For example, with markWritten true and structureStored false the cube
// is rebuilt, but the mark stays and rebuildPending remains true.
void VmDataImportCtrl::rebuildAfterLoad(LoadRunEnding& end, QString& buildError, bool& rebuildPending) {
    rebuildPending = end.markWritten;
    if (!end.rebuild) return;
    const QString what = QStringLiteral("rebuilding the cube");
    // The order of the tests matters: buildError is filled in by the step itself, so it can be
    // judged only after the step has run.
    if (end.after.run(what, [&] { rebuildAndReconnect(end.tree, end.appFolder, end.factPath, end.auditing, buildError); }) &&
        buildError.isEmpty() && end.structureStored)
        rebuildPending = !end.after.run(what, [&] { clearRebuildMark(end.factPath); });
    if (buildError.isEmpty()) return;
    end.tree->nodes().add(end.root, tvwChild, QString(), buildError);
    // The second argument of addToAudit leaves the date out, hence the negated flag.
    if (end.auditing) addToAudit(buildError + QStringLiteral(" :"), !end.buildErrorDated);
}

void VmDataImportCtrl::showLoadSummary(const LoadRunEnding& end) {
    Nodes& nodes = end.tree->nodes();
    if (end.showSummary) {
        nodes.add(end.root, tvwChild, QString(), end.status + QStringLiteral(" - ") + stamp());
        const QString texts[] = {QStringLiteral("Records Processed : ") + QString::number(end.processed),
                                 QStringLiteral("Records Loaded : ") + QString::number(end.loaded),
                                 QStringLiteral("Records Not Loaded : ") + QString::number(end.notLoaded)};
        for (const QString& t : texts) nodes.add(end.root, tvwChild, QString(), t);
        if (end.auditing) {
            addToAudit(texts[0], true);
            // Only the audit text varies; the tree shows texts[1] in either case. With 12 rows
            // loaded the audit reads "Records Loaded :  12" with two spaces when the cube is
            // rebuilt, and with one space otherwise.
            addToAudit(end.spacedLoadedAudit && end.rebuild ? QStringLiteral("Records Loaded :  ") + QString::number(end.loaded)
                                                            : texts[1],
                       true);
            addToAudit(texts[2], true);
        }
    }
    // The figures named for a reason are read on the page as it is: each group open, one line a figure.
    for (const FigureGroup& group : end.figureGroups) {
        // These groups lie outside the showSummary test, so a run that shows no counters still
        // names its figures.
        Node* heading = nodes.add(end.root, tvwChild, QString(), group.heading);
        for (const QString& line : group.lines) nodes.add(heading, tvwChild, QString(), line);
        heading->setExpanded(true);
    }
}

// Ends a run whose rows are committed. A failure from here on cannot undo them, so the failures
// are gathered in end.after, the remaining steps still run, and the person is told once at the
// end.
void VmDataImportCtrl::endLoadRun(LoadRunEnding& end) {
    QString buildError;
    bool rebuildPending = false;
    rebuildAfterLoad(end, buildError, rebuildPending);
    showLoadSummary(end);
    if (end.auditing) addToAudit(end.status);
    // The audit file is let go after its last line, the status, and before the trail is stored or
    // the log deleted below.
    auditFile_.reset();
    forms(deliverable()).get<frmViewError>().errorFile = end.errorPath;
    end.viewAudit->setEnabled(end.auditChecked);
    end.viewErrors->setEnabled(end.errorsChecked && fileExists(end.errorPath));
    *end.loadDone = true;
    butFinish->setEnabled(true);
    butBack->setEnabled(true);
    for (CommandButton* b : end.disableAtEnd) b->setEnabled(false);
    // Without a stored trail there is nothing to view, so the button goes off again and the
    // leftover log is removed. Errors of that removal are ignored so that the buttons and the
    // hourglass are still put right.
    if (end.auditing && !end.after.run(QStringLiteral("storing the audit trail"), [&] { storeAuditTrail(); })) {
        end.viewAudit->setEnabled(false);
        ignoreErrors([&] {
            if (QFile::exists(auditLogPath)) deleteFile(auditLogPath);
        });
    }
    // These lines are read before buildError is noted, which keeps the builder's error from
    // appearing twice in the tree while the closing message still takes account of it.
    for (const QString& line : end.after.lines()) end.tree->nodes().add(end.root, tvwChild, QString(), line);
    // The builder's own error has its node above.
    if (!buildError.isEmpty()) end.after.note(QStringLiteral("rebuilding the cube"), buildError);
    end.root->setExpanded(true);
    UnShowHourglass(true);
    for (CommandButton* b : end.enableAtEnd) b->setEnabled(true);
    // Told last, when the tree, the hourglass and the buttons are already in their final state.
    if (end.after.failed()) refuse(end.after.message(rebuildPending));
}

// enabledBefore must hold one entry for each button, in the same order, because the loop reads
// both by one index. loadDone is not touched here.
void VmDataImportCtrl::endFailedLoadRun(ui::TreeView* tree, ui::Node* root, bool removeAuditLog,
                                        const std::vector<ui::CommandButton*>& buttons, const std::vector<bool>& enabledBefore,
                                        const QString& message) {
    auditFile_.reset();
    if (removeAuditLog && QFile::exists(auditLogPath)) deleteFile(auditLogPath);
    tree->nodes().add(root, tvwChild, QString(), QStringLiteral("Data Import Failed - ") + stamp());
    root->setExpanded(true);
    UnShowHourglass(true);
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->setEnabled(enabledBefore[i]);
    refuse(message);
}

}  // namespace vt::dataimport
