#pragma once
// The INSERT INTO statement the cube builder writes: the cube columns to fill, bound by position to
// the columns of the query that follows them.
//
//   InsertDef ins = parseInsertInto("INSERT INTO [Sales] ([Product].[Item].KEY, [Measures].[Amount]) "
//                                   "SELECT [ProductCatalog].[Item_Code], [Fact].[Amount] FROM ...", def);

#include "olap/cube_schema.h"

#include <vector>

namespace vt::olap {

struct InsertColumn {
    enum Kind {
        LevelKey,
        LevelName,
        LevelOrder,
        LevelProperty,
        ParentKey,     // parent-child dimension: the member's key
        ParentName,    // its name
        ParentParent,  // its parent's key
        ParentOrder,
        ParentProperty,
        Measure,
    };
    Kind kind = LevelKey;
    int dimension = -1;  // index in CubeDef::dimensions
    int hierarchy = -1;
    int level = -1;
    int measure = -1;    // index in CubeDef::measures
    QString property;    // LevelProperty, ParentProperty
    QString text;        // the column as written, for messages
};

struct InsertDef {
    QString cubeName;
    std::vector<InsertColumn> columns;
    QString query;  // the text after the column list
};

// Reads the statement against the cube it fills; raises the layer's error naming the line and
// the column at fault.
InsertDef parseInsertInto(const QString& statement, const CubeDef& cube);

}  // namespace vt::olap
