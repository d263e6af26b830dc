/*
 * Lets the user choose between a worksheet and a text file and writes the structure of one cube
 * there. A single traversal, walk, turns the cube into an ordered stream of items; createWorksheet
 * and createFile each pass it a callback that lays those items out as rows or lines. The cube must
 * be set before OK, and for a worksheet the spreadsheet application too. Success ends with a
 * message and wizardResult(true), Cancel with wizardResult(false). Errors are trapped inside each
 * method, so both writers check what walk returns before they finish.
 */
#include "controls/VtDocumentation/vm_documentation_ctrl.h"

#include "controls/VtDocumentation/documentation.h"

#include "common/error_report.h"
#include "common/registry.h"
#include "common/excel_app.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/property.h"
#include "runtime/replacing_file.h"
#include "runtime/textfile.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/factory.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

#include <optional>

namespace vt::documentation {

using namespace vt::ui;

namespace {

// Gives each trap the same library context and class name; the signature of the trapped method is
// passed separately as text.
TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmDocumentationCtrl", owner}; }

// Added to the button style so that a message box comes up in front of other windows, the
// spreadsheet included.
constexpr int kFront = vbSystemModal + vbMsgBoxSetForeground;
constexpr int xlSolid = 1;
constexpr int xlAutomatic = -4105;

}  // namespace

// The error report is installed before the program id is registered, so it is in place when the
// first control is created. The lambda runs later, at each creation.
void registerControls() {
    common::installErrorReport(deliverable());
    registerProgId(kProgId, [](ControlHost& host, const QString& name, Geom g, ControlBase* container, int index) -> Control* {
        return host.add<VmDocumentationCtrl>(name, g, container, index);
    });
}

// ----- properties -----

Variant VmDocumentationCtrl::theXLappValue() const { return xlApp_ ? Variant(xlApp_) : Variant::nothing(); }

void VmDocumentationCtrl::setTheXLappValue(const Variant& v) {
    // A value that is not an object clears the reference; createWorksheet then raises ObjectNotSet
    // instead of using it.
    xlApp_ = v.isObject() ? v.objectAs<sheet::Application>() : nullptr;
}

Variant VmDocumentationCtrl::theCubeValue() const {
    // The const_cast is needed only because the trap site takes a non-const owner; the getter
    // changes nothing in the control.
    return trapResult<Variant>(site(const_cast<VmDocumentationCtrl*>(this)), "Public Property Get theCube() As Cube",
                               [&](Variant& r) { r = cube_ ? Variant(cube_) : Variant::nothing(); });
}

void VmDocumentationCtrl::setTheCubeValue(const Variant& v) {
    trap(site(this), "Public Property Set theCube(ByVal aCube As Cube)",
         [&] { cube_ = v.isObject() ? v.objectAs<Cube>() : nullptr; });
}

void VmDocumentationCtrl::selectedApp(const QString& anApp) {
    trap(site(this), "Public Property Let selectedApp(ByVal anApp As String)", [&] { storePath_ = anApp; });
}

// Undoes mouseWait on both sides, the spreadsheet's cursor and this program's pointer. Without an
// application only the pointer is set.
void VmDocumentationCtrl::mouseNormal() {
    trap(site(this), "Public Sub mouseNormal()", [&] {
        if (xlApp_) xlApp_->setCursor(common::xlDefault);
        Screen::setMousePointer(vbDefault);
    });
}

void VmDocumentationCtrl::mouseWait() {
    trap(site(this), "Public Sub mouseWait()", [&] {
        if (xlApp_) xlApp_->setCursor(common::xlWait);
        Screen::setMousePointer(vbHourglass);
    });
}

// ----- the face -----

void VmDocumentationCtrl::build() {
    setWidth(5175);
    setHeight(3255);
    Frame* frame = add(Frame1, {0, 0, 5175, 3255});
    frame->setBorderStyle(0);
    add(rbOption, 0, {720, 750, 4170, 465}, frame)->setCaption(QStringLiteral("Cube documentation displayed on a spreadsheet"));
    add(rbOption, 1, {735, 1350, 4170, 465}, frame)->setCaption(QStringLiteral("Cube documentation displayed in a file"));
    TextBox* file = add(txtFile, {420, 1965, 4350, 360}, frame);
    file->setText(QStringLiteral("c:\\Program Files\\Vantrel\\cube.txt"));
    // Hidden at first because the worksheet option is preselected below. The text set here is
    // replaced as soon as the file option is chosen.
    file->setVisible(false);
    add(btCancel, {3675, 2730, 1095, 360}, frame)->setCaption(QStringLiteral("Cancel"));
    add(btOk, {2565, 2730, 1095, 360}, frame)->setCaption(QStringLiteral("OK"));
    // Set before the handlers are wired, so this first selection does not run rbOption_Click.
    rbOption(0)->setValue(true);

    // The index is captured by value, so each button reports its own position.
    rbOption.wire([this](OptionButton* o, int i) { o->Click = [this, i] { rbOption_Click(i); }; });
    btOk->Click = [this] { btOk_Click(); };
    btCancel->Click = [this] { btCancel_Click(); };
}

void VmDocumentationCtrl::UserControl_Initialize() {
    // Must agree with the option that build preselects, since that selection does not pass through
    // rbOption_Click.
    trap(site(this), "Private Sub UserControl_Initialize()", [&] { useTextFile_ = false; });
}

// Going back to the worksheet hides the path box but keeps its text. Choosing the file option
// proposes the path afresh and discards whatever was typed before.
void VmDocumentationCtrl::rbOption_Click(int Index) {
    trap(site(this), "Private Sub rbOption_Click(Index As Integer)", [&] {
        if (Index == 0) {
            useTextFile_ = false;
            txtFile->setVisible(false);
            return;
        }
        useTextFile_ = true;
        Variant dir;
        QString folder;
        // Zero means the value was read. "C:/app" then gives "C:/app/cube.txt"; if the read fails,
        // the folder stays empty and the box shows just "cube.txt".
        if (common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                               QStringLiteral("S"), Variant(QString()), dir) == 0) {
            folder = dir.toString();
            if (!folder.endsWith(u'/')) folder += u'/';
        }
        txtFile->setText(folder + QStringLiteral("cube.txt"));
        txtFile->setVisible(true);
    });
}

void VmDocumentationCtrl::btCancel_Click() {
    trap(site(this), "Private Sub btCancel_Click()", [&] { Q_EMIT wizardResult(false); });
}

// Uses the cube without a check, so callers must have tested it first, as both writers do.
void VmDocumentationCtrl::successBox() {
    MsgBox(QStringLiteral("Documentation for cube ") + cube_->name() + QStringLiteral(" has been created successfully."),
           vbOKOnly + kFront, QStringLiteral("Created Successfully"));
}

void VmDocumentationCtrl::btOk_Click() {
    trap(site(this), "Private Sub btOk_Click()", [&] {
        if (!useTextFile_) {
            createWorksheet();
            return;
        }
        const QString path = txtFile->text();
        // An optional, because the file is constructed inside the lambda but must live on until
        // createFile has finished.
        std::optional<ReplacingFile> out;
        // Constructing the output is itself the test of the path. An empty path skips it, and any
        // error while constructing is swallowed; both lead to the message below, with no result
        // sent, so the user can try again.
        if (!path.isEmpty() && !ignoreErrors([&] { out.emplace(path); })) {
            createFile(*out);
            return;
        }
        MsgBox(QStringLiteral("Directory does not exist. Please, try again."), vbOKOnly + kFront, QStringLiteral("Error"));
    });
}

// ----- the walk -----

bool VmDocumentationCtrl::walk(const std::function<void(const Item&)>& out) {
    return trapResult<bool>(site(this), "Private Sub loopDimensions(ByVal docType As Integer)", [&](bool& done) {
        if (!cube_) raiseError(err::ObjectNotSet);
        for (int d = 1; d <= cube_->dimensionCount(); ++d) {
            const DimensionRef dim = cube_->dimensionAt(d);
            out({Item::Dimension, dim->name()});
            for (int h = 1; h <= dim->hierarchyCount(); ++h) {
                const HierarchyRef hie = dim->hierarchyAt(h);
                out({Item::Hierarchy, hie->name()});
                for (int l = 1; l <= hie->levelCount(); ++l) {
                    const LevelRef lev = hie->levelAt(l);
                    out({Item::Level, lev->name()});
                    for (int p = 1; p <= lev->propertyCount(); ++p) out({Item::Property, lev->propertyAt(p)->name()});
                }
                // Members belong to the hierarchy and not to a level, so they follow after all its
                // levels and properties.
                for (int m = 1; m <= hie->memberCount(); ++m) out({Item::Member, hie->memberAt(m)->caption()});
            }
        }
        for (int c = 1; c <= cube_->calculatedCellCount(); ++c) {
            const CalculatedCellRef cell = cube_->calculatedCellAt(c);
            out({Item::Rule, cell->name()});
            // Sent for each rule, even one without items, and always before its names; the
            // worksheet layout relies on this order.
            out({Item::AppliedTo, QString()});
            if (SubCubeItemCollection* items = cell->subCubeDefinition()) {
                const int n = items->count();
                for (int i = 1; i <= n; ++i) {
                    const DimensionRef dim = items->item(i)->subCubeDimension();
                    // An item without a dimension still sends an empty name and so takes up its
                    // own row or line.
                    out({Item::AppliedName, dim ? dim->name() : QString()});
                }
            }
        }
        done = true;
    });
}

void VmDocumentationCtrl::createWorksheet() {
    trap(site(this), "Private Sub createWorksheet()", [&] {
        if (!xlApp_ || !cube_) raiseError(err::ObjectNotSet);
        mouseWait();
        // The pointer and screen updating come back on every way out.
        struct Restore {
            VmDocumentationCtrl* self;
            ~Restore() {
                if (self->xlApp_) self->xlApp_->setScreenUpdating(true);
                self->mouseNormal();
            }
        } restore{this};
        // Keeps the spreadsheet from redrawing after each single cell while the rows are filled.
        xlApp_->setScreenUpdating(false);
        sheet::WorkbookRef book = xlApp_->Workbooks()->Add();
        sheet::SheetRef first = book->ActiveSheet();
        sheet::SheetRef doc = book->Worksheets()->Add();
        doc->setName(QStringLiteral("Cube Documentation"));
        // The helpers below write through the application's Cells, which addresses the active
        // sheet, so this sheet must be active before the first write.
        doc->Activate();
        // A label cell with its colour, and a name as literal text.
        auto label = [&](int row, const QString& text, int colour) {
            sheet::RangeRef cell = xlApp_->Cells(row, 1);
            cell->setValue(Variant(text));
            cell->Interior()->setColorIndex(colour);
            cell->Interior()->setPattern(xlSolid);
            cell->Interior()->setPatternColorIndex(xlAutomatic);
        };
        auto name = [&](int row, int column, const QString& text) {
            // The leading apostrophe marks the entry as text: "=1+1" is shown as typed and not
            // calculated.
            xlApp_->Cells(row, column)->setValue(Variant(QStringLiteral("'") + text));
        };
        label(1, QStringLiteral("Cube Name: "), 40);
        name(1, 2, cube_->name());
        // Row 1 holds the cube, so row is the next row to fill from here on.
        int row = 2;
        bool labelWaiting = false;  // an "Applied to: " row that has no name yet
        const bool done = walk([&](const Item& item) {
            // Moves past a label that got no name. With "Applied to: " in row 7 and no items, the
            // next rule goes to row 8; without this step it would overwrite row 7.
            if (labelWaiting && item.kind != Item::AppliedName) {
                ++row;
                labelWaiting = false;
            }
            switch (item.kind) {
                case Item::Dimension: label(row, QStringLiteral("Dimension: "), 36); name(row++, 2, item.name); break;
                case Item::Hierarchy: label(row, QStringLiteral("Hierarchy: "), 35); name(row++, 3, item.name); break;
                case Item::Level: label(row, QStringLiteral("Level: "), 34); name(row++, 4, item.name); break;
                case Item::Property: label(row, QStringLiteral("Property: "), 34); name(row++, 5, item.name); break;
                case Item::Member: label(row, QStringLiteral("Member: "), 24); name(row++, 4, item.name); break;
                case Item::Rule: label(row, QStringLiteral("Calculation Rule: "), 19); name(row++, 2, item.name); break;
                // Leaves row where it is, so the first name lands beside the label. Further names
                // each take a new row in column 2, with column 1 empty.
                case Item::AppliedTo: label(row, QStringLiteral("Applied to: "), 19); labelWaiting = true; break;
                case Item::AppliedName: name(row++, 2, item.name); labelWaiting = false; break;
            }
        });
        // The walk has already reported the error. The partly filled sheet stays open, and neither
        // the message nor the result follows.
        if (!done) return;
        // Every label and name is read whole: each column as wide as its longest text.
        if (const auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(doc)) ws->UsedRange()->Columns()->AutoFit();
        if (first) first->Activate();
        doc->Activate();
        // Restore would do this only after the message box has closed; doing it here shows the
        // finished sheet behind the box.
        xlApp_->setScreenUpdating(true);
        successBox();
        Q_EMIT wizardResult(true);
    });
}

// Writes to a temporary file and puts it in place of the target only after a complete walk.
void VmDocumentationCtrl::createFile(ReplacingFile& file) {
    trap(site(this), "Private Sub createFile()", [&] {
        if (!cube_) raiseError(err::ObjectNotSet);
        bool done = false;
        {
            // The inner block ends the writer's life before commit, so the temporary file is
            // complete and closed when it replaces the old one.
            TextWriter out(file.tempPath());
            out.writeLine(QStringLiteral("Cube Name: ") + cube_->name());
            done = walk([&](const Item& item) {
                // Indexed by the item kind, so the order must match the enumerators of Item. The
                // last label is empty: an applied dimension gets a line with just its name below
                // "Applied to: ".
                static const char* const labels[] = {"Dimension: ", "Hierarchy: ", "Level: ", "Property: ",
                                                     "Member: ",    "Calculation rule: ", "Applied to: ", ""};
                out.writeLine(QString::fromLatin1(labels[item.kind]) + item.name);
            });
            out.close();
        }
        if (!done) return;  // reported; the old file stays as it was
        file.commit();
        successBox();
        Q_EMIT wizardResult(true);
    });
}

}  // namespace vt::documentation
