/*
 * Keeps a timer disabled until start() enables it, then passes its tick to the object in t.
 */
#include "tools/VtQuillfold/form1.h"

#include "tools/VtQuillfold/vt_quillfold_d.h"

namespace vt::quillfold {

Form1::Form1(ui::FormSet* set) : Form(set, QStringLiteral("Form1")) {}

void Form1::build() {
    add(Timer1);
    Timer1->setInterval(1);
    Timer1->setEnabled(false);
    Timer1->Timer = [this] { Timer1_Timer(); };
}

void Form1::Timer1_Timer() {
    // Switched off before ok() runs, so a start() made inside a timeUp handler stays in force.
    Timer1->setEnabled(false);
    if (t) t->ok();
}

}  // namespace vt::quillfold
