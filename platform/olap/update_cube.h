#pragma once
// The UPDATE CUBE statement of write-back (lines separated by CR LF or LF):
//
//   UPDATE CUBE <cube: in brackets ("]" doubled), or unbracketed to the end of the line>
//      SET (<member>, <member>, ...) = <number>
//      [USE_EQUAL_ALLOCATION | USE_EQUAL_INCREMENT | USE_WEIGHTED_ALLOCATION BY <expression>
//       | USE_WEIGHTED_INCREMENT BY <expression>]
//
// Members are unique names (or any reference KSession::memberByName resolves); the number is in the
// locale-free form (".5", "-.25", "1E+16"). Without an allocation clause the value is shared by
// equal allocation. Keywords compare without regard to case.
//
//   UpdateCubeStatement u = parseUpdateCube("UPDATE CUBE Budget\r\n   SET ([Time].[1999]) = 1250.5");

#include <QString>
#include <QStringList>

namespace vt::olap {

struct UpdateCubeStatement {
    enum Allocation { EqualAllocation, EqualIncrement, WeightedAllocation, WeightedIncrement };
    QString cube;
    QStringList members;
    double value = 0;
    Allocation allocation = EqualAllocation;
    QString weight;  // the weighted forms' expression
};

// True when the text starts with UPDATE CUBE.
bool isUpdateCube(const QString& text);
// Raises the layer's error "The UPDATE CUBE statement has a syntax error near '…'".
UpdateCubeStatement parseUpdateCube(const QString& text);

}  // namespace vt::olap
