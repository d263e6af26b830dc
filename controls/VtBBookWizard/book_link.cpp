// The wizard's side of the briefing book viewer, the local cube file and the application store: the
// cube check behind Next on the cube step, opening a saved book, closing the viewer, and a pointer
// item in the store for every book the user saves.

#include "controls/VtBBookWizard/vm_brief_book_wizard_ctrl.h"

#include "controls/VtBBookWizard/bbook_private.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "common/registry.h"
#include "olap/k_connection.h"
#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/textfile.h"
#include "ui/latebound.h"

#include <QDir>

namespace vt::bbookwizard {

using namespace vt::ui;

namespace {

// The viewer's members, by dispatch number.
constexpr int32_t kOpenOnCube = 52;
// These numbers are the only link to the viewer's members, so a wrong one is not noticed until the
// call runs.
constexpr int32_t kBookFile = 2;
constexpr int32_t kOpenState = 14;
constexpr int32_t kClose = 49;
// The book's path on the book passed with the save event.
constexpr int32_t kBookPath = 3;
constexpr int32_t kBriefingBookItem = 6;

const QString kSeparator = QStringLiteral("/");

}  // namespace

bool VmBriefBookWizardCtrl::cubFileExists() {
    return trapResult<bool>(site(this), "Private Function cubFileExists() As Boolean", [&](bool& found) {
        // Cleared first, so that a failed check does not leave the catalog and cube names of an
        // earlier choice behind.
        cubeFilePath_.clear();
        catalogName_.clear();
        cubeName_.clear();
        QStringList parts;
        const int n = common::splitLine(applicationPath_, kSeparator, parts);
        QString path;
        // Parts count from 1 here, and stopping before n drops the store's file name:
        // "C:/apps/Vantrel.vts" gives "C:/apps/", and the cube "Sales" then gives
        // "C:/apps/Sales.cub".
        for (int i = 1; i < n; ++i) path += parts[i] + kSeparator;
        cubeFilePath_ = path + lateGet(VmCubeSelectorCtrl1, QStringLiteral("cubeName")).toString() + QStringLiteral(".cub");
        if (!common::fileExists(cubeFilePath_)) {
            Msg(QStringLiteral("Error..."), QStringLiteral("The file ") + cubeFilePath_ + QStringLiteral(" does not exist"));
            return;
        }
        auto session = std::make_shared<olap::KConnection>();
        const auto& providers = session->providers();
        // Items count from 0, so this takes the last provider in the list.
        const QString providerName = providers.item(providers.count() - 1)->name();
        session->openLocalCube(providerName, cubeFilePath_);
        // The first cube of the first catalog is used, whatever else the file holds.
        cubeName_ = session->catalogs().item(0)->cubes().item(0)->name();
        catalogName_ = session->catalogs().item(0)->name();
        // Set last, so a true answer means that the path and both names are filled and
        // openChosenCube can use them.
        found = true;
    });
}

void VmBriefBookWizardCtrl::openChosenCube() {
    // Relies on a successful cubFileExists for its three values. It has no trap of its own, so a
    // failure goes on to the caller.
    lateCallId(KProClarity1, kOpenOnCube, {Variant(cubeFilePath_), Variant(catalogName_), Variant(cubeName_)});
}

void VmBriefBookWizardCtrl::loadBB(const QString& FileName) {
    trap(site(this), "Public Sub loadBB(ByVal FileName As String)", [&] {
        currentStep_ = 3;
        setStep(3);
        // The file is named before the state is set, since the opening needs to know which book to
        // take.
        lateLetId(KProClarity1, kBookFile, Variant(FileName));
        lateLetId(KProClarity1, kOpenState, Variant(int32_t(1)));
    });
}

void VmBriefBookWizardCtrl::KillObjects() {
    trap(site(this), "Public Sub KillObjects()", [&] {
        if (!KProClarity1) return;  // the viewer went with the form
        KProClarity1->setVisible(false);
        doEvents();
        // Tested again because doEvents runs pending events, and these may have removed the
        // viewer.
        if (KProClarity1) lateCallId(KProClarity1, kClose, {Variant(false)});
    });
}

void VmBriefBookWizardCtrl::KProClarity1_OnBBSaved(const Variant& Book, const QString& FileName) {
    trap(site(this), "Private Sub KProClarity1_OnBBSaved(ByVal Book As KBB.IBriefingBook, ByVal FileName As String)", [&] {
        Variant dir;
        common::fReadValue(QStringLiteral("HKCU"), QString::fromLatin1(kDefaultsKey), QStringLiteral("ApplicationDir"),
                           QStringLiteral("S"), Variant(QString()), dir);
        QString appDir = dir.toString();
        // Without a configured folder, or without a store in it, the book stays saved but gets no
        // item, and the user is not told.
        if (appDir.isEmpty()) return;
        if (!appDir.endsWith(kSeparator)) appDir += kSeparator;
        const QString store = appDir + QStringLiteral("Vantrel.vts");
        if (!common::fileExists(store)) return;

        const QString temp = common::getATempFileName(deliverable());
        if (temp.isEmpty()) return;  // reported by the helper
        // Removes the temporary file on every way out of the block, also when writing or adding
        // the item throws.
        struct RemoveTemp {
            QString path;
            ~RemoveTemp() { QFile::remove(path); }
        } removeTemp{temp};
        {
            TextWriter out(temp);
            out.writeLine(FileName);
            // Closed before addItem is given the file, so that the line with the book's path is
            // fully written.
            out.close();
        }
        QStringList parts;
        const int n = common::splitLine(lateGetId(toQObject(Book), kBookPath).toString(), kSeparator, parts);
        QString itemName = n > 0 ? parts[n] : QString();
        const int dot = itemName.indexOf(QLatin1Char('.'));
        // Cut at the first dot: "C:/books/Review.ka3" gives "Review", and "Q1.2001.ka3" would give
        // "Q1".
        if (dot >= 0) itemName = itemName.left(dot);
        applicationStore().addItem(store, itemName, temp, kBriefingBookItem);
    });
}

}  // namespace vt::bbookwizard
