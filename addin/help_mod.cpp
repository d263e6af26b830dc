#include "addin/help_mod.h"

#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "ui/desktop.h"

namespace vt::vtmain {

void ShowHelp(const QString& NewFile, const QString& WindowPane, std::optional<int32_t> ContextID) {
    trap({deliverable(), "helpMod.bas"},
         "Public Sub ShowHelp(ByVal NewFile As String, Optional ByVal WindowPane As String, Optional ByVal ContextID As Variant)",
         [&] {
             QString path = NewFile;
             if (!WindowPane.isEmpty()) path = NewFile.trimmed() + QLatin1Char('>') + WindowPane.trimmed();
             if (!ContextID)
                 ui::HtmlHelpA(0, path, ui::HH_DISPLAY_TOPIC, 0);
             else
                 ui::HtmlHelpA(0, path, ui::HH_HELP_CONTEXT, *ContextID);
         });
}

}  // namespace vt::vtmain
