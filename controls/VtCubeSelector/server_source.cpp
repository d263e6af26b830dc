// The server source (tab 3): the providers of the OLAP store library, the recent servers from the
// registry, Connect, and the catalogs and cubes of the connected server.

#include "controls/VtCubeSelector/selector_private.h"
#include "controls/VtCubeSelector/vm_cube_selector_ctrl.h"
#include "model/recent_servers.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace vt::cubeselector {

namespace {

constexpr int kErrorMessage = ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;

olap::KConnection& session(const std::shared_ptr<olap::KConnection>& s) {
    if (!s) raiseError(err::ObjectNotSet);
    return *s;
}

// The hourglass over the whole application while a connection is made, back to the default
// pointer on every way out.
class HourglassScope {
public:
    HourglassScope() { ui::Screen::setMousePointer(11); }
    ~HourglassScope() { ui::Screen::setMousePointer(0); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;
};

}  // namespace

void VmCubeSelectorCtrl::fillServer() {
    // The providers, with the last one of version 8.0 chosen.
    cmbProvider->clear();
    const auto& providers = session(olapSession_).providers();
    int chosen = 0;
    for (int i = 0; i < providers.count(); ++i) {
        const QString description = providers.item(i)->description();
        cmbProvider->addItem(description);
        if (description.contains(QStringLiteral("8.0"), Qt::CaseSensitive)) chosen = i;
    }
    if (cmbProvider->listCount() > 0) cmbProvider->setListIndex(chosen);

    // The recent servers, with the one used last chosen (else the last one listed).
    const model::RecentServers recent = model::recentServerChoice();
    cmbServer->clear();
    for (const QString& server : recent.servers) cmbServer->addItem(server);
    if (recent.proposed >= 0) cmbServer->setListIndex(recent.proposed);

    // The catalog and cube lists still hold what the last Connect put there.
    catalogName_ = cmbCatalog->text();
    cubeName_ = cmbCube->text();
}

void VmCubeSelectorCtrl::butConnect_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butConnect_Click()", [&] {
        if (cmbServer->text().isEmpty()) {
            ui::MsgBox(QStringLiteral("Please select a server"), kErrorMessage, QStringLiteral("Error"));
            return;
        }
        HourglassScope hourglass;
        if (auto failure = ignoreErrors([&] {
                olap::KConnection& s = session(olapSession_);
                const QString provider = s.providers().item(cmbProvider->listIndex())->name();
                s.connect(provider, cmbServer->text(), QString(), QString());
            })) {
            // A person who stopped the wait knows why nothing was listed.
            if (failure->number() != err::UserInterrupt)
                ui::MsgBox(QStringLiteral("Unable to login to server - ") + failure->description(), kErrorMessage,
                           QStringLiteral("Error"));
            cmbCatalog->clear();
            cmbCube->clear();
            cubeName_.clear();
            serverName_.clear();
            catalogName_.clear();
            providerName_.clear();
            return;
        }
        // The server is offered again in every server list of the program, as the data entry
        // wizard and the cube model's server login keep theirs.
        model::rememberServer(cmbServer->text());
        cmbCatalog->setEnabled(true);
        cmbCatalog->clear();
        const auto& catalogs = olapSession_->catalogs();
        for (int i = 0; i < catalogs.count(); ++i) cmbCatalog->addItem(catalogs.item(i)->name());
        if (cmbCatalog->listCount() > 0) cmbCatalog->setListIndex(0);
        catalogName_ = cmbCatalog->text();
        serverName_ = cmbServer->text();
        providerName_ = cmbProvider->text();
    });
}

void VmCubeSelectorCtrl::cmbCatalog_Click() {
    trap({deliverable(), kModule, this}, "Private Sub cmbCatalog_Click()", [&] {
        catalogName_ = cmbCatalog->text();
        cmbCube->setEnabled(true);
        cmbCube->clear();
        const auto& cubes = session(olapSession_).catalogs().item(cmbCatalog->listIndex())->cubes();
        for (int i = 0; i < cubes.count(); ++i) cmbCube->addItem(cubes.item(i)->name());
        if (cmbCube->listCount() > 0) cmbCube->setListIndex(0);
        cubeName_ = cmbCube->text();
    });
}

void VmCubeSelectorCtrl::cmbCube_Click() {
    trap({deliverable(), kModule, this}, "Private Sub cmbCube_Click()", [&] { cubeName_ = cmbCube->text(); });
}

}  // namespace vt::cubeselector
