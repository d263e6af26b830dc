#pragma once
// The two statements the OLAP provider builds a local cube file from, written from the cube model:
// the cube definition (connection property CREATECUBE) and the insert statement with its fact
// query (connection property INSERTINTO). Both describe the tables of the fact database: names of
// cube, dimensions, hierarchies, levels, properties and measure captions appear in both.
//
// Texts are joined as the provider reads them: line breaks are CR LF; names stand in square
// brackets (a "]" inside written "]]"); the cube definition is one double-quoted value (a double
// quote inside written twice); calculation texts stand in single quotes (a single quote inside
// written twice). Ordinary names give the texts unchanged.
//
//   QString createCube = vt::createCubeStatement(cube);   // "CREATECUBE = \"CREATE CUBE [Sales] (..."
//   QString insertHead = vt::createInsertStatement(cube); // "INSERTINTO = INSERT INTO [Sales] (..."
//   QString from, select, where;
//   vt::createSQL(cube, from, select, where);

#include "model/cube.h"

#include <QString>

namespace vt {

// The CREATECUBE property: "CREATECUBE = " and the CREATE CUBE statement in double quotes. Changes
// the model as it goes: a time dimension is no longer parent-child, and a level without a sort
// option sorts by its property "Order".
QString createCubeStatement(const CubeRef& theCube);

// Doubles every double quote of theCalc.
void sortQuotes(QString& theCalc);

// The INSERTINTO property up to the end of its column list.
QString createInsertStatement(const CubeRef& theCube);

// The three clauses of the fact query: FROM (the hierarchy tables and "Fact"), SELECT (the columns
// in the order of the insert statement's list) and WHERE (the joins of "Fact" to every table).
void createSQL(const CubeRef& theCube, QString& cFrom, QString& cSelect, QString& cWhere);

}  // namespace vt
