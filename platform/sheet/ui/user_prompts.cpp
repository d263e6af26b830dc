#include "sheet/ui/user_prompts.h"

#include "ui/user.h"

namespace vt::sheet {

namespace {
constexpr const char* kWorkbookFilter = "Workbooks (*.xls)|*.xls|All files (*.*)|*.*";
}

int UserPrompts::messageBox(const QString& prompt, int buttons, const QString& title) {
    return ui::User::instance().messageBox(prompt, buttons, title);
}

QString UserPrompts::saveAsFileName(const QString& initialName, const QString& title) {
    ui::FileRequest r;
    r.save = true;
    r.title = title;
    r.filter = QString::fromLatin1(kWorkbookFilter);
    r.fileName = initialName;
    return ui::User::instance().fileDialog(r).value_or(QString());
}

QString UserPrompts::openFileName(const QString& title) {
    ui::FileRequest r;
    r.title = title;
    r.filter = QString::fromLatin1(kWorkbookFilter);
    r.mustExist = true;
    return ui::User::instance().fileDialog(r).value_or(QString());
}

UserPrompts& userPrompts() {
    static UserPrompts instance;
    return instance;
}

}  // namespace vt::sheet
