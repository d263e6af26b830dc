/*
 * Shows the catalogs of the import connection as tree nodes and their cubes as list rows, then
 * imports the selected row. Node positions carry meaning: node 1 is the root and the catalogs
 * follow in connection order, which is how fillCubes gets from a node back to its catalog. The
 * list is refilled on load and on each node click. Command1_Click takes the cube and catalog names
 * from the row's own text, so the columns must stay in step with it.
 */
#include "model/frm_select_cube.h"

#include "model/cube_import.h"
#include "model/model_library.h"
#include "runtime/dates.h"
#include "runtime/trap.h"

#include <QImage>
#include <QPainter>

namespace vt {

namespace {

// The pictures of the window: 1 the root, 2 a catalog, 3 a cube.
QImage picture(QColor colour, bool round) {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before painting; otherwise the area
    // around the shape would show noise.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(colour);
    p.setPen(Qt::black);
    if (round)
        p.drawEllipse(1, 1, 13, 13);
    else
        p.drawRect(1, 1, 13, 13);
    return image;
}

// The order must match the sub-item numbers in fillCubes: Name is the row's text and Catalog is
// sub-item 2, which Command1_Click reads back.
const char* const kColumns[] = {"Name", "Type", "Catalog", "Date Updated", "Created", "Updated By", "Description"};
const char* const kViewCaptions[] = {"Details", "List", "Large", "Small"};

}  // namespace

void frmSelectCube::build() {
    setCaption(QStringLiteral("Select Cube To Load"));
    resizeClient(9600, 4800);
    add(imlPictures);
    imlPictures->add(picture(QColor(0, 96, 160), true));
    imlPictures->add(picture(QColor(240, 200, 80), false));
    imlPictures->add(picture(QColor(80, 160, 80), false));
    add(trvCatalogs, {120, 120, 2760, 4080});
    trvCatalogs->setImageList(imlPictures);
    // Buttons are 900 apart and 840 wide, which leaves gaps of 60: button 2 starts at 3000 + 2 *
    // 900 = 4800.
    for (int i = 0; i < 4; ++i) add(butView, i, {3000 + i * 900, 120, 840, 375})->setCaption(QLatin1String(kViewCaptions[i]));
    add(lstCubes, {3000, 600, 6480, 3600});
    lstCubes->setIcons(imlPictures);
    lstCubes->setSmallIcons(imlPictures);
    lstCubes->setView(ui::lvwReport);
    for (const char* c : kColumns) lstCubes->columnHeaders().add(-1, QString(), QLatin1String(c));
    add(Command1, {8265, 4320, 1215, 375})->setCaption(QStringLiteral("OK"));
    trvCatalogs->NodeClick = [this](ui::Node* n) { trvCatalogs_NodeClick(n); };
    butView.wire([this](ui::CommandButton* b, int i) { b->Click = [this, i] { butView_Click(i); }; });
    Command1->Click = [this] { Command1_Click(); };
}

void frmSelectCube::Form_Load() {
    trap({model::deliverable(), "frmSelectCube.frm", this}, "Private Sub Form_Load()", [&] {
        ui::Nodes& nodes = trvCatalogs->nodes();
        nodes.clear();
        ui::Node* root = nodes.add(QStringLiteral("TOP"), QStringLiteral("All Databases"), 1);
        lstCubes->listItems().clear();
        const olap::KConnectionRef& cn = model::importConnection();
        if (cn)
            for (const olap::KCatalogRef& c : cn->catalogs())
                nodes.add(root, ui::tvwChild, QString(), c->name(), 2);
        root->setExpanded(true);
        // Node 2 is the first catalog; the root is selected only when there are no catalogs. This
        // must precede fillCubes, which reads the selection.
        trvCatalogs->setSelectedItem(nodes.count() > 1 ? nodes.item(2) : root);
        fillCubes();
    });
}

void frmSelectCube::trvCatalogs_NodeClick(ui::Node*) {
    trap({model::deliverable(), "frmSelectCube.frm", this}, "Private Sub trvCatalogs_NodeClick(ByVal Node As MSComctlLib.Node)",
         [&] { fillCubes(); });
}

void frmSelectCube::fillCubes() {
    lstCubes->listItems().clear();
    const olap::KConnectionRef& cn = model::importConnection();
    ui::Node* node = trvCatalogs->selectedItem();
    // The list is already cleared here, so a missing connection or selection leaves it empty.
    if (!cn || !node) return;
    const auto& catalogs = cn->catalogs();
    auto addCubes = [&](const olap::KCatalogRef& catalog) {
        for (const olap::KCubeRef& cube : catalog->cubes()) {
            ui::ListItem* item = lstCubes->listItems().add(-1, QString(), cube->name(), 3, 3);
            item->setSubItem(1, cube->type());
            item->setSubItem(2, cube->catalogName());
            item->setSubItem(3, formatGeneralDate(cube->dateUpdated()));
            item->setSubItem(4, formatGeneralDate(cube->dateCreated()));
            item->setSubItem(5, cube->updatedBy());
            item->setSubItem(6, cube->description());
        }
    };
    if (node->index() == 1) {
        for (const olap::KCatalogRef& c : catalogs) addCubes(c);
    } else if (node->index() - 2 < catalogs.count()) {
        // Catalogs count from 0 and nodes from 1, with the root first: node 4 is catalog 2.
        addCubes(catalogs.item(node->index() - 2));
    }
    if (lstCubes->listItems().count() > 0) lstCubes->setSelectedItem(lstCubes->listItems().item(1));
}

void frmSelectCube::butView_Click(int Index) {
    // Same order as kViewCaptions: button 2, "Large", gives lvwIcon.
    static const int views[] = {ui::lvwReport, ui::lvwList, ui::lvwIcon, ui::lvwSmallIcon};
    if (Index >= 0 && Index < 4) lstCubes->setView(views[Index]);
}

void frmSelectCube::Command1_Click() {
    trap({model::deliverable(), "frmSelectCube.frm", this}, "Private Sub Command1_Click()", [&] {
        ui::ListItem* item = lstCubes->selectedItem();
        // Without a selected row nothing is imported and the window stays open.
        if (!item) return;
        // The cube's own catalog (its column), so that a cube listed under "All Databases" is the
        // one imported.
        model::createCubeFromCub(cube_, item->text(), item->subItem(2));
        unload();
    });
}

}  // namespace vt
