#pragma once
// VmSizerCtrl: the form resizer. An invisible control a resizable form places once, so that its
// controls follow the form's edges when the window is resized.
//
// ----- Developer guide: making a form resizable -------------------------------------------------
// 1. Put anchor letters into the Tags of the controls ("L", "T", "R", "B" in any case, anywhere in
//    the Tag): L with R stretches the width, R alone keeps the distance to the right edge, T with B
//    stretches the height, B alone keeps the distance to the bottom edge.
// 2. Place one resizer, by ProgID (the library registers it with vt::sizer::registerControls()):
//        VmSizerCtrl1 = vt::ui::createControl(*this, "VmSizer.VmSizerCtrl", "VmSizerCtrl1", {0, 0, 450, 450});
// 3. In Form_Activate (after the errorShown test) hand it the form's controls, which records the
//    layout as it is now:   vt::ui::lateSet(VmSizerCtrl1, "theControls", vt::ui::fromQObject(this));
// 4. In Form_Resize ask for the new layout:   vt::ui::lateCall(VmSizerCtrl1, "doResize");
//
// The collection handed over is a form (its Controls collection: every control in creation order)
// or a user control (the controls on its surface). Each recorded entry keeps a control's Name and
// its Left, Top, Width and Height and its form's outer Width and Height, in units of 15 twips,
// rounded half to even. Re-layout keeps each anchored control's recorded distances (in those
// units, times 15) to the form's outer edges. Every value and result is a 16-bit number; a control
// whose values leave that range, or that lacks a property (a line, a timer, a menu), is left
// alone, as is a hidden one. Positions and sizes below 1 become 1. The resizer reports nothing to
// the user; only a collection that cannot be read fails back to the caller.
// ------------------------------------------------------------------------------------------------

#include "ui/usercontrol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

namespace vt::sizer {

class VmSizerCtrl : public ui::UserControl {
    Q_OBJECT
public:
    using UserControl::UserControl;

    // Lays the controls of the recorded collection out again for the form's present size.
    Q_INVOKABLE void doResize();
    // Set (write only): keeps the collection and records its layout at once.
    Q_INVOKABLE void theControls(QObject* controls);

    // One recorded control.
    struct Entry {
        QString name;
        int16_t left = 0, top = 0, width = 0, height = 0;  // units of 15 twips
        int16_t formWidth = 0, formHeight = 0;
    };
    // The record as it stands (tests and diagnostics).
    const std::vector<Entry>& record() const { return record_; }

    // Invisible at run time, whatever the host asks.
    void setVisible(bool v) override;

protected:
    void UserControl_Initialize() override;
    void UserControl_Resize() override;

private:
    QList<ui::ControlBase*> membersOf(QObject* collection) const;
    const Entry* entryFor(const QString& name) const;
    void layOut(QObject* control);

    QPointer<QObject> collection_;
    std::vector<Entry> record_;
};

}  // namespace vt::sizer
