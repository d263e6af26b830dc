// The wizard's message table: one text per foreseen condition.

#include "controls/VtPivotWizard/pivot_wizard.h"

#include "runtime/trap.h"
#include "ui/msgbox.h"

namespace vt::pivotwizard {

namespace {
// Two carriage returns put an empty line between the parts of a text: code 50021 shows its opening
// words, an empty line, the quoted file name, another empty line and then "does not exist".
const QString kTwoBreaks = QStringLiteral("\r\r");
const QChar kQuote = QLatin1Char('\'');
}  // namespace

// A plain lookup that shows and stores nothing, so General_Error_Trap and showMessage can both
// build on it. Codes whose text has no place for ErrData ignore it.
QString messageText(int32_t ErrCode, const QString& ErrData, const QString& currentError) {
    switch (ErrCode) {
    case 50001: return QStringLiteral("The Measure Member cannot be moved outside the Row");
    case 50002: return QStringLiteral("Only numbers allowed");
    case 50003: return QStringLiteral("Please select the Column to start from");
    case 50004: return QStringLiteral("Select a different Area as the Row and Column selected clashes");
    case 50005: return QStringLiteral("Please select how the information is to presented");
    // With ErrData "Sales" this gives: The Measure 'Sales' requires at least one member to be
    // selected. Empty data would leave a pair of quotes with nothing between them; only 50008
    // switches to a separate text for that case.
    case 50006: return QStringLiteral("The Measure '") + ErrData + QStringLiteral("' requires at least one member to be selected");
    case 50007: return QStringLiteral("The row and column areas must contain at least one dimension.");
    case 50008:
        if (ErrData.isEmpty()) return QStringLiteral("No cube file selected");
        return kQuote + ErrData + kQuote + QStringLiteral(" is not a valid cube file");
    case 50009: return QStringLiteral("No cube has been selected");
    case 50010: return QStringLiteral("Unable to read the file '") + ErrData + QStringLiteral("' from the store");
    case 50011: return QStringLiteral("Unable to load '") + ErrData + QStringLiteral("' to the cube object");
    case 50012: return QStringLiteral("Unable to convert '") + ErrData + QStringLiteral("' to a '.VTC' file");
    case 50013: return QStringLiteral("Unable to convert '") + ErrData + QStringLiteral("' to a '.cub' file");
    case 50014: return QStringLiteral("Invalid row specified for the row position");
    case 50015: return QStringLiteral("PivotTable already exists on this worksheet");
    case 50016: return QStringLiteral("At least one member for this dimension must be selected");
    case 50017: return QStringLiteral("At least one member of the first child level in this dimension must be selected");
    case 50018: return QStringLiteral("Please select a 'cub' file");
    case 50019: return QStringLiteral("You are not connected to any server");
    case 50020: return QStringLiteral("Unable to connect to the cub file : '") + ErrData + kQuote;
    case 50021:
        return QStringLiteral("The cub file : ") + kTwoBreaks + kQuote + ErrData + kQuote + kTwoBreaks + QStringLiteral("does not exist");
    case 50022: return QStringLiteral("Could not find the 'cub' file for this cube : ") + kTwoBreaks + ErrData;
    case 50023: return QStringLiteral("Could not find the 'vtf' file for this cube : ") + kTwoBreaks + ErrData;
    case 50024:
        return QStringLiteral("The selected sheet is protected.") + kTwoBreaks +
               QStringLiteral("To build a PivotTable on this sheet you will first need to unprotect it.");
    // The caller's text passes through unchanged for a code outside the table. showMessage
    // supplies none, so such a code would give it an empty text.
    default: return currentError;
    }
}

// Takes its text from messageText and differs only in returning it as a Variant.
Variant General_Error_Trap(int32_t ErrCode, const QString& ErrData, const QString& currentError) {
    return Variant(messageText(ErrCode, ErrData, currentError));
}

// The style goes to the message box unchanged and the box's answer is dropped, so this suits
// messages that leave the user nothing to decide.
void showMessage(int32_t code, const QString& data, const QString& title, int style) {
    ui::MsgBox(messageText(code, data), style, title);
}

}  // namespace vt::pivotwizard
