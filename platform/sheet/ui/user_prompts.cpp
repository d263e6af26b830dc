/*
 * Puts the spreadsheet's questions to the person by filling a request for the ui prompter and
 * translating what comes back: a file dialog that yields no name becomes an empty string, an empty
 * input box becomes nullopt. Nothing is kept between calls, so one shared instance serves every
 * caller.
 */
#include "sheet/ui/user_prompts.h"

#include "ui/prompter.h"

namespace vt::sheet {

namespace {
// Descriptions without their patterns: the dialog shows each pattern once, after the description.
constexpr const char* kOpenFilter =
    "Workbooks and text files|*.xls;*.xlsx;*.csv;*.txt|Workbooks|*.xls;*.xlsx|Text files|*.csv;*.txt|All files|*";
constexpr const char* kSaveFilter = "Workbooks|*.xls|All files|*";
constexpr const char* kAddInFilter = "Add-ins|*.xla|All files|*";
}

int UserPrompts::messageBox(const QString& prompt, int buttons, const QString& title) {
    return ui::prompter().messageBox(prompt, buttons, title);
}

QString UserPrompts::saveAsFileName(const QString& initialName, const QString& title) {
    ui::FileRequest r;
    r.save = true;
    r.title = title;
    r.filter = QString::fromLatin1(kSaveFilter);
    r.fileName = initialName;
    return ui::prompter().fileDialog(r).value_or(QString());
}

QString UserPrompts::openFileName(const QString& title, FileKind kind) {
    ui::FileRequest r;
    r.title = title;
    r.filter = QString::fromLatin1(kind == FileKind::AddIns ? kAddInFilter : kOpenFilter);
    r.mustExist = true;
    return ui::prompter().fileDialog(r).value_or(QString());
}

std::optional<QString> UserPrompts::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    const QString text = ui::prompter().inputBox(prompt, title, defaultText);
    // Empty text counts as no answer, so a returned value is never an empty string.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

UserPrompts& userPrompts() {
    // Built on the first call and kept until the program ends, so a pointer to it stays valid
    // meanwhile.
    static UserPrompts instance;
    return instance;
}

}  // namespace vt::sheet
