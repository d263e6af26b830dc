/*
 * Records where a form's controls stand and later moves or stretches them so that they keep their
 * distances to the form's edges. theControls must run first: it keeps the collection and fills
 * record_ with one entry per readable visible control, in units of 15 twips. doResize then walks
 * the held collection again, finds each control's entry by name and computes its new place from
 * the entry, the Tag's letters and the form's present size. Controls are read and written
 * late-bound, and an error in one of them is swallowed so that the others are still laid out.
 */
#include "controls/VtSizer/vm_sizer_ctrl.h"

#include "runtime/error.h"
#include "runtime/trap.h"
#include "runtime/variant.h"
#include "ui/form.h"
#include "ui/latebound.h"

namespace vt::sizer {
namespace {

constexpr int kDesignSize = 450;
constexpr int kTwipsPerUnit = 15;

// 16-bit arithmetic: a result outside -32768..32767 overflows (error 6).
int16_t checked16(long long v) {
    if (v < INT16_MIN || v > INT16_MAX) raiseError(err::Overflow);
    return static_cast<int16_t>(v);
}
int16_t add16(int16_t a, int16_t b) { return checked16(static_cast<long long>(a) + b); }
int16_t sub16(int16_t a, int16_t b) { return checked16(static_cast<long long>(a) - b); }
// The largest entry that survives this is 2184 units, or 32760 twips; 2185 units would be 32775
// and overflow.
int16_t times15(int16_t a) { return checked16(static_cast<long long>(a) * kTwipsPerUnit); }

// A twips value in units of 15 twips, to the nearest whole number with halves to the even one.
int16_t units(const Variant& twips) { return Variant(twips.toDouble() / kTwipsPerUnit).toInt16(); }

int16_t get16(QObject* o, const char* name) { return ui::lateGet(o, QString::fromLatin1(name)).toInt16(); }

QObject* parentOf(QObject* control) {
    QObject* parent = ui::toQObject(ui::lateGet(control, QStringLiteral("Parent")));
    if (!parent) raiseError(err::ObjectNotSet);
    return parent;
}

bool isVisible(QObject* control) { return ui::lateGet(control, QStringLiteral("Visible")).toBool(); }

}  // namespace

void VmSizerCtrl::UserControl_Initialize() {
    // Until the host hands over its collection, the control's own (empty) collection is the one held,
    // so that the form's first Resize, which comes before its first Activate, changes nothing.
    collection_ = this;
    UserControl::setVisible(false);
}

void VmSizerCtrl::UserControl_Resize() {
    // The test keeps a Resize raised by this move from moving the control again.
    if (width() != kDesignSize || height() != kDesignSize) move(left(), top(), kDesignSize, kDesignSize);
}

void VmSizerCtrl::setVisible(bool) { UserControl::setVisible(false); }

QList<ui::ControlBase*> VmSizerCtrl::membersOf(QObject* collection) const {
    if (auto* form = qobject_cast<ui::Form*>(collection)) return form->controls();
    if (auto* host = dynamic_cast<ui::ControlHost*>(collection)) return host->hostedControls();
    raiseError(err::NotSupported);
}

void VmSizerCtrl::theControls(QObject* controls) {
    collection_ = controls;
    if (!controls) return;
    const QList<ui::ControlBase*> members = membersOf(controls);
    if (members.isEmpty()) return;  // the previous record stays

    record_.clear();
    record_.reserve(members.size());
    for (ui::ControlBase* c : members) {
        // A control that cannot be read (a property it lacks, a value beyond 16 bits) is left out.
        ignoreErrors([&] {
            if (!isVisible(c)) return;
            Entry e;
            e.name = ui::lateGet(c, QStringLiteral("Name")).toString();
            e.left = units(ui::lateGet(c, QStringLiteral("Left")));
            e.top = units(ui::lateGet(c, QStringLiteral("Top")));
            e.width = units(ui::lateGet(c, QStringLiteral("Width")));
            e.height = units(ui::lateGet(c, QStringLiteral("Height")));
            QObject* form = parentOf(c);
            e.formWidth = units(ui::lateGet(form, QStringLiteral("Width")));
            e.formHeight = units(ui::lateGet(form, QStringLiteral("Height")));
            // Added last, so a read that fails above leaves no half-filled entry behind.
            record_.push_back(e);
        });
    }
}

// Elements of a control array share one Name and so all get the first recorded element's entry.
// The pointer is good only until theControls rebuilds the record.
const VmSizerCtrl::Entry* VmSizerCtrl::entryFor(const QString& name) const {
    for (const Entry& e : record_)
        if (e.name == name) return &e;
    return nullptr;
}

void VmSizerCtrl::doResize() {
    if (!collection_) return;
    const QList<ui::ControlBase*> members = membersOf(collection_);
    for (ui::ControlBase* c : members) {
        QPointer<QObject> guard(c);
        ignoreErrors([&] {
            if (guard) layOut(c);
        });
    }
}

void VmSizerCtrl::layOut(QObject* c) {
    if (!isVisible(c)) return;
    QObject* form = parentOf(c);
    const int16_t formWidth = get16(form, "Width");
    const int16_t formHeight = get16(form, "Height");
    int16_t width = get16(c, "Width");
    int16_t height = get16(c, "Height");
    int16_t top = get16(c, "Top");
    int16_t left = get16(c, "Left");

    // A control that was hidden when the layout was recorded, or was added since, stays where it is.
    const Entry* e = entryFor(ui::lateGet(c, QStringLiteral("Name")).toString());
    if (!e) return;

    const int16_t leftGap = times15(e->left);
    const int16_t topGap = times15(e->top);
    // A button at 4500 and 1200 wide on a form of 6000 is recorded as 300, 80 and 400 units, which
    // gives a right gap of 20 units or 300 twips. On a form of 7500 the branch for R alone then
    // puts it at 7500 - 300 - 1200 = 6000.
    const int16_t rightGap = times15(sub16(e->formWidth, add16(e->left, e->width)));
    const int16_t bottomGap = times15(sub16(e->formHeight, add16(e->top, e->height)));

    const QString anchors = ui::lateGet(c, QStringLiteral("Tag")).toString().toUpper();
    const bool l = anchors.contains(QLatin1Char('L'));
    const bool r = anchors.contains(QLatin1Char('R'));
    const bool t = anchors.contains(QLatin1Char('T'));
    const bool b = anchors.contains(QLatin1Char('B'));
    if (l && r)
        width = sub16(formWidth, add16(leftGap, rightGap));
    else if (r)
        left = sub16(sub16(formWidth, rightGap), width);
    if (t && b)
        height = sub16(formHeight, add16(topGap, bottomGap));
    else if (b)
        top = sub16(sub16(formHeight, bottomGap), height);

    // On a form only 300 wide the same button would land at 300 - 300 - 1200 = -1200 and is put at
    // 1. The gaps come from the record, not from these clamped values, so growing the form again
    // brings it back.
    left = std::max<int16_t>(left, 1);
    top = std::max<int16_t>(top, 1);
    width = std::max<int16_t>(width, 1);
    height = std::max<int16_t>(height, 1);
    // Written only once all four values are computed, so an overflow above leaves the control
    // untouched.
    ui::lateLet(c, QStringLiteral("Left"), left);
    ui::lateLet(c, QStringLiteral("Top"), top);
    ui::lateLet(c, QStringLiteral("Width"), width);
    ui::lateLet(c, QStringLiteral("Height"), height);
}

}  // namespace vt::sizer
