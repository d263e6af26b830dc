// Times the dimension editor on dimensions of 10,000 and 100,000 members over five levels, driven
// as a host drives it: the first draw (the host hands the dimension over) and the expansion of a
// node of 1,000 children (the user opens it). Both should stay flat as the dimension grows, since
// only what is shown is drawn. The reference is a bare Qt tree filled with the same nodes by hand.
// Each figure is the best wall time of ten runs. With --quick (bench/quick.h), a dimension of 3,200
// members, once.

#include "controls/VtDimEdit/dim_edit.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "bench/quick.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/user.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vt;

class frmBenchHost : public ui::Form {
public:
    explicit frmBenchHost(ui::FormSet* set) : Form(set, QStringLiteral("frmBenchHost")) {}
    QPointer<ui::Control> ed;

protected:
    void build() override {
        resizeClient(4900, 5900);
        ed = ui::createControl(*this, dimedit::kProgId, QStringLiteral("VmDimEditCtrl1"), {0, 0, 4695, 5685});
    }
};

struct Model {
    CubeRef cube;
    DimensionRef dim;
    MemberRef top1, hot;
    int members = 0;
};

MemberRef child(const MemberRef& parent, const QString& name, const LevelRef& top) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    top->addMember(m);
    m->setParent(parent);
    return m;
}

// Ten top members with ten children each; the first child of the first top member ("Hot") has
// 1,000 children with two children each; the rest is spread under the other 99 second-level
// members in groups of one member on level 3, three below it and two below each of those.
Model buildModel(int total) {
    Model md;
    md.cube = std::make_shared<Cube>();
    md.cube->setName(QStringLiteral("Bench"));
    md.dim = std::make_shared<Dimension>();
    md.dim->setName(QStringLiteral("Products"));
    md.dim->setDimensionType(DIMENSION_TYPE_CATEGORY);
    md.dim->setIsParentChild(false);
    md.cube->addDimension(md.dim);
    auto h = std::make_shared<Hierarchy>();
    h->setName(QStringLiteral("Products"));
    md.dim->addHierarchy(h);
    for (int i = 1; i <= 5; ++i) {
        auto l = std::make_shared<level>();
        l->setName(QStringLiteral("L%1").arg(i));
        h->addLevel(l);
    }
    const LevelRef top = h->levelAt(1);
    std::vector<MemberRef> second;
    for (int t = 1; t <= 10; ++t) {
        auto m = std::make_shared<Member>();
        m->setName(QStringLiteral("T%1").arg(t));
        top->addMember(m);
        if (t == 1) md.top1 = m;
        for (int c = 1; c <= 10; ++c) second.push_back(child(m, QStringLiteral("S%1_%2").arg(t).arg(c), top));
    }
    md.hot = second.front();
    for (int i = 1; i <= 1000; ++i) {
        const MemberRef m = child(md.hot, QStringLiteral("H%1").arg(i), top);
        child(m, QStringLiteral("H%1a").arg(i), top);
        child(m, QStringLiteral("H%1b").arg(i), top);
    }
    int made = 10 + 100 + 3000;
    for (int g = 0; made + 10 <= total; ++g, made += 10) {
        const MemberRef under = second[1 + g % 99];
        const MemberRef l3 = child(under, QStringLiteral("G%1").arg(g), top);
        for (int j = 0; j < 3; ++j) {
            const MemberRef l4 = child(l3, QStringLiteral("G%1_%2").arg(g).arg(j), top);
            child(l4, QStringLiteral("G%1_%2a").arg(g).arg(j), top);
            child(l4, QStringLiteral("G%1_%2b").arg(g).arg(j), top);
        }
    }
    md.members = h->memberCount();
    return md;
}

// Best of this many runs: the machine is shared, single runs vary.
int kRounds = 10;

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

// The bare Qt tree: the nodes of the first draw, then the grandchildren an expansion adds.
void reference(const Model& md, double& draw, double& expand) {
    draw = expand = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QTreeWidget w;
        w.resize(250, 260);
        w.show();
        QElapsedTimer t;
        t.start();
        QTreeWidgetItem* hotItem = nullptr;
        for (const MemberRef& m : md.top1->level()->members()) {
            auto* item = new QTreeWidgetItem(&w, QStringList(m->caption()));
            for (const MemberRef& c : m->children()) {
                auto* ci = new QTreeWidgetItem(item, QStringList(c->caption()));
                if (c == md.hot) hotItem = ci;
            }
        }
        draw = std::min(draw, seconds(t));
        for (const MemberRef& c : md.hot->children()) new QTreeWidgetItem(hotItem, QStringList(c->caption()));
        t.restart();
        int i = 0;
        for (const MemberRef& c : md.hot->children()) {
            QTreeWidgetItem* ci = hotItem->child(i++);
            for (const MemberRef& g : c->children()) new QTreeWidgetItem(ci, QStringList(g->caption()));
        }
        hotItem->setExpanded(true);
        expand = std::min(expand, seconds(t));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::takeQuick(argc, argv);
    if (quick) kRounds = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::User::instance();  // the scripted user answers every prompt
    dimedit::registerControls();
    ui::FormSet forms(QStringLiteral("DimEditBench"));
    auto& host = forms.get<frmBenchHost>();
    host.show();
    auto* editor = qobject_cast<dimedit::VmDimEditCtrl*>(host.ed.data());

    std::printf("%-10s %9s %12s %12s %14s %14s\n", "dimension", "members", "first draw", "expand 1000", "bare Qt draw",
                "bare Qt expand");
    bench::Check check;
    for (int total : quick ? std::vector<int>{3200} : std::vector<int>{10000, 100000}) {
        const Model md = buildModel(total);
        double draw = 1e300, expand = 1e300;
        ui::TreeView* tree = editor->trvMembers;
        // The first draw, each time from an empty editor.
        for (int round = 0; round < kRounds; ++round) {
            md.top1->setExpanded(false);
            md.hot->setExpanded(false);
            ui::lateSet(host.ed, QStringLiteral("Dimension"), Variant::nothing());
            QElapsedTimer t;
            t.start();
            ui::lateSet(host.ed, QStringLiteral("Dimension"), Variant(md.dim));
            draw = std::min(draw, seconds(t));
            check.count("nodes of the first draw", tree->nodes().count(), 110);
        }
        // The user opens the first top member, then times the opening of its child of 1,000.
        for (int round = 0; round < kRounds; ++round) {
            md.top1->setExpanded(false);
            md.hot->setExpanded(false);
            ui::lateSet(host.ed, QStringLiteral("Dimension"), Variant::nothing());
            ui::lateSet(host.ed, QStringLiteral("Dimension"), Variant(md.dim));
            tree->userToggleNode(tree->nodes().find(dimedit::VmDimEditCtrl::nodeKey(md.top1)));
            ui::Node* hotNode = tree->nodes().find(dimedit::VmDimEditCtrl::nodeKey(md.hot));
            QElapsedTimer t;
            t.start();
            tree->userToggleNode(hotNode);
            expand = std::min(expand, seconds(t));
            // Only what is shown was drawn: two generations, then the children of the opened
            // nodes' children.
            int expected = 10 + 100 + 2000;
            for (const MemberRef& s : md.top1->children()) expected += s->childCount();
            check.count("nodes after the expansion", tree->nodes().count(), expected);
        }
        double refDraw = 0, refExpand = 0;
        reference(md, refDraw, refExpand);
        std::printf("%-10d %9d %10.2f ms %10.2f ms %12.2f ms %12.2f ms\n", total, md.members, draw * 1e3, expand * 1e3,
                    refDraw * 1e3, refExpand * 1e3);
        for (double figure : {draw, expand, refDraw, refExpand}) check.figure("milliseconds", figure);
        ui::lateSet(host.ed, QStringLiteral("Dimension"), Variant::nothing());
    }
    host.unload();
    return check.exitCode();
}
