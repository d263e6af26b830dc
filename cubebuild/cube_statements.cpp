/*
 * Turns the cube model into the texts the provider needs: the cube definition, the insert
 * statement and the three parts of the query that feeds it. The insert statement and the SELECT
 * list are matched by position, so their loops must visit dimensions, levels and properties in the
 * same order and skip the same ones. The cube definition must be made first, because it changes
 * the model: time dimensions lose their parent-child flag and unsorted levels get a sort property.
 * Clauses are written with a trailing separator, and each text cuts its last one off by a fixed
 * length.
 */
#include "cubebuild/cube_statements.h"

#include "cubebuild/fact_layout.h"
#include "common/global.h"
#include "model/calculated_cell.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/property.h"

#include <QStringList>

namespace vt {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A name between square brackets in the cube definition, which stands inside a double-quoted
// connection property.
QString cubeName(const QString& name) {
    QString out = name;
    // Doubling keeps a closing bracket inside the name from ending it. A name A]"B becomes
    // [A]]""B].
    out.replace(QStringLiteral("]"), QStringLiteral("]]"));
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('[') + out + QLatin1Char(']');
}

// A name between square brackets in MDX or in the insert statement and its query.
QString plainName(const QString& name) {
    QString out = name;
    // Double quotes stay single here, because the insert statement and its query are quoted as a
    // whole when the connection string is put together.
    out.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return QLatin1Char('[') + out + QLatin1Char(']');
}

// A text inside single quotes in the cube definition: its single quotes doubled for the quotes
// around it, its double quotes for the double-quoted property.
QString quotedText(const QString& text) {
    QString out = text;
    // A text such as it's "new" becomes it''s ""new"": one layer for the single quotes around it,
    // one for the property.
    out.replace(QStringLiteral("'"), QStringLiteral("''"));
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return out;
}

// Keywords of the option bits, in the order 8, 4, 2, 1, each followed by ", ".
QString optionKeywords(int32_t bits) {
    // Bits 1 and 4 together, for instance, give two keywords and a trailing ", ". No known bit
    // gives an empty text, so a caller has to test for that before cutting the last separator.
    QString out;
    if (bits & ALLOWSIBLINGSWITHSAMENAME) out += QStringLiteral("ALLOWSIBLINGSWITHSAMENAME, ");
    if (bits & NOTRELATEDTOFACTTABLE) out += QStringLiteral("NOTRELATEDTOFACTTABLE, ");
    if (bits & UNIQUE_KEY) out += QStringLiteral("UNIQUE_KEY, ");
    if (bits & UNIQUE_NAME) out += QStringLiteral("UNIQUE_NAME, ");
    return out;
}

QString timeLevelType(int32_t levelType) {
    switch (levelType) {
    // A type without a case, like the empty default, leaves the LEVEL line without a TYPE clause.
    case 1: return QStringLiteral("TYPE ALL ");
    case LEVEL_TYPE_DATE: return QStringLiteral("TYPE DATE ");
    case LEVEL_TYPE_YEAR: return QStringLiteral("TYPE YEAR ");
    case LEVEL_TYPE_QUARTER: return QStringLiteral("TYPE QUARTER ");
    case LEVEL_TYPE_MONTH: return QStringLiteral("TYPE MONTH ");
    case LEVEL_TYPE_WEEK: return QStringLiteral("TYPE WEEK ");
    case LEVEL_TYPE_DAY: return QStringLiteral("TYPE DAY ");
    case LEVEL_TYPE_HOUR: return QStringLiteral("TYPE HOUR ");
    case LEVEL_TYPE_MINUTE: return QStringLiteral("TYPE MINUTE ");
    case LEVEL_TYPE_SECOND: return QStringLiteral("TYPE SECOND ");
    default: return QString();
    }
}

QString holeKeyword(int32_t hole) {
    switch (hole) {
    case ONLY_CHILD_AND_BLANK_NAME: return QStringLiteral("ONLY_CHILD_AND_BLANK_NAME ");
    case ONLY_CHILD_AND_PARENT_NAME: return QStringLiteral("ONLY_CHILD_AND_PARENT_NAME ");
    case BLANK_NAME: return QStringLiteral("BLANK_NAME ");
    case PARENT_NAME: return QStringLiteral("PARENT_NAME ");
    default: return QString();
    }
}

QString rootKeyword(int32_t root) {
    switch (root) {
    // These keywords carry a comma, unlike the hide keywords, because they end the level's
    // settings and a PROPERTY clause follows.
    case ROOT_IF_PARENT_IS_BLANK: return QStringLiteral("ROOT_IF_PARENT_IS_BLANK, ");
    case ROOT_IF_PARENT_IS_MISSING: return QStringLiteral("ROOT_IF_PARENT_IS_MISSING, ");
    case ROOT_IF_PARENT_IS_SELF: return QStringLiteral("ROOT_IF_PARENT_IS_SELF, ");
    case ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING: return QStringLiteral("ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING, ");
    default: return QString();
    }
}

QString measureFunctionClause(int32_t f) {
    switch (f) {
    case FUNCTION_SUM: return QStringLiteral("FUNCTION SUM ");
    case FUNCTION_MIN: return QStringLiteral("FUNCTION MIN ");
    case FUNCTION_MAX: return QStringLiteral("FUNCTION MAX ");
    case FUNCTION_COUNT: return QStringLiteral("FUNCTION COUNT ");
    default: return QString();
    }
}

QString measureTypeClause(int32_t t) {
    static const char* const names[] = {"I1", "I2", "I4", "I8", "UI1", "UI2", "UI4", "UI8", "R4", "R8", "CY", "DECIMAL",
                                        "NUMERIC", "DATE"};
    // The range test guards the table access. The constants have to run without gaps from 1 in the
    // order of the table, since the value less 1 is the index: 10 picks "R8". A value outside the
    // range writes no TYPE clause.
    if (t < DBTYPE_I1 || t > DBTYPE_DATE) return QString();
    return QStringLiteral(" TYPE DBTYPE_") + QLatin1String(names[t - 1]);
}

// A dimension is written when it has members and is not the measures dimension.
bool isWritten(const DimensionRef& d) { return d->memberCount() >= 1 && d->dimensionType() != DIMENSION_TYPE_MEASURES; }

// Whether a regular hierarchy has a leaf above its lowest level with members (a quarter without
// months).
bool hasRaggedLeaves(const HierarchyRef& h) {
    // The search runs upwards from the last level and stops at the first one that has members, so
    // empty levels at the bottom do not make every leaf look ragged.
    LevelRef lowest;
    for (int j = h->levelCount(); j >= 1 && !lowest; --j)
        if (h->levelAt(j)->memberCount() >= 1) lowest = h->levelAt(j);
    for (int m = 1; m <= h->memberCount(); ++m) {
        const MemberRef member = h->memberAt(m);
        // With years, quarters and months, a fourth quarter without months has no children and
        // sits on the quarter level while lowest is the month level, so the hierarchy counts as
        // ragged.
        if (member->childCount() == 0 && member->level() != lowest) return true;
    }
    return false;
}

// Appends one level to the definition. A regular level gets a line of its own, while a
// parent-child hierarchy gets a single LEVEL line on the call for j = 1, and later calls add only
// their member properties. The text before a call must be complete, as the function only adds to
// its end.
void writeLevel(QString& s, const DimensionRef& d, const HierarchyRef& h, const LevelRef& l, int j) {
    const bool parentChild = d->isParentChild();
    // 1. The level line.
    if (!parentChild) {
        s += QStringLiteral("      LEVEL ") + cubeName(l->name()) + QLatin1Char(' ');
        if (d->dimensionType() == DIMENSION_TYPE_TIME)
            s += timeLevelType(l->levelType());
        else if (l->levelType() == 1)
            s += QStringLiteral("TYPE ALL ");
    } else if (j == 1) {
        QStringList names;
        // The names of all levels go into one bracketed name: levels "Group" and "Item" give LEVEL
        // [Group;Item].
        for (int k = 1; k <= h->levelCount(); ++k) names << h->levelAt(k)->name();
        s += QStringLiteral("      LEVEL ") + cubeName(names.join(QLatin1Char(';'))) + QLatin1Char(' ');
    }
    // 2. A level without a sort option sorts by its Order property.
    if (l->sortOption() == SORTBYNONE) l->setSortOption(SORTBYPROPERTY, QStringLiteral("Order"));
    const bool settings = !(parentChild && j > 1);
    if (settings && l->levelType() == 1) {
        // 4. An ALL level carries its name and type only.
        s.chop(1);
        s += QStringLiteral(", ") + kCrLf;
    } else if (settings) {
        // 5. Options.
        QString sortProperty;
        l->getSortOption(SORTBYPROPERTY, sortProperty);
        if (l->levelOptions() != 0 || !sortProperty.isEmpty()) {
            QString options = optionKeywords(l->levelOptions());
            if (!sortProperty.isEmpty()) options += QStringLiteral("SORTBYPROPERTY ") + cubeName(sortProperty) + QStringLiteral(", ");
            // Drops the last ", " inside the parentheses. UNIQUE_KEY with the default sort gives
            // OPTIONS (UNIQUE_KEY, SORTBYPROPERTY [Order]).
            options.chop(2);
            s += QStringLiteral("OPTIONS (") + options + QStringLiteral(") ");
        }
        // 6. Hide and root rules, and the Order property.
        s += QStringLiteral("HIDE_MEMBER_IF ") + holeKeyword(l->holeDefinition()) + QStringLiteral("ROOT_MEMBER_IF ") +
             rootKeyword(l->rootValue()) + kCrLf + QStringLiteral("         PROPERTY [Order] CAPTION [Order],") + kCrLf;
    }
    // 7. The level's own member properties.
    for (int p = 1; p <= l->propertyCount(); ++p) {
        const PropertyRef q = l->propertyAt(p);
        s += QStringLiteral("         PROPERTY ") + cubeName(q->name()) + QStringLiteral(" CAPTION ") + cubeName(q->caption()) +
             QLatin1Char(',') + kCrLf;
    }
}

// The piece of a subcube set for one item, in plain MDX.
QString subCubePiece(const SubCubeItemRef& t) {
    // Every piece that is not empty ends in a comma, which lets the caller join pieces by plain
    // appending and cut one comma at the end. Quotes are left alone here; the caller escapes the
    // finished set once.
    const DimensionRef dim = t->subCubeDimension();
    const QString D = dim ? plainName(dim->name()) : QString();
    const MemberRef member = t->subCubeMember();
    const QString M = member ? plainName(member->caption()) : QString();
    const LevelRef level = t->subCubeLevel();
    const QString L = level ? plainName(level->name()) : QString();
    switch (t->subCubeMemberSet()) {
    case A_SINGLE_MEMBER: {
        const DimensionRef memberDim = member ? member->Dimension() : nullptr;
        // With several hierarchies the member is addressed through the first one, as in
        // {[Time].[Calendar].[Jan]}; with a single hierarchy the dimension name is enough, as in
        // {[Region].[North]}.
        if (memberDim && memberDim->hierarchyCount() > 1 && dim && dim->hierarchyCount() >= 1)
            return QLatin1Char('{') + D + QLatin1Char('.') + plainName(dim->hierarchyAt(1)->name()) + QLatin1Char('.') + M +
                   QStringLiteral("},");
        return QLatin1Char('{') + D + QLatin1Char('.') + M + QStringLiteral("},");
    }
    case A_SINGLE_LEVEL: return D + QLatin1Char('.') + L + QStringLiteral(".MEMBERS,");
    case DESCENDANTS_OF_A_MEMBER: return QStringLiteral("DESCENDANTS(") + D + QLatin1Char('.') + M + QStringLiteral("),");
    case DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL:
        return QStringLiteral("DESCENDANTS(") + D + QLatin1Char('.') + M + QStringLiteral(", ") + D + QLatin1Char('.') + L +
               QStringLiteral("),");
    // The separator after a custom expression as after every other piece (the last one is cut).
    case CUSTOM_MDX_EXPRESSION: {
        const QString mdx = t->subCubeMDX();
        // An empty expression stays empty, so no stray comma gets into the set, and one that
        // already ends in a comma does not get a second.
        return mdx.isEmpty() || mdx.endsWith(QLatin1Char(',')) ? mdx : mdx + QLatin1Char(',');
    }
    default: return QString();
    }
}

}  // namespace

void sortQuotes(QString& theCalc) {
    QStringList pieces;
    // The added quote closes the last piece, and pieces are read from index 1. For a"b the pieces
    // are a and b; each is followed by two quotes, and cutting the last two leaves a""b.
    const int n = common::splitLine(theCalc + QLatin1Char('"'), QStringLiteral("\""), pieces);
    QString joined;
    for (int i = 1; i <= n; ++i) joined += pieces[i] + QStringLiteral("\"\"");
    joined.chop(2);
    theCalc = joined;
}

// Writes the whole property, from its name and opening double quote to the closing one. Everything
// inside therefore needs its double quotes doubled, which cubeName, quotedText and sortQuotes see
// to.
QString createCubeStatement(const CubeRef& theCube) {
    QString s = QStringLiteral("CREATECUBE = \"CREATE CUBE ") + cubeName(theCube->name()) + QStringLiteral(" (") + kCrLf;
    for (int i = 1; i <= theCube->dimensionCount(); ++i) {
        const DimensionRef d = theCube->dimensionAt(i);
        if (!isWritten(d)) continue;
        s += kCrLf + QStringLiteral("DIMENSION ") + cubeName(d->name()) + QLatin1Char(' ');
        if (d->dimensionType() == DIMENSION_TYPE_TIME) {
            // Time dimensions are written level by level. Clearing the flag in the model makes
            // writeLevel, the insert statement and the query treat the dimension as regular too;
            // without it their columns would not fit this definition.
            d->setIsParentChild(false);
            s += QStringLiteral("TYPE TIME, ");
        } else if (d->isParentChild()) {
            s += QStringLiteral("DIMENSION_STRUCTURE PARENT_CHILD ") + QStringLiteral("MEMBERS_WITH_DATA_IF ");
            switch (d->membersWithData()) {
            case LEAF_MEMBERS_ONLY: s += QStringLiteral(" LEAF_MEMBERS_ONLY "); break;
            case NON_LEAF_DATA_VISIBLE: s += QStringLiteral(" NON_LEAF_MEMBERS_VISIBLE "); break;
            case NON_LEAF_DATA_HIDDEN: s += QStringLiteral(" NON_LEAF_MEMBERS_HIDDEN "); break;
            default: break;
            }
            // The doubled quotes read as single ones once the property is unquoted, so the
            // template arrives as "(* data)".
            s += QStringLiteral("DATA_MEMBER_CAPTION_TEMPLATE \"\"(* data)\"\", ");
        } else {
            // A dimension without options gets only the separator before its levels.
            QString options = optionKeywords(d->dimensionOptions());
            if (!options.isEmpty()) {
                options.chop(2);
                s += QStringLiteral("OPTIONS (") + options + QStringLiteral("), ");
            } else {
                s += QStringLiteral(", ");
            }
        }
        s += kCrLf;
        for (int k = 1; k <= d->hierarchyCount(); ++k) {
            const HierarchyRef h = d->hierarchyAt(k);
            // A HIERARCHY line appears only when there are several. The insert statement uses the
            // same limit to decide between two-part and three-part level names.
            if (d->hierarchyCount() > 1) s += QStringLiteral("   HIERARCHY ") + cubeName(h->name()) + QLatin1Char(',') + kCrLf;
            for (int j = 1; j <= h->levelCount(); ++j) {
                const LevelRef l = h->levelAt(j);
                // Levels without members are left out, and for regular dimensions the insert
                // statement and the query apply the same test, so no column refers to an
                // undeclared level.
                if (l->memberCount() < 1) continue;
                writeLevel(s, d, h, l, j);
            }
        }
    }
    s += kCrLf;

    const DimensionRef m = theCube->measureDimension();
    const HierarchyRef H = m && m->hierarchyCount() >= 1 ? m->hierarchyAt(1) : nullptr;
    if (H) {
        for (int i = 1; i <= H->memberCount(); ++i) {
            const MemberRef x = H->memberAt(i);
            // An empty command expression marks a stored measure. A calculated one leaves only a
            // line break here and is written as a CREATE MEMBER command after all the MEASURE
            // clauses.
            if (x->commandExpression().isEmpty()) {
                // A summed measure can read MEASURE [Sales] FUNCTION SUM FORMAT '#,##0' TYPE
                // DBTYPE_R8, with HIDDEN put before the separator where it applies.
                s += QStringLiteral("MEASURE ") + cubeName(x->caption()) + QLatin1Char(' ') + measureFunctionClause(x->measureFunction()) +
                     QStringLiteral("FORMAT '") + quotedText(x->format()) + QLatin1Char('\'') +
                     measureTypeClause(x->measureNumericType());
                if (x->hidden()) s += QStringLiteral(" HIDDEN ");
                s += QStringLiteral(", ");
            }
            s += kCrLf;
        }
        const int count = m->memberCount();
        // Bounded by both counts, because the dimension's count need not equal that of its first
        // hierarchy and memberAt must stay in range.
        for (int i = 1; i <= count && i <= H->memberCount(); ++i) {
            const MemberRef x = H->memberAt(i);
            if (x->commandExpression().isEmpty()) continue;
            const DimensionRef xd = x->Dimension();
            // A member without a dimension of its own falls back to the name of the measures
            // dimension.
            s += QStringLiteral("COMMAND (CREATE MEMBER ") + cubeName(theCube->name()) + QLatin1Char('.') +
                 cubeName(xd ? xd->name() : m->name()) + QLatin1Char('.') + cubeName(x->caption()) + QStringLiteral(" AS '") +
                 quotedText(x->commandExpression()) + QStringLiteral("'), ") + kCrLf;
        }
    }

    for (int i = 1; i <= theCube->calculatedCellCount(); ++i) {
        const CalculatedCellRef c = theCube->calculatedCellAt(i);
        if (!c->enabled()) continue;
        QString set = QStringLiteral("(");
        if (SubCubeItemCollection* items = c->subCubeDefinition())
            for (int k = 1; k <= items->count(); ++k) set += subCubePiece(items->item(k));
        // The pieces {[Region].[North]}, and [Time].[Month].MEMBERS, become
        // ({[Region].[North]},[Time].[Month].MEMBERS) once the last comma is gone.
        if (set.endsWith(QLatin1Char(','))) set.chop(1);
        set += QLatin1Char(')');
        QString formula = c->subCubeFormula();
        QString condition = c->subCubeCondition();
        // The formula gets its double quotes doubled here and its single quotes on the next line,
        // so it is appended below without quotedText, which would double both again. The set has
        // not been escaped yet and does go through it.
        sortQuotes(formula);
        formula.replace(QStringLiteral("'"), QStringLiteral("''"));
        s += QStringLiteral("COMMAND (CREATE CELL CALCULATION ") + cubeName(theCube->name()) + QLatin1Char('.') + cubeName(c->name()) +
             QStringLiteral(" FOR '") + quotedText(set) + QLatin1Char('\'') + QStringLiteral(" AS '") + formula + QLatin1Char('\'');
        // The closing parenthesis of the command is written in both branches, after the condition
        // or directly after the formula.
        if (!condition.isEmpty()) {
            sortQuotes(condition);
            condition.replace(QStringLiteral("'"), QStringLiteral("''"));
            s += QStringLiteral(", CONDITION = '") + condition + QStringLiteral("')");
        } else {
            s += QLatin1Char(')');
        }
        s += QStringLiteral(", ") + kCrLf;
    }
    // Measures, commands and cell calculations all end in a comma, a space and a line break, 4
    // characters, so the cut fits whichever came last.
    s.chop(4);
    s += QStringLiteral(")\"");
    return s;
}

// Lists the target columns of the insert. Each KEY, NAME, [Order] and property has its counterpart
// at the same place in the SELECT list of createSQL, so a column added or moved here must be added
// or moved there.
QString createInsertStatement(const CubeRef& theCube) {
    QString s = QStringLiteral("INSERTINTO = INSERT INTO ") + plainName(theCube->name()) + QStringLiteral(" (") + kCrLf;
    for (int i = 1; i <= theCube->dimensionCount(); ++i) {
        const DimensionRef d = theCube->dimensionAt(i);
        if (!isWritten(d)) continue;
        const QString dn = plainName(d->name());
        if (!d->isParentChild()) {
            for (int k = 1; k <= d->hierarchyCount(); ++k) {
                const HierarchyRef h = d->hierarchyAt(k);
                for (int j = 1; j <= h->levelCount(); ++j) {
                    const LevelRef l = h->levelAt(j);
                    if (l->memberCount() <= 0) continue;
                    // One hierarchy gives [Time].[Month]; two or more give
                    // [Time].[Fiscal].[Month].
                    const QString prefix = d->hierarchyCount() < 2
                                               ? dn + QLatin1Char('.') + plainName(l->name())
                                               : dn + QLatin1Char('.') + plainName(h->name()) + QLatin1Char('.') + plainName(l->name());
                    s += QStringLiteral("   ") + prefix + QStringLiteral(".KEY, ") + kCrLf;
                    s += QStringLiteral("   ") + prefix + QStringLiteral(".NAME, ") + kCrLf;
                    s += QStringLiteral("   ") + prefix + QStringLiteral(".[Order],") + kCrLf;
                    for (int p = 1; p <= l->propertyCount(); ++p)
                        s += QStringLiteral("   ") + prefix + QLatin1Char('.') + plainName(l->propertyAt(p)->name()) +
                             QLatin1Char(',') + kCrLf;
                }
            }
        } else {
            const HierarchyRef h = d->hierarchyAt(1);
            s += QStringLiteral("   ") + dn + QStringLiteral(".KEY,") + kCrLf;
            s += QStringLiteral("   ") + dn + QStringLiteral(".NAME,") + kCrLf;
            // A single level has no parents to load. The query selects its Parent column under the
            // same condition, which keeps the two lists equally long.
            if (h->levelCount() >= 2) s += QStringLiteral("   ") + dn + QStringLiteral(".PARENT,") + kCrLf;
            s += QStringLiteral("   ") + dn + QStringLiteral(".[Order],") + kCrLf;
            for (int j = 1; j <= h->levelCount(); ++j) {
                const LevelRef l = h->levelAt(j);
                for (int p = 1; p <= l->propertyCount(); ++p)
                    s += QStringLiteral("   ") + dn + QLatin1Char('.') + plainName(l->propertyAt(p)->name()) + QLatin1Char(',') + kCrLf;
            }
        }
        s += kCrLf;
    }
    const DimensionRef m = theCube->measureDimension();
    for (const MemberRef& x : makecub::storedMeasures(theCube))
        s += QStringLiteral("   ") + plainName(m->name()) + QLatin1Char('.') + plainName(x->caption()) + QStringLiteral(", ") + kCrLf;
    // Cuts the comma, space and line break behind the last stored measure. The measures come last,
    // so this rests on there being at least one.
    s.chop(4);
    s += QLatin1Char(')');
    return s;
}

// Fills its three results in the order from, select, where, while providerConnectionString takes
// select, from, where; all are plain strings, so a mix-up would compile. Each hierarchy of a
// written dimension has its own table, joined to [Fact] on the column named after the dimension.
void createSQL(const CubeRef& theCube, QString& cFrom, QString& cSelect, QString& cWhere) {
    cFrom = QStringLiteral("FROM ") + kCrLf + QStringLiteral("   ");
    cSelect = QStringLiteral("SELECT ") + kCrLf;
    cWhere = QStringLiteral("WHERE ") + kCrLf;
    for (int i = 1; i <= theCube->dimensionCount(); ++i) {
        const DimensionRef d = theCube->dimensionAt(i);
        if (!isWritten(d)) continue;
        for (int k = 1; k <= d->hierarchyCount(); ++k) {
            const HierarchyRef h = d->hierarchyAt(k);
            // The table name is the dimension name and the hierarchy name run together: "Time" and
            // "Fiscal" give [TimeFiscal].
            const QString T = plainName(d->name() + h->name());
            auto column = [&](const QString& name) { return QStringLiteral("   ") + T + QLatin1Char('.') + plainName(name) + QLatin1Char(',') + kCrLf; };
            cFrom += T + QLatin1Char(',');
            cWhere += QStringLiteral("   ");
            if (d->isParentChild()) {
                // Parent-child tables have one row for each member with its key in Code, so facts
                // can join at any depth.
                cWhere += T + QStringLiteral(".[Code]=[Fact].") + plainName(d->name());
            } else if (hasRaggedLeaves(h)) {
                // A leaf above the lowest level leaves the lower codes of its row empty: the row
                // joins by its deepest code.
                QStringList codes;
                // The lowest level has to come first, since COALESCE takes the first code that is
                // not null and the upper codes are filled as well. For a quarter without months
                // the month code is skipped and the quarter code is compared with the fact.
                for (int j = h->levelCount(); j >= 1; --j) {
                    const LevelRef l = h->levelAt(j);
                    if (l->memberCount() >= 1) codes << T + QLatin1Char('.') + plainName(l->name() + QStringLiteral("_Code"));
                }
                cWhere += QStringLiteral("COALESCE(") + codes.join(QLatin1Char(',')) + QStringLiteral(")=[Fact].") + plainName(d->name());
            } else {
                // Without ragged leaves the lowest level that has members holds the key of every
                // leaf, so the first hit from below is enough.
                for (int j = h->levelCount(); j >= 1; --j) {
                    const LevelRef l = h->levelAt(j);
                    if (l->memberCount() >= 1) {
                        cWhere += T + QLatin1Char('.') + plainName(l->name() + QStringLiteral("_Code")) + QStringLiteral("=[Fact].") +
                                  plainName(d->name());
                        break;
                    }
                }
            }
            cWhere += QStringLiteral(" AND ") + kCrLf;
            if (!d->isParentChild()) {
                for (int j = 1; j <= h->levelCount(); ++j) {
                    const LevelRef l = h->levelAt(j);
                    if (l->memberCount() <= 0) continue;
                    cSelect += column(l->name() + QStringLiteral("_Code"));
                    cSelect += column(l->name() + QStringLiteral("_Name"));
                    // All levels of the hierarchy read the same Order column of the table; it is
                    // repeated for each level because the insert statement names .[Order] for
                    // each.
                    cSelect += column(QStringLiteral("Order"));
                    for (int p = 1; p <= l->propertyCount(); ++p) cSelect += column(l->propertyAt(p)->name());
                }
            } else {
                cSelect += column(QStringLiteral("Code"));
                cSelect += column(QStringLiteral("Name"));
                if (h->levelCount() > 1) cSelect += column(QStringLiteral("Parent"));
                cSelect += column(QStringLiteral("Order"));
                for (int j = 1; j <= h->levelCount(); ++j) {
                    const LevelRef l = h->levelAt(j);
                    for (int p = 1; p <= l->propertyCount(); ++p) cSelect += column(l->propertyAt(p)->name());
                }
            }
        }
        cSelect += kCrLf;
    }
    // Measure columns are taken from [Fact] by caption, the name the schema check creates them
    // under, and in the order in which the insert statement lists them.
    for (const MemberRef& x : makecub::storedMeasures(theCube))
        cSelect += QStringLiteral("   [Fact].") + plainName(x->caption()) + QLatin1Char(',') + kCrLf;
    // Removes the comma and line break, 3 characters, behind the last measure.
    cSelect.chop(3);
    // Each table before it left a comma behind, so [Fact] closes the list without further
    // trimming.
    cFrom += QStringLiteral("[Fact]");
    // The last " AND " and its line break are 7 characters; the cut needs at least one join
    // condition to have been written.
    cWhere.chop(7);
}

}  // namespace vt
