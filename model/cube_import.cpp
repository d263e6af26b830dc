/*
 * Builds a cube model from an OLAP server or a local cube file. loginToCube opens one connection
 * that is kept between calls, and createCubeFromCub then copies dimensions, hierarchies, levels
 * and members through it, drops it and raises the cube's finished event. The connected flag links
 * the two steps: a failed login is told to the user, not raised, and the import then does nothing.
 * Cube::loadFromCube runs both steps in turn, or shows a form and returns at once.
 */
#include "model/cube_import.h"

#include "common/global.h"
#include "common/wait_cursor.h"
#include "model/frm_load_cube.h"
#include "model/frm_select_cube.h"
#include "model/load_progress.h"
#include "model/model_private.h"
#include "model/recent_servers.h"
#include "olap/k_command.h"
#include "olap/k_session.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"

namespace vt::model {

namespace {

// The connection object can exist while connected is false, as after a failed login, so the import
// tests both.
struct ImportState {
    olap::KConnectionRef connection;
    bool connected = false;
};

ImportState& state() { return deliverable().singleton<ImportState>(); }

TrapSite site() { return {deliverable(), "modCreateCube.bas"}; }

// The hourglass and the progress window of one import, put away however it ends.
class ImportWindow {
public:
    ImportWindow() { common::mouseWait(deliverable()); }
    ~ImportWindow() {
        // The window is looked up before it is unloaded because an import can end before showing
        // it, for instance when the catalog is not found. As a destructor, this runs on early
        // returns and on errors alike.
        ui::FormSet& set = ui::forms(deliverable());
        if (set.has<frmLoadProgress>()) set.get<frmLoadProgress>().unload();
        common::mouseNormal(deliverable());
    }
};

}  // namespace

// Returns a reference to the shared slot, so a caller that assigns or resets it changes the
// connection the next import uses.
olap::KConnectionRef& importConnection() { return state().connection; }

// Only the exact text "(All)" is changed; "(all)" or "(All) " passes through as it is.
QString createValidName(const QString& aName) { return aName == QLatin1String("(All)") ? QStringLiteral("All") : aName; }

void loginToCube(const CubeRef& pCube, const QString& server, const QString& provider, bool showDialog) {
    trap(site(), "Public Sub loginToCube(pCube As Cube, server As String, provider As String, showDialog As Boolean)", [&] {
        // The server is remembered before the attempt, so one that cannot be reached is remembered
        // too.
        rememberServer(server);
        if (!state().connection) state().connection = std::make_shared<olap::KConnection>();
        // Cleared before the attempt, so a failure cannot leave the flag set from an earlier
        // success.
        state().connected = false;
        // One test picks both the way to open the source and the wording of the failure message.
        const bool localFile = looksLikeLocalPath(server);
        try {
            if (localFile)
                state().connection->openLocalCube(provider, server);
            else
                state().connection->connect(provider, server, QString(), QString());
        } catch (const VtError&) {
            ui::MsgBox(localFile ? QStringLiteral("Could not open CUB file - Check filename") : QStringLiteral("Login Failed - Check server"),
                       ui::vbOKOnly);
            // The failure ends here with a message. Callers get no error and no return value, so
            // the connected flag is the sign to go by.
            return;
        }
        state().connected = true;
        if (showDialog) {
            frmSelectCube& f = ui::forms(deliverable()).get<frmSelectCube>();
            f.setCube(pCube);
            // The form is modeless, so loginToCube returns before the user has chosen a cube.
            f.show(ui::vbModeless);
        }
    });
}

void createCubeFromCub(const CubeRef& pCube, const QString& cubeName, const QString& catalogName) {
    trap(site(), "Public Sub createCubeFromCub(pCube As Cube, cubeName As String, catalogName As String)", [&] {
        requireObject(pCube);
        // A login that failed has been told already; there is nothing to import.
        if (!state().connection || !state().connected) return;
        // Created after the silent return above, so the hourglass does not appear when there is
        // nothing to import.
        ImportWindow window;

        const olap::KList<olap::KCatalog>& catalogs = state().connection->catalogs();
        olap::KCatalogRef catalog;
        for (const olap::KCatalogRef& c : catalogs)
            if (c->name() == catalogName) {
                catalog = c;
                break;
            }
        // An empty name means the first catalog, at index 0, as these lists count from 0 while the
        // model's count from 1. A name that was given but not found is never replaced by the first
        // one; the user is told instead. Cubes follow the same rule below.
        if (!catalog && catalogName.isEmpty() && catalogs.count()) catalog = catalogs.item(0);
        if (!catalog) {
            ui::MsgBox(catalogs.count() ? QStringLiteral("The catalog '%1' cannot be found").arg(catalogName)
                                        : QStringLiteral("The server has no catalogs"),
                       ui::vbOKOnly + ui::vbExclamation);
            return;
        }
        olap::KCubeRef entry;
        for (const olap::KCubeRef& c : catalog->cubes())
            if (c->name() == cubeName) {
                entry = c;
                break;
            }
        if (!entry && cubeName.isEmpty() && catalog->cubes().count()) entry = catalog->cubes().item(0);
        if (!entry) {
            ui::MsgBox(QStringLiteral("The cube '%1' cannot be found in the catalog '%2'").arg(cubeName, catalog->name()),
                       ui::vbOKOnly + ui::vbExclamation);
            return;
        }

        olap::KSessionRef session = entry->session();
        auto command = std::make_shared<olap::KCommand>();
        command->setSession(session);
        command->prepare();
        pCube->setName(session->cube()->name());

        frmLoadProgress& progress = loadProgress();
        try {
            progress.show(ui::vbModeless);
        } catch (const VtError& e) {
            // The window is a help, not a need: if it cannot be shown modeless at this moment, the
            // import goes on without it. Other errors are passed on.
            if (e.number() != err::CantShowNonModal) throw;
        }
        progress.setCaption(QStringLiteral("Loading ") + pCube->name() + QStringLiteral("..."));
        progress.prgMembers->setValue(0);

        // A first walk counts the members, so that the bar has its maximum before any are copied.
        // The copying below follows the same path.
        int total = 0;
        for (const olap::KAxisRef& axis : command->axes())
            for (const olap::KAxisDimensionRef& ad : axis->dimensions())
                for (const olap::KHierarchyRef& h : ad->dimension()->hierarchies())
                    for (const olap::KLevelRef& l : h->levels()) total += l->members()->count();
        progress.prgMembers->setMax(total);

        for (const olap::KAxisRef& axis : command->axes())
            for (const olap::KAxisDimensionRef& ad : axis->dimensions()) {
                const olap::KDimensionRef d = ad->dimension();
                progress.lblInfo->setCaption(QStringLiteral("Loading ") + d->name() + QStringLiteral("..."));
                progress.refresh();
                auto dimension = std::make_shared<Dimension>();
                dimension->setIsParentChild(false);
                dimension->setName(d->name());
                dimension->setDimensionType(d->dimensionType());
                // The name is set before this call because addDimension files the dimension by it.
                // The hierarchies are filled in afterwards, with the dimension already in the
                // cube.
                pCube->addDimension(dimension);
                for (const olap::KHierarchyRef& h : d->hierarchies()) {
                    auto hierarchy = std::make_shared<Hierarchy>();
                    hierarchy->setName(h->name());
                    dimension->addHierarchy(hierarchy);
                    for (const olap::KLevelRef& l : h->levels()) {
                        auto lev = std::make_shared<level>();
                        lev->setHoleDefinition(BLANK_NAME);
                        lev->setName(createValidName(l->name()));
                        lev->setLevelType(l->levelType());
                        hierarchy->addLevel(lev);
                        const olap::KMemberSetRef members = l->members();
                        for (int i = 0; i < members->count(); ++i) {
                            const olap::KMemberRef m = members->item(i);
                            auto member = std::make_shared<Member>();
                            member->setName(common::removeIllegalChars(m->name()));
                            // Cleaning can leave nothing but blanks. Such a member is skipped and
                            // does not move the bar either.
                            if (member->name().trimmed().isEmpty()) continue;
                            // The caption keeps the source text untouched, so characters removed
                            // from the name can still be shown.
                            member->setCaption(m->name());
                            if (olap::KMemberRef parent = m->parent()) {
                                // The parent's full path in this model: its hierarchy's stored name,
                                // then the cleaned names from the top down.
                                QStringList path;
                                // Climbs from the parent to the top and puts each name in front.
                                // The names are cleaned as the stored ones were, or the path would
                                // not match.
                                for (olap::KMemberRef a = parent; a; a = a->parent())
                                    path.prepend(QLatin1Char('[') + common::removeIllegalChars(a->name()) + QLatin1Char(']'));
                                // For hierarchy Geography and parent France under Europe this
                                // gives "[Geography].[Europe].[France]".
                                const QString fullPath =
                                    QLatin1Char('[') + hierarchy->name() + QStringLiteral("].") + path.join(QLatin1Char('.'));
                                // The parent is found only if it was placed on an earlier pass, so
                                // this relies on levels coming from the top down.
                                if (MemberRef p = hierarchy->memberByName(fullPath)) member->setParent(p);
                            } else {
                                lev->addMember(member);
                            }
                            // The bar stops one short of its end: with a maximum of 10 it moves
                            // from 8 to 9 and then stays there.
                            if (progress.prgMembers->max() > progress.prgMembers->value() + 1)
                                progress.prgMembers->setValue(progress.prgMembers->value() + 1);
                        }
                    }
                }
            }
        // Command and session are let go before the connection they work through. With the
        // connection gone, another import needs a new login.
        command.reset();
        session.reset();
        state().connection.reset();
        state().connected = false;
        // Raised once the model is complete and the connection is dropped. The hourglass and
        // progress window are still up while handlers run, since they are put away when this block
        // ends.
        pCube->finishedCreateCUB();
    });
}

}  // namespace vt::model

namespace vt {

void Cube::loadFromCube(bool useDialog, const QString& serverName, const QString& provider, const QString& catalogName,
                        const QString& cubeName) {
    MODEL_TRAP_BEGIN
    if (useDialog) {
        frmLoadCube& f = ui::forms(model::deliverable()).get<frmLoadCube>();
        f.setCube(shared_from_this());
        // Cleared before the form is shown, because this call returns at once and the import comes
        // later, from the form.
        model::setChangesMade(false);
        f.show(ui::vbModeless);
        return;
    }
    const CubeRef self = shared_from_this();
    model::loginToCube(self, serverName, provider, false);
    // The cube name comes before the catalog name here, the reverse of this method's own order.
    // Both are strings, so a swap would compile unnoticed.
    model::createCubeFromCub(self, cubeName, catalogName);
    // Must come last: setName and addDimension set the flag while the model is built, and a
    // freshly loaded cube should not count as edited.
    model::setChangesMade(false);
    MODEL_TRAP_END()
}

}  // namespace vt
