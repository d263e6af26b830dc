#pragma once
// KCommand: a query on a session's cube. Axis 0 is the background (slicer), axis 1 the columns,
// axis 2 the rows; each axis holds dimensions, each with a member set. Binding a session gives the
// default layout: the dimension at index 0 of the session's dimensions on the rows, index 1 on the
// columns, every other one on the background, each with {its default member}; so every dimension
// is on the command once.
//
//   auto cmd = std::make_shared<KCommand>();
//   cmd->setSession(session);
//   cmd->moveDimension("[Product]", 2, 0, nullptr);      // to the rows, with {default member}
//   cmd->axes().item(2)->dimensions().item(0)->setMemberSet(set);
//   cmd->prepare();
//   int status; Variant value;
//   cmd->result()->cells().getValue(row, col, status, value);   // status 0 value, 12 empty, 1 error

#include "olap/k_metadata.h"

#include <QDomElement>

namespace vt::olap {

class CellGrid;

class KCubeCore;
struct KCommandState;

class KAxisDimension : public Object {
public:
    KAxisDimension(KDimensionRef dimension, KMemberSetRef members, std::shared_ptr<KCommandState> state)
        : dimension_(std::move(dimension)), members_(std::move(members)), state_(std::move(state)) {}
    QString uniqueName() const { return dimension_->uniqueName(); }
    KDimensionRef dimension() const { return dimension_; }
    KMemberSetRef memberSet() const { return members_; }
    // Replaces the member set (by reference) and marks the command modified.
    void setMemberSet(const KMemberSetRef& members);

private:
    KDimensionRef dimension_;
    KMemberSetRef members_;
    std::shared_ptr<KCommandState> state_;
};

class KAxis : public Object {
public:
    explicit KAxis(int number) : number_(number) {}
    int number() const { return number_; }
    const KList<KAxisDimension>& dimensions() const { return dimensions_; }
    KList<KAxisDimension>& dimensionList() { return dimensions_; }

private:
    int number_;
    KList<KAxisDimension> dimensions_;
};

class KPosition : public Object {
public:
    KPosition(int ordinal, KMemberSetRef members) : ordinal_(ordinal), members_(std::move(members)) {}
    int ordinal() const { return ordinal_; }
    // One member per axis dimension, in axis order.
    KMemberSetRef members() const { return members_; }

private:
    int ordinal_;
    KMemberSetRef members_;
};

class KResultAxis : public Object {
public:
    explicit KResultAxis(std::vector<KPositionRef> positions) : positions_(std::move(positions)) {}
    const KList<KPosition>& positions() const { return positions_; }

private:
    KList<KPosition> positions_;
};

class KResult;

// The positions of an axis: the cross join of its member sets, the first varying slowest; none when
// a set is empty or there are no sets.
std::vector<KPositionRef> crossJoinPositions(const std::vector<KMemberSetRef>& memberSets);
// The member's place in `core`; raises for a member of another cube.
MemberId idIn(KCubeCore* core, const KMemberRef& member);

class KCells {
public:
    explicit KCells(KResult* result) : result_(result) {}
    // The cell at a row and a column position: status 0 with the number, 12 for an empty cell with
    // value 0, 1 with the error text for a cell that cannot be computed (a cell that needs itself
    // included). Raises for a position out of range and when the cube's write-back cannot be read.
    void getValue(int rowPosition, int columnPosition, int& status, Variant& value) const;

private:
    KResult* result_;
};

class KResult : public Object {
public:
    KResult(KSessionRef session, std::vector<std::shared_ptr<KResultAxis>> axes, std::vector<MemberId> background);
    // Items 0 (the background: one position), 1 (columns) and 2 (rows).
    const KList<KResultAxis>& axes() const { return axes_; }
    const KCells& cells() const { return cells_; }

private:
    friend class KCells;
    KSessionRef session_;
    KList<KResultAxis> axes_;
    std::vector<MemberId> background_;
    KCells cells_{this};
    mutable bool readAhead_ = false;  // the stored values of every cell were read ahead
    mutable std::shared_ptr<CellGrid> grid_;  // the cells, made at the first read
};

class KCommand : public Object {
public:
    KCommand();

    KSessionRef session() const { return session_; }
    // Binds a session (by reference) and lays out its dimensions as above.
    void setSession(const KSessionRef& session);
    const KList<KAxis>& axes() const { return axes_; }
    // Moves a dimension (by unique name or name) to `position` of `axis` (clamped); its member set
    // becomes the one given, or {default member} for nothing. Marks the command modified.
    void moveDimension(const QString& uniqueName, int axis, int position, const KMemberSetRef& memberSet);
    // True after any change of axes or member sets since the last prepare.
    bool modified() const;
    void setModified(bool modified);
    // Builds the query text and the result from the axes; clears modified.
    void prepare();
    const QString& queryText() const { return queryText_; }
    // Reads a query text (query_text.h): its axes and member sets replace the command's; the
    // dimensions it does not name go to the background with {default member}. Rebuilds the result
    // and clears modified.
    void setQueryText(const QString& text);
    // The result of the last prepare (nothing before one).
    KResultRef result() const { return result_; }

    // Writes the command into `element` ("Query" with its axes, dimensions and members) and
    // registers its dimensions and members with `context` (when given).
    void writeDetails(QDomElement& element, KMDContext* context) const;

private:
    KSessionRef requireSession() const;
    KMemberSetRef defaultSet(const KDimensionRef& d) const;
    void clearAxes();
    KSessionRef session_;
    KList<KAxis> axes_;
    std::shared_ptr<KCommandState> state_;
    QString queryText_;
    KResultRef result_;
};

}  // namespace vt::olap
