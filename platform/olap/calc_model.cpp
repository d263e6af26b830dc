/*
 * Turns the MDX texts of a cube's calculations into expression trees with their references
 * resolved, and keeps one finished model per cube in memory. calcModelFor searches the cache and,
 * on a miss, has buildModel fill the dimension tables first, because Compiler resolves level names
 * through them. The expressions come next, and the FOR sets last, evaluated against the model
 * built so far. Trees are linked by plain pointers into a `nodes` vector, so an expression lives
 * as long as the model or CompiledExpression that owns it. The per-hierarchy tables are worked out
 * later, on first access.
 */
#include "olap/calc_model.h"

#include "olap/evaluator.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/mdx.h"
#include "olap/olap_error.h"

#include <utility>

namespace vt::olap {

namespace {

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct OpName {
    const char* name;
    ExprOp op;
};

constexpr OpName kFunctions[] = {
    {"IIF", ExprOp::IIf},
    {"Sum", ExprOp::Sum},
    {"Avg", ExprOp::Avg},
    {"Min", ExprOp::Min},
    {"Max", ExprOp::Max},
    {"Count", ExprOp::Count},
    {"CoalesceEmpty", ExprOp::CoalesceEmpty},
    {"IsEmpty", ExprOp::IsEmpty},
    {"ParallelPeriod", ExprOp::ParallelPeriod},
    {"Ancestor", ExprOp::Ancestor},
    {"DESCENDANTS", ExprOp::Descendants},
    {"YTD", ExprOp::Ytd},
    {"QTD", ExprOp::Qtd},
    {"MTD", ExprOp::Mtd},
    {"WTD", ExprOp::Wtd},
    {"PERIODSTODATE", ExprOp::PeriodsToDate},
    {"LASTPERIODS", ExprOp::LastPeriods},
    {"CROSSJOIN", ExprOp::CrossJoin},
};

constexpr OpName kMethods[] = {
    {"CurrentMember", ExprOp::CurrentMember}, {"Parent", ExprOp::Parent},         {"FirstChild", ExprOp::FirstChild},
    {"LastChild", ExprOp::LastChild},         {"PrevMember", ExprOp::PrevMember}, {"NextMember", ExprOp::NextMember},
    {"FirstSibling", ExprOp::FirstSibling},   {"LastSibling", ExprOp::LastSibling}, {"Lag", ExprOp::Lag},
    {"Lead", ExprOp::Lead},                   {"Name", ExprOp::Name},             {"Level", ExprOp::Level},
    {"UniqueName", ExprOp::UniqueName},       {"Members", ExprOp::Members},       {"Children", ExprOp::Children},
};

constexpr OpName kOperators[] = {
    {"+", ExprOp::Add},       {"-", ExprOp::Subtract},  {"*", ExprOp::Multiply}, {"/", ExprOp::Divide},
    {"=", ExprOp::Equal},     {"<>", ExprOp::NotEqual}, {"<", ExprOp::Less},     {">", ExprOp::Greater},
    {"<=", ExprOp::LessEqual}, {">=", ExprOp::GreaterEqual}, {"AND", ExprOp::And}, {"OR", ExprOp::Or},
    {":", ExprOp::Range},
};

// A linear scan that ignores case, so the mixed spellings in the tables do not affect what
// matches. An unknown name leaves as EvalFailure, which buildModel turns into a calculation that
// cannot be read and compileExpression into a raised error.
template <size_t N>
ExprOp lookUp(const OpName (&table)[N], const QString& name) {
    for (const OpName& o : table)
        if (sameText(name, QLatin1String(o.name))) return o.op;
    throw EvalFailure{QStringLiteral("'%1' is not known").arg(name)};
}

class Compiler {
public:
    Compiler(KCubeCore& core, const std::vector<std::vector<int>>& dimensionHierarchies,
             std::vector<std::unique_ptr<Expr>>& nodes)
        : core_(core), data_(core.data()), dimensionHierarchies_(dimensionHierarchies), nodes_(nodes) {}

    // Appends nodes children first and returns the address of the new one. That address stays good
    // while `nodes_` grows, since the vector moves the unique_ptrs and not the Exprs they own. For
    // 1 + 2 it appends Number 1, Number 2, then Add, whose args point at the two.
    const Expr* compile(const MdxNode& n) {
        auto e = std::make_unique<Expr>();
        switch (n.kind) {
        case MdxNode::Number:
            e->op = ExprOp::Number;
            e->number = n.number;
            break;
        case MdxNode::String:
            e->op = ExprOp::String;
            e->text = n.text;
            break;
        case MdxNode::Reference:
            e->op = ExprOp::Reference;
            e->ref = resolve(n.segments);
            break;
        case MdxNode::Tuple: e->op = ExprOp::Tuple; break;
        case MdxNode::Set: e->op = ExprOp::Set; break;
        case MdxNode::WholeCube: e->op = ExprOp::WholeCube; break;
        case MdxNode::Unary:
            // A unary plus yields its operand's node directly, and the Expr begun above is
            // dropped.
            if (n.text == QLatin1String("+")) return compile(*n.args.at(0));
            e->op = n.text == QLatin1String("-") ? ExprOp::Negate : ExprOp::Not;
            break;
        case MdxNode::Binary: e->op = lookUp(kOperators, n.text); break;
        case MdxNode::Function: e->op = lookUp(kFunctions, n.text); break;
        case MdxNode::Method: e->op = lookUp(kMethods, n.text); break;
        }
        for (const MdxTree& a : n.args) e->args.push_back(compile(*a));
        nodes_.push_back(std::move(e));
        return nodes_.back().get();
    }

private:
    // Answers the index in the cube's definition, -1 for the measures and -2 for no match.
    // Measures is tested first, so it wins over a dimension of the same name.
    int dimensionNamed(const QString& name) const {
        if (sameText(name, QStringLiteral("Measures"))) return -1;
        for (size_t d = 0; d < data_.def.dimensions.size(); ++d)
            if (sameText(data_.def.dimensions[d].name, name)) return static_cast<int>(d);
        return -2;
    }

    // The level named `name` in the hierarchies `flats` (the first hierarchy that has one).
    bool findLevel(const std::vector<int>& flats, const QString& name, ExprReference& ref) const {
        for (int flat : flats) {
            const auto& levels = data_.hierarchyDef(flat).levels;
            for (size_t depth = 0; depth < levels.size(); ++depth)
                if (sameText(levels[depth].name, name)) {
                    ref.levelHierarchy = flat;
                    ref.levelDepth = static_cast<int>(depth);
                    return true;
                }
        }
        return false;
    }

    // Collects the readings that fit instead of settling on one: a text may be a member and also a
    // level or a hierarchy, and their fields are filled independently. An early return keeps what
    // was found so far.
    ExprReference resolve(const std::vector<MdxSegment>& segs) const {
        ExprReference ref;
        QStringList parts;
        for (const MdxSegment& s : segs) parts << (s.key ? QStringLiteral("&") : QString()) + bracketName(s.name);
        ref.text = parts.join(QLatin1Char('.'));
        ref.bareWord = segs.size() == 1 && !segs[0].bracketed;
        if (KMemberRef m = core_.session()->memberByName(ref.text)) ref.member = m->id();

        const int d = segs.empty() || segs[0].key ? -2 : dimensionNamed(segs[0].name);
        if (d == -2) return ref;
        // The measures (-1) have no flat hierarchies, and -1 must not reach the index.
        const std::vector<int> flats = d < 0 ? std::vector<int>{} : dimensionHierarchies_[d];
        if (segs.size() == 1) {
            ref.dimension = d;
            ref.hierarchy = -2;
            return ref;
        }
        if (segs[1].key) return ref;
        if (d < 0) {
            if (segs.size() == 2 && sameText(segs[1].name, QStringLiteral("MeasuresLevel"))) {
                ref.levelHierarchy = -1;
                ref.levelDepth = 0;
            }
            return ref;
        }
        int hierarchy = -2;
        for (int flat : flats)
            if (sameText(data_.hierarchyDef(flat).name, segs[1].name)) hierarchy = flat;
        if (segs.size() == 2) {
            // In a dimension of one hierarchy, a name that fits both that hierarchy and a member
            // is read as the member; with several hierarchies both readings are kept. The level
            // search that follows runs either way, over all of the dimension's hierarchies.
            if (hierarchy != -2 && (flats.size() > 1 || !ref.member)) {
                ref.dimension = d;
                ref.hierarchy = hierarchy;
            }
            findLevel(flats, segs[1].name, ref);
        } else if (segs.size() == 3 && hierarchy != -2 && !segs[2].key) {
            findLevel({hierarchy}, segs[2].name, ref);
        }
        return ref;
    }

    KCubeCore& core_;
    const CubeData& data_;
    const std::vector<std::vector<int>>& dimensionHierarchies_;
    std::vector<std::unique_ptr<Expr>>& nodes_;
};

void buildTables(KCubeCore& core, CalcModel& model) {
    const CubeData& data = core.data();
    model.dimensionHierarchies.assign(data.def.dimensions.size(), {});
    for (size_t d = 0; d < data.def.dimensions.size(); ++d)
        if (data.def.dimensions[d].dimensionType == DimTime && model.firstTimeDimension < 0)
            model.firstTimeDimension = static_cast<int>(d);
    for (size_t flat = 0; flat < data.hierarchies.size(); ++flat)
        model.dimensionHierarchies[data.hierarchies[flat].dimension].push_back(static_cast<int>(flat));
    model.hierarchies.reset(data);
}

void makeTables(const CubeData& data, int flat, HierarchyTables& t) {
    const HierarchyData& h = data.hierarchies[flat];
    const int n = static_cast<int>(h.members.size());
    t.position.assign(n, 0);
    t.atoms.assign(n, 0);
    for (int m = 0; m < n; ++m) {
        const int depth = h.members[m].depth;
        if (static_cast<int>(t.byDepth.size()) <= depth) t.byDepth.resize(depth + 1);
        t.position[m] = static_cast<int>(t.byDepth[depth].size());
        t.byDepth[depth].push_back(m);
    }
    // Runs from the last member to the first because a parent needs its children's atoms complete,
    // which relies on children standing after their parent in `members`. A parent with three
    // leaves below it and a data member of its own gets 1 + 3 = 4.
    for (int m = n - 1; m >= 0; --m) {
        const MemberData& md = h.members[m];
        if (md.childCount == 0) {
            t.atoms[m] = 1;
            continue;
        }
        double sum = data.hasDataMember(flat, m) ? 1 : 0;
        for (int c : h.children(m)) sum += t.atoms[c];
        t.atoms[m] = sum;
    }
    for (int r : h.roots) t.totalAtoms += t.atoms[r];
}

// The FOR set of a cell calculation, part by part.
void buildForSet(KCubeCore& core, const std::shared_ptr<CalcModel>& model, CalcModel::CellCalculation& calc,
                 const Expr* forSet) {
    if (forSet->op == ExprOp::WholeCube) return;
    std::vector<const Expr*> parts;
    if (forSet->op == ExprOp::Tuple)
        parts = forSet->args;
    else
        parts.push_back(forSet);
    // Handed the unfinished model explicitly, as calcModelFor caches it after buildModel has
    // returned.
    Evaluator evaluator(core, model);
    for (const Expr* p : parts) {
        CalcModel::ForPart part;
        for (const std::vector<MemberId>& tuple : evaluator.forSetTuples(*p)) {
            // One-member tuples go into a hash set per dimension, the measures under -1, so
            // membership can be tested by lookup; longer tuples have to hold as a whole and stay
            // in a list.
            if (tuple.size() == 1) {
                const MemberId& m = tuple.front();
                const int dimension = m.hierarchy < 0 ? -1 : core.data().hierarchies[m.hierarchy].dimension;
                part.single[dimension].insert(CalcModel::keyOf(m));
            } else if (!tuple.empty()) {
                part.tuples.push_back(tuple);
            }
        }
        // Added even when the set gave no tuples: such a part matches no cell, whereas leaving it
        // out would widen the calculation, up to the whole cube if it was the sole part.
        calc.parts.push_back(std::move(part));
    }
}

std::shared_ptr<CalcModel> buildModel(KCubeCore& core) {
    auto model = std::make_shared<CalcModel>();
    // Has to precede the compiling, which reads these lists by reference.
    buildTables(core, *model);
    const CubeDef& def = core.data().def;
    Compiler compiler(core, model->dimensionHierarchies, model->nodes);
    for (const CalculatedMemberDef& c : def.calculatedMembers) {
        CalcModel::CalculatedMember m;
        m.name = c.name;
        m.what = QStringLiteral("calculated member '%1'").arg(c.name);
        try {
            m.expression = compiler.compile(*parseMdx(c.expression, m.what));
        } catch (const VtError&) {
        } catch (const EvalFailure&) {
        }
        model->calculatedMembers.push_back(std::move(m));
    }
    std::vector<const Expr*> forSets;
    for (const CellCalculationDef& c : def.cellCalculations) {
        CalcModel::CellCalculation cc;
        cc.name = c.name;
        cc.what = QStringLiteral("calculated cell '%1'").arg(c.name);
        const Expr* forSet = nullptr;
        try {
            forSet = compiler.compile(*parseMdxSet(c.forSet, cc.what));
            cc.formula = compiler.compile(*parseMdx(c.formula, cc.what));
            if (!c.condition.trimmed().isEmpty()) cc.condition = compiler.compile(*parseMdx(c.condition, cc.what));
        } catch (const VtError&) {
            cc.broken = true;
        } catch (const EvalFailure&) {
            cc.broken = true;
        }
        // Null for a broken calculation, which keeps `forSets` in step with `cellCalculations` by
        // index and skips the evaluation below.
        forSets.push_back(cc.broken ? nullptr : forSet);
        model->cellCalculations.push_back(std::move(cc));
    }
    // The sets are evaluated once every calculation is in place (a set may name a calculated
    // measure).
    for (size_t i = 0; i < forSets.size(); ++i)
        if (forSets[i]) buildForSet(core, model, model->cellCalculations[i], forSets[i]);
    return model;
}

}  // namespace

// Keeps a plain pointer to the cube's data, which must therefore outlive the first access to each
// table. `tables_` gets its final size here, so references handed out by operator[] stay valid
// until the next reset. The flags sit in a plain array because a once_flag can be neither copied
// nor moved.
void HierarchyTablesByFlat::reset(const CubeData& data) {
    data_ = &data;
    tables_.assign(data.hierarchies.size(), HierarchyTables{});
    made_ = std::make_unique<std::once_flag[]>(data.hierarchies.size());
}

// Threads asking first for the same hierarchy wait while one of them builds it; different
// hierarchies have flags of their own and do not hold each other up. `flat` must be below size().
const HierarchyTables& HierarchyTablesByFlat::operator[](size_t flat) const {
    std::call_once(made_[flat], [&] { makeTables(*data_, static_cast<int>(flat), tables_[flat]); });
    return tables_[flat];
}

namespace {

struct CachedModel {
    std::weak_ptr<const CubeData> cube;
    std::shared_ptr<const CalcModel> model;
};

std::vector<CachedModel>& cache() {
    static std::vector<CachedModel> models;
    return models;
}

}  // namespace

std::unique_ptr<CompiledExpression> compileExpression(KCubeCore& core, const QString& text, const QString& what) {
    auto out = std::make_unique<CompiledExpression>();
    // Parsed outside the try, so a parser error leaves as it was raised, while a name that lookUp
    // does not know is reworded with `what`.
    const MdxTree tree = parseMdx(text, what);
    try {
        // The temporary model pointer lives to the end of this full expression, which covers the
        // compiler's use of the borrowed list.
        out->root = Compiler(core, calcModelFor(core)->dimensionHierarchies, out->nodes).compile(*tree);
    } catch (const EvalFailure& f) {
        raiseOlap(QStringLiteral("%1 cannot be read: %2").arg(what, f.reason));
    }
    return out;
}

std::shared_ptr<const CalcModel> calcModelFor(KCubeCore& core) {
    auto& models = cache();
    const CubeData* wanted = core.dataRef().get();
    for (auto it = models.begin(); it != models.end();) {
        // Locking before the comparison matters: a freed cube's address may be taken by a new one,
        // and a bare pointer match would then return the old cube's model.
        const std::shared_ptr<const CubeData> cube = it->cube.lock();
        if (!cube) {
            it = models.erase(it);
            continue;
        }
        if (cube.get() == wanted) return it->model;
        ++it;
    }
    std::shared_ptr<const CalcModel> model = buildModel(core);
    models.push_back(CachedModel{core.dataRef(), model});
    return model;
}

}  // namespace vt::olap
