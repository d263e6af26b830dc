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
#include "rebuild_mark.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "cubebuild/cub_file.h"
#include "model/cube.h"
#include "model/dimension.h"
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

void VmDataImportCtrl::butRun_Click() {
    trap(site(this), "Private Sub butRun_Click()", [&] {
        const QString appFolder = parentFolder(localCubePath) + QLatin1Char('/');
        if (cmbError->listIndex() == 0 && edtErrorLog->text().isEmpty()) {
            refuse(QStringLiteral("You must specify an error log file when ignoring errors."));
            return;
        }
        if (!checkRecordsToProcess()) {
            refuse(QStringLiteral("Invalid entry specified for records to process."));
            return;
        }
        // Rules that cannot give every dimension its member stop the load before anything is written.
        // The parser holds the cube file open: it goes before the cube is rebuilt.
        std::optional<LineParser> parser;
        parser.emplace(fieldRules, inputFieldNames, separators, textQualifier, consecutiveAsOne != 0, cubeModel, olapSession);
        if (const QString refusal = rulesRefusal(*parser); !refusal.isEmpty()) {
            refuse(refusal);
            return;
        }
        // A log file that came with a profile is written only where the user agrees.
        if (!edtErrorLog->text().isEmpty() && (chkErrorLog->value() == 1 || cmbError->listIndex() == 0) &&
            !logFileAccepted(false))
            return;
        Nodes& nodes = trvProgress->nodes();
        nodes.clear();
        Node* root = nodes.add(QString(), QStringLiteral("Data Import started - ") + stamp());
        ShowHourglass();

        QString factPath;
        FactWriter fact;
        if (!openFactDatabase(fact, appFolder, factPath)) {
            butRun->setEnabled(true);
            return;
        }
        const std::vector<CommandButton*> runButtons = {&*butRun,  &*butSave,   &*butViewAudit, &*butViewError,
                                                        &*butBack, &*butCancel, &*butFinish};
        std::vector<bool> enabledBefore;
        for (CommandButton* b : runButtons) {
            enabledBefore.push_back(b->enabled());
            b->setEnabled(false);
        }

        const bool auditing = chkAuditLog->value() == 1;
        auditLogPath = common::getATempFileName(deliverable());
        struct CloseAudit {
            VmDataImportCtrl* c;
            ~CloseAudit() { c->auditFile_.reset(); }
        } closeAudit{this};
        const LoadMode mode = initCube ? LoadMode::Initialise
                              : overwriteData ? LoadMode::Overwrite
                              : appendData   ? LoadMode::Append
                                             : LoadMode::Reverse;
        if (auditing) {
            addToAudit(QString());
            addToAudit(QStringLiteral("Importing From File."), true);
            addToAudit(QStringLiteral("Cube Name : ") + cubeModel->name(), true);
            static const char* modeText[] = {"Initialising Cube", "Overwriting Data", "Appending Data", "Reversing Data"};
            addToAudit(QString::fromLatin1(modeText[static_cast<int>(mode)]), true);
            addToAudit(QStringLiteral("Data import started :"));
        }
        Node* progressNode = nodes.add(root, tvwChild, QString(), QStringLiteral("Importing... 0%"));
        root->setExpanded(true);

        QString status = QStringLiteral("Data Import Completed");
        const int errorChoice = cmbError->listIndex();
        const QString errorPath = edtErrorLog->text();
        const bool logErrors = !errorPath.isEmpty() && (chkErrorLog->value() == 1 || errorChoice == 0);
        LineLoader::Settings settings;
        settings.inputPath = inputFilePath;
        settings.qualifier = textQualifier;
        settings.headerLine = headerRow;
        settings.startLine = startRow;
        settings.processAll = chkProcessAll->value() == 1;
        settings.wanted = edtRecords->text().toLongLong();
        settings.mode = mode;
        settings.stopOnError = errorChoice == 1;
        settings.auditing = auditing;
        if (const DimensionRef measures = cubeModel->measureDimension()) settings.measuresName = measures->name();
        LineLoader::Outcome outcome;
        // The disk full or the fact database locked by another process: the load is undone and
        // the user told why; any other failure takes the error path.
        std::optional<VtError> storageFailure;
        // The error log that cannot be written (a full disk): the load is undone as well.
        bool logFailed = false;
        auto keepStorageFailure = [&](const VtError& e) {
            if (!isStorageFailure(e) && !logFailed) throw e;
            storageFailure = e;
        };

        if (settings.wanted == 0) {
            progressNode->setText(QStringLiteral("Importing... No data to import!"));
        } else {
            LineLoader loader(settings);
            std::unique_ptr<LoadErrorLog> errors;
            loader.audit = [this](const QString& msg, bool noDate) { addToAudit(msg, noDate); };
            loader.badLine = [&](int64_t, const QString& line, const QString& why) {
                if (!logErrors) return;
                if (!errors)
                    errors = std::make_unique<LoadErrorLog>(errorPath, QStringLiteral("Importing data from file error(s) :"),
                                                            loader.header());
                // The rejected line as read, then the reason on a line of its own.
                onError([&] { errors->add(why.isEmpty() ? QStringList{line} : QStringList{line, why}); },
                        [&](const VtError& e) {
                            logFailed = true;
                            throw e;
                        });
            };
            // Cancel is live while the lines are written: the loop stops at its next pause and the
            // whole load is undone.
            loader.progress = [&](double done) {
                progressNode->setText(QStringLiteral("Importing... ") + percent(done) + QLatin1Char('%'));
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
            onError([&] { outcome = loader.run(*parser, fact); }, keepStorageFailure);
            if (!outcome.cancelled && !outcome.stoppedOnError) progressNode->setText(QStringLiteral("Importing... 100%"));
            if (outcome.stoppedOnError) status = QStringLiteral("Data Import Failed");
        }
        loadRunning_ = false;
        parser.reset();
        butCancel->setEnabled(false);
        if (!storageFailure && outcome.cancelled) {
            fact.rollback();
            outcome.factChanged = false;
            outcome.loaded = 0;
            status = QStringLiteral("Data Import Cancelled");
        } else if (!storageFailure) {
            // Until the cube file is rebuilt from them, the committed rows carry a mark.
            onError(
                [&] {
                    if (outcome.factChanged) fact.markRebuild(QByteArray());
                    fact.commit();
                },
                keepStorageFailure);
        }
        fact.close();
        if (storageFailure) {
            // Nothing was loaded: the wizard stays as it was before the run.
            auditFile_.reset();
            if (QFile::exists(auditLogPath)) deleteFile(auditLogPath);
            nodes.add(root, tvwChild, QString(), QStringLiteral("Data Import Failed - ") + stamp());
            root->setExpanded(true);
            UnShowHourglass(true);
            for (size_t i = 0; i < runButtons.size(); ++i) runButtons[i]->setEnabled(enabledBefore[i]);
            refuse(logFailed ? logFailureText(errorPath) : storageFailureText(*storageFailure, factPath));
            return;
        }
        if (outcome.factChanged) passPoint("load", QStringLiteral("committed"));
        const int64_t processed = outcome.processed, loaded = outcome.loaded, notLoaded = outcome.notLoaded;
        const bool factChanged = outcome.factChanged;

        // The rows are committed: whatever fails from here on, the data is loaded.
        AfterCommit after;
        QString buildError;
        const bool rebuilt = factChanged;
        bool rebuildPending = false;
        if (rebuilt) {
            const QString what = QStringLiteral("rebuilding the cube");
            rebuildPending = true;
            if (after.run(what, [&] { rebuildAndReconnect(trvProgress, appFolder, factPath, auditing, buildError); }) &&
                buildError.isEmpty())
                rebuildPending = !after.run(what, [&] { clearRebuildMark(factPath); });
        }
        if (rebuilt && !buildError.isEmpty()) {
            nodes.add(root, tvwChild, QString(), buildError);
            if (auditing) addToAudit(buildError + QStringLiteral(" :"));
        }
        if (settings.wanted != 0) {  // with nothing to import the run goes straight to its end
            nodes.add(root, tvwChild, QString(), status + QStringLiteral(" - ") + stamp());
            const QString texts[] = {QStringLiteral("Records Processed : ") + QString::number(processed),
                                     QStringLiteral("Records Loaded : ") + QString::number(loaded),
                                     QStringLiteral("Records Not Loaded : ") + QString::number(notLoaded)};
            for (const QString& t : texts) nodes.add(root, tvwChild, QString(), t);
            if (auditing) {
                addToAudit(texts[0], true);
                addToAudit(rebuilt ? QStringLiteral("Records Loaded :  ") + QString::number(loaded) : texts[1], true);
                addToAudit(texts[2], true);
            }
        }

        if (auditing) addToAudit(status);
        auditFile_.reset();
        forms(deliverable()).get<frmViewError>().errorFile = errorPath;
        butViewAudit->setEnabled(chkAuditLog->value() == 1);
        butViewError->setEnabled(chkErrorLog->value() == 1 && fileExists(errorPath));
        fileLoadDone = true;
        butFinish->setEnabled(true);
        butBack->setEnabled(true);
        if (auditing && !after.run(QStringLiteral("storing the audit trail"), [&] { storeAuditTrail(); })) {
            butViewAudit->setEnabled(false);
            ignoreErrors([&] {
                if (QFile::exists(auditLogPath)) deleteFile(auditLogPath);
            });
        }
        for (const QString& line : after.lines()) nodes.add(root, tvwChild, QString(), line);
        // The builder's own error has its node above.
        if (!buildError.isEmpty()) after.note(QStringLiteral("rebuilding the cube"), buildError);
        root->setExpanded(true);
        UnShowHourglass(true);
        butRun->setEnabled(true);
        butSave->setEnabled(true);
        if (after.failed()) refuse(after.message(rebuildPending));
    });
}

}  // namespace vt::dataimport
