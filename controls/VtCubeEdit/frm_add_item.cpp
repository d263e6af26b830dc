/*
 * Runs a dialog that adds dimensions or levels to a cube and mirrors them in a tree. Form_Load
 * dresses the dialog for one of the two jobs according to addWhat, and butOK_Click checks the
 * typed name and passes it to addDimension or addLevel. Both change the model first, then insert
 * the tree nodes and last notify theControl, so its handlers find the new item in the cube and the
 * tree. After each new dimension, showDimTypes works out from the cube's dimension count what may
 * come next.
 */
#include "controls/VtCubeEdit/frm_add_item.h"

#include "controls/VtCubeEdit/cube_edit_private.h"
#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "ui/windows.h"

#include <QImage>
#include <QPainter>

namespace vt::cubeedit {
namespace {

const char* const kModule = "frmAddItem";

// These texts are both what the list shows and what the code compares with. The chosen type is
// recognised by its text, not its index, because the indices shift when the Measure entry is left
// out. kTime is also the name proposed for the second dimension.
const QString kCategory = QStringLiteral("Category");
const QString kMeasure = QStringLiteral("Measure");
const QString kTime = QStringLiteral("Time");
const QString kActingMeasure = QStringLiteral("Acting Measure");

// A question mark in a blue circle.
QImage helpPicture() {
    // The size matches imgHelp's 480 by 720 at 15 twips per pixel: 32 * 15 = 480 and 48 * 15 =
    // 720.
    QImage img(32, 48, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it must be filled before anything is painted on
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 60, 160), 2));
    p.setBrush(QColor(200, 220, 255));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    return img;
}

}  // namespace

void frmAddItem::build() {
    setCaption(QStringLiteral("Add ..."));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpOwner);
    resizeClient(5400, 1815);
    add(lblItemName, {120, 180, 1335, 255});
    add(edtItemName, {1560, 120, 3735, 375})->setTabIndex(0);
    // The type label ends where the help picture starts.
    add(lblDimType, {120, 780, 1335, 225})->setCaption(QStringLiteral("Dimension Type"));
    add(cmbDimType, {1560, 720, 2295, 315})->setStyle(2);
    cmbDimType->setTabIndex(1);
    // This label reaches from 600 down to 1725 and so overlaps both the type list and lblDim.
    // Form_Load must therefore show either lblOther or the dimension controls, not both.
    add(lblOther, {840, 600, 3030, 1125})->setWordWrap(true);
    add(lblDim, {825, 1125, 2910, 585})->setWordWrap(true);
    add(imgHelp, {165, 1005, 480, 720});
    imgHelp->setPicture(helpPicture());
    add(butOK, {3960, 705, 1335, 375})->setCaption(QStringLiteral("OK"));
    butOK->setDefault(true);
    butOK->setTabIndex(2);
    add(butClose, {3960, 1185, 1335, 375})->setCaption(QStringLiteral("Close"));
    butClose->setCancel(true);  // Escape closes the dialog
    butClose->setTabIndex(3);

    butOK->Click = [this] { butOK_Click(); };
    butClose->Click = [this] { butClose_Click(); };
    cmbDimType->Click = [this] { cmbDimType_Click(); };
}

void frmAddItem::Form_Load() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Load()", [&] {
        if (addWhat == ADD_DIMENSION) {
            showDimTypes();
            setCaption(QStringLiteral("Add Dimension to ") + (theCube ? theCube->name() : QString()));
            lblItemName->setCaption(QStringLiteral("Dimension Name"));
            lblDimType->setVisible(true);
            cmbDimType->setVisible(true);
            lblDim->setVisible(true);
            imgHelp->setVisible(true);
            imgHelp->setTop(1005);
            lblOther->setVisible(false);
        } else {
            const ui::Node* node = theTree ? theTree->selectedItem() : nullptr;
            setCaption(QStringLiteral("Add Level under ") + (node ? node->text() : QString()));
            lblItemName->setCaption(QStringLiteral("Level Name"));
            lblDimType->setVisible(false);
            cmbDimType->setVisible(false);
            lblDim->setVisible(false);
            imgHelp->setVisible(true);
            // With the type label hidden, the picture moves up to lblOther's top edge.
            imgHelp->setTop(600);
            lblOther->setVisible(true);
            lblOther->setCaption(QStringLiteral(
                "You can have as many levels of summarization in each dimension as you require. To simplify selections for "
                "reporting and analysis, always give levels context sensitive names."));
        }
    });
}

void frmAddItem::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // The two flags make the call ignore the four zeros, so only the stacking order changes,
        // not the place or size.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        const RightClick at = rightClick();
        // A zero sum counts as no recorded right click, and the dialog then stays where it was
        // opened.
        if (at.x + at.y != 0) {
            setLeft(at.x);
            setTop(at.y);
        }
    });
}

void frmAddItem::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    trap({deliverable(), kModule, this}, "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // Cancel is left untouched, so the unload goes ahead. theCube keeps its value; only the
        // links to the editor and its tree are dropped.
        theTree = nullptr;
        theControl = nullptr;
    });
}

// Rebuilds the type list and presets name and type from the number of dimensions in the cube. It
// runs at load and again after each added dimension, so it must be called once the cube already
// holds the new one.
void frmAddItem::showDimTypes() {
    trap({deliverable(), kModule, this}, "Private Sub showDimTypes()", [&] {
        cmbDimType->clear();
        cmbDimType->addItem(kCategory);
        if (!theCube->measureDimension()) cmbDimType->addItem(kMeasure);
        cmbDimType->addItem(kTime);
        cmbDimType->addItem(kActingMeasure);
        cmbDimType->setListIndex(0);
        const int dimensions = theCube->dimensionCount();
        if (dimensions == 0) {
            edtItemName->setText(QStringLiteral("Measures"));
            edtItemName->setEnabled(false);
            // Without a measures dimension the list reads Category, Measure, Time, Acting Measure,
            // so index 1 is Measure.
            cmbDimType->setListIndex(1);
            cmbDimType->setEnabled(false);
        } else if (dimensions == 1) {
            edtItemName->setText(kTime);
            edtItemName->setEnabled(true);
            // With the measures dimension present, Measure is left out of the list and index 1 is
            // Time. The user may change the proposed name but not the type.
            cmbDimType->setListIndex(1);
            cmbDimType->setEnabled(false);
        } else {
            edtItemName->setEnabled(true);
            cmbDimType->setEnabled(true);
        }
    });
}

void frmAddItem::cmbDimType_Click() {
    trap({deliverable(), kModule, this}, "Private Sub cmbDimType_Click()", [&] { cmbDimType_Change(); });
}

void frmAddItem::cmbDimType_Change() {
    trap({deliverable(), kModule, this}, "Private Sub cmbDimType_Change()", [&] {
        const QString type = cmbDimType->list(cmbDimType->listIndex());
        if (type == kMeasure) {
            edtItemName->setText(QStringLiteral("Measures"));
            edtItemName->setEnabled(false);
            lblDim->setCaption(QStringLiteral("Every cube must have a measures dimension. The name is always fixed."));
            return;
        }
        // Leaving Measure unlocks the box but does not empty it. If "Measures" is still there on
        // OK, butOK_Click refuses it for any other type.
        edtItemName->setEnabled(true);
        if (type == kCategory)
            lblDim->setCaption(QStringLiteral("Every cube must have at least one category dimension. Names are user defined."));
        else if (type == kTime)
            lblDim->setCaption(QStringLiteral("Every cube must have at least one time dimension. Names are user defined."));
        else if (type == kActingMeasure)
            lblDim->setCaption(QStringLiteral(
                "An acting measure dimension is optional. Use this dimension if you need to organize measures hierarchically."));
    });
}

void frmAddItem::butOK_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butOK_Click()", [&] {
        const QString name = edtItemName->text();
        // Every path ends with the name box's text selected, ready for the next name.
        struct End {
            frmAddItem* f;
            ~End() {
                // The form may have been unloaded by the time the handler ends, and its controls
                // must then be left alone.
                if (!f->isLoaded()) return;
                // Destructors are noexcept by default, so an exception that escaped from here
                // would end the program.
                ignoreErrors([&] {
                    f->edtItemName->setSelStart(0);
                    f->edtItemName->setSelLength(static_cast<int>(f->edtItemName->text().size()));
                    f->edtItemName->setFocus();
                });
            }
        } end{this};
        auto refuse = [&](const QString& text) {
            ui::MsgBox(text, kWarningStyle, kErrorTitle);
            edtItemName->setText(QString());
        };
        // An empty name skips the checks and adds nothing: the dimension branch below requires a
        // name, and addLevel returns on an empty one.
        if (!name.isEmpty()) {
            if (!validateItemName(name)) {
                edtItemName->setText(QString());
                return;
            }
            // verifyItemName answers with the place where the name is already used, or with an
            // empty string when it is free.
            const QString where = theCube->verifyItemName(name);
            if (!where.isEmpty()) {
                refuse(QStringLiteral("Name ") + name + QStringLiteral(" already used in ") + where);
                return;
            }
        }
        if (addWhat == ADD_DIMENSION && !name.isEmpty()) {
            // Upper-casing makes the test ignore case, so "measures" is refused as well. The
            // Measure type is exempt because its name is fixed to exactly this word.
            if (cmbDimType->list(cmbDimType->listIndex()) != kMeasure && name.toUpper() == QLatin1String("MEASURES")) {
                refuse(QStringLiteral("'Measures' is a reserved name, please use another name."));
                return;
            }
            addDimension(name);
        } else if (addWhat == ADD_LEVEL) {
            addLevel(name);
        }
    });
}

void frmAddItem::addDimension(const QString& name) {
    // The type is copied out first because showDimTypes refills the list further down.
    const QString type = cmbDimType->list(cmbDimType->listIndex());
    auto dim = std::make_shared<Dimension>();
    dim->setName(name);
    theCube->addDimension(dim);
    if (type == kMeasure)
        dim->setDimensionType(DIMENSION_TYPE_MEASURES);
    else if (type == kTime)
        dim->setDimensionType(DIMENSION_TYPE_TIME);
    else
        dim->setDimensionType(DIMENSION_TYPE_CATEGORY);
    // Acting Measure is not a dimension type of its own: it is stored as a category dimension with
    // this flag set.
    if (type == kActingMeasure) dim->setActingAsMeasures(true);
    auto hier = std::make_shared<Hierarchy>();
    hier->setName(QStringLiteral("Hierarchy1"));
    dim->addHierarchy(hier);
    auto lev = std::make_shared<level>();
    lev->setName(QStringLiteral("Level1"));
    hier->addLevel(lev);

    if (theTree && theControl) {
        // Node positions start at 1, so item(1) is the first node and may be asked for only when
        // the tree is not empty.
        ui::Nodes& nodes = theTree->nodes();
        // The cube's node is the root of the tree, whatever key it got.
        ui::Node* cubeNode = nodes.count() >= 1 ? nodes.item(1)->root() : nullptr;
        // Keys are a kind prefix followed by the names along the path. For a dimension "Region"
        // the keys offered to freeKey are KDRegion, KHRegionHierarchy1 and
        // KLRegionHierarchy1Level1.
        ui::Node* dimNode = nodes.add(cubeNode, ui::tvwChild, theControl->freeKey(QStringLiteral("KD") + dim->name()), dim->name(),
                                      NODE_DIMENSION, NODE_DIMENSION);
        ui::Node* hierNode = nodes.add(dimNode, ui::tvwChild, theControl->freeKey(QStringLiteral("KH") + dim->name() + hier->name()),
                                       hier->name(), NODE_HIERARCHY, NODE_HIERARCHY);
        const int picture = lev->depth() + 3;
        nodes.add(hierNode, ui::tvwChild, theControl->freeKey(QStringLiteral("KL") + dim->name() + hier->name() + lev->name()),
                  lev->name(), picture, picture);
        dimNode->setExpanded(true);
        hierNode->setExpanded(true);
    }
    // The box must be emptied before showDimTypes runs, since that may put in a new proposal.
    // After the first dimension the count is 1, so the box then holds "Time".
    edtItemName->setText(QString());
    showDimTypes();
    if (theControl) {
        // Parents are announced before their children: dimension, hierarchy, level.
        theControl->dimAdded(Variant(dim));
        theControl->hierAdded(Variant(hier));
        theControl->levAdded(Variant(lev));
    }
}

void frmAddItem::addLevel(const QString& name) {
    ui::Node* node = theTree ? theTree->selectedItem() : nullptr;
    // A level can be added only while a hierarchy node is selected; its parent node supplies the
    // dimension.
    if (!node || !node->parent() || VmCubeEditCtrl::kindOf(node) != NODE_HIERARCHY) return;
    // The objects are found through the node texts, so these must equal the names in the model.
    const DimensionRef dim = theCube->dimensionByName(node->parent()->text());
    const HierarchyRef hier = dim ? dim->hierarchyByName(node->text()) : nullptr;
    if (!hier || name.isEmpty()) return;
    // A level may not share its name with a member of the same hierarchy. Unlike the refusals in
    // butOK_Click, this one leaves the typed name in the box.
    if (hier->memberBySmallName(name)) {
        ui::MsgBox(QStringLiteral("The level name is already used as a member name"), kWarningStyle, kErrorTitle);
        return;
    }
    auto lev = std::make_shared<level>();
    lev->setName(name);
    hier->addLevel(lev);
    // The depth is read only after hier->addLevel, when the level has its place in the hierarchy.
    const int picture = VmCubeEditCtrl::levelPicture(lev->depth());
    theTree->nodes().add(node, ui::tvwChild,
                         theControl ? theControl->freeKey(QStringLiteral("KL") + dim->name() + hier->name() + lev->name())
                                    : QString(),
                         lev->name(), picture, picture);
    if (theControl) theControl->levAdded(Variant(lev));
}

void frmAddItem::butClose_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butClose_Click()", [&] { unload(); });
}

}  // namespace vt::cubeedit
