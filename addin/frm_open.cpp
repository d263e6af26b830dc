/*
 * Offers the store's items of one type and hands the chosen one over as a temporary copy.
 * Form_Load clears the last result and has the control draw the list for fType; the Open button
 * and the list's itemSelected event then take the same steps through extractSelection. Each
 * outcome hides the form rather than unloading it, which ends the modal show while the caller can
 * still read the result fields.
 */
#include "addin/frm_open.h"

#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace vt::vtmain {

void frmOpen::build() {
    setCaption(QStringLiteral("Open..."));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(4335, 3840);
    // The item list at its own size (its frame is 3375 high), the buttons just below it.
    createHostedControl({0, 0, 4335, 3390});
    add(butOpen, {1920, 3420, 1095, 375})->setCaption(QStringLiteral("Open"));
    butOpen->setTabIndex(0);
    add(butCancel, {3120, 3420, 1095, 375})->setCaption(QStringLiteral("Cancel"));
    butCancel->setTabIndex(1);
    butOpen->Click = [this] { butOpen_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    onToolEvent("itemSelected", [this](QList<Variant>&) { VmStoreLoadCtrl1_itemSelected(); });
}

// Yields an empty name when the list control could not be created, which extractSelection treats
// as nothing chosen.
QString frmOpen::listSelection() { return control() ? getTool("selectedFile").toString() : QString(); }

void frmOpen::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] {
        selectedFile.clear();
        selectedStoreFile.clear();
        if (!control()) return;
        letTool("applicationFileName", shell().storeFile);
        // fType is read here and again on extraction, so it must not change while the dialog is
        // open.
        callTool("drawFiles", {fType});
    });
}

QString frmOpen::extractSelection(const QString& name) {
    const QString temp = common::getATempFileName(deliverable());
    if (temp.isEmpty()) return QString();
    applicationStore store;
    // The name is tested first, so a blank one never reaches the store.
    if (!name.trimmed().isEmpty() && store.extractItem(shell().storeFile, name, temp, fType)) return temp;
    // Nothing chosen, or the item is no longer in the store: no file is handed over.
    ignoreErrors([&] { deleteFile(temp); });
    return QString();
}

void frmOpen::butOpen_Click() {
    trap({deliverable(), moduleName(), this}, "Private Sub butOpen_Click()", [&] {
        const QString name = listSelection();
        selectedFile = extractSelection(name);
        // Tied to the extraction: if no file was produced the store name is emptied too, so the
        // two fields never disagree here.
        selectedStoreFile = selectedFile.isEmpty() ? QString() : name;
        hide();
    });
}

void frmOpen::VmStoreLoadCtrl1_itemSelected() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmStoreLoadCtrl1_itemSelected(ByVal theItem As String)", [&] {
        const QString name = listSelection();
        selectedFile = extractSelection(name);
        selectedStoreFile = selectedFile.isEmpty() ? QString() : name;
        hide();
    });
}

void frmOpen::butCancel_Click() {
    trap({deliverable(), moduleName(), this}, "Private Sub butCancel_Click()", [&] {
        selectedFile.clear();
        hide();
    });
}

}  // namespace vt::vtmain
