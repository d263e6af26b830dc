/*
 * Turns the text of a CREATE CUBE statement into a CubeDef in one pass over its tokens. The items
 * between the parentheses are flat: a LEVEL belongs to the dimension opened before it and a
 * PROPERTY to the level before it, so the parser remembers the open dimension and level between
 * items. Checks that one item can settle, such as a repeated name, are made as it is read; checks
 * that need the whole statement wait for finish. A fault raises an error and no partial definition
 * is returned.
 */
#include "olap/create_cube_parser.h"

#include "olap/ddl_lexer.h"

namespace vt::olap {

namespace {

struct Keyword {
    const char* word;
    int value;
};

constexpr Keyword kOptionWords[] = {
    {"ALLOWSIBLINGSWITHSAMENAME", OptAllowSiblingsWithSameName},
    {"NOTRELATEDTOFACTTABLE", OptNotRelatedToFactTable},
    {"UNIQUE_KEY", OptUniqueKey},
    {"UNIQUE_NAME", OptUniqueName},
};

constexpr Keyword kLevelTypeWords[] = {
    {"ALL", LevelAll},         {"DATE", LevelDate},   {"YEAR", LevelYear},     {"QUARTER", LevelQuarter},
    {"MONTH", LevelMonth},     {"WEEK", LevelWeek},   {"DAY", LevelDay},       {"HOUR", LevelHour},
    {"MINUTE", LevelMinute},   {"SECOND", LevelSecond},
};

constexpr Keyword kHideWords[] = {
    {"ONLY_CHILD_AND_BLANK_NAME", HideOnlyChildAndBlankName},
    {"ONLY_CHILD_AND_PARENT_NAME", HideOnlyChildAndParentName},
    {"BLANK_NAME", HideBlankName},
    {"PARENT_NAME", HideParentName},
};

// These values are bits: the last word sets the three others together, and the cube builder tests
// them one by one with &.
constexpr Keyword kRootWords[] = {
    {"ROOT_IF_PARENT_IS_BLANK", RootIfParentIsBlank},
    {"ROOT_IF_PARENT_IS_MISSING", RootIfParentIsMissing},
    {"ROOT_IF_PARENT_IS_SELF", RootIfParentIsSelf},
    {"ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING", RootIfParentIsBlank | RootIfParentIsMissing | RootIfParentIsSelf},
};

constexpr Keyword kMembersWithDataWords[] = {
    {"LEAF_MEMBERS_ONLY", LeafMembersOnly},
    {"NON_LEAF_MEMBERS_VISIBLE", NonLeafMembersVisible},
    {"NON_LEAF_MEMBERS_HIDDEN", NonLeafMembersHidden},
};

constexpr Keyword kFunctionWords[] = {
    {"SUM", static_cast<int>(AggregateFunction::Sum)},
    {"MIN", static_cast<int>(AggregateFunction::Min)},
    {"MAX", static_cast<int>(AggregateFunction::Max)},
    {"COUNT", static_cast<int>(AggregateFunction::Count)},
};

constexpr const char* kDataTypeWords[] = {
    "DBTYPE_I1", "DBTYPE_I2", "DBTYPE_I4", "DBTYPE_I8",  "DBTYPE_UI1",     "DBTYPE_UI2",     "DBTYPE_UI4",
    "DBTYPE_UI8", "DBTYPE_R4", "DBTYPE_R8", "DBTYPE_CY", "DBTYPE_DECIMAL", "DBTYPE_NUMERIC", "DBTYPE_DATE",
};

// The value of the next word when it is one of `words`.
template <size_t N>
bool acceptKeyword(DdlTokens& t, const Keyword (&words)[N], int* value) {
    // *value is written on a match alone, so a caller that ignores the answer keeps the default it
    // passed in.
    for (const Keyword& k : words)
        if (t.accept(k.word)) {
            *value = k.value;
            return true;
        }
    return false;
}

template <size_t N>
int expectKeyword(DdlTokens& t, const Keyword (&words)[N], const QString& what) {
    int value = 0;
    if (!acceptKeyword(t, words, &value)) t.fail(what + QStringLiteral(" expected"));
    return value;
}

class Parser {
public:
    explicit Parser(const QString& text) : t_(text, QStringLiteral("CREATE CUBE")) {}

    CubeDef run() {
        t_.expect("CREATE");
        t_.expect("CUBE");
        def_.name = t_.expectBracket(QStringLiteral("the cube name"));
        t_.expectPunct('(');
        // An item is read before a comma or the closing parenthesis is looked for, so an empty
        // list or a comma before ')' fails in item.
        for (;;) {
            item();
            if (t_.acceptPunct(',')) continue;
            t_.expectPunct(')');
            break;
        }
        if (t_.peek().kind != DdlToken::End) t_.fail(QStringLiteral("the statement goes on after its closing parenthesis"));
        finish();
        // The definition is moved out of the parser, so run serves for one call.
        return std::move(def_);
    }

private:
    void item() {
        // Kept from before the keyword is consumed so that errors can point at the item's start;
        // the reference outlives the accept calls and so needs the token to stay in place.
        const DdlToken& head = t_.peek();
        if (t_.accept("DIMENSION")) return dimension();
        if (t_.accept("HIERARCHY")) return hierarchy(head);
        if (t_.accept("LEVEL")) return level(head);
        if (t_.accept("PROPERTY")) return property(head);
        if (t_.accept("MEASURE")) return measure();
        if (t_.accept("COMMAND")) return command();
        t_.fail(QStringLiteral("DIMENSION, HIERARCHY, LEVEL, PROPERTY, MEASURE or COMMAND expected"));
    }

    void dimension() {
        const DdlToken& at = t_.peek();
        DimensionDef d;
        d.name = t_.expectBracket(QStringLiteral("the dimension name"));
        if (def_.dimensionIndex(d.name) >= 0) t_.failAt(at, QStringLiteral("the dimension [%1] is defined twice").arg(d.name));
        if (t_.accept("TYPE")) {
            t_.expect("TIME");
            d.dimensionType = DimTime;
        } else if (t_.accept("DIMENSION_STRUCTURE")) {
            t_.expect("PARENT_CHILD");
            d.parentChild = true;
            if (t_.accept("MEMBERS_WITH_DATA_IF")) acceptKeyword(t_, kMembersWithDataWords, &d.membersWithData);
            if (t_.accept("DATA_MEMBER_CAPTION_TEMPLATE")) {
                if (t_.peek().kind != DdlToken::DoubleQuoted && t_.peek().kind != DdlToken::SingleQuoted)
                    t_.fail(QStringLiteral("the caption template in quotes expected"));
                d.dataMemberCaptionTemplate = t_.next().text;
            }
        }
        if (t_.accept("OPTIONS")) d.options = optionList(nullptr);
        def_.dimensions.push_back(std::move(d));
        // Taken again after the push, which may move the dimensions; level_ is cleared so that a
        // PROPERTY cannot land on a level of the dimension before.
        dim_ = &def_.dimensions.back();
        level_ = nullptr;
    }

    DimensionDef& currentDimension(const DdlToken& at, const char* what) {
        if (!dim_) t_.failAt(at, QStringLiteral("%1 outside a dimension").arg(QLatin1String(what)));
        return *dim_;
    }

    void hierarchy(const DdlToken& at) {
        DimensionDef& d = currentDimension(at, "HIERARCHY");
        if (d.parentChild) t_.failAt(at, QStringLiteral("a parent-child dimension has no named hierarchies"));
        // level makes the entry of an unnamed hierarchy itself and leaves hasNamedHierarchies
        // false, so a hierarchy present without that flag means levels came first.
        if (!d.hierarchies.empty() && !d.hasNamedHierarchies)
            t_.failAt(at, QStringLiteral("HIERARCHY after the levels of dimension [%1]").arg(d.name));
        HierarchyDef h;
        h.name = t_.expectBracket(QStringLiteral("the hierarchy name"));
        for (const HierarchyDef& other : d.hierarchies)
            if (other.name.compare(h.name, Qt::CaseInsensitive) == 0)
                t_.failAt(at, QStringLiteral("the hierarchy [%1] is defined twice").arg(h.name));
        d.hasNamedHierarchies = true;
        d.hierarchies.push_back(std::move(h));
        level_ = nullptr;
    }

    void level(const DdlToken& at) {
        DimensionDef& d = currentDimension(at, "LEVEL");
        // A LEVEL straight after DIMENSION opens one hierarchy that bears the dimension's name;
        // after a HIERARCHY item the last one is used.
        if (d.hierarchies.empty()) d.hierarchies.push_back(HierarchyDef{d.name, {}});
        HierarchyDef& h = d.hierarchies.back();
        const QString name = t_.expectBracket(QStringLiteral("the level name"));
        LevelDef l;
        while (true) {
            if (t_.accept("TYPE")) {
                l.levelType = expectKeyword(t_, kLevelTypeWords, QStringLiteral("a level type"));
            } else if (t_.accept("OPTIONS")) {
                l.options = optionList(&l.sortProperty);
            } else if (t_.accept("HIDE_MEMBER_IF")) {
                // An unknown word leaves the rule at its default and ends this loop on the next
                // turn, so the error comes from run, which finds neither a comma nor ')'.
                acceptKeyword(t_, kHideWords, &l.hideRule);
            } else if (t_.accept("ROOT_MEMBER_IF")) {
                acceptKeyword(t_, kRootWords, &l.rootRule);
            } else {
                break;
            }
        }
        // For a parent-child dimension the one LEVEL item names the levels by depth:
        // [Boss;Lead;Staff] gives three levels that share the item's type, options and rules.
        // level_ stays on the first, so properties are collected there, and the cube builder later
        // gives them to the whole hierarchy.
        if (d.parentChild) {
            if (!h.levels.empty()) t_.failAt(at, QStringLiteral("a parent-child dimension has one LEVEL item"));
            if (l.isAll()) t_.failAt(at, QStringLiteral("a parent-child dimension has no ALL level"));
            const QStringList names = name.split(u';');
            for (const QString& n : names) {
                // split keeps empty parts, so "A;;B" or a trailing ';' ends up here.
                if (n.isEmpty()) t_.failAt(at, QStringLiteral("a level name is empty"));
                LevelDef byDepth = l;
                byDepth.name = n;
                addLevel(h, std::move(byDepth), at);
            }
            level_ = &h.levels.front();
            return;
        }
        if (name.isEmpty()) t_.failAt(at, QStringLiteral("a level name is empty"));
        // The cube builder looks at the first level for its rule that ALL has one member, so an
        // ALL level further down would escape it.
        if (l.isAll() && !h.levels.empty())
            t_.failAt(at, QStringLiteral("the ALL level [%1] is not the first level of its hierarchy").arg(name));
        l.name = name;
        addLevel(h, std::move(l), at);
        // Set after the push, since growing the list may move its levels.
        level_ = &h.levels.back();
    }

    void addLevel(HierarchyDef& h, LevelDef l, const DdlToken& at) {
        // Names are compared within one hierarchy, so two hierarchies of a dimension may both have
        // a [Year].
        for (const LevelDef& other : h.levels)
            if (other.name.compare(l.name, Qt::CaseInsensitive) == 0)
                t_.failAt(at, QStringLiteral("the level [%1] is defined twice").arg(l.name));
        h.levels.push_back(std::move(l));
    }

    void property(const DdlToken& at) {
        // level_ is null before the first LEVEL and after each DIMENSION, HIERARCHY, MEASURE and
        // COMMAND item.
        if (!level_) t_.failAt(at, QStringLiteral("PROPERTY outside a level"));
        PropertyDef p;
        p.name = t_.expectBracket(QStringLiteral("the property name"));
        p.caption = p.name;
        if (t_.accept("CAPTION")) p.caption = t_.expectBracket(QStringLiteral("the property caption"));
        for (const PropertyDef& other : level_->properties)
            if (other.name.compare(p.name, Qt::CaseInsensitive) == 0)
                t_.failAt(at, QStringLiteral("the property [%1] is defined twice").arg(p.name));
        level_->properties.push_back(std::move(p));
    }

    void measure() {
        const DdlToken& at = t_.peek();
        MeasureDef m;
        m.name = t_.expectBracket(QStringLiteral("the measure name"));
        if (def_.measureIndex(m.name) >= 0) t_.failAt(at, QStringLiteral("the measure [%1] is defined twice").arg(m.name));
        // The clauses may come in any order; one given twice takes the later value.
        while (true) {
            if (t_.accept("FUNCTION")) {
                m.function = static_cast<AggregateFunction>(
                    expectKeyword(t_, kFunctionWords, QStringLiteral("SUM, MIN, MAX or COUNT")));
            } else if (t_.accept("FORMAT")) {
                if (t_.peek().kind != DdlToken::SingleQuoted && t_.peek().kind != DdlToken::DoubleQuoted)
                    t_.fail(QStringLiteral("the format in quotes expected"));
                m.format = t_.next().text;
            } else if (t_.accept("TYPE")) {
                bool known = false;
                for (const char* w : kDataTypeWords)
                    if (t_.accept(w)) {
                        // The type is stored as its listed word, not as a number, unlike the other
                        // keyword clauses.
                        m.dataType = QLatin1String(w);
                        known = true;
                        break;
                    }
                if (!known) t_.fail(QStringLiteral("a data type expected"));
            } else if (t_.accept("HIDDEN")) {
                m.hidden = true;
            } else {
                break;
            }
        }
        def_.measures.push_back(std::move(m));
        // A measure closes the open dimension: a LEVEL after it fails until another DIMENSION item
        // opens one.
        dim_ = nullptr;
        level_ = nullptr;
    }

    // "(" [keyword {"," keyword}] ")"; SORTBYPROPERTY [p] only where `sortProperty` is given.
    int optionList(QString* sortProperty) {
        // An empty list, "()", is accepted and gives 0; otherwise the bits of the words are joined
        // with |. Dimensions pass no sortProperty, so SORTBYPROPERTY there is an error.
        t_.expectPunct('(');
        int bits = 0;
        if (t_.acceptPunct(')')) return bits;
        do {
            int bit = 0;
            if (acceptKeyword(t_, kOptionWords, &bit)) {
                bits |= bit;
            } else if (sortProperty && t_.accept("SORTBYPROPERTY")) {
                *sortProperty = t_.expectBracket(QStringLiteral("the sort property"));
            } else {
                t_.fail(QStringLiteral("an option expected"));
            }
        } while (t_.acceptPunct(','));
        t_.expectPunct(')');
        return bits;
    }

    // A quoted text of a COMMAND item.
    QString quoted(const QString& what) {
        if (t_.peek().kind != DdlToken::SingleQuoted) t_.fail(what + QStringLiteral(" in single quotes expected"));
        return t_.next().text;
    }

    // [a].[b]... with `minParts` to `maxParts` parts.
    QStringList dottedName(int minParts, int maxParts, const QString& what) {
        const DdlToken& at = t_.peek();
        QStringList parts;
        parts << t_.expectBracket(what);
        while (t_.acceptPunct('.')) parts << t_.expectBracket(what);
        // Too few or too many parts are reported at the name's first part, though the whole name
        // has been read by then.
        if (parts.size() < minParts || parts.size() > maxParts) t_.failAt(at, what + QStringLiteral(" is not valid"));
        return parts;
    }

    void command() {
        t_.expectPunct('(');
        t_.expect("CREATE");
        if (t_.accept("MEMBER")) {
            // [Measures].[Profit] gives the name Profit in dimension Measures; the first of three
            // parts is read but not kept.
            const QStringList parts = dottedName(2, 3, QStringLiteral("the calculated member name"));
            CalculatedMemberDef c;
            c.name = parts.back();
            c.dimension = parts[parts.size() - 2];
            t_.expect("AS");
            c.expression = quoted(QStringLiteral("the expression"));
            def_.calculatedMembers.push_back(std::move(c));
        } else if (t_.accept("CELL")) {
            t_.expect("CALCULATION");
            const QStringList parts = dottedName(1, 2, QStringLiteral("the cell calculation name"));
            CellCalculationDef c;
            c.name = parts.back();
            t_.expect("FOR");
            c.forSet = quoted(QStringLiteral("the set"));
            t_.expect("AS");
            c.formula = quoted(QStringLiteral("the formula"));
            // Without this clause the condition stays empty, and checkCalculations in the cube
            // builder passes over it.
            if (t_.acceptPunct(',')) {
                t_.expect("CONDITION");
                t_.expectPunct('=');
                c.condition = quoted(QStringLiteral("the condition"));
            }
            def_.cellCalculations.push_back(std::move(c));
        } else {
            t_.fail(QStringLiteral("MEMBER or CELL CALCULATION expected"));
        }
        t_.expectPunct(')');
        dim_ = nullptr;
        level_ = nullptr;
    }

    void finish() {
        // A hierarchy is checked here rather than in hierarchy because its levels arrive as later
        // items. The flag catches a dimension with no hierarchy entry at all, as when DIMENSION
        // had no LEVEL after it.
        for (const DimensionDef& d : def_.dimensions) {
            bool hasLevel = false;
            for (const HierarchyDef& h : d.hierarchies) {
                if (h.levels.empty())
                    t_.fail(QStringLiteral("the hierarchy [%1] of dimension [%2] has no level").arg(h.name, d.name));
                hasLevel = true;
            }
            if (!hasLevel) t_.fail(QStringLiteral("the dimension [%1] has no level").arg(d.name));
        }
        if (def_.measures.empty()) t_.fail(QStringLiteral("the cube has no measure"));
    }

    DdlTokens t_;
    CubeDef def_;
    // Both point into def_ and are borrowed: null means that none is open, and a push to a list
    // they point into must be followed by a reset.
    DimensionDef* dim_ = nullptr;
    LevelDef* level_ = nullptr;
};

}  // namespace

CubeDef parseCreateCube(const QString& statement) { return Parser(statement).run(); }

}  // namespace vt::olap
