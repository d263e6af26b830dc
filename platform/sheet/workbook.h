#pragma once
// Workbooks: the collection, one workbook with its sheets, saving, closing and protection.

#include "runtime/heldfiles.h"
#include "runtime/variant.h"
#include "sheet/events.h"
#include "sheet/fwd.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace vt::sheet {

class Workbooks : public Object {
public:
    explicit Workbooks(Application* app) : app_(app) {}
    int Count() const;
    WorkbookRef Item(int index) const;           // 9 when out of range
    WorkbookRef Item(const QString& name) const;  // letter case ignored; 9 when missing
    // A new workbook "Book"n with the standard number of empty worksheets; it becomes active.
    WorkbookRef Add();
    // Opens a workbook file (see the guide in sheet.h); the opened workbook becomes active.
    WorkbookRef Open(const QString& fileName);

private:
    Application* app_;
};

class Workbook : public Object, public std::enable_shared_from_this<Workbook> {
public:
    using Sink = WorkbookEvents;
    Workbook(Application* app, QString name);

    QString Name() const;
    QString FullName() const;
    QString Path() const;
    bool Saved() const;
    void setSaved(bool v);
    Application* application() const { return app_; }

    std::shared_ptr<class Sheets> Worksheets();
    std::shared_ptr<class Sheets> Sheets();
    std::shared_ptr<class Sheets> Charts();
    // The workbook's pivot caches (pivot.h).
    std::shared_ptr<class PivotCaches> PivotCaches();
    SheetRef ActiveSheet() const;  // nullptr when none
    void Activate();

    void Save();
    void SaveAs(const QString& fileName);
    // Without an argument: asks whether to save when there are unsaved changes and alerts are on.
    void Close(std::optional<bool> SaveChanges = std::nullopt);

    // Structure protection: adding, deleting, renaming, moving, copying into, hiding and showing sheets.
    void Protect(const QString& Password = QString(), bool Structure = true, bool Windows = false);
    void Unprotect(const QString& Password = QString());
    bool ProtectStructure() const;
    bool ProtectWindows() const;

    EventSource<WorkbookEvents>& events() { return events_; }

    // ---- layer internals
    bool alive() const { return alive_; }
    QString nameDirect() const { return name_; }
    void check() const;  // 424 when closed
    const QList<SheetRef>& sheetList() const { return sheets_; }
    void insertSheet(const SheetRef& sheet, int position);  // 0-based
    void removeSheet(const SheetRef& sheet);
    void setActiveSheetDirect(const SheetRef& sheet) { active_ = sheet; }
    SheetRef findSheet(const QString& name) const;  // letter case ignored
    int indexOf(const Sheet* sheet) const;          // 0-based, -1 when missing
    QString newSheetName() const;
    QString copyName(const QString& name) const;
    void requireStructureUnprotected() const;
    void setFile(const QString& fullName);  // Name, Path and FullName from a path
    void holdFile() { hold_ = FileHold(FullName()); }
    void markClosed();
    // Sheet activation inside this workbook (the workbook is made active first).
    void activateSheet(const SheetRef& sheet);
    // Writes the workbook file; a name the layer reads as delimited text (".csv", ".txt") is refused.
    void write(const QString& path, bool saveAsUI);
    // Opened from a delimited text file: saving asks for a workbook file name instead of
    // writing over the text file.
    bool isTextFile() const { return textFile_; }
    void setTextFile(bool v) { textFile_ = v; }
    // What the Save As dialog offers: the name, or for a text file the same name with ".xls" in
    // its folder.
    QString proposedSaveName() const;
    // The Save As dialog for this workbook; True after it was written under the chosen name. A
    // name that another open workbook has is refused with a message, and a file that is there is
    // replaced only when the person says so (No asks for another name).
    bool saveThroughDialog();
    uint16_t structurePasswordHash() const { return passwordHash_; }
    void restoreProtection(bool structure, bool windows, uint16_t hash);

private:
    bool openInAnotherWorkbook(const QString& path) const;
    Application* app_;
    QString name_, path_;
    bool saved_ = true;
    bool alive_ = true;
    bool textFile_ = false;
    QList<SheetRef> sheets_;
    std::weak_ptr<Sheet> active_;
    bool protectStructure_ = false, protectWindows_ = false;
    uint16_t passwordHash_ = 0;
    EventSource<WorkbookEvents> events_;
    FileHold hold_;  // the workbook's file, held while it is open
    std::shared_ptr<class PivotCaches> pivotCaches_;
};

// Worksheets, Sheets or Charts of a workbook, in tab order.
class Sheets : public Object {
public:
    enum Kind { All, WorksheetsOnly, ChartsOnly };
    Sheets(WorkbookRef wb, Kind kind) : wb_(std::move(wb)), kind_(kind) {}
    int Count() const;
    SheetRef Item(int index) const;           // 9 when out of range
    SheetRef Item(const QString& name) const;  // letter case ignored; 9 when missing
    // A new sheet before Before, after After, or before the active sheet; it becomes active.
    SheetRef Add(const SheetRef& Before = nullptr, const SheetRef& After = nullptr);
    QList<SheetRef> list() const;

private:
    WorkbookRef wb_;
    Kind kind_;
};

// Why a workbook is not written under a text file's name.
QString textFileNameMessage(const QString& path);

// The 16-bit hash under which workbook files keep a protection password (0 for none).
uint16_t passwordHash(const QString& password);

}  // namespace vt::sheet
