#include "ui/usercontrol.h"

#include "ui/controls/basic.h"

namespace vt::ui {

namespace {
// The surface of a user control: reports its own resizes back to the control.
class Surface : public QWidget {
public:
    explicit Surface(UserControl* c) : c_(c) {}

private:
    UserControl* c_;
};
}  // namespace

UserControl::UserControl(Form* form, const QString& name, int index) : Control(form, name, index) {
    surface_ = new Surface(this);
    setWidget(surface_);
}

UserControl::~UserControl() = default;

void UserControl::afterCreate() {
    build();
    {
        DispatchScope scope;
        UserControl_Initialize();
        UserControl_InitProperties();
    }
    created_ = true;
    sizeChanged();
}

void UserControl::sizeChanged() {
    // The control may set its own size inside Resize; that nests one Resize, no more.
    if (!created_ || detached() || resizeDepth_ >= 2) return;
    ++resizeDepth_;
    struct Down {
        int& d;
        ~Down() { --d; }
    } down{resizeDepth_};
    DispatchScope scope;
    UserControl_Resize();
}

void UserControl::setVisible(bool v) {
    const bool was = visible();
    Control::setVisible(v);
    if (v && !was && created_) {
        DispatchScope scope;
        UserControl_Show();
    }
}

void UserControl::closeAfterError() {
    if (form()) form()->closeAfterError();
}

void UserControl::terminate() {
    if (terminated_) return;
    terminated_ = true;
    DispatchScope scope;
    UserControl_Terminate();
}

void UserControl::setDefaultButtonOfControl(CommandButton* b) {
    if (form() && b) b->setDefault(true);
}

}  // namespace vt::ui
