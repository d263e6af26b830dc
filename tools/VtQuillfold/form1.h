#pragma once
// Form1: the hidden form of the report timer library, holding the one-shot timer and the object
// that called start() last.

#include "ui/controls/timer.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::quillfold {

class VtQuillfoldD;

class Form1 : public ui::Form {
public:
    explicit Form1(ui::FormSet* set);

    ui::Ctl<ui::TimerControl> Timer1{this, "Timer1"};
    // The object that called start() last (kept only while it lives).
    QPointer<VtQuillfoldD> t;

protected:
    void build() override;

private:
    void Timer1_Timer();
};

}  // namespace vt::quillfold
