#pragma once
// The worksheet function names the formula parser recognises: 235 upper-case names, indexes 0 to
// 234. The order is kept as the table has always stood (NORINV between NORMDIST and NORMSDIST,
// NORMSDIST twice); a lookup takes the first equal entry, so only membership matters.

#include <QStringList>

namespace vt::parser {

constexpr int kFunctionNameCount = 235;

// The table, in its order.
const QStringList& worksheetFunctionNames();

}  // namespace vt::parser
