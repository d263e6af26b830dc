#pragma once
// The co-ordinates and value of one data cell of a report, as the report analysis reads them from
// its detail sheets for the report route's load.

#include <QString>
#include <QStringList>

namespace vt::dataimport {

struct ReportCellInfo {
    QStringList Dimensions;      // dimension names, the measures dimension's among them
    QStringList Members;         // member names
    QStringList MemberCaptions;  // member captions (the measure's caption names its "Fact" column)
    double Data = 0;
    int MeasureInd = -1;         // the position of the measures dimension's entry
};

}  // namespace vt::dataimport
