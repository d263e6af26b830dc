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

#include "vm_data_import_ctrl.h"

#include "after_commit.h"
#include "fact_writer.h"
#include "frm_view_audit.h"
#include "frm_view_error.h"
#include "import_private.h"
#include "load_error_log.h"
#include "load_failure.h"
#include "rebuild_mark.h"
#include "report_load.h"

#include "appstore/application_store.h"
#include "common/global.h"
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
#include <optional>
#include <utility>
#include <vector>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

QString stamp() { return formatDate(now(), QStringLiteral("General Date")); }

const QString kSep = QStringLiteral("#~?@");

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

void VmDataImportCtrl::butRunReports_Click() {
    trap(site(this), "Private Sub butRunReports_Click()", [&] {
        const QString appFolder = parentFolder(localCubePath) + QLatin1Char('/');
        if (cmbErrorReports->listIndex() == 0 && edterrorLogReports->text().isEmpty()) {
            refuse(QStringLiteral("You must specify an error log file when ignoring errors."));
            return;
        }
        // A log file the user has not chosen is written only where the user agrees.
        if (!edterrorLogReports->text().isEmpty() && (chkErrorReports->value() == 1 || cmbErrorReports->listIndex() == 0) &&
            !logFileAccepted(true))
            return;
        const std::vector<CommandButton*> runButtons = {&*butRunReports, &*butViewAuditReports, &*butViewErrorsReports,
                                                        &*butFinish,     &*butCancel,           &*butBack};
        std::vector<bool> enabledBefore;
        for (CommandButton* b : runButtons) {
            enabledBefore.push_back(b->enabled());
            b->setEnabled(false);
        }
        ShowHourglass();
        QString factPath;
        FactWriter fact;
        if (!openFactDatabase(fact, appFolder, factPath)) {
            butRunReports->setEnabled(true);
            return;
        }
        const bool auditing = chkAuditReports->value() == 1;
        struct CloseAudit {
            VmDataImportCtrl* c;
            ~CloseAudit() { c->auditFile_.reset(); }
        } closeAudit{this};
        const LoadMode mode = initCube ? LoadMode::Initialise
                              : overwriteData ? LoadMode::Overwrite
                              : appendData   ? LoadMode::Append
                                             : LoadMode::Reverse;
        if (auditing) {
            auditLogPath = common::getATempFileName(deliverable());
            addToAudit(QString());
            addToAudit(QStringLiteral("START "));
            addToAudit(QStringLiteral("Importing from Excel Report"), true);
            addToAudit(QStringLiteral("Cube Name : ") + cubeModel->name(), true);
            static const char* modeText[] = {"Initialising Cube", "Overwriting Data", "Appending Data", "Reversing Data"};
            addToAudit(QString::fromLatin1(modeText[static_cast<int>(mode)]), true);
        }
        Nodes& nodes = trvProgressReports->nodes();
        nodes.clear();
        Node* root = nodes.add(QString(), QStringLiteral("Data Import Started - ") + stamp());
        root->setExpanded(true);
        doEvents();
        auto child = [&](const QString& text) { return nodes.add(root, tvwChild, QString(), text); };

        const bool newMembersFlag = AnyNewMembers();
        bool structureChanged = false;
        bool factChanged = false;
        QString lastShown;
        QString status = QStringLiteral("Data Import Completed");
        int64_t processed = 0, loaded = 0, notLoaded = 0;
        const sheet::RangeRef cells = repDetails_ ? repDetails_->RecordsToProcessRange : nullptr;
        const int errorChoice = cmbErrorReports->listIndex();
        const QString errorPath = edterrorLogReports->text();
        const bool logErrors = !errorPath.isEmpty() && (chkErrorReports->value() == 1 || errorChoice == 0);
        std::unique_ptr<LoadErrorLog> errors;
        // The members added to the cube model by this run, taken out again when the run is undone.
        std::vector<std::pair<HierarchyRef, MemberRef>> created;
        // The cube's definition with its new members, stored once the rows are committed.
        QString definitionFile;
        struct RemoveDefinition {
            QString& path;
            ~RemoveDefinition() {
                if (!path.isEmpty()) ignoreErrors([&] { deleteFile(path); });
            }
        } removeDefinition{definitionFile};
        // The disk full or the fact database locked by another process: the run is undone and the
        // user told why; any other failure takes the error path.
        std::optional<VtError> storageFailure;
        // The error log that cannot be written (a full disk): the run is undone as well.
        bool logFailed = false;
        auto keepStorageFailure = [&](const VtError& e) {
            if (!isStorageFailure(e) && !logFailed) throw e;
            storageFailure = e;
        };

        // New members and data cells: one transaction of the fact database.
        onError(
            [&] {
                fact.begin();
                if (newMembersFlag) {
                    Node* membersNode = child(QStringLiteral("Creating new members... 0%"));
                    doEvents();
                    int total = 0;
                    for (const NewDimensionMembersRef& d : *pendingNewMembers()) total += std::max(0, d->NewMembersCount);
                    const double step = 100.0 / total;
                    double progress = 0;
                    if (auditing) addToAudit(QStringLiteral("Creating new members :-"));
                    for (const NewDimensionMembersRef& d : *pendingNewMembers()) {
                        if (d->NewMembersCount <= 0) continue;
                        if (auditing) addToAudit(QStringLiteral("Dimension name : ") + d->DimensionName, true);
                        const DimensionRef dim = GetDimObject(d->DimensionName);
                        if (!dim) continue;
                        const HierarchyRef hier = dim->hierarchyAt(1);
                        const QString table = dim->name() + hier->name();
                        for (int k = 1; k <= d->NewMembersCount; ++k) {
                            const QString caption = d->newMembers()->Item(k)->MemCaption;
                            const NewMemberRef details = GetNewMemDetails(dim->name(), caption);
                            if (!details) continue;
                            auto m = std::make_shared<Member>();
                            m->setName(details->MemName);
                            m->setCaption(details->MemCaption);
                            const bool added = hier->levelAt(1)->addMember(m);
                            QString entry = QStringLiteral("Caption : ") + m->caption() + QStringLiteral("  --  ") +
                                            QStringLiteral("Name : ") + m->name();
                            if (added) {
                                structureChanged = true;
                                created.emplace_back(hier, m);
                                if (details->MemParentObj) m->setParent(details->MemParentObj);
                                fact.addMemberRow(table, m->name(), m->caption(),
                                                  details->MemParentObj ? details->MemParentObj->name() : QString());
                                rewritePathDetails(repDetails_ ? repDetails_->DataSheetHidden2 : nullptr, m);
                                if (m->parent())
                                    entry += QStringLiteral(" -- ") + QStringLiteral("Parent : ") + m->parent()->fullCaption();
                            } else {
                                entry = QStringLiteral("<<FAILED TO ADD MEMBER>> - ") + entry;
                            }
                            if (auditing) addToAudit(entry, true);
                            // The pending members keep their parents until the rows are committed: a
                            // run that is undone leaves them as they were.
                            progress += step;
                            const QString text = QStringLiteral("Creating new members... ") +
                                                 formatNumber(progress, QStringLiteral("###0.00")).trimmed() + QLatin1Char('%');
                            membersNode->setText(text);
                            if (text != lastShown) {
                                lastShown = text;
                                doEvents();
                            }
                        }
                    }
                    membersNode->setText(QStringLiteral("Creating new members... 100%"));
                    doEvents();
                    if (auditing) addToAudit(QStringLiteral("\r"), true);
                }

                // Data cells.
                Node* importNode = child(QStringLiteral("Importing... 0%"));
                if (!cells) {
                    importNode->setText(QStringLiteral("Importing... No data to import!"));
                    doEvents();
                } else {
                    const long long count = cells->Count();
                    const double step = 100.0 / static_cast<double>(count);
                    double progress = 0;
                    if (mode == LoadMode::Initialise) {
                        if (auditing) addToAudit(QStringLiteral("Clearing Fact Table"));
                        if (fact.clear() > 0) factChanged = true;
                    }
                    if (auditing) addToAudit(QStringLiteral("Importing Data"));
                    bool stopped = false;
                    for (long long i = 1; i <= count; ++i) {
                        const sheet::RangeRef cell = cells->Cells(i);
                        ++processed;
                        ReportCellInfo info;
                        // A cell that is not loaded: counted, logged, and with "Stop on errors" the end.
                        auto notLoadable = [&](const QString& why) {
                            ++notLoaded;
                            if (logErrors) {
                                if (!errors)
                                    errors = std::make_unique<LoadErrorLog>(
                                        errorPath, QStringLiteral("Importing data from excel report error(s) :"));
                                QStringList lines{QStringLiteral("Error in cell ") + cell->Address() +
                                                  QStringLiteral(" : Cell value = ") + cell->Text().toString()};
                                if (!why.isEmpty()) lines << why;
                                onError([&] { errors->add(lines); },
                                        [&](const VtError& e) {
                                            logFailed = true;
                                            throw e;
                                        });
                            }
                            if (errorChoice != 1) return false;
                            status = QStringLiteral("Data import halted");
                            stopped = true;
                            return true;
                        };
                        if (!readReportCell(cell, info)) {
                            if (notLoadable(QString())) break;
                            continue;
                        }
                        FactRecord record;
                        QString key;
                        for (int j = 0; j < info.Dimensions.size(); ++j) {
                            if (j > 0) key += QStringLiteral(" : ");
                            key += info.Dimensions.at(j) + QStringLiteral(" - ") + info.MemberCaptions.value(j);
                            if (j == info.MeasureInd) continue;
                            const QString& dimName = info.Dimensions.at(j);
                            (dimName.contains(QLatin1Char(' ')) ? record.scanned : record.conditions)
                                .push_back({dimName, info.Members.value(j)});
                        }
                        record.measures.push_back({info.MemberCaptions.value(info.MeasureInd), info.Data});
                        if (!fact.write(record, mode)) {
                            if (notLoadable(tooLargeText())) break;
                            continue;
                        }
                        if (auditing)
                            addToAudit(QString::number(loaded + 1) + QStringLiteral(": ") + key + QStringLiteral(" = ") +
                                           cell->Text().toString(),
                                       true);
                        factChanged = true;
                        progress += step;
                        const QString text =
                            QStringLiteral("Importing... ") + formatNumber(progress, QStringLiteral("###0.00")) + QLatin1Char('%');
                        importNode->setText(text);
                        if (text != lastShown) {
                            lastShown = text;
                            doEvents();
                        }
                        ++loaded;
                    }
                    if (!stopped) importNode->setText(QStringLiteral("Importing... 100%"));
                }

                // Until the cube file is rebuilt from them, the committed rows carry a mark, with the
                // cube's new definition when members were added.
                QByteArray definition;
                if (structureChanged) {
                    definitionFile = common::getATempFileName(deliverable());
                    cubeModel->Save(definitionFile, false);
                    QFile saved(definitionFile);
                    if (!saved.open(QIODevice::ReadOnly))
                        raiseError(75, QStringLiteral("The cube's definition cannot be read back: ") + definitionFile);
                    definition = saved.readAll();
                }
                if (structureChanged || factChanged) fact.markRebuild(definition);
                fact.commit();
            },
            keepStorageFailure);
        fact.close();
        if (storageFailure) {
            // Nothing was loaded: the cube model, the pending new members and the wizard stay as they
            // were before the run.
            for (auto it = created.rbegin(); it != created.rend(); ++it) it->first->deleteMember(it->second);
            auditFile_.reset();
            if (auditing && QFile::exists(auditLogPath)) deleteFile(auditLogPath);
            child(QStringLiteral("Data Import Failed - ") + stamp());
            root->setExpanded(true);
            UnShowHourglass(true);
            for (size_t i = 0; i < runButtons.size(); ++i) runButtons[i]->setEnabled(enabledBefore[i]);
            refuse(logFailed ? logFailureText(errorPath) : storageFailureText(*storageFailure, factPath));
            return;
        }
        if (structureChanged || factChanged) passPoint("load", QStringLiteral("committed"));

        // The rows are committed: whatever fails from here on, the data is loaded.
        AfterCommit after;
        if (newMembersFlag) pendingNewMembers() = std::make_shared<NewMembersCollection>();
        bool rebuildPending = structureChanged || factChanged;
        bool structureStored = true;
        if (structureChanged) {
            child(QStringLiteral("Saving new structure... - ") + stamp());
            doEvents();
            if (auditing) addToAudit(QStringLiteral("Saving new structure"));
            structureStored = after.run(QStringLiteral("storing the cube's new structure"), [&] {
                applicationStore().addItem(storePath, loadedCubeName, definitionFile, ftype_models);
            });
            if (structureStored) {
                child(QStringLiteral("New structure saved... - ") + stamp());
                doEvents();
                if (auditing) addToAudit(QStringLiteral("New structure saved"));
            }
        }
        QString buildError;
        const bool rebuilt = newMembersFlag || loaded > 0 || factChanged;
        if (rebuilt) {
            const QString what = QStringLiteral("rebuilding the cube");
            // The mark keeps the new structure until the store has it.
            if (after.run(what, [&] { rebuildAndReconnect(trvProgressReports, appFolder, factPath, auditing, buildError); }) &&
                buildError.isEmpty() && structureStored)
                rebuildPending = !after.run(what, [&] { clearRebuildMark(factPath); });
        }
        if (rebuilt && !buildError.isEmpty()) {
            child(buildError);
            if (auditing) addToAudit(buildError + QStringLiteral(" :"), true);
        }
        if (rebuilt || cells) {
            child(status + QStringLiteral(" - ") + stamp());
            for (const QString& t : {QStringLiteral("Records Processed : ") + QString::number(processed),
                                     QStringLiteral("Records Loaded : ") + QString::number(loaded),
                                     QStringLiteral("Records Not Loaded : ") + QString::number(notLoaded)}) {
                child(t);
                if (auditing) addToAudit(t, true);
            }
        }

        if (auditing) addToAudit(status);
        auditFile_.reset();
        forms(deliverable()).get<frmViewError>().errorFile = errorPath;
        butViewAuditReports->setEnabled(chkAuditReports->value() == 1);
        butViewErrorsReports->setEnabled(chkErrorReports->value() == 1 && fileExists(errorPath));
        reportLoadDone = true;
        butFinish->setEnabled(true);
        butBack->setEnabled(true);
        butCancel->setEnabled(false);
        if (auditing && !after.run(QStringLiteral("storing the audit trail"), [&] { storeAuditTrail(); })) {
            butViewAuditReports->setEnabled(false);
            ignoreErrors([&] {
                if (QFile::exists(auditLogPath)) deleteFile(auditLogPath);
            });
        }
        for (const QString& line : after.lines()) child(line);
        // The builder's own error has its node above.
        if (!buildError.isEmpty()) after.note(QStringLiteral("rebuilding the cube"), buildError);
        root->setExpanded(true);
        UnShowHourglass(true);
        butRunReports->setEnabled(true);
        if (after.failed()) refuse(after.message(rebuildPending));
    });
}

}  // namespace vt::dataimport
