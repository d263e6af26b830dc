/*
 * Opens a help page through the HTML Help call and takes a zero window handle as failure, which it
 * answers with a modal message naming the page. All of it runs inside the add-in's error trap.
 */
#include "addin/help_mod.h"

#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "ui/desktop.h"
#include "ui/helpwindow.h"

#include <QDir>
#include "ui/msgbox.h"

namespace vt::vtmain {

void ShowHelp(const QString& NewFile, const QString& WindowPane, std::optional<int32_t> ContextID) {
    trap({deliverable(), "helpMod.bas"},
         "Public Sub ShowHelp(ByVal NewFile As String, Optional ByVal WindowPane As String, Optional ByVal ContextID As Variant)",
         [&] {
             QString path = NewFile;
             // For example, " Vt.chm " with pane "main" becomes "Vt.chm>main"; without a pane the
             // name goes on untrimmed.
             if (!WindowPane.isEmpty()) path = NewFile.trimmed() + QLatin1Char('>') + WindowPane.trimmed();
             // The test is whether an ID was given, not its value, so 0 still asks for a context
             // topic.
             const int32_t window = !ContextID ? ui::HtmlHelpA(0, path, ui::HH_DISPLAY_TOPIC, 0)
                                               : ui::HtmlHelpA(0, path, ui::HH_HELP_CONTEXT, *ContextID);
             // Help that is not installed would otherwise leave the user's click without an answer.
             if (window == 0)
                 ui::MsgBox(QStringLiteral("The help page '") + QDir::toNativeSeparators(ui::lastHelpPage()) +
                                QStringLiteral("' could not be opened: the help is not installed."),
                            ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                            QStringLiteral("Help"));
         });
}

}  // namespace vt::vtmain
