#pragma once
// The spreadsheet's questions put to the person through the ui layer's prompter (ui/prompter.h):
// real dialogs in the program, the test's script in tests. Install it with
// Application::setPrompts(&vt::sheet::userPrompts()).

#include "sheet/prompts.h"

namespace vt::sheet {

class UserPrompts : public Prompts {
public:
    int messageBox(const QString& prompt, int buttons, const QString& title) override;
    QString saveAsFileName(const QString& initialName, const QString& title) override;
    QString openFileName(const QString& title, FileKind kind = FileKind::Workbooks) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
};

// The one instance, for Application::setPrompts.
UserPrompts& userPrompts();

}  // namespace vt::sheet
