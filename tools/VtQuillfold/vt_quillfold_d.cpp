/*
 * Each object reaches the one shared form through form1(), loads it when constructed and leaves
 * itself there in start(); the form's timer then leads back to ok(), which emits timeUp.
 */
#include "tools/VtQuillfold/vt_quillfold_d.h"

#include "tools/VtQuillfold/form1.h"
#include "ui/factory.h"
#include "ui/form.h"

namespace vt::quillfold {

namespace {
Form1& form1() { return ui::forms(deliverable()).get<Form1>(); }
}  // namespace

VtQuillfoldD::VtQuillfoldD() { form1().load(); }

VtQuillfoldD::~VtQuillfoldD() { form1().unload(); }

void VtQuillfoldD::ok() { emit timeUp(); }

void VtQuillfoldD::start() {
    Form1& f = form1();
    f.load();  // loaded again when another object's release unloaded it
    // An earlier starter still waiting for the tick is replaced here and gets no timeUp.
    f.t = this;
    f.Timer1->setEnabled(true);
}

std::unique_ptr<VtQuillfoldD> createVtQuillfoldD() { return std::make_unique<VtQuillfoldD>(); }

void registerClasses() {
    ui::registerClassProgId(kProgId, [] { return std::make_shared<VtQuillfoldD>(); });
}

}  // namespace vt::quillfold
