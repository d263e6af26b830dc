// Data loading profiles: every choice of a delimited file load kept as a store item of type 2, so
// that the same load can be repeated. Saving writes the profile's text (profile_text.h) to a
// temporary file and stores it; loading reads it back, checks that the cube, its files and the
// input file are still there, and takes the wizard to its last step with the profile's choices.

#include "vm_data_import_ctrl.h"

#include "delimited_text.h"
#include "import_private.h"
#include "log_target.h"
#include "profile_text.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "model/cube.h"
#include "olap/k_session.h"
#include "runtime/files.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"

#include <QFile>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok && f.error() == QFile::NoError;
}

}  // namespace

bool VmDataImportCtrl::FileExistsInStore(const QString& aName, int aType) {
    applicationStore store;
    const int n = store.itemCount(storePath, aType);
    for (int i = 1; i <= n; ++i)
        if (store.itemName(storePath, i, aType).compare(aName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void VmDataImportCtrl::butSave_Click() {
    trap(site(this), "Private Sub butSave_Click()", [&] {
        if (!checkRecordsToProcess()) {
            refuse(QStringLiteral("Invalid entry specified for records to process."));
            return;
        }
        const QString name = InputBox(QStringLiteral("Please Enter a name for this data loading profile"),
                                      QStringLiteral("Save Profile"), profileName);
        if (name.isEmpty()) return;
        // The store keeps items under plain file names only.
        if (!plainFileName(name) || name.size() > 255) {
            refuse(QStringLiteral("The name '") + name +
                   QStringLiteral("' cannot be used for a profile. A profile name holds no \\, / or : and is at most 255 "
                                  "characters long."));
            return;
        }
        if (FileExistsInStore(name, FTYPE_DATA_LOADING) &&
            MsgBox(QStringLiteral("The profile '") + name + QStringLiteral("' already exists. Do you want to overwrite?"),
                   kQuestionStyle, QStringLiteral("Overwrite profile")) != vbYes)
            return;

        ProfileInfo p;
        p.PROFILE_TYPE = importSource;
        p.VTC_NAME = loadedCubeName;
        p.IMPORT_FILE = inputFilePath;
        p.PROVIDER = providerName;
        p.DO_ERROR_LOG = doErrorLog;
        p.ERROR_LOG_NAME = errorLogPath;
        p.ON_ERROR_DO = onErrorChoice;
        p.DO_AUDIT_LOG = QString::number(doAuditLog);
        p.INIT_CUBE = initCube;
        p.OVERWRITE_DATA = overwriteData;
        p.APPEND_DATA = appendData;
        p.REVERSE_DATA = reverseData;
        p.PROCESS_ALL = processAll;
        p.RECORDS_TO_PROCESS = recordsToProcess;
        p.SEPERATORS = separators;
        p.CONSECUTIVE = consecutiveAsOne;
        p.TEXT_QUALIFIER = textQualifier;
        p.HEADER_ROW = headerRow;
        p.START_ROW = startRow;
        p.inputFields = inputFieldNames;
        p.rules = fieldRules;

        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        const common::TempFile tmp(common::getATempFileName(deliverable()));
        if (tmp.path().isEmpty()) return;
        if (!writeFile(tmp.path(), writeProfile(p))) {
            refuse(QStringLiteral("The profile '") + name + QStringLiteral("' could not be written; nothing was saved."));
            return;
        }
        {
            applicationStore store;
            store.addItem(storePath, name, tmp.path(), FTYPE_DATA_LOADING);
        }
        profileName = name;
        UnShowHourglass();
        MsgBox(QStringLiteral("Profile '") + name + QStringLiteral("' has been saved."), kRefusalStyle + vbInformation,
               QStringLiteral("Information"));
    });
}

// An item of the application store copied to a temporary file; false when there is no such file
// or the store has no such item.
bool VmDataImportCtrl::extractFromStore(const QString& name, int type, const common::TempFile& tmp) {
    if (tmp.path().isEmpty()) return false;
    applicationStore store;
    return store.extractItem(storePath, name, tmp.path(), type);
}

bool VmDataImportCtrl::GetProfileInfo(const QString& aProfileName, ProfileInfo& profInf) {
    return trapResult<bool>(site(this), "Private Function GetProfileInfo(aProfileName As String, profInf As ProfileInfo) As Boolean",
                            [&](bool& result) {
                                const common::TempFile tmp(common::getATempFileName(deliverable()));
                                if (!extractFromStore(aProfileName, FTYPE_DATA_LOADING, tmp)) return;
                                QFile f(tmp.path());
                                if (!f.open(QIODevice::ReadOnly)) return;
                                result = readProfile(f.readAll(), profInf) == ProfileRead::Ok;
                            });
}

void VmDataImportCtrl::LoadProfile(const QString& aProfileName) {
    trap(site(this), "Public Sub LoadProfile(ByVal aProfileName As String)", [&] {
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() {
                c->profileBeingApplied = false;
                c->UnShowHourglass(true);
            }
        } end{this};
        ProfileInfo info;
        if (!GetProfileInfo(aProfileName, info)) {
            refuse(QStringLiteral("The profile can't be read or is invalid."));
            return;
        }
        if (info.PROFILE_TYPE != 0) return;
        profileName = aProfileName;
        profileBeingApplied = true;
        const bool applied = LoadProfile4CSV(info);
        profileBeingApplied = false;
        if (applied) profileApplied = true;
        else profileName.clear();
        setButtons(false);
    });
}

void VmDataImportCtrl::applyFormatBoxes() {
    settingOptions = true;
    for (int i = 0; i < cmbTextQual->listCount(); ++i) {
        if (cmbTextQual->list(i) == textQualifier) {
            cmbTextQual->setListIndex(i);
            break;
        }
    }
    for (CheckBox* c : {chkTab.get(), chkComma.get(), chkSemi.get(), chkColon.get(), chkOther.get(), chkConsecutive.get(),
                        chkHeaderLine.get()})
        c->setValue(0);
    QString other;
    for (QChar c : separators) {
        if (c == QLatin1Char('\t')) chkTab->setValue(1);
        else if (c == QLatin1Char(',')) chkComma->setValue(1);
        else if (c == QLatin1Char(';')) chkSemi->setValue(1);
        else if (c == QLatin1Char(':')) chkColon->setValue(1);
        else other += c;
    }
    if (!other.isEmpty()) {
        edtOther->setText(other);
        chkOther->setValue(1);
    }
    chkConsecutive->setValue(consecutiveAsOne);
    chkHeaderLine->setValue(headerRow ? 1 : 0);
    settingOptions = false;
}

// The profile can be applied: its cube and that cube's files are there and no other process has
// the cube open, its input file is there, and each dimension and measure has one rule.
bool VmDataImportCtrl::profileApplicable(const ProfileInfo& profInfo) {
    const QString name = profInfo.VTC_NAME;
    if (!plainFileName(name) || !FileExistsInStore(name, ftype_models)) {
        refuse(QStringLiteral("The cube '") + name + QStringLiteral("' no longer exists"));
        return false;
    }
    const QString cubPath = cubeFile(name, "cub");
    if (!common::fileExists(cubPath)) {
        refuse(QStringLiteral("Could not find the 'cub' file for this cube :  \r\r") + cubPath);
        return false;
    }
    const QString vtfPath = cubeFile(name, "vtf");
    if (!common::fileExists(vtfPath)) {
        refuse(QStringLiteral("Could not find the 'vtf' file for this cube :  \r\r") + vtfPath);
        return false;
    }
    // The wizard's own connection to this cube is no other process.
    if (name == loadedCubeName) {
        releaseCube();
        loadedCubeName.clear();
    }
    if (CubFileIsOpen(cubPath)) {
        refuse(QStringLiteral("Another process has this cube open. Data Loading cannot be performed on this cube."));
        return false;
    }
    if (!common::fileExists(profInfo.IMPORT_FILE)) {
        refuse(QStringLiteral("Could not find the import file for this cube :  \r\r") + profInfo.IMPORT_FILE);
        return false;
    }
    // Two rules for one dimension or measure leave no way to tell which the person meant.
    if (const QString twice = ruleGivenTwice(profInfo.rules); !twice.isEmpty()) {
        refuse(QStringLiteral("The profile '") + profileName + QStringLiteral("' gives ") + twice +
               QStringLiteral(".\r\rNothing has been applied. Please open the data file, give each dimension and measure one "
                              "rule and save the profile again."));
        return false;
    }
    return true;
}

// The profile's cube taken from the store as the wizard's cube, its session opened on the local
// cube; false (told) when it cannot be.
bool VmDataImportCtrl::openProfileCube(const QString& name) {
    const common::TempFile tmp(common::getATempFileName(deliverable()));
    if (!extractFromStore(name, ftype_models, tmp)) {
        refuse(QStringLiteral("Could not load the cube '") + name + QStringLiteral("' from the store"));
        return false;
    }
    releaseCube();
    loadedCubeName.clear();
    cubeModel = std::make_shared<Cube>();
    bool loaded = true;
    onError([&] { cubeModel->load(tmp.path(), true); }, [&](const VtError&) { loaded = false; });
    if (!loaded) {
        releaseCube();
        refuse(QStringLiteral("the wizard was unable to load the cube : \r\r") + name);
        return false;
    }
    loadedCubeName = name;
    localCubePath = cubeFile(name, "cub");
    finishInterruptedLoad(cubeFile(name, "vtf"));
    openLocalCube();
    rescanNeeded = reanalysisNeeded = reportSheetNeeded = true;
    return true;
}

// The profile's load mode, logs, file format and rules become the wizard's.
void VmDataImportCtrl::takeProfileSettings(const ProfileInfo& profInfo) {
    initCube = profInfo.INIT_CUBE;
    appendData = profInfo.APPEND_DATA;
    overwriteData = profInfo.OVERWRITE_DATA;
    reverseData = profInfo.REVERSE_DATA;
    if (int(initCube) + int(appendData) + int(overwriteData) + int(reverseData) != 1) {
        initCube = appendData = reverseData = false;
        overwriteData = true;
    }
    consecutiveAsOne = profInfo.CONSECUTIVE != 0 ? 1 : 0;
    doAuditLog = profInfo.DO_AUDIT_LOG.toInt() != 0 ? 1 : 0;
    doErrorLog = profInfo.DO_ERROR_LOG != 0 ? 1 : 0;
    // A log name that would write into the store, a cube, a fact file or any other file the
    // application keeps, or into the file the profile loads (reached through whatever spelling or
    // link), falls back to the default.
    const LogTarget named =
        logTarget(profInfo.ERROR_LOG_NAME, storeFolder, profInfo.PROFILE_TYPE == 0 ? profInfo.IMPORT_FILE : QString());
    errorLogPath = acceptableLogPath(profInfo.ERROR_LOG_NAME) && !profInfo.ERROR_LOG_NAME.isEmpty() && !named.applicationFile &&
                           !named.inputFile
                       ? profInfo.ERROR_LOG_NAME
                       : storeFolder + QStringLiteral("Error.log");
    headerRow = profInfo.HEADER_ROW;
    inputFilePath = profInfo.IMPORT_FILE;
    onErrorChoice = profInfo.ON_ERROR_DO == 1 ? 1 : 0;
    processAll = profInfo.PROCESS_ALL != 0 ? 1 : 0;
    recordsToProcess = profInfo.RECORDS_TO_PROCESS;
    separators = profInfo.SEPERATORS;
    startRow = std::max(0, profInfo.START_ROW);
    textQualifier = profInfo.TEXT_QUALIFIER;
    inputFieldNames = profInfo.inputFields;
    fieldRules = profInfo.rules;
    importSource = profInfo.PROFILE_TYPE;
    detectedSeparator = separators;
    inputFileChanged = true;
    movingForward = true;
    lineCountKnown = false;
}

// The steps of the file route set up from the settings, the wizard on the last step; a file whose
// qualifier never closes is shown on the format step, where it can be mended.
void VmDataImportCtrl::showProfileSteps(const ProfileInfo& profInfo) {
    setupStep3();
    applyFormatBoxes();
    textQualifier = qualifierInUse();
    setupStep4File();
    setupStep5File();
    if (reportUnbalanced(qualifierInUse())) {
        currentStep = 5;
        SetStep(currentStep);
        return;
    }
    SetUpReportFields();
    dropStaleRules(profileName);
    setupStep6File();
    recordsToProcess = profInfo.RECORDS_TO_PROCESS;
    currentStep = 7;
    SetStep(currentStep);
}

bool VmDataImportCtrl::LoadProfile4CSV(const ProfileInfo& profInfo) {
    return trapResult<bool>(site(this), "Private Function LoadProfile4CSV(profInfo As ProfileInfo) As Boolean", [&](bool& result) {
        if (!profileApplicable(profInfo)) return;
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        if (!openProfileCube(profInfo.VTC_NAME)) return;
        takeProfileSettings(profInfo);
        showProfileSteps(profInfo);
        result = true;
    });
}

}  // namespace vt::dataimport
