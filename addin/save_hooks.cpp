// The spreadsheet's Save and Save As taken over by the add-in, and the report add-in's entries in
// the spreadsheet's add-in list and start-up options.

#include "addin/menus.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/global.h"
#include "common/registry.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "sheet/addins.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/prompts.h"
#include "sheet/workbook.h"

#include <QDir>
#include <QFileInfo>

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "Menus.cls";

// A DWORD Boolean preference: any value other than 0 is True; a missing one is False.
bool preferenceFlag(const QString& name) {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, name, QStringLiteral("D"), false, v);
    bool on = false;
    // A value that toBool cannot convert raises an error, which is swallowed, and the flag stays
    // False.
    ignoreErrors([&] { on = v.toBool(); });
    return on;
}

// Whether the folder is the application folder or one inside it.
bool inApplicationFolder(const QString& folder) {
    // Both paths are made absolute and cleaned, so that "..", doubled separators or a trailing
    // slash do not spoil the text comparison.
    const QString app = QDir::cleanPath(QFileInfo(parentFolder(shell().storeFile)).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps out siblings that merely share the beginning: with C:/Vt as
    // application folder, C:/Vt/Books is inside but C:/VtOld is not.
    return path == app || path.startsWith(app + QLatin1Char('/'));
}

// While it lives, the Save As dialog of a workbook that belongs to no application (never saved,
// saved elsewhere, or read from a text file) offers the application folder, so that the workbook
// lands where the application's Open finds it.
class OfferApplicationFolder : public sheet::Prompts {
public:
    OfferApplicationFolder(const sheet::ApplicationRef& app, const sheet::WorkbookRef& workbook) : app_(app), inner_(app->prompts()) {
        // Without prompts to forward to, or with the workbook already in the application folder,
        // nothing is installed and the object has no effect.
        if (!inner_ || (!workbook->Path().isEmpty() && inApplicationFolder(workbook->Path()))) return;
        // The last extension is replaced by .xls: data.txt becomes data.xls, and Book1 becomes
        // Book1.xls.
        name_ = QFileInfo(workbook->Name()).completeBaseName() + QStringLiteral(".xls");
        app_->setPrompts(this);
    }
    ~OfferApplicationFolder() override {
        // Puts the former prompts back only while this object is still the current one, so prompts
        // set by others in the meantime stay.
        if (app_->prompts() == this) app_->setPrompts(inner_);
    }
    // The application holds the address of this object, and a copy's destructor would not match
    // it, so copying is ruled out.
    OfferApplicationFolder(const OfferApplicationFolder&) = delete;
    OfferApplicationFolder& operator=(const OfferApplicationFolder&) = delete;

    int messageBox(const QString& prompt, int buttons, const QString& title) override { return inner_->messageBox(prompt, buttons, title); }
    // Drops the name the spreadsheet proposes and offers the application folder with name_
    // instead. The other prompts pass through unchanged.
    QString saveAsFileName(const QString& initialName, const QString& title) override {
        return inner_->saveAsFileName(joinPath(parentFolder(shell().storeFile), name_), title);
    }
    QString openFileName(const QString& title, FileKind kind) override { return inner_->openFileName(title, kind); }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        return inner_->inputBox(prompt, title, defaultText);
    }

private:
    sheet::ApplicationRef app_;
    // The prompts that were current at construction; borrowed, not deleted here. Not null whenever
    // this object is installed.
    sheet::Prompts* inner_;
    QString name_;
};

}  // namespace

// Finds the two File menu items by their exact captions, ampersands included, and keeps them in
// xlSave and xlSaveAs. Where no caption matches, the members stay as they were.
void Menus::adjustSaveMenuItems() {
    trap({deliverable(), kModule}, "Private Sub adjustSaveMenuItems()", [&] {
        auto controls = xlApp->CommandBars()->Item(QStringLiteral("Worksheet Menu Bar"))->Controls();
        const int count = controls->Count();
        for (int i = 1; i <= count; ++i) {
            sheet::ControlRef menu = controls->Item(i);
            if (menu->Caption() != QLatin1String("&File")) continue;
            auto items = menu->Controls();
            const int n = items->Count();
            for (int j = 1; j <= n; ++j) {
                sheet::ControlRef item = items->Item(j);
                if (item->Caption() == QLatin1String("&Save")) xlSave = item;
                if (item->Caption() == QLatin1String("Save &As...")) xlSaveAs = item;
            }
        }
    });
}

// Replaces the built-in Save: a workbook with a path is saved in place, one without goes through
// the Save As dialog, and writeToStore follows once it is saved.
void Menus::xlSave_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), kModule}, "Private Sub xlSave_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             // Saving raises workbook events; the guard makes the add-in's own handlers pass over
             // them.
             IgnoreEvents ignoring;
             // With no workbook open there is nothing to save: the spreadsheet's own command decides.
             if (!xlApp->ActiveWorkbook()) return;
             // Has to live until the dialog has closed, because its destructor takes the offered
             // folder away again.
             const OfferApplicationFolder offer(xlApp, xlApp->ActiveWorkbook());
             if (!xlApp->ActiveWorkbook()->Path().isEmpty()) {
                 xlApp->ActiveWorkbook()->Save();
                 writeToStore(xlApp->ActiveWorkbook());
             } else if (xlApp->Dialogs(sheet::xlDialogSaveAs)->Show()) {
                 writeToStore(xlApp->ActiveWorkbook());
             }
             // Set after a cancelled dialog too, otherwise the spreadsheet's own Save would run
             // next and ask again. An error above skips this line and leaves the flag as it came
             // in.
             CancelDefault = true;
         });
}

void Menus::xlSaveAs_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), kModule}, "Private Sub xlSaveAs_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             IgnoreEvents ignoring;
             if (!xlApp->ActiveWorkbook()) return;
             const OfferApplicationFolder offer(xlApp, xlApp->ActiveWorkbook());
             // A cancelled dialog writes nothing to the store.
             if (xlApp->Dialogs(sheet::xlDialogSaveAs)->Show()) writeToStore(xlApp->ActiveWorkbook());
             CancelDefault = true;
         });
}

// Blanks the report add-in's start-up entries in the spreadsheet's options when the user loads it
// on demand, so that the spreadsheet does not open it at start.
void Menus::uninstallAddin() {
    trap({deliverable(), kModule}, "Private Sub uninstallAddin()", [&] {
        if (!preferenceFlag(QStringLiteral("ReportOnDemand"))) return;
        const QString key = QStringLiteral("Software\\Microsoft\\Office\\") + xlApp->Version() + QStringLiteral("\\Excel\\Options");
        QString list;
        if (common::fEnumValue(QStringLiteral("HKCU"), key, list) != 0) return;
        QStringList entries;
        // The value list comes as one text with a null character between entries; splitLine fills
        // its result from index 1, hence the loop bounds.
        const int count = common::splitLine(list, QString(QChar(0)), entries);
        for (int i = 1; i <= count; ++i) {
            QStringList pieces;
            common::splitLine(entries[i], QStringLiteral("="), pieces);
            // The name is the part before the first equals sign, such as OPEN1; value(1) gives an
            // empty text when that piece is missing.
            const QString name = pieces.value(1);
            if (!name.startsWith(QLatin1String("OPEN"))) continue;
            Variant value;
            // The data is read again by name instead of from the split pieces, so a path that
            // contains an equals sign stays whole.
            common::fReadValue(QStringLiteral("HKCU"), key, name, QStringLiteral("S"), QString(), value);
            QString path = value.toString();
            if (path.isEmpty()) continue;
            // The entry holds the path in quotes; an entry without them is compared whole.
            if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
                path = path.mid(1, path.size() - 2);
            // Comparing the upper-cased end ignores case and folder. A match is overwritten with
            // an empty text, so the value name remains, and a later run skips it as empty.
            if (path.toUpper().endsWith(QLatin1String("VTQUILLFOLD.XLA")))
                common::fWriteValue(QStringLiteral("HKCU"), key, name, QStringLiteral("S"), QString());
        }
    });
}

// Makes sure the report add-in is in the add-in list, True when it is there or could be added. It
// does not switch the add-in on; loadReportAddIn does that afterwards.
bool Menus::addAddin() {
    return trapResult<bool>({deliverable(), kModule}, "Private Function addAddin() As Boolean", [&](bool& result) {
        auto addIns = xlApp->AddIns();
        const int count = addIns->Count();
        for (int i = 1; i <= count; ++i) {
            if (addIns->Item(i)->Name().contains(shell().productCaption)) {
                result = true;
                return;
            }
        }
        Variant installed;
        if (common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("Installed"), QStringLiteral("S"),
                               QString(), installed) != 0) {
            result = false;
            return;
        }
        // With C:\Vt as the Installed value, this gives VtQuillfold.xla in C:\Vt\System.
        const QString file = joinPath(joinPath(installed.toString(), QStringLiteral("System")), QStringLiteral("VtQuillfold.xla"));
        if (!common::fileExists(file)) {
            result = false;
            return;
        }
        // ignoreErrors hands back a value when an error was raised, so an empty result means that
        // the add worked.
        result = !ignoreErrors([&] { addIns->Add(file); }).has_value();
    });
}

}  // namespace vt::vtmain
