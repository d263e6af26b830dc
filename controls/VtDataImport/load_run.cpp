// Execute Data Load of the file route: every line of the input file parsed (LineParser) and
// written into "Fact" (FactWriter) under the chosen mode, bad lines to the error log, the steps to
// the audit log; then the local cube rebuilt, the wizard's session opened again on it and the
// audit log stored in the application as an audit trail.
//
// The lines of one run are one transaction of the fact database: a run that fails or is killed
// before its last line leaves "Fact" as it was, and the cube is rebuilt only from a committed
// load. "Stop on errors" ends the loop at the first bad line and keeps the lines before it.

#include "vm_data_import_ctrl.h"

#include "after_commit.h"
#include "delimited_text.h"
#include "fact_writer.h"
#include "frm_view_audit.h"
#include "frm_view_error.h"
#include "import_private.h"
#include "line_loader.h"
#include "load_error_log.h"
#include "load_failure.h"
#include "line_parser.h"
#include "load_runs.h"
#include "load_run_end.h"
#include "rebuild_mark.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "cubebuild/cub_file.h"
#include "model/cube.h"
#include "model/calculated_cell.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/paths.h"
#include "runtime/textfile.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"
#include "ui/msgbox.h"
#include "runtime/passing_points.h"

#include <QFile>
#include <optional>
#include <vector>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

QString stamp() { return formatDate(now(), QStringLiteral("General Date")); }

QString percent(double progress) { return formatNumber(progress, QStringLiteral("###0.00")); }

// Why the rules cannot load the file, or nothing: a default member the cube does not have, or a
// dimension no rule gives a member (a row without it would be one the cube cannot show).
QString rulesRefusal(const LineParser& parser) {
    const QString advice = QStringLiteral("\r\rNothing has been loaded. Please go back to the page that matches the fields "
                                          "and give the dimension a field of the input file or a default member.");
    if (const QString rule = parser.defaultRuleWithoutMember(); !rule.isEmpty())
        return QStringLiteral("The rule '") + rule + QStringLiteral("' names a member that the cube does not have.") + advice;
    const QStringList missing = parser.dimensionsWithoutRule();
    if (!missing.isEmpty())
        return QStringLiteral("No rule gives a member of the dimension '") + missing.first() + QStringLiteral("'.") + advice;
    return QString();
}

}  // namespace

void VmDataImportCtrl::addToAudit(const QString& msg, bool noDate) {
    if (msg.isEmpty()) {
        auditFile_.reset();
        auditFile_ = std::make_shared<QFile>(auditLogPath);
        if (!auditFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            auditFile_.reset();
            raiseError(75, QStringLiteral("The audit log cannot be written: ") + auditLogPath);
        }
        return;
    }
    const QString line = (noDate ? msg : msg + QStringLiteral(" - ") + stamp()) + QStringLiteral("\r\n");
    if (auditFile_) {
        auditFile_->write(line.toUtf8());
        return;
    }
    appendTextLine(auditLogPath, noDate ? msg : msg + QStringLiteral(" - ") + stamp());
}

bool VmDataImportCtrl::openFactDatabase(FactWriter& fact, const QString& appFolder, QString& factPath) {
    factPath = appFolder + cubeModel->name() + QStringLiteral(".VTF");
    if (fileExists(factPath)) factPath = resolvePath(factPath);
    if (fact.open(factPath)) return true;
    // Another process's lock is named as such, as it is when it meets the load later.
    if (fact.openFailure() && isStorageFailure(*fact.openFailure()))
        refuse(storageFailureText(*fact.openFailure(), factPath));
    else
        refuse(QStringLiteral("Could not open the database file : ") + factPath);
    UnShowHourglass(true);
    return false;
}

void VmDataImportCtrl::storeAuditTrail() {
    if (!fileExists(auditLogPath)) return;
    const QString item =
        formatDate(now(), QStringLiteral("ddd mmm d yyyy")) + QLatin1Char(' ') + formatDate(now(), QStringLiteral("hh.mm.ss"));
    applicationStore().addItem(storePath, item, auditLogPath, FTYPE_AUDIT_TRAILS);
    auto& viewer = forms(deliverable()).get<frmViewAudit>();
    viewer.AuditFile = item;
    viewer.SelectedApp = storePath;
    deleteFile(auditLogPath);
}

void VmDataImportCtrl::rebuildAndReconnect(ui::TreeView* tree, const QString& appFolder, const QString& factPath,
                                           bool auditing, QString& buildError) {
    Node* root = tree->nodes().item(1);
    tree->nodes().add(root, tvwChild, QString(), QStringLiteral("Processing Cube... - ") + stamp());
    if (auditing) addToAudit(QStringLiteral("Processing Cube :"));
    doEvents();
    cubFile builder;
    builder.setTheCub(appFolder + cubeModel->name() + QStringLiteral(".cub"));
    if (fileExists(builder.theCub())) builder.setTheCub(resolvePath(builder.theCub()));
    builder.setTheMDB(factPath);
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    builder.setTheCube(cubeModel);
    olapCommand.reset();
    olapSession.reset();
    olapConnection.reset();
    builder.execute(CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA);
    buildError = builder.lastError();
    tree->nodes().add(root, tvwChild, QString(), QStringLiteral("Reconnecting to cube - ") + stamp());
    if (auditing) addToAudit(QStringLiteral("Reconnecting to cube :"));
    doEvents();
    openLocalCube();
}

// The load can run: an error log named when errors are ignored, a valid count of records, rules
// that give every dimension its member, and a log file the user agrees to.
bool VmDataImportCtrl::fileRunAccepted(FileRun& run) {
    if (cmbError->listIndex() == 0 && edtErrorLog->text().isEmpty()) {
        refuse(QStringLiteral("You must specify an error log file when ignoring errors."));
        return false;
    }
    if (!checkRecordsToProcess()) {
        refuse(QStringLiteral("Invalid entry specified for records to process."));
        return false;
    }
    run.parser.emplace(fieldRules, inputFieldNames, separators, textQualifier, consecutiveAsOne != 0, cubeModel, olapSession);
    if (const QString refusal = rulesRefusal(*run.parser); !refusal.isEmpty()) {
        refuse(refusal);
        return false;
    }
    // A log file that came with a profile is written only where the user agrees.
    return edtErrorLog->text().isEmpty() || (chkErrorLog->value() != 1 && cmbError->listIndex() != 0) || logFileAccepted(false);
}

void VmDataImportCtrl::startFileRun(FileRun& run) {
    LineLoader::Settings& settings = run.settings;
    settings.inputPath = inputFilePath;
    settings.qualifier = textQualifier;
    settings.headerLine = headerRow;
    settings.startLine = startRow;
    settings.processAll = chkProcessAll->value() == 1;
    settings.wanted = edtRecords->text().toLongLong();
    settings.mode = initCube ? LoadMode::Initialise : overwriteData ? LoadMode::Overwrite : appendData ? LoadMode::Append : LoadMode::Reverse;
    settings.stopOnError = cmbError->listIndex() == 1;
    settings.auditing = chkAuditLog->value() == 1;
    if (const DimensionRef measures = cubeModel->measureDimension()) settings.measuresName = measures->name();
    run.errorPath = edtErrorLog->text();
    run.logErrors = !run.errorPath.isEmpty() && (chkErrorLog->value() == 1 || cmbError->listIndex() == 0);
    auditLogPath = common::getATempFileName(deliverable());
    if (!settings.auditing) return;
    addToAudit(QString());
    addToAudit(QStringLiteral("Importing From File."), true);
    addToAudit(QStringLiteral("Cube Name : ") + cubeModel->name(), true);
    static const char* modeText[] = {"Initialising Cube", "Overwriting Data", "Appending Data", "Reversing Data"};
    addToAudit(QString::fromLatin1(modeText[static_cast<int>(settings.mode)]), true);
    addToAudit(QStringLiteral("Data import started :"));
}

// The lines written inside the fact database's transaction; Cancel is live while they are: the
// loop stops at its next pause and the whole load is undone.
void VmDataImportCtrl::loadFileLines(FileRun& run) {
    if (run.settings.wanted == 0) {
        run.progressNode->setText(QStringLiteral("Importing... No data to import!"));
        return;
    }
    LineLoader loader(run.settings);
    std::unique_ptr<LoadErrorLog> errors;
    loader.audit = [this](const QString& msg, bool noDate) { addToAudit(msg, noDate); };
    loader.badLine = [&](int64_t, const QString& line, const QString& why) {
        if (!run.logErrors) return;
        if (!errors)
            errors = std::make_unique<LoadErrorLog>(run.errorPath, QStringLiteral("Importing data from file error(s) :"), loader.header());
        // The rejected line as read, then the reason on a line of its own.
        onError([&] { errors->add(why.isEmpty() ? QStringList{line} : QStringList{line, why}); },
                [&](const VtError& e) {
                    run.logFailed = true;
                    throw e;
                });
    };
    if (anyCalculatedCell())
        loader.written = [&](int64_t lineNumber, const DataInfo& data) { noteCalculatedFigures(run, lineNumber, data); };
    loader.progress = [&](double done) {
        run.progressNode->setText(QStringLiteral("Importing... ") + percent(done) + QLatin1Char('%'));
        doEvents();
        return !loadCancelRequested_;
    };
    loadRunning_ = true;
    loadCancelRequested_ = false;
    struct Running {
        VmDataImportCtrl* c;
        ~Running() { c->loadRunning_ = false; }
    } running{this};
    butCancel->setEnabled(true);
    onError([&] { run.outcome = loader.run(*run.parser, run.fact); }, [&](const VtError& e) { keepStorageFailure(run, e); });
    if (!run.outcome.cancelled && !run.outcome.stoppedOnError) run.progressNode->setText(QStringLiteral("Importing... 100%"));
    if (run.outcome.stoppedOnError) run.status = QStringLiteral("Data Import Failed");
}

bool VmDataImportCtrl::anyCalculatedCell() {
    for (int i = 1; i <= cubeModel->calculatedCellCount(); ++i)
        if (cubeModel->calculatedCellAt(i)->enabled()) return true;
    return false;
}

// The figures of a written line that an enabled calculated cell computes in the cube are noted
// under its name: they are loaded, and the person is told the cube shows the cell's result there.
void VmDataImportCtrl::noteCalculatedFigures(FileRun& run, int64_t lineNumber, const DataInfo& data) {
    auto memberOf = [&](const QString& dimension, const QString& name, bool byCaption) {
        const QString key = dimension + QChar(0x1f) + name;
        if (auto it = run.members.constFind(key); it != run.members.cend()) return *it;
        MemberRef m;
        if (byCaption) {
            m = GetDimensionMember(cubeModel->memberByCaption(name), dimension);
        } else if (const DimensionRef d = GetDimObject(dimension); d && d->hierarchyCount() > 0) {
            m = d->hierarchyAt(1)->memberBySmallName(name);
        }
        run.members.insert(key, m);
        return m;
    };
    MemberCollection members;
    QStringList key;
    for (int i = 0; i < data.DimensionFields.size(); ++i) {
        const MemberRef m = memberOf(data.DimensionFields.at(i), data.MemberNames.at(i), false);
        if (!m) return;
        members.add(m);
        key << data.DimensionFields.at(i) + QLatin1Char('-') + data.InputValues.at(i);
    }
    for (int i = 0; i < data.MeasureFields.size(); ++i) {
        if (!data.MeasureNumbers[static_cast<size_t>(i)]) continue;
        const MemberRef measure = memberOf(run.settings.measuresName, data.MeasureFields.at(i), true);
        if (!measure) continue;
        MemberCollection cell = members;
        cell.add(measure);
        const CalculatedCellRef calc = cubeModel->calcCellAffecting(cell);
        if (!calc) continue;
        addFigure(run.calculated, calc->name(),
                  QStringLiteral("Line ") + QString::number(lineNumber) + QStringLiteral(" : ") + key.join(QStringLiteral(" : ")) +
                      QStringLiteral(" : ") + data.MeasureFields.at(i) + QStringLiteral(" = ") + data.MeasureValues.at(i));
    }
}

void VmDataImportCtrl::keepStorageFailure(FileRun& run, const VtError& e) {
    if (!isStorageFailure(e) && !run.logFailed) throw e;
    run.storageFailure = e;
}

// A cancelled load is rolled back; otherwise the rows are committed, and until the cube file is
// rebuilt from them they carry a mark.
void VmDataImportCtrl::commitFileRun(FileRun& run) {
    if (run.storageFailure) return;
    if (run.outcome.cancelled) {
        run.fact.rollback();
        run.outcome.factChanged = false;
        run.outcome.loaded = 0;
        run.status = QStringLiteral("Data Import Cancelled");
        return;
    }
    onError(
        [&] {
            if (run.outcome.factChanged) run.fact.markRebuild(QByteArray());
            run.fact.commit();
        },
        [&](const VtError& e) { keepStorageFailure(run, e); });
}

void VmDataImportCtrl::butRun_Click() {
    trap(site(this), "Private Sub butRun_Click()", [&] {
        FileRun run;
        run.appFolder = parentFolder(localCubePath) + QLatin1Char('/');
        if (!fileRunAccepted(run)) return;
        Nodes& nodes = trvProgress->nodes();
        nodes.clear();
        run.root = nodes.add(QString(), QStringLiteral("Data Import started - ") + stamp());
        ShowHourglass();
        if (!openFactDatabase(run.fact, run.appFolder, run.factPath)) {
            butRun->setEnabled(true);
            return;
        }
        run.buttons = {&*butRun, &*butSave, &*butViewAudit, &*butViewError, &*butBack, &*butCancel, &*butFinish};
        for (CommandButton* b : run.buttons) {
            run.enabledBefore.push_back(b->enabled());
            b->setEnabled(false);
        }
        struct CloseAudit {
            VmDataImportCtrl* c;
            ~CloseAudit() { c->auditFile_.reset(); }
        } closeAudit{this};
        startFileRun(run);
        run.progressNode = nodes.add(run.root, tvwChild, QString(), QStringLiteral("Importing... 0%"));
        run.root->setExpanded(true);
        loadFileLines(run);
        loadRunning_ = false;
        run.parser.reset();
        butCancel->setEnabled(false);
        commitFileRun(run);
        run.fact.close();
        if (run.storageFailure) {
            // Nothing was loaded: the wizard stays as it was before the run.
            endFailedLoadRun(&*trvProgress, run.root, true, run.buttons, run.enabledBefore,
                             run.logFailed ? logFailureText(run.errorPath) : storageFailureText(*run.storageFailure, run.factPath));
            return;
        }
        if (run.outcome.factChanged) passPoint("load", QStringLiteral("committed"));

        // The rows are committed: whatever fails from here on, the data is loaded.
        LoadRunEnding end;
        end.tree = &*trvProgress;
        end.root = run.root;
        end.auditing = run.settings.auditing;
        end.status = run.status;
        end.processed = run.outcome.processed;
        end.loaded = run.outcome.loaded;
        end.notLoaded = run.outcome.notLoaded;
        end.rebuild = run.outcome.factChanged;
        end.markWritten = run.outcome.factChanged;
        // With nothing to import the run goes straight to its end.
        end.showSummary = run.settings.wanted != 0;
        end.buildErrorDated = true;
        end.spacedLoadedAudit = true;
        end.appFolder = run.appFolder;
        end.factPath = run.factPath;
        end.errorPath = run.errorPath;
        end.viewAudit = &*butViewAudit;
        end.auditChecked = chkAuditLog->value() == 1;
        end.viewErrors = &*butViewError;
        end.errorsChecked = chkErrorLog->value() == 1;
        if (!run.outcome.cancelled)
            for (FigureGroup& g : run.calculated) {
                if (end.auditing)
                    for (const QString& line : g.lines) addToAudit(line + QStringLiteral(" : ") + loadedUnderCalculatedCell(g.heading), true);
                g.heading = loadedUnderCalculatedCell(g.heading) + QStringLiteral(" : ") + QString::number(g.lines.size());
                end.figureGroups.push_back(g);
            }
        end.loadDone = &fileLoadDone;
        end.enableAtEnd = {&*butRun, &*butSave};
        endLoadRun(end);
    });
}

}  // namespace vt::dataimport
