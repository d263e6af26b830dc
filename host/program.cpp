#include "host/program.h"

#include "host/linked_addins.h"
#include "runtime/trap.h"
#include "sheet/commandbars.h"
#include "ui/desktop.h"
#include "ui/helpwindow.h"
#include "ui/form.h"
#include "ui/guarded_app.h"
#include "ui/msgbox.h"

#include <QDir>

#ifdef VT_HOST_OUTSIDE_COMPONENTS
#include "outside/outside.h"
#endif

namespace vt::host {

DefaultSetup setUpHostProgram() { return ensureDefaultSetup(installationContent()); }

std::unique_ptr<HostWindow> wireHostProgram(const DefaultSetup& setup, sheet::ApplicationOptions options) {
    options.visible = true;
    auto app = sheet::Application::create(options);
#ifdef VT_HOST_OUTSIDE_COMPONENTS
    // The report add-in and the cube model wizard control, as an installation puts them in place.
    outside::installOutsideComponents(*app, setup.installedDir);
#endif
    // Every library of the host's list, so the add-in creates each tool by its ProgID.
    registerLinkedLibraries();
    // Help on the host's own menu opens the program's help, as the add-in's Help > Contents does.
    if (auto help = app->CommandBars()->findBuiltIn(sheet::builtin::HelpContents)) {
        help->setBuiltInAction([file = QDir(setup.installedDir).filePath(QStringLiteral("Help/VtHelp.chm"))] {
            if (ui::HtmlHelpA(0, file, ui::HH_HELP_CONTEXT, 1) != 0) return;
            ui::MsgBox(QStringLiteral("The help page '") + QDir::toNativeSeparators(ui::lastHelpPage()) +
                           QStringLiteral("' could not be opened: the help is not installed."),
                       ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Help"));
        });
    }
    auto window = std::make_unique<HostWindow>(app);
    registerLinkedComAddIns(window->comAddIns());
    return window;
}

void startHostProgram(HostWindow& window, const DefaultSetup& setup, const QStringList& files, bool tellFirstStart) {
    window.start(files);
    if (!setup.created || !tellFirstStart) return;
    ui::MsgBox(firstStartMessage(applicationFolderInUse(setup)), ui::vbOKOnly + ui::vbInformation,
               QStringLiteral("Vantrel Tessivo"));
}

void reportEscapedErrors() {
    ui::setEscapedErrorHandler([](const ui::EscapedError& escaped) {
        VtError error(51);
        try {
            std::rethrow_exception(escaped.error);
        } catch (...) {
            error = errorFromCurrentException();
        }
        const QByteArray module = escaped.moduleName.toUtf8();
        const QByteArray procedure = escaped.procedure.toUtf8();
        ProjectScope scope(deliverable());
        // The form the event went to closes, as after a trapped failure of one of its handlers.
        ui::Form* form = escaped.form && escaped.form->isLoaded() ? escaped.form.data() : nullptr;
        deliverable().runTrap(error, module.constData(), procedure.constData(), form);
    });
}

QString firstStartMessage(const QString& applicationFolder) {
    return QStringLiteral("Welcome to Vantrel Tessivo. Your application folder has been created:\r\r") +
           QDir::toNativeSeparators(applicationFolder) +
           QStringLiteral("\r\rThe cubes, data loading profiles, pivot tables, data entry worksheets and briefing books "
                          "you make are kept there.");
}

}  // namespace vt::host
