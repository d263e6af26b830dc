/*
 * Replaces a real control with one that does no work of its own: writes through the late-bound
 * properties land in three variants and a list of strings, and tests read that list to see what
 * the freeform editor asked for. Traffic the other way goes through the signals, which a test
 * emits itself.
 */
#pragma once
// A stand-in for the dimension editor, registered under its ProgID in these tests: it keeps what
// the freeform editor sets, records the calls, and raises the editor's events on request.

#include "controls/VtFreeformEdit/freeform_edit.h"
#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/latebound.h"
#include "ui/usercontrol.h"

#include <QStringList>

namespace vt::freeform::test {

class DimEditDouble : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(vt::Variant Dimension READ dimension WRITE setDimension)
    Q_PROPERTY(vt::Variant hierarchy READ hierarchy WRITE setHierarchy)
    Q_PROPERTY(vt::Variant level READ level WRITE setLevel)
    Q_PROPERTY(vt::Variant selectedhierarchy READ selectedhierarchy)
    Q_PROPERTY(vt::Variant selectedMember READ selectedMember WRITE setSelectedMember)
    Q_PROPERTY(bool showBottomBorder READ flagFalse WRITE setShowBottomBorder)
    Q_PROPERTY(bool showTopBorder READ flagFalse WRITE setShowTopBorder)
    Q_PROPERTY(bool freeFormMode READ flagFalse WRITE setFreeFormMode)
    Q_PROPERTY(bool enableLevels READ flagFalse WRITE setEnableLevels)
    Q_PROPERTY(bool isTemplate READ flagFalse WRITE setIsTemplate)
public:
    using UserControl::UserControl;

    Variant dimension() const { return dim_; }
    void setDimension(const Variant& v);
    Variant hierarchy() const { return hie_; }
    void setHierarchy(const Variant& v) { hie_ = v; calls << QStringLiteral("hierarchy"); }
    // Levels can only be written: setLevel keeps the level's hierarchy, if it has one, and not the
    // level itself.
    Variant level() const { return Variant::nothing(); }
    void setLevel(const Variant& v);
    Variant selectedhierarchy() const { return hie_; }
    Variant selectedMember() const { return member_; }
    void setSelectedMember(const Variant& v) { member_ = v; calls << QStringLiteral("selectedMember"); }
    // Shared getter of the five switches. It gives false even after true was written, so a test
    // has to look at the recorded calls to learn what was set.
    bool flagFalse() const { return false; }
    void setShowBottomBorder(bool b) { calls << QStringLiteral("showBottomBorder=%1").arg(b); }
    void setShowTopBorder(bool b) { calls << QStringLiteral("showTopBorder=%1").arg(b); }
    void setFreeFormMode(bool b) { calls << QStringLiteral("freeFormMode=%1").arg(b); }
    void setEnableLevels(bool b) { calls << QStringLiteral("enableLevels=%1").arg(b); }
    void setIsTemplate(bool b) { calls << QStringLiteral("isTemplate=%1").arg(b); }
    Q_INVOKABLE void newMember() { calls << QStringLiteral("newMember()"); }

    // The name of the dimension shown ("" for none).
    QString shownName() const;
    // Grows in call order and is not emptied by this class. Switches are logged as 1 or 0, for
    // example "freeFormMode=1", and a dimension by its name, so clearing it logs "Dimension=".
    QStringList calls;

Q_SIGNALS:
    // Import tests emit dimImportedFromSheet directly, which opens the range picker as if the user
    // had asked for an import.
    void levelAddedByDrag(vt::Variant thelevel);
    void refreshCube();
    void zoomClicked();
    void levelClicked();
    void dimImportedFromSheet(vt::Variant aDim);
    void branchImportedFromSheet(vt::Variant aMem);
    void memberAttributes(vt::Variant aDim, vt::Variant aMem);
    void calculationRules();
    void generateCalendar();

private:
    Variant dim_ = Variant::nothing();
    Variant hie_ = Variant::nothing();
    Variant member_ = Variant::nothing();
};

// Registers (or takes away) the stand-in under the dimension editor's ProgID.
void registerDimEditDouble();
void unregisterDimEditDouble();

}  // namespace vt::freeform::test
