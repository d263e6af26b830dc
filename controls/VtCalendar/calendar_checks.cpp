// The checks of the date boxes and of Ok: the box messages, the date texts and their order.

#include "vm_calendar_ctrl.h"

#include "calendar_dates.h"
#include "calendar_private.h"

#include "common/global.h"
#include "runtime/numtext.h"
#include "ui/controls/basic.h"
#include "ui/msgbox.h"

#include <cmath>
#include <limits>

namespace vt::calendar {

using namespace vt::ui;

namespace {
// Indexed by the which argument of dateBoxFault: 0 day, 1 month, 2 year, the order in which
// dateBoxesReady lists its boxes.
const char* const kNotNumeric[] = {"Day must be a numeric value.", "Month must be a numeric value.",
                                   "Year must be a numeric value."};
}  // namespace

void VmCalendarCtrl::showError(const QString& text) {
    MsgBox(text, vbOKOnly + vbSystemModal + vbMsgBoxSetForeground, QStringLiteral("Error"));
}

void VmCalendarCtrl::selectAndFocus(TextBox* box, int start) {
    box->setSelStart(start);
    box->setSelLength(static_cast<int>(box->text().size()));
    box->setFocus();
}

// Returns the message for one box, or an empty string when its text will do. With forOk the lowest
// day and month rise from 0 to 1, so "0" passes without it and fails with it. Rounding precedes
// the range test: month 12.4 counts as 12 and passes, 12.6 counts as 13 and fails.
QString VmCalendarCtrl::dateBoxFault(const QString& text, int which, bool forOk) {
    const std::optional<double> number = parseNumber(text);
    if (!number) return QString::fromLatin1(kNotNumeric[which]);
    // The nearest whole number, halves to the even neighbour; a number too large for any box is
    // simply out of range.
    const double whole = std::nearbyint(*number);
    const double lowest = forOk && which != 2 ? 1 : 0;
    switch (which) {
    case 0:
        if (whole < lowest || whole > 31) return QStringLiteral("Invalid day.");
        break;
    case 1:
        if (whole < lowest || whole > 12) return QStringLiteral("Invalid month.");
        break;
    default:
        // The year box has no range of its own; Ok needs a year the dates can hold.
        if (forOk && (whole < 0 || whole > std::numeric_limits<int16_t>::max())) return QString::fromLatin1(kNotNumeric[2]);
        break;
    }
    return QString();
}

// Stops at the first fault, so the user gets one message and lands in the box that caused it. True
// means six numbers in range, not that the dates exist: day 31 with month 2 passes here, and
// dateFormatValid is what rejects it.
bool VmCalendarCtrl::dateBoxesReady() {
    TextBox* const boxes[] = {txtStartDay, txtStartMonth, txtStartYear, txtEndDay, txtEndMonth, txtEndYear};
    for (int i = 0; i < 6; ++i) {
        const QString fault = dateBoxFault(boxes[i]->text(), i % 3, true);
        if (fault.isEmpty()) continue;
        showError(fault);
        selectAndFocus(boxes[i], 0);
        return false;
    }
    return true;
}

// When the text is refused, dateFormatValid has shown the message, so what remains is to move the
// focus. It goes to the day box of that date, whichever field was at fault.
bool VmCalendarCtrl::checkDateFormat(int dateType) {
    return trapResult<bool>(site(this), "Private Function checkDateFormat(dateType As Integer) As Boolean",
                            [&](bool& result) {
                                if (dateType == 1)
                                    result = dateFormatValid(startDateText, 1);
                                else
                                    result = dateFormatValid(endDateText, dateType);
                                if (result) return;
                                selectAndFocus(dateType == 1 ? txtStartDay.get() : txtEndDay.get(), 1);
                            });
}

// On success stores day, month and year, in that order, as the start parts for dateType 1 and
// otherwise as the end parts. A refused date leaves the stored parts as they were.
bool VmCalendarCtrl::dateFormatValid(const QString& aDate, int dateType) {
    return trapResult<bool>(
        site(this), "Private Function dateFormatValid(aDate As String, dateType As Integer) As Boolean",
        [&](bool& result) {
            result = true;
            QStringList fields;
            common::splitLine(aDate, dateSeparator, fields);
            // Fields are read from index 1 on; QStringList::value gives an empty string past the
            // end, so a text with too few separators cannot read outside the list.
            const QString dayField = fields.value(1), monthField = fields.value(2), yearField = fields.value(3);
            // A day that is not a plain number is read from its last two characters: "Mon 05"
            // gives 5.
            const int day = isNumericText(dayField) ? roundToInt16(textToDouble(dayField))
                                                    : roundToInt16(textToDouble(dayField.right(2)));
            // A month name goes through convertMonth: "Mar" becomes 3, an unknown name 0, which
            // the range test below refuses.
            const int month = isNumericText(monthField) ? roundToInt16(textToDouble(monthField))
                                                        : roundToInt16(textToDouble(convertMonth(monthField)));
            int32_t year = roundToInt32(textToDouble(yearField));

            if (month < 1 || month > 12) {
                showError(QStringLiteral("Invalid month"));
                result = false;
            } else if (day < 0 || day > 31) {
                showError(QStringLiteral("Invalid day"));
                result = false;
            }
            switch (month) {
            case 2:
                if (day > 29 || (day == 29 && !isLeapYear(year))) {
                    showError(QStringLiteral("Invalid day"));
                    result = false;
                }
                break;
            case 4:
            case 6:
            case 9:
            case 11:
                if (day == 31) {
                    showError(QStringLiteral("Invalid day"));
                    result = false;
                }
                break;
            default: break;
            }
            year = expandYear(year);
            if (!result) return;
            const int16_t storedYear = roundToInt16(year);
            // The start date also sets currentYear, which weeks and days are computed from;
            // checking the end date must not move it.
            if (dateType == 1) {
                startDateParts = {day, month, storedYear};
                currentYear = year;
            } else {
                endDateParts = {day, month, storedYear};
            }
        });
}

// Compares years, then months, then days, going on to the finer part when the coarser ones are
// equal. Years are expanded first, so "99" and "01" compare as 1999 and 2001 and are in order.
// Equal dates pass.
bool VmCalendarCtrl::datesInOrder() {
    const auto boxNumber = [](TextBox* box) { return static_cast<int>(roundToInt16(textToDouble(box->text()))); };
    const int startYear = expandYear(boxNumber(txtStartYear)), endYear = expandYear(boxNumber(txtEndYear));
    bool inOrder = startYear <= endYear;
    if (inOrder && startYear == endYear) {
        const int startMonth = boxNumber(txtStartMonth), endMonth = boxNumber(txtEndMonth);
        inOrder = endMonth >= startMonth;
        if (inOrder && startMonth == endMonth) inOrder = boxNumber(txtEndDay) >= boxNumber(txtStartDay);
    }
    if (!inOrder) showError(QStringLiteral("End date must be after start date"));
    return inOrder;
}

}  // namespace vt::calendar
