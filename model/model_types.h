#pragma once
// The classes of the cube model, the references between them and the enumerations they share.
//
// Every model object is created with std::make_shared and owned by the collections of its owner:
// a cube holds its dimensions and calculated cells, a dimension its hierarchies, a hierarchy its
// levels and the index of all its members, a level its members and properties, a member its child
// list. References up the tree (a member's parent, level and dimension, a level's hierarchy, a
// dimension's cube, ...) are weak, so a cube is freed when its last holder drops it.
//
// Counts and positions are 32-bit and counted from 1. Enumerated values are stored as 32-bit
// integers; the enumerations below give the values their names.

#include "runtime/collection.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace vt {

class Cube;
class Dimension;
class Hierarchy;
class level;
class Member;
class Property;
class CalculatedCell;
class SubCubeDefinitionItem;
class brandingInfo;
class dataRange;
class memberProperty;

using CubeRef = std::shared_ptr<Cube>;
using DimensionRef = std::shared_ptr<Dimension>;
using HierarchyRef = std::shared_ptr<Hierarchy>;
using LevelRef = std::shared_ptr<level>;
using MemberRef = std::shared_ptr<Member>;
using PropertyRef = std::shared_ptr<Property>;
using CalculatedCellRef = std::shared_ptr<CalculatedCell>;
using SubCubeItemRef = std::shared_ptr<SubCubeDefinitionItem>;
using BrandingRef = std::shared_ptr<brandingInfo>;
using DataRangeRef = std::shared_ptr<dataRange>;
using MemberPropertyRef = std::shared_ptr<memberProperty>;

using DimensionCollection = BasicCollection<DimensionRef>;
using HierarchyCollection = BasicCollection<HierarchyRef>;
using LevelCollection = BasicCollection<LevelRef>;
using MemberCollection = BasicCollection<MemberRef>;
using PropertyCollection = BasicCollection<PropertyRef>;
using CalculatedCellCollection = BasicCollection<CalculatedCellRef>;
using SubCubeItemCollection = BasicCollection<SubCubeItemRef>;
using DataRangeCollection = BasicCollection<DataRangeRef>;
using MemberPropertyCollection = BasicCollection<MemberPropertyRef>;
using TextCollection = BasicCollection<QString>;

// Kind of a dimension.
enum eDimensionType : int32_t {
    DIMENSION_TYPE_TIME = 1,
    DIMENSION_TYPE_MEASURES = 2,
    DIMENSION_TYPE_CATEGORY = 3,
    DIMENSION_TYPE_VIRTUAL = 4,
};

// Option bits of a dimension; a level's option bits use the same values.
enum eDimensionOptions : int32_t {
    UNIQUE_NAME = 1,
    UNIQUE_KEY = 2,
    NOTRELATEDTOFACTTABLE = 4,
    ALLOWSIBLINGSWITHSAMENAME = 8,
};
using eLevelOptions = eDimensionOptions;

enum eMembersWithData : int32_t {
    LEAF_MEMBERS_ONLY = 1,
    NON_LEAF_DATA_VISIBLE = 2,
    NON_LEAF_DATA_HIDDEN = 3,
};

enum eLevelType : int32_t {
    LEVEL_TYPE_NONE = 0,
    LEVEL_TYPE_DAYOFWEEK = 1,
    LEVEL_TYPE_DATE = 2,
    LEVEL_TYPE_YEAR = 20,
    LEVEL_TYPE_QUARTER = 68,
    LEVEL_TYPE_MONTH = 132,
    LEVEL_TYPE_WEEK = 260,
    LEVEL_TYPE_DAY = 516,
    LEVEL_TYPE_HOUR = 772,
    LEVEL_TYPE_MINUTE = 1028,
    LEVEL_TYPE_SECOND = 2052,
};

enum eSortOptions : int32_t {
    SORTBYNONE = 0,
    SORTBYNAME = 1,
    SORTBYKEY = 2,
    SORTBYPROPERTY = 3,
};

enum eHoleDefinitions : int32_t {
    ONLY_CHILD_AND_BLANK_NAME = 1,
    ONLY_CHILD_AND_PARENT_NAME = 2,
    BLANK_NAME = 3,
    PARENT_NAME = 4,
};

enum eRootValues : int32_t {
    ROOT_IF_PARENT_IS_BLANK = 1,
    ROOT_IF_PARENT_IS_MISSING = 2,
    ROOT_IF_PARENT_IS_SELF = 4,
    ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING = 7,
};

enum eMeasureFunction : int32_t {
    FUNCTION_SUM = 1,
    FUNCTION_MIN = 2,
    FUNCTION_MAX = 3,
    FUNCTION_COUNT = 4,
};

// Data type of a measure (a numbering of its own).
enum eMeasureNumerics : int32_t {
    DBTYPE_I1 = 1,
    DBTYPE_I2 = 2,
    DBTYPE_I4 = 3,
    DBTYPE_I8 = 4,
    DBTYPE_UI1 = 5,
    DBTYPE_UI2 = 6,
    DBTYPE_UI4 = 7,
    DBTYPE_UI8 = 8,
    DBTYPE_R4 = 9,
    DBTYPE_R8 = 10,
    DBTYPE_CY = 11,
    DBTYPE_DECIMAL = 12,
    DBTYPE_NUMERIC = 13,
    DBTYPE_DATE = 14,
};

// OLAP type of a member property.
enum ePropertyType : int32_t {
    REGULAR = 1,
    ID,
    RELATION_TO_PARENT,
    ORG_TITLE,
    CAPTION_,
    CAPTION_sHORT,
    CAPTION_DESCRIPTION,
    CAPTION_ABREVIATION,
    WEB_URL,
    WEB_HTML,
    WEB_XML_OR_XSL,
    WEB_MAIL_ADDRESS,
    ADDRESS_,
    ADDRESS_STREET,
    ADDRESS_HOUSE,
    ADDRESS_CITY,
    ADDRESS_STATE_OR_PROVINCE,
    ADDRESS_ZIP,
    ADDRESS_QUARTER,
    ADDRESS_COUNTRY,
    ADDRESS_BUILDING,
    ADDRESS_ROOM,
    ADDRESS_FLOOR,
    ADDRESS_FAX,
    ADDRESS_PHONE,
    GEO_CENTROID_X,
    GEO_CENTROID_Y,
    GEO_CENTROID_Z,
    GEO_BOUNDARY_TOP,
    GEO_BOUNDARY_LEFT,
    GEO_BOUNDARY_BOTTOM,
    GEO_BOUNDARY_RIGHT,
    GEO_BOUNDARY_FRONT,
    GEO_BOUNDARY_REAR,
    GEO_BOUNDARY_POLYGON,
    PHYSICAL_SIZE,
    PHYSICAL_COLOR,
    PHYSICAL_WEIGHT,
    PHYSICAL_HEIGHT,
    PHYSICAL_WIDTH,
    PHYSICAL_DEPTH,
    PHYSICAL_VOLUME,
    PHYSICAL_DENSITY,
    PERSON_FULL_NAME,
    PERSON_FIRST_NAME,
    PERSON_LAST_NAME,
    PERSON_MIDDLE_NAME,
    PERSON_DEMOGRAPHIC,
    PERSON_CONTACT,
    QTY_RANGE_LOW,
    QTY_RANGE_HIGH,
    FORMATTING_COLOUR,
    FORMATTING_ORDER,
    FORMATTING_FONT,
    FORMATTING_FONT_EFFECTS,
    FORMATTING_FONT_SIZE,
    FORMATTING_SUB_TOTAL,
    DATE_,
    DATE_START,
    DATE_ENDED,
    DATE_CANCELED,
    DATE_MODIFIED,
    DATE_DURATION,
    VERSION_,
};
static_assert(CAPTION_ == 5 && ADDRESS_ == 13 && DATE_ == 58 && VERSION_ == 64);

// Which members of its dimension a subcube item covers.
enum subCubeMemSet : int32_t {
    ALL_MEMBERS = 0,
    A_SINGLE_MEMBER = 1,
    A_SINGLE_LEVEL = 2,
    DESCENDANTS_OF_A_MEMBER = 3,
    DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL = 4,
    CUSTOM_MDX_EXPRESSION = 5,
};

// Kind of calculation a calculated cell was built as.
enum eCalcType : int32_t {
    CALCTYPE_GROWTH = 1,
    CALCTYPE_TIME_SERIES = 2,
    CALCTYPE_RATIO = 3,
    CALCTYPE_DIFFERENCE = 4,
    CALCTYPE_PERCENT_DIFFERENCE = 5,
    CALCTYPE_PERCENT_MARKUP = 6,
    CALCTYPE_CUSTOM_FORMULA = 7,
    CALCTYPE_BALANCE = 8,
    CALCTYPE_VARIANCE = 9,
    CALCTYPE_MOVEMENT = 10,
    CALCTYPE_SIMPLE_ALLOCATION = 11,
    CALCTYPE_MDX_EXPRESSION = 12,
};

}  // namespace vt
