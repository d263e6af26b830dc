#pragma once
// The questions the host program asks a person (save changes, delete a sheet, a Save As file
// name) and the refusals it shows. The ui layer answers them with real dialogs or its scripted
// user; tests can use ScriptedPrompts (sheet/testing/sheet_kit.h). An application without prompts refuses
// any operation that would have to ask.

#include <QString>
#include <optional>

namespace vt::sheet {

// Message box buttons and answers, with the old runtime's values.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbExclamation = 48;
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

class Prompts {
public:
    virtual ~Prompts() = default;
    // A message box; returns the button chosen (vbOK, vbCancel, vbYes, vbNo).
    virtual int messageBox(const QString& prompt, int buttons, const QString& title) = 0;
    // The Save As dialog: the chosen full path, or an empty text when cancelled.
    virtual QString saveAsFileName(const QString& initialName, const QString& title) = 0;
    // What an Open dialog offers: workbooks and text files, or add-ins.
    enum class FileKind { Workbooks, AddIns };
    // The Open dialog: the chosen path, or an empty text when cancelled.
    virtual QString openFileName(const QString& title, FileKind kind = FileKind::Workbooks) { return QString(); }
    // An input box: the text entered, or nothing when cancelled (or left empty).
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
        return std::nullopt;
    }
};

// The host's own texts.
QString saveChangesPrompt(const QString& workbookName);
// Save As onto a file that is there, or that another open workbook is.
QString replaceFilePrompt(const QString& path);
QString sameNameAsOpenWorkbookMessage();
QString deleteSheetPrompt();
QString protectedCellMessage();
constexpr const char* kHostTitle = "Vantrel Sheets";

}  // namespace vt::sheet
