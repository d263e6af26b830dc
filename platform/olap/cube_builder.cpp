/*
 * Builds a cube file from a CREATE CUBE and an INSERT INTO statement and a SQLite fact database.
 * The statements are parsed and matched first, so that each query column is tied to a level, a
 * member property or a measure. Members then come straight from the hierarchy tables, are linked
 * into trees and laid out in sorted order. Facts come from the query, or from a direct join of the
 * tables when the query is simple enough; both ways look members up through the same trees. The
 * result goes to a temporary file that replaces the target last.
 */
#include "olap/cube_builder.h"

#include "olap/create_cube_parser.h"
#include "olap/cube_file.h"
#include "olap/fact_query.h"
#include "olap/insert_into_parser.h"
#include "olap/mdx.h"
#include "olap/olap_error.h"
#include "olap/sqlite_db.h"
#include "runtime/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace vt::olap {

namespace {

// ---------------------------------------------------------------------------------------------
// Calculations

void checkCalculations(const CubeDef& def) {
    // The parsed forms are dropped: this runs so that a faulty expression stops the build with an
    // error that names its calculation, before the database is opened.
    for (const CalculatedMemberDef& c : def.calculatedMembers)
        parseMdx(c.expression, QStringLiteral("The calculated member '%1'").arg(c.name));
    for (const CellCalculationDef& c : def.cellCalculations) {
        const QString what = QStringLiteral("The calculated cell '%1'").arg(c.name);
        parseMdxSet(c.forSet, what);
        parseMdx(c.formula, what);
        if (!c.condition.trimmed().isEmpty()) parseMdx(c.condition, what);
    }
}

// ---------------------------------------------------------------------------------------------
// Column bindings: which query column feeds which part of each hierarchy.

struct LevelColumns {
    // -1 stands for a column that the INSERT INTO list does not name; bindColumns insists on key
    // and leaves name and order free.
    int key = -1, name = -1, order = -1;           // query column indexes
    std::vector<std::pair<int, int>> properties;   // (property index in the level, query column)
};

// For a regular hierarchy the columns sit in levels; for a parent-child one in key, name, parent
// and order, with levels left at -1. joinLevel stays -1 for parent-child, where the facts may
// point at a member of any depth.
struct HierarchyColumns {
    QString table;                 // the hierarchy table all its columns come from
    std::vector<LevelColumns> levels;  // regular hierarchies
    int key = -1, name = -1, parent = -1, order = -1;  // parent-child
    std::vector<std::pair<QString, int>> pcProperties;  // parent-child: (property name, query column)
    int joinLevel = -1;            // the level whose key the query joins with the facts
};

// Filled in by bindColumns before the tables are read; the numbers in it are positions in the
// INSERT INTO list, which are also positions in the query's SELECT list.
struct Bindings {
    std::vector<HierarchyColumns> hierarchies;  // flat, as CubeData::hierarchies
    std::vector<int> measures;                  // query column per measure
};

QString columnLabel(const InsertColumn& c, int index) {
    return QStringLiteral("%1 (column %2 of the INSERT INTO list)").arg(c.text).arg(index + 1);
}

// The n-th name of the INSERT INTO list is fed by the n-th column of the query, so the caller must
// have checked that both have the same length. After the loop come the checks for what is missing,
// and then the choice of each regular hierarchy's join level.
Bindings bindColumns(const CubeData& cube, const InsertDef& ins, const FactQueryShape& shape) {
    Bindings b;
    b.hierarchies.resize(cube.hierarchies.size());
    b.measures.assign(cube.def.measures.size(), -1);
    for (size_t h = 0; h < cube.hierarchies.size(); ++h)
        b.hierarchies[h].levels.resize(cube.hierarchyDef(static_cast<int>(h)).levels.size());

    for (size_t i = 0; i < ins.columns.size(); ++i) {
        const InsertColumn& c = ins.columns[i];
        const int q = static_cast<int>(i);
        // A measure may be fed by an expression and so skips the checks below; joinPlan then
        // declines the query and it is run as written.
        if (c.kind == InsertColumn::Measure) {
            if (b.measures[c.measure] >= 0)
                raiseOlap(QStringLiteral("The INSERT INTO list names the measure %1 twice").arg(c.text));
            b.measures[c.measure] = q;
            continue;
        }
        const int flat = cube.hierarchyIndex(c.dimension, c.hierarchy);
        HierarchyColumns& hc = b.hierarchies[flat];
        const ColumnRef& ref = shape.select[i];
        // Members are read from the hierarchy table itself and not from the query's rows, which
        // takes a real column name in one table.
        if (!ref.isColumn)
            raiseOlap(QStringLiteral("The query column %1 for %2 is not a column of a table")
                          .arg(ref.text, columnLabel(c, q)));
        if (hc.table.isEmpty())
            hc.table = ref.table;
        else if (hc.table.compare(ref.table, Qt::CaseInsensitive) != 0)
            raiseOlap(QStringLiteral("The query column %1 for %2 is not in the table [%3] of the other columns of its hierarchy")
                          .arg(ref.text, columnLabel(c, q), hc.table));
        auto setOnce = [&](int& slot) {
            if (slot >= 0) raiseOlap(QStringLiteral("The INSERT INTO list names %1 twice").arg(c.text));
            slot = q;
        };
        switch (c.kind) {
        case InsertColumn::LevelKey: setOnce(hc.levels[c.level].key); break;
        case InsertColumn::LevelName: setOnce(hc.levels[c.level].name); break;
        case InsertColumn::LevelOrder: setOnce(hc.levels[c.level].order); break;
        case InsertColumn::LevelProperty: {
            // The property is stored by its place in the level, so that loadRegular can fill a
            // list of fixed size.
            const auto& props = cube.hierarchyDef(flat).levels[c.level].properties;
            for (size_t p = 0; p < props.size(); ++p)
                if (props[p].name.compare(c.property, Qt::CaseInsensitive) == 0)
                    hc.levels[c.level].properties.emplace_back(static_cast<int>(p), q);
            break;
        }
        case InsertColumn::ParentKey: setOnce(hc.key); break;
        case InsertColumn::ParentName: setOnce(hc.name); break;
        case InsertColumn::ParentParent: setOnce(hc.parent); break;
        case InsertColumn::ParentOrder: setOnce(hc.order); break;
        // Kept by name, since loadParentChild merges the properties of the levels into one list
        // whose positions are not known yet.
        case InsertColumn::ParentProperty: hc.pcProperties.emplace_back(c.property, q); break;
        case InsertColumn::Measure: break;
        }
    }

    for (size_t m = 0; m < b.measures.size(); ++m)
        if (b.measures[m] < 0)
            raiseOlap(QStringLiteral("The INSERT INTO list has no column for the measure [Measures].[%1]")
                          .arg(cube.def.measures[m].name));
    for (size_t h = 0; h < b.hierarchies.size(); ++h) {
        const DimensionDef& dim = cube.dimensionOf(static_cast<int>(h));
        const HierarchyDef& hier = cube.hierarchyDef(static_cast<int>(h));
        HierarchyColumns& hc = b.hierarchies[h];
        if (dim.parentChild) {
            if (hc.key < 0) raiseOlap(QStringLiteral("The INSERT INTO list has no column [%1].KEY").arg(dim.name));
            continue;
        }
        for (size_t l = 0; l < hier.levels.size(); ++l)
            if (hc.levels[l].key < 0) {
                const QString prefix = dim.hierarchies.size() > 1 ? QStringLiteral("[%1].[%2]").arg(dim.name, hier.name)
                                                                  : QStringLiteral("[%1]").arg(dim.name);
                raiseOlap(QStringLiteral("The INSERT INTO list has no column %1.[%2].KEY").arg(prefix, hier.levels[l].name));
            }
        // The level the query joins on: the hierarchy table's column that the WHERE clause compares
        // with a column of another table; the lowest level when the query does not say.
        hc.joinLevel = static_cast<int>(hier.levels.size()) - 1;
        // With levels keyed on Geo.Country and Geo.City and the join Geo.City = Facts.City, own is
        // Geo.City and joinLevel becomes 1. A join inside the table, or one that does not touch
        // it, says nothing and is skipped; when several match, the last one counts.
        for (const auto& [a, bref] : shape.joins) {
            const ColumnRef* own = nullptr;
            if (a.table.compare(hc.table, Qt::CaseInsensitive) == 0 && bref.table.compare(hc.table, Qt::CaseInsensitive) != 0)
                own = &a;
            else if (bref.table.compare(hc.table, Qt::CaseInsensitive) == 0 && a.table.compare(hc.table, Qt::CaseInsensitive) != 0)
                own = &bref;
            if (!own) continue;
            for (size_t l = 0; l < hier.levels.size(); ++l)
                if (shape.select[hc.levels[l].key].column.compare(own->column, Qt::CaseInsensitive) == 0)
                    hc.joinLevel = static_cast<int>(l);
        }
    }
    return b;
}

// ---------------------------------------------------------------------------------------------
// Members

// A value members are sorted by: numbers before texts, texts without regard to case, missing last.
struct SortKey {
    // The order of these names is the sort order, since operator< compares kinds first.
    enum Kind { Number, Text, Missing } kind = Missing;
    double number = 0;
    QString text;

    static SortKey from(const SqliteStatement& s, int column) {
        SortKey k;
        if (column < 0 || s.isNull(column)) return k;
        if (s.columnType(column) == SQLITE_INTEGER || s.columnType(column) == SQLITE_FLOAT) {
            k.kind = Number;
            k.number = s.number(column);
            return k;
        }
        k.text = s.text(column);
        bool ok = false;
        // Text that reads as a number sorts as one: "9" comes before "10", and both before "abc".
        const double d = k.text.trimmed().toDouble(&ok);
        if (ok) {
            k.kind = Number;
            k.number = d;
        } else {
            k.kind = Text;
        }
        return k;
    }
    bool operator<(const SortKey& o) const {
        if (kind != o.kind) return kind < o.kind;
        if (kind == Number) return number < o.number;
        if (kind == Text) return text.compare(o.text, Qt::CaseInsensitive) < 0;
        // Two missing values are equal, so their members keep the order in which they were first
        // seen.
        return false;
    }
};

// A member while its tree is being built, named by its place in Tree::nodes; parent and children
// are such places too. They differ from the final member numbers, which finishTree hands out after
// sorting.
struct Node {
    QString key;
    QString name;
    SortKey order;   // the sort property's value
    SortKey orderColumn;  // the smallest [Order] of the member's rows
    QStringList properties;
    QString orderText;
    int parent = -1;
    int depth = 0;
    std::vector<int> children;
    QHash<QString, int> childByKey;  // folded key -> node
};

QString fold(const QString& s) { return s.toCaseFolded(); }

QString cellText(const SqliteStatement& s, int column) { return column < 0 ? QString() : s.text(column); }

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

[[noreturn]] void ambiguous(const QString& dimension, const QString& key) {
    raiseOlap(QStringLiteral("Dimension %1: the member key '%2' occurs more than once, so the fact rows for it "
                             "cannot be placed")
                  .arg(dimension, key));
}

// Members of one hierarchy in the making: nodes, with the roots' children map.
struct Tree {
    // Nodes refer to each other by index because this vector may move its elements as it grows; a
    // reference into it is good until the next push.
    std::vector<Node> nodes;
    QHash<QString, int> rootByKey;
    std::vector<int> roots;
    QHash<QString, int> byJoinKey;  // folded key of the join level (or any key for parent-child) -> node
};

// Which property of a level gives the sort order: its sort property, else [Order].
int sortPropertyIndex(const LevelDef& level) {
    if (level.sortProperty.isEmpty()) return -1;
    for (size_t p = 0; p < level.properties.size(); ++p)
        if (level.properties[p].name.compare(level.sortProperty, Qt::CaseInsensitive) == 0) return static_cast<int>(p);
    return -1;
}

bool sortsByOrder(const LevelDef& level) {
    // "Order" as the sort property counts as the [Order] column, so the sort then follows the
    // smallest value among the member's rows.
    return level.sortProperty.isEmpty() || level.sortProperty.compare(QStringLiteral("Order"), Qt::CaseInsensitive) == 0;
}

// The columns of a hierarchy table that the query names, read row by row in table order.
class TableRows {
public:
    explicit TableRows(const FactQueryShape& shape) : shape_(shape) {}

    // Asks for query column q (nothing for -1 or a column asked already).
    void want(int q) {
        if (q < 0 || pos_.contains(q)) return;
        pos_.insert(q, static_cast<int>(names_.size()));
        names_ << sqlName(shape_.select[q].column);
    }
    void open(const SqliteDb& db, const QString& table, const QString& dimension) {
        // Row order decides which row of a member is seen first, and with it the member's name and
        // its place among equals, so it is fixed by rowid.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names_.join(QStringLiteral(", ")), sqlName(table));
        s_.prepare(db, sql.toUtf8(), QStringLiteral("The hierarchy table [%1] of dimension %2 cannot be read").arg(table, dimension));
        context_ = QStringLiteral("The hierarchy table [%1] cannot be read").arg(table);
    }
    bool next() { return s_.step(context_); }
    // The column of the row that holds query column q (-1 for -1).
    int at(int q) const { return q < 0 ? -1 : pos_.value(q); }
    const SqliteStatement& row() const { return s_; }

private:
    const FactQueryShape& shape_;
    QStringList names_;
    // Query column to its place in the SELECT list. at would answer 0 for a column that was not
    // asked for, so a column must go through want, before open, to be read.
    QHash<int, int> pos_;
    SqliteStatement s_;
    QString context_;
};

void loadRegular(const SqliteDb& db, const CubeData& cube, int flat, const HierarchyColumns& hc,
                 const FactQueryShape& shape, Tree& tree) {
    const DimensionDef& dim = cube.dimensionOf(flat);
    const HierarchyDef& hier = cube.hierarchyDef(flat);
    // The table columns to read: every query column of this hierarchy, by name.
    TableRows rows(shape);
    for (const LevelColumns& lc : hc.levels) {
        rows.want(lc.key);
        rows.want(lc.name);
        rows.want(lc.order);
        for (const auto& p : lc.properties) rows.want(p.second);
    }
    rows.open(db, hc.table, dim.name);
    const SqliteStatement& s = rows.row();
    auto at = [&](int q) { return rows.at(q); };

    while (rows.next()) {
        // Each row is a path from the top level down. A key is looked up among the children of the
        // member above it, so Springfield under Illinois and Springfield under Ohio become two
        // members, while a repeated path adds none.
        int parent = -1;
        for (size_t l = 0; l < hier.levels.size(); ++l) {
            const LevelColumns& lc = hc.levels[l];
            const QString key = cellText(s, at(lc.key));
            // A row whose top key is blank adds no member, and keys to the right of a blank one
            // are ignored.
            if (blank(key)) break;  // a ragged leaf ends here
            const QString folded = fold(key);
            int node = (parent < 0 ? tree.rootByKey : tree.nodes[parent].childByKey).value(folded, -1);
            const SortKey order = SortKey::from(s, at(lc.order));
            // Name and properties come from the first row that shows the member; later rows can
            // change its sort value alone.
            if (node < 0) {
                Node n;
                n.key = key;
                n.name = cellText(s, at(lc.name));
                if (n.name.isEmpty()) n.name = key;
                n.parent = parent;
                n.depth = static_cast<int>(l);
                n.orderColumn = order;
                n.orderText = cellText(s, at(lc.order));
                const LevelDef& ld = hier.levels[l];
                // One slot per property of the level, null until a bound column fills it, so that
                // the positions match the level's list.
                for (size_t p = 0; p < ld.properties.size(); ++p) n.properties << QString();
                for (const auto& [p, q] : lc.properties) n.properties[p] = s.isNull(at(q)) ? QString() : s.text(at(q));
                for (size_t p = 0; p < ld.properties.size(); ++p)
                    if (ld.properties[p].name.compare(QStringLiteral("Order"), Qt::CaseInsensitive) == 0 &&
                        n.properties[p].isNull())
                        n.properties[p] = n.orderText;
                const int sp = sortPropertyIndex(ld);
                if (sortsByOrder(ld)) {
                    n.order = order;
                } else if (sp >= 0) {
                    // The property holds text, so a number in it is recognised here to sort 2
                    // before 10; a null is Missing, while an empty text sorts among the texts.
                    SortKey k;
                    const QString& v = n.properties[sp];
                    bool ok = false;
                    const double d = v.trimmed().toDouble(&ok);
                    k.kind = v.isNull() ? SortKey::Missing : ok ? SortKey::Number : SortKey::Text;
                    k.number = d;
                    k.text = v;
                    n.order = k;
                }
                node = static_cast<int>(tree.nodes.size());
                tree.nodes.push_back(std::move(n));
                // The node vector may have moved: find the siblings again.
                (parent < 0 ? tree.rootByKey : tree.nodes[parent].childByKey).insert(folded, node);
                if (parent < 0)
                    tree.roots.push_back(node);
                else
                    tree.nodes[parent].children.push_back(node);
            } else {
                // The member's smallest [Order] wins: rows with 5, none and 3 give 3, since a
                // missing value sorts after any present one.
                Node& n = tree.nodes[node];
                if (order < n.orderColumn) {
                    n.orderColumn = order;
                    if (sortsByOrder(hier.levels[l])) n.order = order;
                }
            }
            // The query joins the facts on this level's key, so the key must lead to one member:
            // meeting the same node again is fine, but Springfield under two parents is refused
            // here.
            if (static_cast<int>(l) == hc.joinLevel) {
                auto it = tree.byJoinKey.find(folded);
                if (it == tree.byJoinKey.end())
                    tree.byJoinKey.insert(folded, node);
                else if (*it != node)
                    ambiguous(dim.name, key);
            }
            parent = node;
        }
    }
    if (hier.levels.front().isAll() && tree.roots.size() > 1)
        raiseOlap(QStringLiteral("Dimension %1: the ALL level [%2] has %3 members in the table [%4]; it can have only one")
                      .arg(dim.name, hier.levels.front().name)
                      .arg(tree.roots.size())
                      .arg(hc.table));
}

// Reads the members first and links them afterwards, because a row may name a parent that comes
// later in the table. The cube is changed as well: its definition gains levels when the tree is
// deeper than the statement says.
void loadParentChild(const SqliteDb& db, CubeData& cube, int flat, const HierarchyColumns& hc,
                     const FactQueryShape& shape, Tree& tree) {
    const DimensionDef& dim = cube.dimensionOf(flat);
    HierarchyDef& hier = cube.def.dimensions[cube.hierarchies[flat].dimension].hierarchies[cube.hierarchies[flat].hierarchy];
    TableRows rows(shape);
    for (int q : {hc.key, hc.name, hc.parent, hc.order}) rows.want(q);
    for (const auto& p : hc.pcProperties) rows.want(p.second);
    rows.open(db, hc.table, dim.name);
    const SqliteStatement& s = rows.row();
    auto at = [&](int q) { return rows.at(q); };

    // Every level of a parent-child dimension carries the same properties.
    std::vector<PropertyDef> properties;
    for (const LevelDef& l : hier.levels)
        properties.insert(properties.end(), l.properties.begin(), l.properties.end());
    // Runs in step with tree.nodes: entry i is the parent key of node i.
    std::vector<QString> parentKeys;
    while (rows.next()) {
        const QString key = cellText(s, at(hc.key));
        // A blank key ends a path in a regular hierarchy, but here the row would be a member
        // without identity, so it is an error.
        if (blank(key)) raiseOlap(QStringLiteral("Dimension %1: a row of the table [%2] has no member key").arg(dim.name, hc.table));
        const QString folded = fold(key);
        // Parents and facts find a member by its key alone, so a second row with the key is
        // refused even when it repeats the first.
        if (tree.byJoinKey.contains(folded)) ambiguous(dim.name, key);
        Node n;
        n.key = key;
        n.name = cellText(s, at(hc.name));
        if (n.name.isEmpty()) n.name = key;
        n.orderColumn = SortKey::from(s, at(hc.order));
        n.order = n.orderColumn;
        n.orderText = cellText(s, at(hc.order));
        for (const PropertyDef& p : properties) {
            QString v;
            for (const auto& [name, q] : hc.pcProperties)
                if (name.compare(p.name, Qt::CaseInsensitive) == 0 && !s.isNull(at(q))) v = s.text(at(q));
            if (v.isNull() && p.name.compare(QStringLiteral("Order"), Qt::CaseInsensitive) == 0) v = n.orderText;
            n.properties << v;
        }
        tree.byJoinKey.insert(folded, static_cast<int>(tree.nodes.size()));
        tree.nodes.push_back(std::move(n));
        parentKeys.push_back(cellText(s, at(hc.parent)));
    }

    int rule = hier.levels.front().rootRule;
    // Without a ROOT_MEMBER_IF clause a blank parent makes a root, and a self or unknown parent is
    // an error.
    if (rule == 0) rule = RootIfParentIsBlank;
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        Node& n = tree.nodes[i];
        const QString& p = parentKeys[i];
        int parent = -1;
        bool root = false;
        // A blank parent also passes under the MISSING rule. Under the SELF rule alone root stays
        // false and parent -1, so the check below raises the error.
        if (blank(p)) {
            root = (rule & (RootIfParentIsBlank | RootIfParentIsMissing)) != 0;
        } else if (fold(p) == fold(n.key)) {
            root = (rule & RootIfParentIsSelf) != 0;
            if (!root)
                raiseOlap(QStringLiteral("Dimension %1: the member '%2' is its own parent").arg(dim.name, n.key));
        } else {
            // Found: a child, whatever the rule. Not found: a root under the MISSING rule, else
            // the error below.
            parent = tree.byJoinKey.value(fold(p), -1);
            root = parent < 0 && (rule & RootIfParentIsMissing) != 0;
        }
        if (!root && parent < 0)
            raiseOlap(QStringLiteral("Dimension %1: the parent '%2' of the member '%3' is not a member").arg(dim.name, p, n.key));
        n.parent = root ? -1 : parent;
        if (root)
            tree.roots.push_back(static_cast<int>(i));
        else
            tree.nodes[parent].children.push_back(static_cast<int>(i));
    }

    // Depths from the roots; a member never reached sits in a cycle of parents.
    std::vector<int> stack(tree.roots.rbegin(), tree.roots.rend());
    // In a cycle such as A under B and B under A neither is a root, so the walk from the roots
    // leaves both unmarked.
    std::vector<bool> reached(tree.nodes.size(), false);
    int maxDepth = 0;
    while (!stack.empty()) {
        const int m = stack.back();
        stack.pop_back();
        reached[m] = true;
        Node& n = tree.nodes[m];
        n.depth = n.parent < 0 ? 0 : tree.nodes[n.parent].depth + 1;
        maxDepth = std::max(maxDepth, n.depth);
        for (int c : n.children) stack.push_back(c);
    }
    for (size_t i = 0; i < tree.nodes.size(); ++i)
        if (!reached[i])
            raiseOlap(QStringLiteral("Dimension %1: the member '%2' is its own ancestor").arg(dim.name, tree.nodes[i].key));

    // One level per depth; deeper members than the statement names go on "Level <depth>".
    while (static_cast<int>(hier.levels.size()) <= maxDepth) {
        LevelDef l;
        // With two named levels and a deepest member at depth 3, this adds "Level 3" and "Level
        // 4".
        l.name = QStringLiteral("Level %1").arg(hier.levels.size() + 1);
        hier.levels.push_back(std::move(l));
    }
    for (LevelDef& l : hier.levels) l.properties = properties;
}

// Sorts siblings by their sort value (ties keep the first-seen order) and lays the tree out in
// hierarchy order.
void finishTree(Tree& tree, HierarchyData& out, std::vector<int>& nodeToMember) {
    auto sortList = [&](std::vector<int>& list) {
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return tree.nodes[a].order < tree.nodes[b].order; });
    };
    sortList(tree.roots);
    for (Node& n : tree.nodes) sortList(n.children);
    nodeToMember.assign(tree.nodes.size(), -1);
    std::vector<std::pair<int, int>> stack;  // (node, parent member)
    for (auto it = tree.roots.rbegin(); it != tree.roots.rend(); ++it) stack.emplace_back(*it, -1);
    // Depth first, with siblings pushed in reverse so that the first is popped first: roots A and
    // B with a child a under A are numbered A 0, a 1, B 2. A parent is thus numbered before its
    // descendants, which follow it without a gap.
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        Node& n = tree.nodes[node];
        const int index = static_cast<int>(out.members.size());
        nodeToMember[node] = index;
        MemberData m;
        m.key = n.key;
        m.name = n.name;
        m.parent = parent;
        m.depth = n.depth;
        out.members.push_back(std::move(m));
        std::ranges::copy(n.properties, out.addProperties(index, static_cast<int>(n.properties.size())).begin());
        if (parent < 0) out.roots.push_back(index);
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.emplace_back(*c, index);
    }
}

// ---------------------------------------------------------------------------------------------
// Facts

// The leaf (node) of a row of a hierarchy table, walked down from the top by the keys in
// `keyColumns` of `s` (one column, the member's key, for parent-child): -1 with `error` set when the
// row names no member.
int nodeOfRow(const SqliteStatement& s, const Tree& tree, const DimensionDef& dim, const std::vector<int>& keyColumns,
              QString* error) {
    // Keys are unique over the whole parent-child dimension, so one lookup replaces the walk.
    if (dim.parentChild) {
        const QString key = s.text(keyColumns.front());
        const int node = tree.byJoinKey.value(fold(key), -1);
        if (node < 0)
            *error = QStringLiteral("The query gives the key '%1', which is not a member of dimension %2").arg(key, dim.name);
        return node;
    }
    int node = -1;
    const QHash<QString, int>* level = &tree.rootByKey;
    for (int column : keyColumns) {
        const QString key = s.text(column);
        // Blank ends the walk one level up: (USA, blank) gives the member USA, just as loadRegular
        // built it. Blank at the top leaves -1 and the error after the loop.
        if (blank(key)) break;
        const int next = level->value(fold(key), -1);
        // The walk follows the key's place, so a known city under the wrong country is an error
        // too.
        if (next < 0) {
            *error = QStringLiteral("The query gives the key '%1', which is not a member of dimension %2 at that place "
                                    "in its hierarchy")
                         .arg(key, dim.name);
            return -1;
        }
        node = next;
        level = &tree.nodes[node].childByKey;
    }
    if (node < 0) *error = QStringLiteral("The query gives a row without a member of dimension %1").arg(dim.name);
    return node;
}

// The query columns that hold a hierarchy's member keys, from the top level down (the member's key
// alone for parent-child).
std::vector<int> keyColumnsOf(const CubeData& cube, const HierarchyColumns& hc, int flat) {
    if (cube.dimensionOf(flat).parentChild) return {hc.key};
    std::vector<int> out;
    for (const LevelColumns& lc : hc.levels) out.push_back(lc.key);
    return out;
}

// Places the rows of the query when it is run as written. The referenced objects must outlive the
// reader, and keyColumns and cache need an entry per hierarchy before leafOf is called.
struct FactReader {
    const CubeData& cube;
    const Bindings& bindings;
    std::vector<Tree>& trees;
    std::vector<std::vector<int>>& nodeToMember;
    std::vector<std::unordered_map<std::string, int>> cache;  // raw key bytes -> member, per hierarchy
    std::vector<std::vector<int>> keyColumns;                 // per hierarchy

    int leafOf(const SqliteStatement& s, int flat) {
        const std::vector<int>& columns = keyColumns[flat];
        // The cache key joins the raw values, each led by a mark for null or not and closed by a
        // separator, so that "ab", "c" and "a", "bc" stay apart. Fact rows tend to repeat their
        // keys, and a hit spares the folding and the walk down the tree.
        std::string raw;
        for (int q : columns) {
            int size = 0;
            const char* p = s.rawText(q, &size);
            raw.push_back(p ? '\1' : '\0');
            if (p) raw.append(p, size);
            raw.push_back('\x1f');
        }
        auto& c = cache[flat];
        auto it = c.find(raw);
        if (it != c.end()) return it->second;
        QString error;
        const int node = nodeOfRow(s, trees[flat], cube.dimensionOf(flat), columns, &error);
        if (node < 0) raiseOlap(error);
        const int member = nodeToMember[flat][node];
        c.emplace(std::move(raw), member);
        return member;
    }
};

double measureValue(const SqliteStatement& s, int column, const QString& measure, bool* present) {
    *present = true;
    // A NULL or a blank text is an absent value, not a zero: present tells the two apart.
    switch (s.columnType(column)) {
    case SQLITE_NULL: *present = false; return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return s.number(column);
    default: {
        const QString text = s.text(column);
        if (blank(text)) {
            *present = false;
            return 0;
        }
        // The whole text must be a number, so "12 kg" is an error rather than 12.
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            raiseOlap(QStringLiteral("The query gives the value '%1' for the measure [Measures].[%2], which is not a number")
                          .arg(text, measure));
        return d;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Facts read straight from the fact table
//
// A query that only joins each hierarchy table to one fact table, by an equality of a text column
// of the fact table with a text column of the hierarchy table (or COALESCE of its text columns, the
// deepest code of a ragged hierarchy), gives one row per fact row and matching row of every
// hierarchy table. Such a query is not run: each hierarchy table's rows are indexed by their join
// value, then the fact table is read once and each of its rows is matched in those indexes, as
// SQLite would compare the two sides.

// Two SQL names that SQLite takes for one (it folds ASCII letters only).
bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

struct ColumnInfo {
    bool text = false;   // declared with text affinity
    QString collation;   // BINARY, NOCASE, ..
};

// The declared affinity and collation of a column of a table (not a view); empty when unknown.
std::optional<ColumnInfo> columnInfo(const SqliteDb& db, const QString& table, const QString& column) {
    const char* type = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    if (sqlite3_table_column_metadata(db.handle(), nullptr, table.toUtf8().constData(), column.toUtf8().constData(), &type,
                                      &collation, &notNull, &primaryKey, &autoIncrement) != SQLITE_OK)
        return std::nullopt;
    const QString declared = QString::fromUtf8(type ? type : "").toUpper();
    ColumnInfo info;
    // SQLite's own affinity rule looks for INT first, so a type such as CHARINT is an integer
    // column and not text.
    info.text = !declared.contains(QLatin1String("INT")) &&
                (declared.contains(QLatin1String("CHAR")) || declared.contains(QLatin1String("CLOB")) ||
                 declared.contains(QLatin1String("TEXT")));
    info.collation = QString::fromUtf8(collation ? collation : "BINARY").toUpper();
    return info;
}

// A value as the join compares it: its storage class, then its bytes (ASCII letters folded under
// NOCASE). False for NULL, which matches nothing.
bool joinKey(const SqliteStatement& s, int column, bool noCase, std::string& out) {
    out.clear();
    const int type = s.columnType(column);
    if (type == SQLITE_NULL) return false;
    // The leading 'b' or 't' keeps a blob from matching a text with the same bytes, as the two do
    // not compare equal in SQLite.
    if (type == SQLITE_BLOB) {
        const QByteArray b = s.blob(column);
        out.push_back('b');
        out.append(b.constData(), static_cast<size_t>(b.size()));
        return true;
    }
    int size = 0;
    const char* p = s.rawText(column, &size);
    out.push_back('t');
    out.append(p, static_cast<size_t>(size));
    // Starts after the storage mark. Letters outside ASCII stay as they are, as NOCASE leaves
    // them.
    if (noCase)
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
    return true;
}

// The three lists run by hierarchy and are filled from the WHERE terms in whatever order these
// come.
struct JoinPlan {
    QString factTable;
    std::vector<std::vector<QString>> hierarchyColumns;  // per hierarchy: the joined column, or those COALESCE takes
    std::vector<QString> factColumn;                      // per hierarchy: the fact column it equals
    std::vector<bool> noCase;                             // per hierarchy: the join folds ASCII case
};

// The plan when the query is such a join; empty otherwise.
std::optional<JoinPlan> joinPlan(const SqliteDb& db, const Bindings& b, const FactQueryShape& shape) {
    // Each refusal below sends the query down the ordinary way, where it is run as written, so a
    // doubtful case may be refused at no cost but time.
    if (!shape.plain) return std::nullopt;
    const int hierarchies = static_cast<int>(b.hierarchies.size());
    // Every table once; one of them the fact table, the others one per hierarchy.
    for (size_t i = 0; i < shape.from.size(); ++i)
        for (size_t j = i + 1; j < shape.from.size(); ++j)
            if (sameName(shape.from[i], shape.from[j])) return std::nullopt;
    auto hierarchyOf = [&](const QString& table) {
        for (int h = 0; h < hierarchies; ++h)
            if (sameName(b.hierarchies[h].table, table)) return h;
        return -1;
    };
    // Two hierarchies that share a table would need one row of it to serve both, which the
    // independent picks in scanFacts cannot express.
    for (int h = 0; h < hierarchies; ++h)
        for (int g = h + 1; g < hierarchies; ++g)
            if (sameName(b.hierarchies[h].table, b.hierarchies[g].table)) return std::nullopt;
    JoinPlan plan;
    int listed = 0;
    for (const QString& t : shape.from) {
        if (hierarchyOf(t) >= 0) {
            ++listed;
        } else {
            if (!plan.factTable.isEmpty()) return std::nullopt;
            plan.factTable = t;
        }
    }
    if (plan.factTable.isEmpty() || listed != hierarchies) return std::nullopt;
    for (int column : b.measures)
        if (!shape.select[column].isColumn || !sameName(shape.select[column].table, plan.factTable)) return std::nullopt;
    // One equality per hierarchy table, of its text column (or COALESCE of its text columns) with a
    // text column of the fact table.
    plan.hierarchyColumns.resize(hierarchies);
    plan.factColumn.resize(hierarchies);
    plan.noCase.resize(hierarchies);
    // As many terms as hierarchies, and below no hierarchy may take two, so each gets exactly one
    // equality.
    if (static_cast<int>(shape.terms.size()) != hierarchies) return std::nullopt;
    auto isFactColumn = [&](const JoinOperand& o) {
        return !o.coalesce && o.columns.size() == 1 && sameName(o.columns.front().table, plan.factTable);
    };
    for (const auto& [left, right] : shape.terms) {
        const bool leftIsFact = isFactColumn(left);
        if (!leftIsFact && !isFactColumn(right)) return std::nullopt;
        const ColumnRef& fact = (leftIsFact ? left : right).columns.front();
        const JoinOperand& own = leftIsFact ? right : left;
        const int h = hierarchyOf(own.columns.front().table);
        // h is -1 when the other side is a fact column as well or belongs to no hierarchy; a
        // filled list means a second term for the same hierarchy.
        if (h < 0 || !plan.hierarchyColumns[h].empty()) return std::nullopt;
        const auto factInfo = columnInfo(db, fact.table, fact.column);
        // With text on both sides SQLite compares without converting, which byte keys can copy; a
        // number column would need a conversion first.
        if (!factInfo || !factInfo->text) return std::nullopt;
        // SQLite takes the collation of the left operand when it is a column, else that of the
        // right. For Geo.Code = Facts.Code, with Geo.Code declared NOCASE, the join ignores ASCII
        // case even if Facts.Code is BINARY.
        QString collation = factInfo->collation;
        for (const ColumnRef& c : own.columns) {
            if (hierarchyOf(c.table) != h) return std::nullopt;
            const auto info = columnInfo(db, c.table, c.column);
            if (!info || !info->text) return std::nullopt;
            plan.hierarchyColumns[h].push_back(c.column);
            // A column on the left gives its collation; COALESCE has none of its own.
            if (!leftIsFact && !own.coalesce) collation = info->collation;
        }
        // joinKey can imitate these two; another collation, such as RTRIM, would match
        // differently.
        if (collation != QLatin1String("BINARY") && collation != QLatin1String("NOCASE")) return std::nullopt;
        plan.factColumn[h] = fact.column;
        plan.noCase[h] = collation == QLatin1String("NOCASE");
    }
    return plan;
}

// Reads the facts by the plan into the cube.
void scanFacts(const SqliteDb& db, CubeData& cube, const Bindings& b, const FactQueryShape& shape, const JoinPlan& plan,
               const std::vector<Tree>& trees, const std::vector<std::vector<int>>& nodeToMember) {
    // Hierarchy tables are held in memory as indexes by join value, and the fact table is then
    // passed over once. Null join values are left out on both sides, as an SQL equality with NULL
    // is not true.
    const int hierarchies = static_cast<int>(b.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    const QString ctx = QStringLiteral("The query of the INSERT INTO statement failed");
    std::string key;

    // Each hierarchy table's rows by join value: the member of each row, or -1 - the index of the
    // reason the row names no member.
    std::vector<std::unordered_map<std::string, std::vector<int>>> rowsByKey(hierarchies);
    std::vector<QStringList> errors(hierarchies);
    for (int h = 0; h < hierarchies; ++h) {
        const HierarchyColumns& hc = b.hierarchies[h];
        const std::vector<int> keys = keyColumnsOf(cube, hc, h);
        // The joined columns first, then the member keys.
        QStringList columns;
        for (const QString& c : plan.hierarchyColumns[h]) columns << sqlName(c);
        const int joined = static_cast<int>(columns.size());
        std::vector<int> at;
        for (int q : keys) {
            // nodeOfRow reads by position in this SELECT, so the query columns are turned into
            // places after the joined columns.
            at.push_back(static_cast<int>(columns.size()));
            columns << sqlName(shape.select[q].column);
        }
        SqliteStatement rows;
        rows.prepare(db,
                     QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), sqlName(hc.table)).toUtf8(),
                     ctx);
        QString error;
        while (rows.step(ctx)) {
            // COALESCE: the first column that is not NULL.
            int first = 0;
            while (first < joined - 1 && rows.isNull(first)) ++first;
            // If the joined columns are NULL throughout, first rests on the last of them and the
            // row is dropped here.
            if (!joinKey(rows, first, plan.noCase[h], key)) continue;
            const int node = nodeOfRow(rows, trees[h], cube.dimensionOf(h), at, &error);
            int entry;
            if (node >= 0) {
                entry = nodeToMember[h][node];
            } else {
                // The first reason is stored as -1 and the second as -2, and -1 - entry leads back
                // to 0 and 1. It is raised when a fact matches the row, because the query would
                // not return the row otherwise.
                entry = -1 - static_cast<int>(errors[h].size());
                errors[h] << error;
            }
            // Several rows may share a join value; they are kept apart, since a join returns the
            // fact once for each.
            rowsByKey[h][key].push_back(entry);
        }
    }

    QStringList columns;
    // The join columns come first, so hierarchy h is read at h and measure m at hierarchies + m.
    for (int h = 0; h < hierarchies; ++h) columns << sqlName(plan.factColumn[h]);
    for (int m = 0; m < measures; ++m) columns << sqlName(shape.select[b.measures[m]].column);
    SqliteStatement facts;
    facts.prepare(db, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), sqlName(plan.factTable)).toUtf8(),
                  ctx);
    std::vector<const std::vector<int>*> matches(hierarchies);
    std::vector<size_t> pick(hierarchies);
    std::vector<double> values(measures);
    std::vector<uint8_t> present(measures);
    while (facts.step(ctx)) {
        bool matched = true;
        for (int h = 0; h < hierarchies && matched; ++h) {
            if (!joinKey(facts, h, plan.noCase[h], key)) {
                matched = false;
                break;
            }
            const auto it = rowsByKey[h].find(key);
            if (it == rowsByKey[h].end())
                matched = false;
            else
                matches[h] = &it->second;
        }
        // As in an inner join, a fact with no partner in one of the tables is left out.
        if (!matched) continue;
        // Read once, as the combinations of one fact row share its values, and after the match, so
        // a bad number in a dropped row raises nothing.
        for (int m = 0; m < measures; ++m) {
            bool p = false;
            const double v = measureValue(facts, hierarchies + m, cube.def.measures[m].name, &p);
            values[m] = p ? v : 0.0;
            present[m] = p ? 1 : 0;
        }
        // One fact per combination of matching hierarchy rows.
        std::fill(pick.begin(), pick.end(), 0);
        for (;;) {
            bool keep = true;
            for (int h = 0; h < hierarchies; ++h) {
                const int member = (*matches[h])[pick[h]];
                if (member < 0) raiseOlap(errors[h][-1 - member]);
                const DimensionDef& dim = cube.dimensionOf(h);
                if (dim.parentChild && dim.membersWithData == LeafMembersOnly &&
                    cube.hierarchies[h].members[member].childCount != 0)
                    keep = false;
            }
            if (keep) {
                for (int h = 0; h < hierarchies; ++h) cube.factMembers[h].push_back((*matches[h])[pick[h]]);
                for (int m = 0; m < measures; ++m) {
                    cube.factValues[m].push_back(values[m]);
                    cube.factPresent[m].push_back(present[m]);
                }
                ++cube.factCount;
            }
            // Counts up like an odometer, the last hierarchy fastest: with 2 and 3 matching rows
            // the picks run (0,0), (0,1), (0,2), (1,0), (1,1), (1,2). A wheel that reaches its
            // size returns to 0 and carries to the left; h below 0 means that the first wheel has
            // turned over.
            int h = hierarchies - 1;
            while (h >= 0 && ++pick[h] == matches[h]->size()) pick[h--] = 0;
            if (h < 0) break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Files

QString temporaryPathBeside(const QString& target) {
    // In the target's own folder, so that the later rename stays on one file system; the random
    // part keeps two builds of the same cube from writing to one file.
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".%1.%2.building").arg(info.fileName(),
                                                                     QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

}  // namespace

// The order matters: the cube definition is needed to read the INSERT INTO list, the bindings to
// read the members, and the members to place the facts. An error on the way leaves the file at
// cubePath as it was, since the rename comes last.
std::shared_ptr<const CubeData> buildCube(const BuildRequest& request) {
    auto cube = std::make_shared<CubeData>();
    cube->def = parseCreateCube(request.createCube);
    const InsertDef ins = parseInsertInto(request.insertInto, cube->def);
    checkCalculations(cube->def);
    cube->info.createCube = request.createCube;
    cube->info.insertInto = request.insertInto;
    cube->info.created = vt::clock().localNow();
    cube->info.updated = cube->info.created;
    cube->info.updatedBy = request.userName;

    // This flat order, dimension by dimension, is the index h used for bindings, trees and
    // factMembers.
    for (size_t d = 0; d < cube->def.dimensions.size(); ++d)
        for (size_t h = 0; h < cube->def.dimensions[d].hierarchies.size(); ++h) {
            HierarchyData hd;
            hd.dimension = static_cast<int>(d);
            hd.hierarchy = static_cast<int>(h);
            cube->hierarchies.push_back(hd);
        }

    const FactQueryShape shape = readFactQuery(ins.query);
    // bindColumns reads shape.select at each position of the list, so a shorter query has to be
    // stopped here.
    if (shape.select.size() != ins.columns.size())
        raiseOlap(QStringLiteral("The INSERT INTO list names %1 columns but the query returns %2")
                      .arg(ins.columns.size())
                      .arg(shape.select.size()));
    const Bindings bindings = bindColumns(*cube, ins, shape);

    SqliteDb db;
    if (request.factDatabase.isEmpty() || !QFileInfo(request.factDatabase).isFile() ||
        !db.open(request.factDatabase, SqliteDb::Mode::ReadOnly))
        raiseOlap(QStringLiteral("The fact database '%1' cannot be opened").arg(request.factDatabase));
    db.exec("PRAGMA query_only = 1", QStringLiteral("The fact database '%1' cannot be opened").arg(request.factDatabase));

    // The query, checked before the members are read: one read-only statement.
    SqliteStatement query;
    QByteArray tail;
    QString message;
    if (!query.tryPrepare(db, sqliteText(ins.query), &message, &tail))
        raiseOlap(QStringLiteral("The query of the INSERT INTO statement cannot run: ") + message);
    // tail is what follows the first statement; one closing ";" is accepted.
    if (!tail.trimmed().isEmpty() && tail.trimmed() != ";")
        raiseOlap(QStringLiteral("The query of the INSERT INTO statement holds more than one statement"));
    if (!sqlite3_stmt_readonly(query.handle()))
        raiseOlap(QStringLiteral("The query of the INSERT INTO statement is not a query"));
    if (query.columnCount() != static_cast<int>(ins.columns.size()))
        raiseOlap(QStringLiteral("The INSERT INTO list names %1 columns but the query returns %2")
                      .arg(ins.columns.size())
                      .arg(query.columnCount()));

    // Members, hierarchy by hierarchy.
    const int hierarchies = static_cast<int>(cube->hierarchies.size());
    std::vector<Tree> trees(hierarchies);
    std::vector<std::vector<int>> nodeToMember(hierarchies);
    for (int h = 0; h < hierarchies; ++h) {
        if (cube->dimensionOf(h).parentChild)
            loadParentChild(db, *cube, h, bindings.hierarchies[h], shape, trees[h]);
        else
            loadRegular(db, *cube, h, bindings.hierarchies[h], shape, trees[h]);
        finishTree(trees[h], cube->hierarchies[h], nodeToMember[h]);
    }
    // The members' children, which reading the facts asks of parent-child members.
    cube->prepare();

    // Facts.
    const int measures = static_cast<int>(cube->def.measures.size());
    // One list per hierarchy or measure, and within them one entry per fact: entry i across the
    // lists is fact i, so a fact must be added to each list or to none.
    cube->factMembers.assign(hierarchies, {});
    cube->factValues.assign(measures, {});
    cube->factPresent.assign(measures, {});
    if (const auto plan = joinPlan(db, bindings, shape)) {
        query.finalize();
        scanFacts(db, *cube, bindings, shape, *plan, trees, nodeToMember);
    } else {
        FactReader reader{*cube, bindings, trees, nodeToMember, std::vector<std::unordered_map<std::string, int>>(hierarchies), {}};
        for (int h = 0; h < hierarchies; ++h) reader.keyColumns.push_back(keyColumnsOf(*cube, bindings.hierarchies[h], h));
        std::vector<int> members(hierarchies);
        const QString ctx = QStringLiteral("The query of the INSERT INTO statement failed");
        while (query.step(ctx)) {
            bool keep = true;
            for (int h = 0; h < hierarchies; ++h) {
                // Members are placed before the leaf check, so a key that names no member is an
                // error even on a row that would be dropped.
                members[h] = reader.leafOf(query, h);
                // Fact rows of parent members do not count where only leaves carry data.
                const DimensionDef& dim = cube->dimensionOf(h);
                if (dim.parentChild && dim.membersWithData == LeafMembersOnly &&
                    cube->hierarchies[h].members[members[h]].childCount != 0)
                    keep = false;
            }
            if (!keep) continue;
            for (int h = 0; h < hierarchies; ++h) cube->factMembers[h].push_back(members[h]);
            for (int m = 0; m < measures; ++m) {
                bool present = false;
                const double v = measureValue(query, bindings.measures[m], cube->def.measures[m].name, &present);
                // An absent value is stored as 0 with its mark at 0, which keeps the lists the
                // same length.
                cube->factValues[m].push_back(present ? v : 0.0);
                cube->factPresent[m].push_back(present ? 1 : 0);
            }
            ++cube->factCount;
        }
    }
    query.finalize();
    db.close();

    // The file: written beside the target, then put in its place.
    const QString temp = temporaryPathBeside(request.cubePath);
    if (!QFileInfo(QFileInfo(request.cubePath).path()).isDir())
        raiseOlap(QStringLiteral("The folder of the cube file %1 does not exist").arg(request.cubePath));
    writeCubeFile(temp, *cube);
    // On POSIX systems rename puts the new file in place of an old one in one step, so a reader
    // finds either cube whole. On failure the temporary file is removed and the old cube stays.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(request.cubePath).constData()) != 0) {
        QFile::remove(temp);
        raiseOlap(QStringLiteral("The cube file %1 cannot be replaced").arg(request.cubePath));
    }
    cube->prepare();
    return cube;
}

}  // namespace vt::olap
