/*
 * Puts the two questions of an extraction to the user through the message and input boxes. Both
 * run inside ignoreErrors, so an error in the dialog leaves the answer at its starting value.
 */
#include "tools/VtCompress/unzip_prompts.h"

#include "runtime/trap.h"
#include "tools/VtCompress/zip_reader.h"
#include "ui/msgbox.h"

namespace vt::zip {

// A failing question counts as No (the file is kept) or as no password.

int askOverwrite(const QString& path) {
    // The starting value also covers No, which has no branch below: only Yes and Cancel change it.
    int answer = IdmReplaceNo;
    ignoreErrors([&] {
        const int button = ui::MsgBox(QStringLiteral("Overwrite ") + path + QStringLiteral("?"),
                                      ui::vbYesNoCancel + ui::vbExclamation,
                                      QStringLiteral("VBUnZip32 - File Already Exists!"));
        if (button == ui::vbYes)
            answer = IdmReplaceYes;
        else if (button == ui::vbCancelButton)
            answer = IdmReplaceNone;
    });
    return answer;
}

QString askPassword() {
    QString answer;
    ignoreErrors([&] { answer = ui::InputBox(QStringLiteral("Please Enter The Password!")); });
    return answer;
}

}  // namespace vt::zip
