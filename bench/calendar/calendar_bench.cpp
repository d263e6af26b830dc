// Times calendar generation runs of the calendar generator control, driven as a user drives it
// (dates typed, levels chosen, Ok pressed with the notice answered): one year at every level, ten
// years down to weeks and days, ten, thirty and forty years of dates under years, and forty years
// down to weeks and days. Each figure is the best wall time of three runs; the member count shows
// how much each run makes. With --quick (bench/quick.h), the one year at every level, once.

#include "controls/VtCalendar/calendar.h"

#include "bench/quick.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

using namespace vt;

class frmBenchHost : public ui::Form {
public:
    explicit frmBenchHost(ui::FormSet* set) : Form(set, QStringLiteral("frmBenchHost")) {}
    QPointer<ui::Control> cal;

protected:
    void build() override {
        resizeClient(6600, 4200);
        cal = ui::createControl(*this, calendar::kProgId, QStringLiteral("VmCalendarCtrl1"), {0, 0, 6345, 3975});
    }
};

template <class T>
T* part(ui::Control* cal, const char* name) {
    for (ui::ControlBase* c : dynamic_cast<ui::ControlHost*>(cal)->hostedControls())
        if (c->name() == QLatin1String(name)) return qobject_cast<T*>(c);
    return nullptr;
}

struct Case {
    const char* what;
    int firstYear, lastYear, levels;
};

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::takeQuick(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::User::instance();  // the scripted user answers every prompt
    calendar::registerControls();
    ui::FormSet forms(QStringLiteral("CalendarBench"));
    auto& host = forms.get<frmBenchHost>();
    host.show();

    const Case cases[] = {
        {"1 year, every level", 2001, 2001, 31},
        {"10 years, year/month/week/day", 2001, 2010, 1 | 4 | 8 | 16},
        {"10 years, year/day", 2001, 2010, 1 | 16},
        {"30 years, year/day", 2001, 2030, 1 | 16},
        {"40 years, year/day", 2001, 2040, 1 | 16},
        {"40 years, year/month/week/day", 2001, 2040, 1 | 4 | 8 | 16},
    };
    bench::Check check;
    for (const Case& c : quick ? std::vector<Case>{cases[0]} : std::vector<Case>(std::begin(cases), std::end(cases))) {
        double best = 1e300;
        int members = 0;
        for (int round = 0; round < (quick ? 1 : 3); ++round) {
            auto cube = std::make_shared<Cube>();
            auto time = std::make_shared<Dimension>();
            time->setName(QStringLiteral("Time"));
            time->setDimensionType(DIMENSION_TYPE_TIME);
            cube->addDimension(time);
            ui::lateSet(host.cal, QStringLiteral("theCube"), Variant(cube));
            ui::lateSet(host.cal, QStringLiteral("theTimeDimension"), Variant(time));
            part<ui::TextBox>(host.cal, "txtStartYear")->setText(QString::number(c.firstYear));
            part<ui::TextBox>(host.cal, "txtEndYear")->setText(QString::number(c.lastYear));
            auto* levels = part<ui::ListBox>(host.cal, "availableList");
            for (int i = 0; i <= 4; ++i) levels->setSelected(i, (c.levels >> i) & 1);
            ui::User::instance().answerMsgBox(ui::vbOK);
            QElapsedTimer t;
            t.start();
            part<ui::CommandButton>(host.cal, "btOk")->userClick();
            best = std::min(best, t.nsecsElapsed() / 1e9);
            members = time->hierarchyAt(1)->memberCount();
        }
        std::printf("%-32s %7d members  %8.3f s\n", c.what, members, best);
        check.that("the run made a member for every day of the years", members > 365 * (c.lastYear - c.firstYear + 1));
        check.figure("seconds", best);
    }
    host.unload();
    return check.exitCode();
}
