#pragma once
// Numbers that head a report's figures as member labels do: months typed as the numbers the
// calendar names them by, years down the side. A number is a figure unless it stands in a line of
// numbers that runs across the top of the figures (each the topmost number of its column, with
// figures below it) or down their side (each the leftmost of its row, with figures beside it), and
// every number of that line names a member of one dimension. A line of figures that happens to
// hold such numbers is told apart by its label: a text naming a member of another dimension whose
// members label the other lines beside it (the hotel at the start of a row of figures). A row and
// a column that would both take one cell are both left as figures.

#include "model/model_types.h"
#include "sheet/fwd.h"

namespace vt::dataimport::report {

// The member labels among the numbers of a report range (cells of one sheet), given its text
// cells; nothing when there are none.
sheet::RangeRef memberNumbers(const CubeRef& cube, const sheet::RangeRef& numbers, const sheet::RangeRef& texts);

// The members a report cell names: those whose caption is its text without the blanks around it,
// else, for a number shown in some format ("10.00"), those whose caption is the number written
// plainly ("10").
MemberCollection membersNamedBy(const CubeRef& cube, const sheet::RangeRef& cell);

}  // namespace vt::dataimport::report
