// VmCubeEditCtrl: the cube, the tree drawn from it, the selection queries, the toolbar's enabled
// states and the notifications of the add dialog.

#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"

#include "common/global.h"
#include "controls/VtCubeEdit/cube_edit_private.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "runtime/clock.h"
#include "ui/windows.h"

namespace vt::cubeedit {
namespace {

// Draws the cube held in cube_ as a tree and works back from tree nodes to model objects. Setting
// a cube or adding a dimension leads to drawCube, which empties the tree and fills it again from
// the model. Nodes hold no reference to the model, so objectsOf looks the objects up by name each
// time, and the selection queries, updateTree and updateButtons rest on that lookup. updateTree is
// the step that announces a selected node to the host, and it sets the buttons last.
constexpr ui::OleColor kRed = 255;
constexpr ui::OleColor kBlack = 0;

// A variant that holds no object becomes a null reference, which setTheCube treats as having no
// cube to show.
template <class T>
std::shared_ptr<T> objectIn(const Variant& v) {
    return v.isObject() ? v.objectAs<T>() : nullptr;
}

// A null reference becomes Nothing, so the host receives an object value even when a lookup
// failed.
template <class T>
Variant asVariant(const std::shared_ptr<T>& o) {
    return o ? Variant(o) : Variant::nothing();
}

}  // namespace

// The picture cannot simply be cast to the kind, because levels use many pictures: picture 7 is a
// level of depth 4, yet 7 is no eNodeKind value. Pictures below 1 count as no node.
eNodeKind VmCubeEditCtrl::kindOf(const ui::Node* node) {
    if (!node) return NODE_NONE;
    switch (node->image()) {
    case 1: return NODE_CUBE;
    case 2: return NODE_DIMENSION;
    case 3: return NODE_HIERARCHY;
    default: return node->image() > 3 ? NODE_LEVEL : NODE_NONE;
    }
}

// Depth 1 gives picture 4 and depth 12 gives 15. Depths outside 1 to 12, zero and negative ones
// included, also give 15, so the result stays above 3 and kindOf reads it as a level.
int VmCubeEditCtrl::levelPicture(int depth) { return depth >= 1 && depth <= 12 ? depth + 3 : 15; }

// Names are joined without a separator, so different items can ask for the same key: dimension
// "AB" with hierarchy "C" and dimension "A" with hierarchy "BC" both give "KHABC", and the second
// becomes "KHABC~2". Only nodes already in the tree are checked, so add each node before asking
// for the next key.
QString VmCubeEditCtrl::freeKey(const QString& base) {
    ui::Nodes& nodes = trvCube->nodes();
    if (!nodes.find(base)) return base;
    for (int i = 2;; ++i) {
        const QString key = base + QStringLiteral("~") + QString::number(i);
        if (!nodes.find(key)) return key;
    }
}

// The lookup goes from the dimension down and stops at the first name the model does not find,
// leaving the deeper references null. The kind is set all the same, so callers must test the
// reference they need and not rely on the kind alone.
VmCubeEditCtrl::Found VmCubeEditCtrl::objectsOf(const ui::Node* node) const {
    Found f;
    f.kind = kindOf(node);
    if (!cube_ || f.kind == NODE_NONE || f.kind == NODE_CUBE) return f;
    const ui::Node* parent = node->parent();
    switch (f.kind) {
    case NODE_DIMENSION: f.dim = cube_->dimensionByName(node->text()); break;
    case NODE_HIERARCHY:
        if (parent) f.dim = cube_->dimensionByName(parent->text());
        if (f.dim) f.hier = f.dim->hierarchyByName(node->text());
        break;
    case NODE_LEVEL:
        if (parent && parent->parent()) f.dim = cube_->dimensionByName(parent->parent()->text());
        // parent needs no test of its own here: f.dim can only be set when the parent and
        // grandparent both exist.
        if (f.dim) f.hier = f.dim->hierarchyByName(parent->text());
        if (f.hier) f.lev = f.hier->levelByName(node->text());
        break;
    default: break;
    }
    return f;
}

VmCubeEditCtrl::Found VmCubeEditCtrl::selectedObjects() const { return objectsOf(trvCube->selectedItem()); }

Variant VmCubeEditCtrl::theCubeValue() const { return asVariant(cube_); }

void VmCubeEditCtrl::setTheCubeValue(const Variant& v) { setTheCube(objectIn<Cube>(v)); }

void VmCubeEditCtrl::setTheCube(const CubeRef& aCube) {
    trap(ctrlSite(this), "Public Property Set theCube(ByVal aCube As Cube)", [&] {
        cube_ = aCube;
        if (cube_) {
            fraCubeDisplay->setCaption(cube_->name());
            // The cube supplies the word used in the tips, so they are written again for each
            // cube; without a cube the previous tips stay.
            const QString w = cube_->keyword(QStringLiteral("Member"));
            Toolbar->button(QStringLiteral("UP"))->setToolTipText(QStringLiteral("Move ") + w + QStringLiteral(" up"));
            Toolbar->button(QStringLiteral("DOWN"))->setToolTipText(QStringLiteral("Move ") + w + QStringLiteral(" down"));
            Toolbar->button(QStringLiteral("DELETE"))->setToolTipText(QStringLiteral("Delete ") + w);
        }
        drawCube(QString());
        if (trvCube->nodes().count() > 1) {
            trvCube->setSelectedItem(trvCube->nodes().item(1));
            updateButtons();
        }
        // Pending events run here, before any naming step, and their handlers may change cube_.
        // The tests below therefore read the member again.
        doEvents();
        if (!cube_) {
            // Nothing to show: an empty frame.
            fraCubeDisplay->setCaption(QString());
            lblCubeName->setToolTipText(QString());
            return;
        }
        // An empty name is first turned into "Untitled", so the naming step starts from the same
        // text in both cases.
        if (cube_->name() == QLatin1String("Untitled") || cube_->name().isEmpty()) {
            cube_->setName(QStringLiteral("Untitled"));
            renameTheCube(RenameForm::First);
        }
        // Read again because the naming step may have given the cube another name since the
        // caption was first set.
        fraCubeDisplay->setCaption(cube_->name());
        lblCubeName->setToolTipText(cube_->name());
    });
}

// An OLE colour keeps red in its lowest byte, so 255 is pure red; it marks items that are
// read-only in the model.
void VmCubeEditCtrl::colour(ui::Node* node, bool readOnly) { node->setForeColor(readOnly ? kRed : kBlack); }

// Clearing the nodes ends the life of the old ones, so a caller must not keep a node pointer
// across this call. That is why the selection to restore is passed as text; an empty text selects
// the cube's node.
void VmCubeEditCtrl::drawCube(const QString& selectedNode) {
    trap(ctrlSite(this), "Public Sub drawCube(ByVal selectedNode As String)", [&] {
        ui::TreeView* tree = trvCube;
        ui::LockWindowUpdate(tree->hWnd());
        // The tree repaints again whatever happens below.
        struct Unlock {
            ~Unlock() { ui::LockWindowUpdate(0); }
        } unlock;

        ui::Nodes& nodes = tree->nodes();
        lblCubeName->setCaption(cube_ ? cube_->name() : QString());
        nodes.clear();
        if (!cube_) return;

        // The root is added first and so becomes item 1, which the selection code here and in
        // setTheCube relies on. Its key is chosen after the clear, so nodes of the previous
        // drawing cannot force a suffix.
        ui::Node* cubeNode = nodes.add(static_cast<ui::Node*>(nullptr), ui::tvwLast, freeKey(QStringLiteral("K") + cube_->name()),
                                       cube_->name(), NODE_CUBE, NODE_CUBE);
        // Dimensions, hierarchies and levels are counted from 1 in the model, as the tree's nodes
        // are.
        for (int i = 1; i <= cube_->dimensionCount(); ++i) {
            const DimensionRef d = cube_->dimensionAt(i);
            ui::Node* dimNode =
                nodes.add(cubeNode, ui::tvwChild, freeKey(QStringLiteral("KD") + d->name()), d->name(), NODE_DIMENSION, NODE_DIMENSION);
            colour(dimNode, d->readOnly());
            for (int j = 1; j <= d->hierarchyCount(); ++j) {
                const HierarchyRef h = d->hierarchyAt(j);
                ui::Node* hierNode = nodes.add(dimNode, ui::tvwChild, freeKey(QStringLiteral("KH") + d->name() + h->name()),
                                               h->name(), NODE_HIERARCHY, NODE_HIERARCHY);
                colour(hierNode, h->readOnly());
                for (int k = 1; k <= h->levelCount(); ++k) {
                    const LevelRef l = h->levelAt(k);
                    const int picture = levelPicture(l->depth());
                    ui::Node* levNode = nodes.add(hierNode, ui::tvwChild,
                                                  freeKey(QStringLiteral("KL") + d->name() + h->name() + l->name()), l->name(),
                                                  picture, picture);
                    colour(levNode, l->readOnly());
                }
            }
        }
        for (int n = 1; n <= nodes.count(); ++n) nodes.item(n)->setExpanded(true);

        if (selectedNode.isEmpty()) {
            if (nodes.count() >= 1) {
                tree->setSelectedItem(nodes.item(1));
                nodes.item(1)->ensureVisible();
            }
            return;
        }
        // The comparison is case-sensitive and the scan does not stop at a match, so the last
        // match stays selected: with a dimension "Time" and its hierarchy "Time", the hierarchy's
        // node ends up selected.
        for (int n = 1; n <= nodes.count(); ++n) {
            ui::Node* node = nodes.item(n);
            if (node->text() == selectedNode) {
                tree->setSelectedItem(node);
                node->ensureVisible();
            }
        }
    });
}

QString VmCubeEditCtrl::selectedNode() {
    return trapResult<QString>(ctrlSite(this), "Public Property Get selectedNode() As String", [&](QString& result) {
        if (const ui::Node* n = trvCube->selectedItem()) result = n->text();
    });
}

// A node whose object is no longer found in the model gives Nothing, the same answer as no
// selection.
Variant VmCubeEditCtrl::selectedItemValue() {
    return trapResult<Variant>(ctrlSite(this), "Public Property Get selectedItem() As Object", [&](Variant& result) {
        result = Variant::nothing();
        const Found f = selectedObjects();
        switch (f.kind) {
        case NODE_CUBE: result = asVariant(cube_); break;
        case NODE_DIMENSION: result = asVariant(f.dim); break;
        case NODE_HIERARCHY: result = asVariant(f.hier); break;
        case NODE_LEVEL: result = asVariant(f.lev); break;
        case NODE_NONE: break;
        }
    });
}

// Judged by the picture alone, without asking the model, so it can name a type while selectedItem
// gives Nothing.
QString VmCubeEditCtrl::selectedType() {
    return trapResult<QString>(ctrlSite(this), "Public Property Get selectedType() As String", [&](QString& result) {
        switch (kindOf(trvCube->selectedItem())) {
        case NODE_CUBE: result = QStringLiteral("CUBE"); break;
        case NODE_DIMENSION: result = QStringLiteral("DIMENSION"); break;
        case NODE_HIERARCHY: result = QStringLiteral("HIERARCHY"); break;
        case NODE_LEVEL: result = QStringLiteral("LEVEL"); break;
        case NODE_NONE: break;
        }
    });
}

void VmCubeEditCtrl::updateTree() {
    trap(ctrlSite(this), "Public Sub updateTree()", [&] {
        ui::Node* node = trvCube->selectedItem();
        if (!node) {
            trvCube->setDropHighlight(nullptr);
            trvCube->setSelectedItem(nullptr);
            return;
        }
        node->setSelected(true);
        trvCube->setDropHighlight(node);
        const Found f = objectsOf(node);
        // A node the model no longer has (the host changed the model without redrawing) is not
        // announced.
        if (f.kind == NODE_DIMENSION && f.dim) emit dimensionClicked(Variant(f.dim));
        if (f.kind == NODE_HIERARCHY && f.hier) emit hierarchyClicked(Variant(f.hier));
        if (f.kind == NODE_LEVEL && f.lev) emit levelClicked(Variant(f.lev));
        // Done after the events, since a host's handler may have changed the model or the
        // selection; updateButtons looks both up afresh.
        updateButtons();
    });
}

void VmCubeEditCtrl::updateButtons() {
    trap(ctrlSite(this), "Private Sub updateButtons()", [&] {
        ui::ToolButton* up = Toolbar->button(QStringLiteral("UP"));
        ui::ToolButton* down = Toolbar->button(QStringLiteral("DOWN"));
        ui::ToolButton* del = Toolbar->button(QStringLiteral("DELETE"));
        ui::ToolButton* props = Toolbar->button(QStringLiteral("PROPERTIES"));
        ui::ToolButton* actions = Toolbar->button(QStringLiteral("ACTIONS"));
        const Found f = selectedObjects();
        switch (f.kind) {
        case NODE_NONE:
            for (ui::ToolButton* b : {up, down, del, props, actions}) b->setEnabled(false);
            break;
        case NODE_CUBE:
            up->setEnabled(false);
            down->setEnabled(false);
            del->setEnabled(false);
            props->setEnabled(true);
            actions->setEnabled(true);
            break;
        case NODE_DIMENSION:
            // The measures dimension cannot be deleted, nor can a dimension that the model no
            // longer finds.
            del->setEnabled(f.dim && f.dim->dimensionType() != DIMENSION_TYPE_MEASURES);
            props->setEnabled(true);
            actions->setEnabled(true);
            break;
        case NODE_HIERARCHY:
            del->setEnabled(false);
            props->setEnabled(true);
            actions->setEnabled(false);
            break;
        case NODE_LEVEL:
            // Only the deepest level can be deleted: with three levels, the button is enabled at
            // depth 3 and disabled at 1 and 2. f.hier needs no test, because f.lev is only ever
            // found through it.
            del->setEnabled(f.dim && f.lev && f.dim->dimensionType() != DIMENSION_TYPE_MEASURES &&
                            f.lev->depth() == f.hier->levelCount());
            props->setEnabled(true);
            actions->setEnabled(true);
            break;
        }
    });
}

// Ignored while no cube is shown. The redraw moves the selection to the cube's node, and
// dimensionAdded is not raised here; that is left to dimAdded.
void VmCubeEditCtrl::addDimension(const Variant& aDim) {
    trap(ctrlSite(this), "Public Sub addDimension(ByVal aDim As Dimension)", [&] {
        if (!cube_) return;
        cube_->addDimension(objectIn<Dimension>(aDim));
        drawCube(QString());
    });
}

QString VmCubeEditCtrl::getATempFileName() {
    return trapResult<QString>(ctrlSite(this), "Public Function getATempFileName() As String",
                               [&](QString& result) { result = common::getATempFileName(deliverable()); });
}

// Like levAdded and dimAdded, this only passes the object on to the host as an event; it neither
// changes the model nor redraws the tree.
void VmCubeEditCtrl::hierAdded(const Variant& aHier) {
    trap(ctrlSite(this), "Public Sub hierAdded(ByVal aHier As Hierarchy)", [&] { emit hierarchyAdded(aHier); });
}

void VmCubeEditCtrl::levAdded(const Variant& aLev) {
    trap(ctrlSite(this), "Public Sub levAdded(ByVal aLev As level)", [&] { emit levelAdded(aLev); });
}

void VmCubeEditCtrl::dimAdded(const Variant& aDim) {
    trap(ctrlSite(this), "Public Sub dimAdded(ByVal aDim As Dimension)", [&] { emit dimensionAdded(aDim); });
}

}  // namespace vt::cubeedit
