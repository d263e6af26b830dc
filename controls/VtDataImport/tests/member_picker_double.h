#pragma once
// A dimension editor that speaks the member picker's protocol, for the wizard's tests: it takes the
// dimension and answers with the member the test chose (the first of its hierarchy, level by level,
// whose caption, failing that whose name, is the choice), and records whether it was made
// read-only. register() puts it in place under the editor's ProgID.

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/usercontrol.h"

#include <QString>

namespace vt::dataimport::test {

class MemberPickerDouble : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(vt::Variant Dimension READ dimension WRITE setDimension)
    Q_PROPERTY(bool readOnly READ flag WRITE setReadOnly)
    Q_PROPERTY(bool showTopBorder READ flag WRITE setFlag)
    Q_PROPERTY(bool showBottomBorder READ flag WRITE setFlag)
    Q_PROPERTY(vt::Variant selectedMember READ selectedMember)
public:
    using UserControl::UserControl;
    static inline QString choice;
    static inline bool readOnlySet = false;
    // Registers the double under the dimension editor's ProgID (the caller unregisters it).
    static void registerAsEditor();

    Variant dimension() const;
    void setDimension(const Variant& v);
    bool flag() const { return false; }
    void setFlag(bool) {}
    void setReadOnly(bool b) { readOnlySet = b; }
    Variant selectedMember() const;

private:
    DimensionRef dim_;
};

}  // namespace vt::dataimport::test
