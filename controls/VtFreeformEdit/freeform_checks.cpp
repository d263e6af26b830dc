// The checks that decide whether a cube may go on: a name typed for a build, a new cube's name
// against the store, and the cube's dimensions and members.

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "appstore/application_store.h"
#include "model/cube.h"
#include "model/dimension.h"

namespace vt::freeform {
namespace {

// Each check sets its Boolean answer inside the lambda given to trapResult, and most refusals are
// explained in a message box. The name check looks at nothing but the text handed to it, while the
// other two read cube_, and the existence check also searches the store at selectedApp_. The
// answers do not mean the same: validateCubeName and validateDims give True for a pass, but
// validateCubeExistance gives True when another name is needed.
constexpr int32_t ftype_models = 1;

QString forbiddenCubeCharacters() {
    // The same string serves the test and the refusal text, so a character added here is both
    // barred and shown to the user.
    return QStringLiteral(".,;`':/\\*") + QChar(0x00A6) + QStringLiteral("?&%$!-+=()[]{}\"");
}

}  // namespace

bool VmFreeformEditCtrl::validateCubeName(const QString& aName) {
    return trapResult<bool>(ctrlSite(this), "Private Function validateCubeName(aName As String) As Boolean",
                            [&](bool& result) {
                                // The callers return right after this without touching result, so
                                // the first rule broken is the only one reported.
                                auto refuse = [](const QString& text) {
                                    mouseNormal();
                                    ui::MsgBox(text, kPlainStyle, kErrorTitle);
                                };
                                if (aName.size() > 24) {
                                    refuse(QStringLiteral("The cube name must be shorter that 24 characters."));
                                    return;
                                }
                                const QString forbidden = forbiddenCubeCharacters();
                                for (const QChar c : aName)
                                    if (forbidden.contains(c)) {
                                        refuse(QStringLiteral("The cube name must not contain any of the following characters\r\n") +
                                               forbidden);
                                        return;
                                    }
                                // Upper-casing first makes the comparison ignore case: "untitled"
                                // and "Untitled" are refused, while "Untitled1" passes.
                                if (aName.toUpper() == QLatin1String("UNTITLED")) {
                                    refuse(QStringLiteral("Please give this cube a meaningful name"));
                                    return;
                                }
                                result = true;
                            });
}

bool VmFreeformEditCtrl::validateCubeExistance() {
    return trapResult<bool>(ctrlSite(this), "Private Function validateCubeExistance() As Boolean", [&](bool& result) {
        const QString name = cube_ ? cube_->name() : QString();
        // A missing cube or an empty name gives True with no message box. This return also
        // protects the lines below, which use cube_ without testing it again.
        if (name.isEmpty()) {
            result = true;
            return;
        }
        applicationStore store;
        if (store.findItem(selectedApp_, name, ftype_models).isEmpty()) return;
        // A cube that has dimensions but was not opened for editing is treated as a new design
        // based on the stored one, so the user gets information instead of an error. Both branches
        // end in True.
        if (cube_->dimensionCount() > 0 && !cubeOpened_)
            ui::MsgBox(QStringLiteral("The new cube will be based on existing cube ") + name +
                           QStringLiteral(". Please give the new cube a name."),
                       kPlainStyle, QStringLiteral("Info"));
        else
            ui::MsgBox(QStringLiteral("Cube ") + name + QStringLiteral(" already exists. Please, enter a different name."),
                       kPlainStyle, kErrorTitle);
        result = true;
    });
}

bool VmFreeformEditCtrl::validateDims() {
    return trapResult<bool>(ctrlSite(this), "Public Function validateDims() As Boolean", [&](bool& result) {
        SSTab1->setTab(TAB_DEFINITION);
        // The answer starts as True and is only ever lowered, so both tests run to the end and one
        // call can show two boxes.
        result = true;
        QString message = QStringLiteral("A minimum number of dimensions must be defined.");
        bool measures = false, time = false, category = false;
        // Without a cube the count is 0: neither loop runs, the three flags stay false and the
        // answer is False.
        const int count = cube_ ? cube_->dimensionCount() : 0;
        for (int i = 1; i <= count; ++i) {
            switch (cube_->dimensionAt(i)->dimensionType()) {
            case DIMENSION_TYPE_MEASURES: measures = true; break;
            case DIMENSION_TYPE_TIME: time = true; break;
            case DIMENSION_TYPE_CATEGORY: category = true; break;
            default: break;
            }
        }
        bool typeMissing = false;
        if (!measures) message += QStringLiteral(" Dimension Measures have not been defined.");
        if (!time) message += QStringLiteral(" No Time dimension has been defined.");
        if (!category) message += QStringLiteral(" No Category dimension has been defined.");
        if (!measures || !time || !category) {
            typeMissing = true;
            result = false;
        }
        QString empty = QStringLiteral("No members have been defined on dimension(s): ");
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            const DimensionRef d = cube_->dimensionAt(i);
            if (d->memberCount() == 0) {
                names << d->name();
                result = false;
            }
        }
        // For example, a cube with a filled measures dimension and an empty time dimension gets
        // one box about the missing category and a second one naming the time dimension.
        if (typeMissing)
            ui::MsgBox(message + QStringLiteral(" Please define the dimensions or press Cancel to close the wizard."),
                       kPlainStyle, kErrorTitle);
        if (!names.isEmpty())
            ui::MsgBox(empty + names.join(QStringLiteral(", ")) +
                           QStringLiteral(". Please enter at least one member on each dimension."),
                       kPlainStyle, kErrorTitle);
    });
}

}  // namespace vt::freeform
