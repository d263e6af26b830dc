// Execute Data Load of the report route: the pending new members created in the cube (model,
// hierarchy tables, the report's member path details), the data cells to process written into
// "Fact" by the load mode, then the cube's definition saved to the store, the local cube rebuilt,
// the session reopened and the audit log stored.
//
// As on the file route, everything written to the fact database is one transaction: a run that
// fails part way leaves "Fact" and the hierarchy tables as they were, and the cube's definition in
// the store is saved only once that transaction is committed. The transaction also marks the cube
// file for rebuilding, with the new definition (rebuild_mark.h), so that a run stopped after the
// commit is finished when the cube is next opened. A full disk or a lock held by another process
// undoes the run, the new members included, and leaves the wizard open.
//
// Every data cell is judged alike at the load, whether its members were known or were created
// by the run: a figure that an enabled calculated cell computes is not loaded, and is named with
// that reason in the progress tree, the audit log and the error log, and counted as not loaded.

#include "vm_data_import_ctrl.h"

#include "import_private.h"
#include "load_failure.h"
#include "load_runs.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/paths.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"
#include "runtime/passing_points.h"

#include <QFile>
#include <QSet>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

QString stamp() { return formatDate(now(), QStringLiteral("General Date")); }

const QString kSep = QStringLiteral("#~?@");

Node* childOf(TreeView* tree, Node* root, const QString& text) { return tree->nodes().add(root, tvwChild, QString(), text); }

// Gives every member cell of the second detail sheet that names the member exactly its new path
// details; data cells' own details are left alone.
void rewritePathDetails(const sheet::WorksheetRef& details, const MemberRef& m) {
    if (!details) return;
    const QString path = m->parent() ? m->parent()->fullPathI() + QStringLiteral(".[") + m->name() + QLatin1Char(']')
                                     : QLatin1Char('[') + m->name() + QLatin1Char(']');
    const QString text = m->name() + kSep + path + kSep + m->caption();
    const sheet::RangeRef cells = details->Cells();
    const sheet::RangeRef first = cells->Find(Variant(m->name() + QStringLiteral("#~")), nullptr, sheet::xlValues, sheet::xlPart);
    if (!first) return;
    QSet<QString> seen;
    std::vector<sheet::RangeRef> matches;
    for (sheet::RangeRef c = first; c && !seen.contains(c->Address()); c = cells->FindNext(c)) {
        seen.insert(c->Address());
        matches.push_back(c);
    }
    for (const sheet::RangeRef& c : matches) {
        const QStringList fields = c->Value().toString().split(kSep);
        if (fields.size() == 3 && fields.at(0) == m->name()) c->setValue(Variant(text));
    }
}

// "Dimension - caption" for each co-ordinate, the measure's among them.
QString keyText(const ReportCellInfo& info) {
    QStringList parts;
    for (int j = 0; j < info.Dimensions.size(); ++j)
        parts << info.Dimensions.at(j) + QStringLiteral(" - ") + info.MemberCaptions.value(j);
    return parts.join(QStringLiteral(" : "));
}

FactRecord factRecordOf(const ReportCellInfo& info) {
    FactRecord record;
    for (int j = 0; j < info.Dimensions.size(); ++j) {
        if (j == info.MeasureInd) continue;
        const QString& dimName = info.Dimensions.at(j);
        (dimName.contains(QLatin1Char(' ')) ? record.scanned : record.conditions).push_back({dimName, info.Members.value(j)});
    }
    record.measures.push_back({info.MemberCaptions.value(info.MeasureInd), info.Data});
    return record;
}

LoadMode chosenMode(bool initCube, bool overwrite, bool append) {
    return initCube ? LoadMode::Initialise : overwrite ? LoadMode::Overwrite : append ? LoadMode::Append : LoadMode::Reverse;
}

}  // namespace

bool VmDataImportCtrl::readReportCell(const sheet::RangeRef& cell, ReportCellInfo& info) {
    // The report analysis gives each data cell's co-ordinates; a cell with one missing, or whose
    // value is no number, cannot be placed.
    cellInfo details;
    details.MeasureInd = -1;
    if (!GetCellDetails(cell, details, true) || details.MeasureInd < 0) return false;
    info.Dimensions = details.Dimensions;
    info.Members = details.Members;
    info.MemberCaptions = details.MemberCaptions;
    info.Data = details.Data;
    info.MeasureInd = details.MeasureInd;
    return true;
}

QString VmDataImportCtrl::calcCellComputing(const ReportCellInfo& info) {
    // The members as the cube model now holds them, those this run created among them.
    MemberCollection members;
    for (int i = 0; i < info.Dimensions.size(); ++i) {
        const MemberRef m = GetDimensionMember(cubeModel->memberByCaption(info.MemberCaptions.value(i)), info.Dimensions.at(i));
        if (!m) return QString();
        members.add(m);
    }
    const CalculatedCellRef calc = cubeModel->calcCellAffecting(members);
    return calc ? calc->name() : QString();
}

// The error log must be named when errors are ignored, and a log file the user has not chosen is
// written only where the user agrees.
bool VmDataImportCtrl::reportRunAccepted() {
    if (cmbErrorReports->listIndex() == 0 && edterrorLogReports->text().isEmpty()) {
        refuse(QStringLiteral("You must specify an error log file when ignoring errors."));
        return false;
    }
    return edterrorLogReports->text().isEmpty() || (chkErrorReports->value() != 1 && cmbErrorReports->listIndex() != 0) ||
           logFileAccepted(true);
}

void VmDataImportCtrl::startReportAudit(ReportRun& run) {
    run.auditing = chkAuditReports->value() == 1;
    run.mode = chosenMode(initCube, overwriteData, appendData);
    if (!run.auditing) return;
    auditLogPath = common::getATempFileName(deliverable());
    addToAudit(QString());
    addToAudit(QStringLiteral("START "));
    addToAudit(QStringLiteral("Importing from Excel Report"), true);
    addToAudit(QStringLiteral("Cube Name : ") + cubeModel->name(), true);
    static const char* modeText[] = {"Initialising Cube", "Overwriting Data", "Appending Data", "Reversing Data"};
    addToAudit(QString::fromLatin1(modeText[static_cast<int>(run.mode)]), true);
}

void VmDataImportCtrl::createPendingMembers(ReportRun& run) {
    Node* membersNode = childOf(&*trvProgressReports, run.root, QStringLiteral("Creating new members... 0%"));
    doEvents();
    int total = 0;
    for (const NewDimensionMembersRef& d : *pendingNewMembers()) total += std::max(0, d->NewMembersCount);
    const double step = 100.0 / total;
    double progress = 0;
    if (run.auditing) addToAudit(QStringLiteral("Creating new members :-"));
    for (const NewDimensionMembersRef& d : *pendingNewMembers()) {
        if (d->NewMembersCount <= 0) continue;
        if (run.auditing) addToAudit(QStringLiteral("Dimension name : ") + d->DimensionName, true);
        const DimensionRef dim = GetDimObject(d->DimensionName);
        if (!dim) continue;
        const HierarchyRef hier = dim->hierarchyAt(1);
        const QString table = dim->name() + hier->name();
        for (int k = 1; k <= d->NewMembersCount; ++k) {
            const NewMemberRef details = GetNewMemDetails(dim->name(), d->newMembers()->Item(k)->MemCaption);
            if (!details) continue;
            auto m = std::make_shared<Member>();
            m->setName(details->MemName);
            m->setCaption(details->MemCaption);
            QString entry = QStringLiteral("Caption : ") + m->caption() + QStringLiteral("  --  ") + QStringLiteral("Name : ") + m->name();
            if (hier->levelAt(1)->addMember(m)) {
                run.structureChanged = true;
                run.created.emplace_back(hier, m);
                if (details->MemParentObj) m->setParent(details->MemParentObj);
                run.fact.addMemberRow(table, m->name(), m->caption(), details->MemParentObj ? details->MemParentObj->name() : QString());
                rewritePathDetails(repDetails_ ? repDetails_->DataSheetHidden2 : nullptr, m);
                if (m->parent()) entry += QStringLiteral(" -- ") + QStringLiteral("Parent : ") + m->parent()->fullCaption();
            } else {
                entry = QStringLiteral("<<FAILED TO ADD MEMBER>> - ") + entry;
            }
            if (run.auditing) addToAudit(entry, true);
            // The pending members keep their parents until the rows are committed: a run that is
            // undone leaves them as they were.
            progress += step;
            const QString text =
                QStringLiteral("Creating new members... ") + formatNumber(progress, QStringLiteral("###0.00")).trimmed() + QLatin1Char('%');
            membersNode->setText(text);
            if (text != run.lastShown) {
                run.lastShown = text;
                doEvents();
            }
        }
    }
    membersNode->setText(QStringLiteral("Creating new members... 100%"));
    doEvents();
    if (run.auditing) addToAudit(QStringLiteral("\r"), true);
}

// A cell not loaded: counted, logged with its reason, and, when it is an error, with "Stop on
// errors" the end of the run. True when the run stops.
bool VmDataImportCtrl::reportCellNotLoaded(ReportRun& run, const sheet::RangeRef& cell, const QString& why, bool error) {
    ++run.notLoaded;
    if (run.logErrors) {
        if (!run.errors)
            run.errors = std::make_unique<LoadErrorLog>(run.errorPath, QStringLiteral("Importing data from excel report error(s) :"));
        QStringList lines{QStringLiteral("Error in cell ") + cell->Address() + QStringLiteral(" : Cell value = ") +
                          cell->Text().toString()};
        if (!why.isEmpty()) lines << why;
        onError([&] { run.errors->add(lines); },
                [&](const VtError& e) {
                    run.logFailed = true;
                    throw e;
                });
    }
    if (!error || run.errorChoice != 1) return false;
    run.status = QStringLiteral("Data import halted");
    run.stopped = true;
    return true;
}

// Writes one data cell into "Fact"; false when the run stops at it.
bool VmDataImportCtrl::loadReportCell(ReportRun& run, const sheet::RangeRef& cell) {
    ++run.processed;
    ReportCellInfo info;
    if (!readReportCell(cell, info)) return !reportCellNotLoaded(run, cell, QString());
    const QString key = keyText(info) + QStringLiteral(" = ") + cell->Text().toString();
    if (const QString calc = calcCellComputing(info); !calc.isEmpty()) {
        // Not an error of the report: the run goes on whatever the error choice.
        reportCellNotLoaded(run, cell, calculatedCellReason(calc), false);
        addFigure(run.calculated, calc, cell->Worksheet()->Name() + QLatin1Char('!') + cell->Address() + QStringLiteral(" : ") + key);
        if (run.auditing) addToAudit(key + QStringLiteral(" : ") + calculatedCellReason(calc), true);
        return true;
    }
    if (!run.fact.write(factRecordOf(info), run.mode)) return !reportCellNotLoaded(run, cell, tooLargeText());
    if (run.auditing) addToAudit(QString::number(run.loaded + 1) + QStringLiteral(": ") + key, true);
    run.factChanged = true;
    ++run.loaded;
    return true;
}

void VmDataImportCtrl::loadReportCells(ReportRun& run) {
    Node* importNode = childOf(&*trvProgressReports, run.root, QStringLiteral("Importing... 0%"));
    if (!run.cells) {
        importNode->setText(QStringLiteral("Importing... No data to import!"));
        doEvents();
        return;
    }
    const long long count = run.cells->Count();
    const double step = 100.0 / static_cast<double>(count);
    double progress = 0;
    if (run.mode == LoadMode::Initialise) {
        if (run.auditing) addToAudit(QStringLiteral("Clearing Fact Table"));
        if (run.fact.clear() > 0) run.factChanged = true;
    }
    if (run.auditing) addToAudit(QStringLiteral("Importing Data"));
    for (long long i = 1; i <= count; ++i) {
        if (!loadReportCell(run, run.cells->Cells(i))) break;
        progress += step;
        const QString text = QStringLiteral("Importing... ") + formatNumber(progress, QStringLiteral("###0.00")) + QLatin1Char('%');
        importNode->setText(text);
        if (text != run.lastShown) {
            run.lastShown = text;
            doEvents();
        }
    }
    if (!run.stopped) importNode->setText(QStringLiteral("Importing... 100%"));
}

// Until the cube file is rebuilt from them, the committed rows carry a mark, with the cube's new
// definition when members were added.
void VmDataImportCtrl::commitReportRun(ReportRun& run) {
    QByteArray definition;
    if (run.structureChanged) {
        run.definitionFile = common::getATempFileName(deliverable());
        cubeModel->Save(run.definitionFile, false);
        QFile saved(run.definitionFile);
        if (!saved.open(QIODevice::ReadOnly))
            raiseError(75, QStringLiteral("The cube's definition cannot be read back: ") + run.definitionFile);
        definition = saved.readAll();
    }
    if (run.structureChanged || run.factChanged) run.fact.markRebuild(definition);
    run.fact.commit();
}

void VmDataImportCtrl::storeNewStructure(ReportRun& run, LoadRunEnding& end) {
    if (!run.structureChanged) return;
    childOf(&*trvProgressReports, run.root, QStringLiteral("Saving new structure... - ") + stamp());
    doEvents();
    if (run.auditing) addToAudit(QStringLiteral("Saving new structure"));
    end.structureStored = end.after.run(QStringLiteral("storing the cube's new structure"), [&] {
        applicationStore().addItem(storePath, loadedCubeName, run.definitionFile, ftype_models);
    });
    if (!end.structureStored) return;
    childOf(&*trvProgressReports, run.root, QStringLiteral("New structure saved... - ") + stamp());
    doEvents();
    if (run.auditing) addToAudit(QStringLiteral("New structure saved"));
}

void VmDataImportCtrl::butRunReports_Click() {
    trap(site(this), "Private Sub butRunReports_Click()", [&] {
        if (!reportRunAccepted()) return;
        ReportRun run;
        run.appFolder = parentFolder(localCubePath) + QLatin1Char('/');
        run.buttons = {&*butRunReports, &*butViewAuditReports, &*butViewErrorsReports, &*butFinish, &*butCancel, &*butBack};
        for (CommandButton* b : run.buttons) {
            run.enabledBefore.push_back(b->enabled());
            b->setEnabled(false);
        }
        ShowHourglass();
        if (!openFactDatabase(run.fact, run.appFolder, run.factPath)) {
            butRunReports->setEnabled(true);
            return;
        }
        struct CloseAudit {
            VmDataImportCtrl* c;
            ~CloseAudit() { c->auditFile_.reset(); }
        } closeAudit{this};
        struct RemoveDefinition {
            QString& path;
            ~RemoveDefinition() {
                if (!path.isEmpty()) ignoreErrors([&] { deleteFile(path); });
            }
        } removeDefinition{run.definitionFile};
        startReportAudit(run);
        trvProgressReports->nodes().clear();
        run.root = trvProgressReports->nodes().add(QString(), QStringLiteral("Data Import Started - ") + stamp());
        run.root->setExpanded(true);
        doEvents();
        run.newMembers = AnyNewMembers();
        if (repDetails_)
            run.cells = report::unite(repDetails_->RecordsToProcessRange,
                                      subtractRange(repDetails_->RecordsToProcessRange, repDetails_->CalculatedCellsRange));
        run.errorChoice = cmbErrorReports->listIndex();
        run.errorPath = edterrorLogReports->text();
        run.logErrors = !run.errorPath.isEmpty() && (chkErrorReports->value() == 1 || run.errorChoice == 0);

        // New members and data cells: one transaction of the fact database.
        onError(
            [&] {
                run.fact.begin();
                if (run.newMembers) createPendingMembers(run);
                loadReportCells(run);
                commitReportRun(run);
            },
            [&](const VtError& e) {
                if (!isStorageFailure(e) && !run.logFailed) throw e;
                run.storageFailure = e;
            });
        run.fact.close();
        if (run.storageFailure) {
            // Nothing was loaded: the cube model, the pending new members and the wizard stay as they
            // were before the run.
            for (auto it = run.created.rbegin(); it != run.created.rend(); ++it) it->first->deleteMember(it->second);
            endFailedLoadRun(&*trvProgressReports, run.root, run.auditing, run.buttons, run.enabledBefore,
                             run.logFailed ? logFailureText(run.errorPath) : storageFailureText(*run.storageFailure, run.factPath));
            return;
        }
        if (run.structureChanged || run.factChanged) passPoint("load", QStringLiteral("committed"));

        // The rows are committed: whatever fails from here on, the data is loaded.
        if (run.newMembers) pendingNewMembers() = std::make_shared<NewMembersCollection>();
        LoadRunEnding end;
        storeNewStructure(run, end);
        end.tree = &*trvProgressReports;
        end.root = run.root;
        end.auditing = run.auditing;
        end.status = run.status;
        end.processed = run.processed;
        end.loaded = run.loaded;
        end.notLoaded = run.notLoaded;
        end.rebuild = run.newMembers || run.loaded > 0 || run.factChanged;
        end.showSummary = end.rebuild || run.cells;
        end.markWritten = run.structureChanged || run.factChanged;
        end.appFolder = run.appFolder;
        end.factPath = run.factPath;
        end.errorPath = run.errorPath;
        for (FigureGroup& g : run.calculated) {
            g.heading = QStringLiteral("Records Not Loaded, computed by the calculated cell '") + g.heading + QStringLiteral("' : ") +
                        QString::number(g.lines.size());
            end.figureGroups.push_back(g);
        }
        end.viewAudit = &*butViewAuditReports;
        end.auditChecked = chkAuditReports->value() == 1;
        end.viewErrors = &*butViewErrorsReports;
        end.errorsChecked = chkErrorReports->value() == 1;
        end.loadDone = &reportLoadDone;
        end.disableAtEnd = {&*butCancel};
        end.enableAtEnd = {&*butRunReports};
        endLoadRun(end);
    });
}

}  // namespace vt::dataimport
