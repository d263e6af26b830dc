/*
 * Lays out the login window, fills its two lists when it loads and turns the user's choice into
 * one login call. Form_Load puts a new connection into model::importConnection(), and butOK_Click
 * later finds the provider in that same connection by its row number. The provider rows must
 * therefore keep the order in which they were filled.
 */
#include "model/frm_load_cube.h"

#include "model/cube_import.h"
#include "model/recent_servers.h"
#include "model/model_library.h"
#include "runtime/trap.h"

namespace vt {

void frmLoadCube::build() {
    setCaption(QStringLiteral("Select Server or CUB File"));
    setBorderStyle(ui::vbFixedDialog);
    resizeClient(5400, 2520);
    add(radServer, {120, 120, 1335, 255})->setCaption(QStringLiteral("Server"));
    add(cmbServer, {1560, 90, 3720, 315});
    add(radCub, {120, 600, 1335, 255})->setCaption(QStringLiteral("Cub File"));
    add(edtFileName, {1560, 570, 3240, 315});
    add(butBrowseFile, {4860, 570, 420, 315})->setCaption(QStringLiteral("..."));
    add(lblProvider, {120, 1110, 1335, 255})->setCaption(QStringLiteral("Provider"));
    add(cmbProviders, {1560, 1080, 3720, 315})->setStyle(2);
    add(butOK, {4065, 1920, 1215, 375})->setCaption(QStringLiteral("OK"));
    butOK->setDefault(true);
    add(dlgCubFile);
    radServer->setValue(true);
    butBrowseFile->Click = [this] { butBrowseFile_Click(); };
    butOK->Click = [this] { butOK_Click(); };
}

void frmLoadCube::Form_Load() {
    trap({model::deliverable(), "frmLoadCube.frm", this}, "Private Sub Form_Load()", [&] {
        cmbServer->clear();
        for (const QString& server : model::recentServers()) cmbServer->addItem(server);
        if (cmbServer->listCount() > 0) cmbServer->setListIndex(0);
        // Replaces the connection of an earlier import, and has to come before the provider list,
        // which is read from it.
        model::importConnection() = std::make_shared<olap::KConnection>();
        cmbProviders->clear();
        const auto& providers = model::importConnection()->providers();
        for (int i = 0; i < providers.count(); ++i) cmbProviders->addItem(providers.item(i)->description());
        if (cmbProviders->listCount() > 0) cmbProviders->setListIndex(0);
    });
}

void frmLoadCube::butBrowseFile_Click() {
    trap({model::deliverable(), "frmLoadCube.frm", this}, "Private Sub butBrowseFile_Click()", [&] {
        dlgCubFile->setDialogTitle(QStringLiteral("Select Cub File"));
        dlgCubFile->setFilter(QStringLiteral("Cube Files (*.cub)|*.cub"));
        dlgCubFile->setFileName(QStringLiteral("*.cub"));
        // Makes a cancelled dialog raise err::CancelSelected. The handler below then returns
        // early, so the file name and the chosen option stay as they were; other errors go on to
        // the trap.
        dlgCubFile->setCancelError(true);
        try {
            dlgCubFile->showOpen();
        } catch (const VtError& e) {
            if (e.number() == err::CancelSelected) return;
            throw;
        }
        edtFileName->setText(dlgCubFile->fileName());
        // butOK_Click reads the file name only when radServer is off, so picking a file also
        // switches the source.
        radCub->setValue(true);
    });
}

void frmLoadCube::butOK_Click() {
    trap({model::deliverable(), "frmLoadCube.frm", this}, "Private Sub butOK_Click()", [&] {
        const auto& providers = model::importConnection()->providers();
        const int index = cmbProviders->listIndex();
        // The combo shows descriptions, but the login takes the provider's name. An index outside
        // the list, such as -1, gives a null name instead of a bad lookup.
        const QString provider = index >= 0 && index < providers.count() ? providers.item(index)->name() : QString();
        const CubeRef cube = cube_;
        if (radServer->value())
            model::loginToCube(cube, cmbServer->text(), provider, true);
        else
            model::loginToCube(cube, edtFileName->text(), provider, true);
        unload();
    });
}

}  // namespace vt
