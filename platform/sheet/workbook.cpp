/*
 * Keeps the open workbooks and carries each one from creation or reading through saving and
 * protection to closing. The application owns the list of open workbooks; a workbook owns its
 * sheets and the hold on its file, and Sheets objects are filtered views computed from it on
 * demand. Events run handlers in the middle of saving, opening and closing, and a handler may
 * close the workbook, so alive_ is tested again after such calls. Save, SaveAs and the dialog all
 * end in write(), which alone changes the file name and clears the unsaved state after a save.
 */
#include "sheet/workbook.h"

#include "sheet/application.h"
#include "sheet/chart.h"
#include "sheet/delimited.h"
#include "sheet/hostsettings.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vt::sheet {

// Works from the last byte to the first, rotating a 15-bit value left by one before mixing in each
// byte, then mixes in the length and a constant. For "a" (0x61) the loop gives 0x61, the final
// rotation 0xC2, the length 0xC3 and the constant 0xCE88.
uint16_t passwordHash(const QString& password) {
    if (password.isEmpty()) return 0;
    const QByteArray bytes = password.toLatin1();
    uint16_t h = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        // Bit 14 moves round to bit 0 and bit 15 stays clear: 0x4000 becomes 0x0001.
        h = static_cast<uint16_t>(((h >> 14) & 0x01) | ((h << 1) & 0x7fff));
        h ^= static_cast<uint8_t>(bytes[i]);
    }
    h = static_cast<uint16_t>(((h >> 14) & 0x01) | ((h << 1) & 0x7fff));
    h ^= static_cast<uint16_t>(bytes.size());
    h ^= 0xCE4B;
    return h;
}

namespace {
// A workbook package (a zip archive) rather than text, whatever its name says.
bool isPackage(const QString& path) {
    QFile f(path);
    // A file that cannot be opened or has fewer than four bytes counts as no package.
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4);
}
}  // namespace

QString textFileNameMessage(const QString& path) {
    return QStringLiteral("'%1' is the name of a text file. Save the workbook as a workbook file (.xls).")
        .arg(QFileInfo(path).fileName());
}

// ---------------------------------------------------------------- Workbooks

int Workbooks::Count() const { return static_cast<int>(app_->workbookList().size()); }

WorkbookRef Workbooks::Item(int index) const {
    const auto& list = app_->workbookList();
    if (index < 1 || index > list.size()) raiseError(err::SubscriptOutOfRange);
    return list[index - 1];
}

WorkbookRef Workbooks::Item(const QString& name) const {
    for (const WorkbookRef& wb : app_->workbookList())
        if (wb->Name().compare(name, Qt::CaseInsensitive) == 0) return wb;
    raiseError(err::SubscriptOutOfRange);
}

WorkbookRef Workbooks::Add() {
    auto wb = std::make_shared<Workbook>(app_, QStringLiteral("Book%1").arg(app_->nextBookNumber()));
    // At least one sheet is made even when the option is zero or negative, since front() below
    // needs one.
    const int n = std::max(1, app_->options().sheetsInNewWorkbook);
    for (int i = 1; i <= n; ++i)
        wb->insertSheet(std::make_shared<Worksheet>(wb, QStringLiteral("Sheet%1").arg(i)), i - 1);
    // Set directly, without sheet events, so that the workbook already has an active sheet when it
    // is activated.
    wb->setActiveSheetDirect(wb->sheetList().front());
    app_->workbookAdded(wb);
    app_->activateWorkbook(wb);
    return wb;
}

WorkbookRef Workbooks::Open(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString full = info.absoluteFilePath();
    // Opening a file that is already open just activates its workbook; it is not read again and
    // WorkbookOpen is not raised.
    for (const WorkbookRef& wb : app_->workbookList()) {
        if (wb->FullName() == full) {
            app_->activateWorkbook(wb);
            return wb;
        }
    }
    // Names must be unique whatever the folder, because Item() finds workbooks by name alone: with
    // /a/Book.xls open, /b/book.xls is refused.
    for (const WorkbookRef& wb : app_->workbookList())
        if (wb->Name().compare(info.fileName(), Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("A workbook named '%1' is already open.").arg(info.fileName()));
    if (!info.exists() || !info.isFile())
        refuse(QStringLiteral("'%1' could not be found.").arg(fileName));
    if (isHeld(full))
        refuse(QStringLiteral("'%1' is in use and cannot be opened.").arg(info.fileName()));
    // The workbook joins the application's list only after reading has succeeded, so a refusal or
    // error on the way drops it without leaving a half-read entry there.
    auto wb = std::make_shared<Workbook>(app_, info.fileName());
    wb->setFile(full);
    // A file of zero bytes is given to neither reader; it becomes one empty worksheet named after
    // the file, cut to 31 characters.
    if (info.size() == 0) {
        wb->insertSheet(std::make_shared<Worksheet>(wb, info.completeBaseName().left(31)), 0);
        wb->setTextFile(isTextFileName(full));
    } else if (isTextFileName(full) && !isPackage(full)) {
        readDelimitedFile(*wb, full);
    } else {
        if (!app_->fileFormat()) refuse(QStringLiteral("'%1' is not a workbook that can be read.").arg(info.fileName()));
        app_->fileFormat()->read(*wb, full);
        if (wb->sheetList().isEmpty()) refuse(QStringLiteral("'%1' holds no sheets.").arg(info.fileName()));
    }
    // A reader may have chosen the active sheet already. Otherwise the first visible one is taken,
    // and none is active if all are hidden.
    if (!wb->ActiveSheet()) {
        for (const SheetRef& s : wb->sheetList())
            if (s->Visible() == xlSheetVisible) {
                wb->setActiveSheetDirect(s);
                break;
            }
    }
    // Filling the sheets is not a change by the person, so closing straight after opening asks
    // nothing.
    wb->setSaved(true);
    wb->holdFile();
    app_->workbookAdded(wb);
    auto old = app_->ActiveWorkbook();
    // The new workbook is active while WorkbookOpen runs; its handlers may close it.
    if (old) {
        app_->activateWorkbook(nullptr);
    }
    app_->activateWorkbookSilently(wb);
    app_->raiseWorkbookOpen(wb);
    // Activation is announced only after WorkbookOpen, and not if a handler closed this workbook
    // or made another active. The caller may thus receive a closed workbook, whose checked methods
    // raise an error.
    if (wb->alive() && app_->ActiveWorkbook() == wb) app_->raiseWorkbookActivate(wb);
    return wb;
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook(Application* app, QString name) : app_(app), name_(std::move(name)) {}

void Workbook::check() const {
    if (!alive_) raiseStale();
}

QString Workbook::Name() const {
    check();
    return name_;
}

QString Workbook::FullName() const {
    check();
    // A workbook that has no folder yet uses its bare name, such as Book1, as its full name.
    return path_.isEmpty() ? name_ : QDir(path_).filePath(name_);
}

QString Workbook::Path() const {
    check();
    return path_;
}

bool Workbook::Saved() const {
    check();
    return saved_;
}

void Workbook::setSaved(bool v) { saved_ = v; }

void Workbook::setFile(const QString& fullName) {
    const QFileInfo info(fullName);
    name_ = info.fileName();
    path_ = info.absolutePath();
}

std::shared_ptr<class Sheets> Workbook::Worksheets() {
    check();
    return std::make_shared<class Sheets>(shared_from_this(), Sheets::WorksheetsOnly);
}

std::shared_ptr<class Sheets> Workbook::Sheets() {
    check();
    return std::make_shared<class Sheets>(shared_from_this(), Sheets::All);
}

std::shared_ptr<class Sheets> Workbook::Charts() {
    check();
    return std::make_shared<class Sheets>(shared_from_this(), Sheets::ChartsOnly);
}

SheetRef Workbook::ActiveSheet() const {
    check();
    auto s = active_.lock();
    // The weak pointer can still lock after the sheet was deleted, as long as someone holds a
    // reference, so being alive is tested as well.
    return s && s->alive() ? s : nullptr;
}

void Workbook::Activate() {
    check();
    app_->activateWorkbook(shared_from_this());
}

void Workbook::activateSheet(const SheetRef& sheet) {
    check();
    app_->activateWorkbook(shared_from_this());
    auto old = ActiveSheet();
    if (old == sheet) return;
    // Stored before the event goes out, so handlers that ask for the active sheet get the new one;
    // old may be null.
    active_ = sheet;
    app_->raiseSheetActivation(old, sheet);
}

void Workbook::insertSheet(const SheetRef& sheet, int position) {
    // Positions outside the list are pulled to its ends: among three sheets, 9 appends and -1
    // inserts first.
    sheets_.insert(std::clamp(position, 0, static_cast<int>(sheets_.size())), sheet);
}

void Workbook::removeSheet(const SheetRef& sheet) { sheets_.removeAll(sheet); }

SheetRef Workbook::findSheet(const QString& name) const {
    for (const SheetRef& s : sheets_)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0) return s;
    return nullptr;
}

int Workbook::indexOf(const Sheet* sheet) const {
    for (int i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].get() == sheet) return i;
    return -1;
}

QString Workbook::newSheetName() const {
    static const QRegularExpression re(QStringLiteral("^Sheet(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    // Gaps are not filled: Sheet1 and Sheet3 lead to Sheet4. The whole name must match, so "Sheet7
    // (2)" does not count, and digits too large for an int convert to 0 and have no effect.
    int highest = 0;
    for (const SheetRef& s : sheets_) {
        const auto m = re.match(s->Name());
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toInt());
    }
    return QStringLiteral("Sheet%1").arg(highest + 1);
}

QString Workbook::copyName(const QString& name) const {
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The name is shortened to make room for the suffix within 31 characters: " (2)" leaves 27
        // for the name, " (10)" leaves 26. Numbers are tried upward until one is free.
        const QString candidate = name.left(31 - suffix.size()) + suffix;
        if (!findSheet(candidate)) return candidate;
    }
}

void Workbook::requireStructureUnprotected() const {
    if (protectStructure_) refuse(QStringLiteral("The workbook's structure is protected."));
}

void Workbook::markClosed() {
    // From here on check() raises for anyone still holding this workbook. The sheets stay in the
    // list but are marked deleted, so references to them go stale too.
    alive_ = false;
    hold_.release();
    for (const SheetRef& s : sheets_) s->markDeleted();
}

void Workbook::write(const QString& path, bool saveAsUI) {
    const QString full = QFileInfo(path).absoluteFilePath();
    // A text file is never overwritten with a workbook package.
    if (isTextFileName(full)) refuse(textFileNameMessage(full));
    if (!app_->fileFormat()) refuse(QStringLiteral("No workbook file format is installed; '%1' was not saved.").arg(full));
    // Our own hold is let go while we write; anyone else's refuses the write.
    const QString held = hold_.path();
    hold_.release();
    // Every way out that fails after the release must call this, or the workbook would stay open
    // without holding its file. A workbook that held nothing takes no hold.
    auto rehold = [&]() {
        if (!held.isEmpty()) hold_ = FileHold(held);
    };
    if (isHeld(full)) {
        rehold();
        refuse(QStringLiteral("'%1' is in use and cannot be written.").arg(full));
    }
    for (const WorkbookRef& other : app_->workbookList())
        if (other.get() != this && other->FullName() == full) {
            rehold();
            refuse(QStringLiteral("'%1' is open in another workbook.").arg(full));
        }
    try {
        QDir().mkpath(QFileInfo(full).absolutePath());
        app_->fileFormat()->write(*this, full);
    } catch (...) {
        rehold();
        throw;
    }
    // Name and flags change only after the write succeeded, so a failed save leaves the workbook
    // under its old name and still unsaved if it was. Clearing textFile_ lets the next Save write
    // directly, and the hold moves to the new file.
    setFile(full);
    saved_ = true;
    textFile_ = false;
    holdFile();
}

QString Workbook::proposedSaveName() const {
    if (!textFile_) return name_;
    // Only the last suffix is replaced: sales.north.csv in /data is offered as
    // /data/sales.north.xls.
    return QDir(path_).filePath(QFileInfo(name_).completeBaseName() + QStringLiteral(".xls"));
}

bool Workbook::openInAnotherWorkbook(const QString& path) const {
    const QString full = QFileInfo(path).absoluteFilePath();
    // This workbook itself is passed over, so choosing its own current file leads to the replace
    // question instead of a refusal.
    for (const WorkbookRef& other : app_->workbookList())
        if (other.get() != this && other->FullName() == full) return true;
    return false;
}

bool Workbook::saveThroughDialog() {
    check();
    if (app_->raiseWorkbookBeforeSave(shared_from_this(), true)) return false;
    // The BeforeSave handler may have closed the workbook without cancelling; there is nothing
    // left to save then.
    if (!alive_) return false;
    if (!app_->prompts()) refuse(QStringLiteral("No one can answer the Save As dialog."));
    QString path = app_->prompts()->saveAsFileName(proposedSaveName(), QStringLiteral("Save As"));
    // A branch that neither breaks nor returns falls through to the dialog at the bottom, so the
    // loop ends with an accepted name or with an empty one for a dismissed dialog.
    while (!path.isEmpty()) {
        // A text file's name: the person is told why and asked again.
        if (isTextFileName(path)) {
            app_->prompts()->messageBox(textFileNameMessage(path), vbOKOnly | vbExclamation, QString::fromLatin1(kHostTitle));
        } else if (openInAnotherWorkbook(path)) {
            app_->prompts()->messageBox(sameNameAsOpenWorkbookMessage(), vbOKOnly | vbExclamation, QString::fromLatin1(kHostTitle));
        } else if (QFileInfo::exists(path)) {
            // A file of that name is there: replaced only when the person says so; No chooses
            // another name, Cancel saves nothing.
            const int answer = app_->prompts()->messageBox(replaceFilePrompt(path), vbYesNoCancel | vbExclamation,
                                                           QString::fromLatin1(kHostTitle));
            if (answer == vbYes) break;
            if (answer != vbNo) return false;
        } else {
            break;
        }
        path = app_->prompts()->saveAsFileName(proposedSaveName(), QStringLiteral("Save As"));
    }
    if (path.isEmpty()) return false;
    write(path, true);
    return true;
}

void Workbook::Save() {
    check();
    // A workbook read from a text file is saved as a workbook file under a name the person chooses.
    if (textFile_) {
        if (!app_->prompts())
            refuse(QStringLiteral("'%1' is a text file. Save the workbook with SaveAs under a workbook file name.").arg(name_));
        // A cancelled dialog raises nothing; saved_ just keeps its value, and Close reads it
        // afterwards.
        saveThroughDialog();
        return;
    }
    if (app_->raiseWorkbookBeforeSave(shared_from_this(), false)) return;
    if (!alive_) return;
    QString target = FullName();
    // A workbook that was never in a file goes to the Documents folder without a question: Book1
    // becomes Book1.xls there, and write() creates the folder if needed.
    if (path_.isEmpty()) {
        const QString folder = vantrelHome() + QStringLiteral("/Documents");
        target = QDir(folder).filePath(name_ + QStringLiteral(".xls"));
    }
    write(target, false);
}

void Workbook::SaveAs(const QString& fileName) {
    check();
    if (fileName.trimmed().isEmpty()) refuse(QStringLiteral("A file name is needed."));
    if (app_->raiseWorkbookBeforeSave(shared_from_this(), false)) return;
    if (!alive_) return;
    write(fileName, false);
}

// Handlers and the person can stop the closing until the save question is settled; after that come
// deactivation, removal from the list, and marking as closed, in that order.
void Workbook::Close(std::optional<bool> SaveChanges) {
    check();
    // Keeps this object alive to the end of the method, since removal from the application's list
    // may drop the last other reference.
    auto self = shared_from_this();
    if (app_->raiseWorkbookBeforeClose(self)) return;
    if (!alive_) return;
    if (!SaveChanges) {
        // With alerts off, unsaved changes are discarded without asking, just as when the person
        // answers No.
        if (!saved_ && app_->DisplayAlerts()) {
            if (!app_->prompts()) refuse(QStringLiteral("No one can answer whether to save '%1'.").arg(name_));
            const int answer = app_->prompts()->messageBox(saveChangesPrompt(name_), vbYesNoCancel | vbExclamation,
                                                           QString::fromLatin1(kHostTitle));
            if (answer == vbCancel) return;
            if (answer == vbYes) {
                Save();
                if (!saved_) return;  // the save was cancelled: the workbook stays open
            }
        }
    } else if (*SaveChanges) {
        Save();
        if (!saved_) return;
    }
    // Save raises events as well, and a handler there may already have closed the workbook.
    if (!alive_) return;
    const bool wasActive = app_->ActiveWorkbook() == self;
    // Raised while the workbook is still listed and alive, so that handlers can read it; after
    // markClosed() even Name() would raise an error.
    if (wasActive) app_->raiseWorkbookDeactivate(self);
    app_->workbookRemoved(self);
    markClosed();
    app_->invalidateDependencies();
    // A successor is picked only if the closed workbook was active and nothing has been activated
    // since; it is the last in the list.
    if (wasActive && !app_->workbookList().isEmpty() && !app_->ActiveWorkbook()) {
        auto next = app_->workbookList().back();
        app_->activateWorkbookSilently(next);
        app_->raiseWorkbookActivate(next);
    }
}

void Workbook::Protect(const QString& Password, bool Structure, bool Windows) {
    check();
    const uint16_t h = passwordHash(Password);
    // While protection is on, a further call with the matching password returns without altering
    // what is protected, and any other password is refused. No password hashes to 0 and is
    // compared like the rest.
    if (protectStructure_ || protectWindows_) {
        if (h != passwordHash_) refuse(QStringLiteral("The workbook is already protected with another password."));
        return;
    }
    protectStructure_ = Structure;
    protectWindows_ = Windows;
    passwordHash_ = h;
}

void Workbook::Unprotect(const QString& Password) {
    check();
    if (!protectStructure_ && !protectWindows_) return;
    if (passwordHash(Password) != passwordHash_) refuse(QStringLiteral("The password you supplied is not correct."));
    protectStructure_ = protectWindows_ = false;
    passwordHash_ = 0;
}

bool Workbook::ProtectStructure() const {
    check();
    return protectStructure_;
}

bool Workbook::ProtectWindows() const {
    check();
    return protectWindows_;
}

// Takes a finished hash instead of a password and overwrites the state without the checks that
// Protect makes.
void Workbook::restoreProtection(bool structure, bool windows, uint16_t hash) {
    protectStructure_ = structure;
    protectWindows_ = windows;
    passwordHash_ = hash;
}

// ---------------------------------------------------------------- Sheets

QList<SheetRef> Sheets::list() const {
    wb_->check();
    QList<SheetRef> out;
    // For ChartsOnly the sheet must be a chart; for WorksheetsOnly the left side is false, so it
    // must not be one. The result is a new list, which callers can walk while sheets are added or
    // removed.
    for (const SheetRef& s : wb_->sheetList())
        if (kind_ == All || (kind_ == ChartsOnly) == s->isChart()) out.append(s);
    return out;
}

int Sheets::Count() const { return static_cast<int>(list().size()); }

SheetRef Sheets::Item(int index) const {
    const auto l = list();
    // The index counts within the filtered list: with tabs Sheet1, Chart1, Sheet2, item 2 of
    // Worksheets is Sheet2.
    if (index < 1 || index > l.size()) raiseError(err::SubscriptOutOfRange);
    return l[index - 1];
}

SheetRef Sheets::Item(const QString& name) const {
    for (const SheetRef& s : list())
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0) return s;
    raiseError(err::SubscriptOutOfRange);
}

SheetRef Sheets::Add(const SheetRef& Before, const SheetRef& After) {
    wb_->check();
    // The new sheet goes to the workbook of the reference sheet, which may differ from this
    // collection's, and it is that workbook's protection that counts. Before wins when both are
    // given.
    WorkbookRef target = wb_;
    if (Before) target = Before->workbookRef();
    else if (After) target = After->workbookRef();
    if (Before) Before->check();
    if (After) After->check();
    target->requireStructureUnprotected();
    int position;
    // Among A, B, C, before B gives position 1 and after B gives 2.
    if (Before) position = target->indexOf(Before.get());
    else if (After) position = target->indexOf(After.get()) + 1;
    else {
        auto active = target->ActiveSheet();
        position = active ? target->indexOf(active.get()) : 0;
    }
    SheetRef sheet;
    if (kind_ == ChartsOnly) {
        // Takes the lowest free number, unlike worksheet names: Chart1 and Chart3 lead to Chart2.
        int n = 1;
        while (target->findSheet(QStringLiteral("Chart%1").arg(n))) ++n;
        auto chart = std::make_shared<ChartSheet>(target, QStringLiteral("Chart%1").arg(n));
        // Must come before activateSheet() below, after which the active sheet would be the chart
        // itself.
        noteNewChart(*chart, target->ActiveSheet());  // a pivot chart when the selection is in a pivot table
        sheet = chart;
    } else {
        sheet = std::make_shared<Worksheet>(target, target->newSheetName());
    }
    // Inserted before it is activated, so that handlers of the activation find the sheet in its
    // workbook.
    target->insertSheet(sheet, position);
    target->setSaved(false);
    target->activateSheet(sheet);
    return sheet;
}

}  // namespace vt::sheet
