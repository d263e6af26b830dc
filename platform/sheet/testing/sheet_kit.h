#pragma once
// Test machinery of the spreadsheet layer (the test-only library platform_sheet_testing), for this
// layer's tests and for every subsystem that drives it: scripted answers to the host's questions,
// a simulated person, workbooks built from compact text, sheet dumps for golden comparison, an
// add-in double and a file format that writes dumps.

#include "runtime/variant.h"
#include "sheet/addins.h"
#include "sheet/files.h"
#include "sheet/fwd.h"
#include "sheet/prompts.h"
#include "sheet/user_actions.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace vt::sheet {

// Answers the host's questions from a script. A question with no scripted answer is recorded in
// unscripted() and refused (1004), so the test sees it.
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString kind;  // "message", "save as", "open", "input"
        QString text;
        QString title;
        int buttons = 0;
    };
    void answer(int button) { buttons_.push_back(button); }
    void answerFileName(const QString& path) { files_.push_back(path); }  // "" cancels
    void answerInput(const QString& text) { inputs_.push_back(text); }    // "" cancels
    const std::vector<Asked>& asked() const { return asked_; }
    const QStringList& unscripted() const { return unscripted_; }
    int pending() const { return static_cast<int>(buttons_.size() + files_.size() + inputs_.size()); }

    int messageBox(const QString& prompt, int buttons, const QString& title) override;
    QString saveAsFileName(const QString& initialName, const QString& title) override;
    QString openFileName(const QString& title, FileKind kind = FileKind::Workbooks) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;

private:
    std::deque<int> buttons_;
    std::deque<QString> files_, inputs_;
    std::vector<Asked> asked_;
    QStringList unscripted_;
};

// A person at the host window: the window's actions, with every refused action's message kept.
class Person : public UserActions {
public:
    using UserActions::UserActions;
    const QStringList& refusals() const { return refusals_; }

protected:
    void refused(const QString& message) override { refusals_ << message; }
    // A question the script did not answer is the test's fault, not one to show the person.
    void tell(const QString& message) override {
        if (!message.startsWith(QLatin1String("Unscripted"))) UserActions::tell(message);
    }

private:
    QStringList refusals_;
};

// Builds a workbook from compact text and makes it active (no events are raised). Lines:
//   sheet Name [hidden|veryhidden] [protect[:password]]   a worksheet (names with blanks in '')
//   chart Name                                            a chart sheet
//   A1 <typed text> [| option ...]                        a cell, taken as typed
//   options: cached=<value>  fmt=<format>  fill=<index>  pattern=<n>  font=<index>  bold  italic
//            align=right|left|center  unlocked  comment="text with \n"  note-visible
//   width <column letters> <characters>      height <row> <points>
//   active <sheet>      workbook protect[:password]      name <workbook name>
// Blank lines and lines starting with # are skipped.
WorkbookRef buildWorkbook(Application& app, const QString& text);

// A sheet as text for golden comparison: one line per cell with contents or a format of its own
// (value and its type, text, formula, formats), then comments, shapes, widths and heights.
QString dumpSheet(Worksheet& sheet);
QString dumpWorkbook(Workbook& wb);

// An add-in double: a title, macros that record their calls and can be made missing or failing,
// and optional menu changes on load.
class RecordingAddIn : public AddInImplementation {
public:
    RecordingAddIn(QString title, QStringList macros) : title_(std::move(title)), macros_(std::move(macros)) {}
    QString title() const override { return title_; }
    bool hasMacro(const QString& name) const override;
    Variant runMacro(const QString& name, const std::vector<Variant>& args) override;
    void load(Application& app) override;
    void unload(Application& app) override;

    const QStringList& calls() const { return calls_; }
    void setMissing(const QString& macro, bool missing = true);
    void setFailing(const QString& macro, bool failing = true);
    std::function<void(Application&)> onLoad, onUnload;
    int loads = 0, unloads = 0;

private:
    QString title_;
    QStringList macros_, missing_, failing_, calls_;
};

// A file format for tests: writes the workbook's dump as text and reads nothing (1004), so
// Save and SaveAs can be observed without the workbook file layer.
class DumpFileFormat : public WorkbookFileFormat {
public:
    void read(Workbook& workbook, const QString& path) override;
    void write(Workbook& workbook, const QString& path) override;
    QStringList written;  // paths, in order
};

// ----- another spreadsheet program
// The office suite's program ("soffice" or "libreoffice" on the path); "" when none is installed.
QString officeProgram();
// Converts a file with that program, headless, in a profile of its own under outDir, with a
// filter such as "csv" or "xlsx:Calc MS Excel 2007 XML"; the converted file's path, "" when the
// conversion failed or took more than three minutes.
QString convertWithOffice(const QString& program, const QString& file, const QString& filter, const QString& outDir);

}  // namespace vt::sheet
