#pragma once
// The error log: one block per closed error report, appended to "Error Logs/VtError.log" of the
// installation folder. Each line is a label padded to 15 characters, ": " and the value, ended by
// CR LF:
//
//   Date & Time    : 13/12/2026 14:05:09
//   Date Compiled  : 01/12/2026 09:30:00
//   Build          : 2.0.54
//   Module         : Cube.cls
//   Procedure      : Public Function addDimension(aName As String) As Dimension
//   Number         : 91
//   Description    : Object variable or With block variable not set
//   Last DLL Error : 0
//   Source         : VtSupport
//   Description    : <what the user was doing, as typed>
//   ------------------------------------------------

#include "runtime/dates.h"
#include "runtime/deliverable.h"

#include <QString>
#include <cstdint>

namespace vt::common {

// The six facts a trap hands to the report form.
struct ErrorFacts {
    QString errModName;
    QString errProcName;
    QString VtErrDescription;
    int32_t VtErrNumber = 0;
    QString VtErrSource;
    int32_t VtErrLastDllError = 0;
};

// Lines 1 to 9 of a block ("Date & Time" to "Source"), each ended by CR LF.
QString errorReportLines(const DeliverableInfo& info, const ErrorFacts& facts, DateValue when);
// The whole block: lines 1 to 9, the user's description (its line breaks made CR LF) and the line
// of 48 hyphens.
QString errorLogBlock(const DeliverableInfo& info, const ErrorFacts& facts, const QString& whatDoing,
                      DateValue when);
// The text with every line break (CR LF, CR or LF) made CR LF.
QString withCrLf(const QString& text);
// Appends the block and one more CR LF to the log, creating the file when it does not exist.
void appendToErrorLog(const QString& logPath, const QString& block);

}  // namespace vt::common
