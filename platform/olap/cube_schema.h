#pragma once
// The structure of a cube as its CREATE CUBE statement defines it: dimensions, hierarchies, levels,
// member properties, stored measures, calculated members and cell calculations. The parser fills
// it, the cube file stores it and the in-memory cube carries it.

#include <QString>
#include <QStringList>
#include <vector>

namespace vt::olap {

// Dimension types as the library reports them.
enum DimensionType { DimTime = 1, DimMeasures = 2, DimOther = 3 };

// Option bits of dimensions and levels.
enum OptionBits {
    OptUniqueName = 1,
    OptUniqueKey = 2,
    OptNotRelatedToFactTable = 4,
    OptAllowSiblingsWithSameName = 8,
};

// MEMBERS_WITH_DATA_IF of a parent-child dimension.
enum MembersWithData { LeafMembersOnly = 1, NonLeafMembersVisible = 2, NonLeafMembersHidden = 3 };

// Level types of the TYPE clause (0 without one).
enum LevelTypeCode {
    LevelRegular = 0,
    LevelAll = 1,
    LevelDate = 2,
    LevelYear = 20,
    LevelQuarter = 68,
    LevelMonth = 132,
    LevelWeek = 260,
    LevelDay = 516,
    LevelHour = 772,
    LevelMinute = 1028,
    LevelSecond = 2052,
};

// HIDE_MEMBER_IF (0 when not given).
enum HideRule { HideNever = 0, HideOnlyChildAndBlankName = 1, HideOnlyChildAndParentName = 2, HideBlankName = 3, HideParentName = 4 };

// ROOT_MEMBER_IF bits (0 when not given).
enum RootRule { RootIfParentIsBlank = 1, RootIfParentIsMissing = 2, RootIfParentIsSelf = 4 };

enum class AggregateFunction { Sum = 1, Min = 2, Max = 3, Count = 4 };

struct PropertyDef {
    QString name;
    QString caption;
};

struct LevelDef {
    QString name;
    int levelType = LevelRegular;
    int options = 0;
    QString sortProperty;  // empty when the level has none
    int hideRule = HideNever;
    int rootRule = 0;
    std::vector<PropertyDef> properties;
    bool isAll() const { return levelType == LevelAll; }
};

struct HierarchyDef {
    QString name;
    std::vector<LevelDef> levels;
};

struct DimensionDef {
    QString name;
    int dimensionType = DimOther;
    bool parentChild = false;
    int membersWithData = NonLeafMembersHidden;  // parent-child dimensions only
    QString dataMemberCaptionTemplate;            // parent-child dimensions only
    int options = 0;
    // A dimension without a HIERARCHY item has one hierarchy named like the dimension. A parent-child
    // dimension has one hierarchy; its levels are named by depth.
    std::vector<HierarchyDef> hierarchies;
    bool hasNamedHierarchies = false;
};

struct MeasureDef {
    QString name;
    AggregateFunction function = AggregateFunction::Sum;
    QString format;
    QString dataType;  // "DBTYPE_R8" and the like; empty when not given
    bool hidden = false;
};

struct CalculatedMemberDef {
    QString name;
    QString dimension;   // the measures dimension
    QString expression;  // MDX
};

struct CellCalculationDef {
    QString name;
    QString forSet;     // MDX set text; "()" covers the whole cube
    QString formula;    // MDX
    QString condition;  // MDX; empty when none
};

struct CubeDef {
    QString name;
    std::vector<DimensionDef> dimensions;  // statement order, without the measures dimension
    std::vector<MeasureDef> measures;
    std::vector<CalculatedMemberDef> calculatedMembers;
    std::vector<CellCalculationDef> cellCalculations;

    // Index of a dimension by name (without regard to case), -1 when none.
    int dimensionIndex(const QString& name) const;
    int measureIndex(const QString& name) const;
};

}  // namespace vt::olap
