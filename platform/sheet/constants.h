#pragma once
// The host program's constants, as code that drives it expects them, and the error numbers the
// layer raises.

#include "runtime/error.h"

#include <QString>

namespace vt::sheet {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr double kStandardColumnWidth = 8.43;  // characters of the standard font
constexpr double kStandardRowHeight = 12.75;   // points

// Pointer shapes.
constexpr int xlDefault = -4143;
constexpr int xlWait = 2;
constexpr int xlNorthwestArrow = 1;
constexpr int xlIBeam = 3;
// Sheet visibility.
constexpr int xlSheetVisible = -1;
constexpr int xlSheetHidden = 0;
constexpr int xlSheetVeryHidden = 2;
// Calculation and reference style.
constexpr int xlCalculationAutomatic = -4105;
constexpr int xlCalculationManual = -4135;
constexpr int xlCalculationSemiautomatic = 2;
constexpr int xlA1 = 1;
constexpr int xlR1C1 = -4150;
// SpecialCells.
constexpr int xlCellTypeConstants = 2;
constexpr int xlCellTypeFormulas = -4123;
constexpr int xlCellTypeBlanks = 4;
constexpr int xlCellTypeLastCell = 11;
constexpr int xlNumbers = 1;
constexpr int xlTextValues = 2;
constexpr int xlLogical = 4;
constexpr int xlErrors = 16;
// Find and paste.
constexpr int xlValues = -4163;
constexpr int xlFormulas = -4123;
constexpr int xlWhole = 1;
constexpr int xlPart = 2;
constexpr int xlPasteValues = -4163;
// Delete and insert directions.
constexpr int xlUp = -4162;
constexpr int xlToLeft = -4159;
constexpr int xlDown = -4121;
constexpr int xlToRight = -4161;
// Alignment, fills.
constexpr int xlRight = -4152;
constexpr int xlLeft = -4131;
constexpr int xlCenter = -4108;
constexpr int xlGeneral = 1;
constexpr int xlSolid = 1;
constexpr int xlAutomatic = -4105;
constexpr int xlNone = -4142;
// Pivot, charts and dialogs (the constants code passes through).
constexpr int xlExternal = 2;
constexpr int xlCmdCube = 1;
constexpr int xlLocationAsObject = 2;
constexpr int xlDialogSaveAs = 5;
// Command bar controls.
constexpr int msoControlButton = 1;
constexpr int msoControlPopup = 10;
// Why an add-in is disconnected.
constexpr int ext_dm_HostShutdown = 0;
constexpr int ext_dm_UserClosed = 1;

// Cell error values, by the codes the old runtime's CVErr gives them.
constexpr int xlErrNull = 2000;
constexpr int xlErrDiv0 = 2007;
constexpr int xlErrValue = 2015;
constexpr int xlErrRef = 2023;
constexpr int xlErrName = 2029;
constexpr int xlErrNum = 2036;
constexpr int xlErrNA = 2042;

// Error numbers.
constexpr int errRefused = 1004;        // a method refused
constexpr int errObjectRequired = 424;  // a member of a deleted or closed object

// 1004 with the method's own text (or the general text when none is given).
[[noreturn]] void refuse(const QString& text = QString());
// 424: the object was deleted or its workbook closed.
[[noreturn]] void raiseStale();

}  // namespace vt::sheet
