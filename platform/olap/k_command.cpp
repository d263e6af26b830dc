/*
 * Keeps the layout of a cube query on three axes (0 the background, 1 the columns, 2 the rows),
 * turns it into a result and reads the result's cells. The layout comes from the session's
 * dimensions, from moves of single dimensions or from a query text. prepare() cross joins the
 * members of axes 1 and 2 into positions and fixes one member for each background dimension that
 * has one. No cell is computed until one is read; the first read then tries to fetch the stored
 * values of the whole grid. A session has to be set before dimensions are moved, a text is set or
 * a result is prepared.
 */
#include "olap/k_command.h"

#include "olap/cell_grid.h"
#include "olap/cell_value.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_mdstore.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/query_text.h"

#include <QDomDocument>
#include <algorithm>

namespace vt::olap {

// Shared by a command and the axis dimensions it creates, so that changing the member set of one
// of them marks the command as modified without a link back to it.
struct KCommandState {
    bool modified = false;
};

// A null set becomes an empty one, so code that walks memberSet() needs no null test.
void KAxisDimension::setMemberSet(const KMemberSetRef& members) {
    members_ = members ? members : std::make_shared<KMemberSet>();
    if (state_) state_->modified = true;
}

namespace {

// One list per dimension, in axis order. A dimension without members still gives an empty list, so
// the lists stay in step with the dimensions.
std::vector<QStringList> setTexts(const KList<KAxisDimension>& dims) {
    std::vector<QStringList> out;
    for (const KAxisDimensionRef& d : dims) {
        QStringList names;
        for (const KMemberRef& m : d->memberSet()->members()) names << m->uniqueName();
        out.push_back(names);
    }
    return out;
}

std::vector<KPositionRef> crossJoin(const KList<KAxisDimension>& dims) {
    std::vector<KMemberSetRef> sets;
    for (const KAxisDimensionRef& d : dims) sets.push_back(d->memberSet());
    return crossJoinPositions(sets);
}

}  // namespace

// Turns a member into the id used with this core. An id from another cube's core could stand for a
// different member here, so it is refused before it enters a coordinate.
MemberId idIn(KCubeCore* core, const KMemberRef& m) {
    if (m->core() != core) raiseOlap(QStringLiteral("The member %1 is not a member of this cube").arg(m->uniqueName()));
    return m->id();
}

// Every combination of one member from each set, with the last set varying fastest. {A, B} and {1,
// 2, 3} give A1, A2, A3, B1, B2, B3 with ordinals 0 to 5. No sets, or one empty set among them,
// gives no positions at all.
std::vector<KPositionRef> crossJoinPositions(const std::vector<KMemberSetRef>& memberSets) {
    std::vector<KPositionRef> out;
    if (memberSets.empty()) return out;
    // Pointers into the sets, not copies; the argument keeps the sets alive for the whole call.
    std::vector<const std::vector<KMemberRef>*> sets;
    for (const KMemberSetRef& s : memberSets) {
        sets.push_back(&s->members());
        if (s->members().empty()) return out;
    }
    // Works like an odometer, with one index per set.
    std::vector<size_t> at(sets.size(), 0);
    for (int ordinal = 0;; ++ordinal) {
        std::vector<KMemberRef> members;
        for (size_t k = 0; k < sets.size(); ++k) members.push_back((*sets[k])[at[k]]);
        out.push_back(std::make_shared<KPosition>(ordinal, std::make_shared<KMemberSet>(std::move(members))));
        size_t k = sets.size();
        // Steps the last index; one that runs over goes back to 0 and carries to the set on its
        // left. From B3 the second index wraps, then the first does too, and that ends the join.
        while (k > 0) {
            --k;
            if (++at[k] < sets[k]->size()) break;
            at[k] = 0;
            if (k == 0) return out;
        }
    }
}

// ----- KResult -----

KResult::KResult(KSessionRef session, std::vector<std::shared_ptr<KResultAxis>> axes, std::vector<MemberId> background)
    : session_(std::move(session)), axes_(std::move(axes)), background_(std::move(background)) {}

// Reads one cell by its row and column position. The read ahead serves all cells of the result and
// is tried once; the cell itself is evaluated on each call.
void KCells::getValue(int rowPosition, int columnPosition, int& status, Variant& value) const {
    const KList<KPosition>& rows = result_->axes_.item(2)->positions();
    const KList<KPosition>& cols = result_->axes_.item(1)->positions();
    KCubeCore* core = result_->session_->core();
    if (!result_->readAhead_) {
        // The first cell read reads the stored values of the whole grid at once.
        result_->readAhead_ = true;
        // The flag is already set, so a failed attempt is not repeated for every cell. If a member
        // belongs to another cube, the grid is never assigned and the cells take the path without
        // it. If only the read ahead fails, the grid stays and is still used.
        try {
            auto members = [&](const KList<KPosition>& positions) {
                std::vector<std::vector<MemberId>> out(static_cast<size_t>(positions.count()));
                for (int p = 0; p < positions.count(); ++p)
                    for (const KMemberRef& m : positions.item(p)->members()->members()) out[static_cast<size_t>(p)].push_back(idIn(core, m));
                return out;
            };
            // Columns go before rows here, and value() below takes its indexes in the same order,
            // although this method's own parameters have the row first.
            result_->grid_ = std::make_shared<CellGrid>(*core, result_->background_, members(cols), members(rows));
            result_->grid_->readAhead();
        } catch (const VtError& e) {
            // Each cell reports its own fault when it is read; a read that was stopped stops.
            if (stopsTheRead(e)) throw;
        }
    }
    // A cell that needs itself cannot be computed: the results show it as an error cell (the ADO
    // MD cell sets raise the recursion error itself).
    CellValue v;
    try {
        if (result_->grid_) {
            // Checked before the casts, which would turn a negative position into a huge index.
            if (rowPosition < 0 || rowPosition >= rows.count()) raiseIndexOutOfRange(rowPosition, rows.count());
            if (columnPosition < 0 || columnPosition >= cols.count()) raiseIndexOutOfRange(columnPosition, cols.count());
            v = result_->grid_->value(static_cast<size_t>(columnPosition), static_cast<size_t>(rowPosition));
        } else {
            // A grid that could not be made (a member of another cube): each cell says so.
            std::vector<MemberId> coordinate = result_->background_;
            // The coordinate is the background followed by the column and row members. The foreign
            // member raises again in idIn, this time as the error of the cell being read.
            for (const KMemberRef& m : cols.item(columnPosition)->members()->members()) coordinate.push_back(idIn(core, m));
            for (const KMemberRef& m : rows.item(rowPosition)->members()->members()) coordinate.push_back(idIn(core, m));
            v = evaluateCell(*core, coordinate);
        }
    } catch (const VtError& e) {
        // Only recursion becomes an error cell. Other faults, a position out of range among them,
        // go on to the caller.
        if (e.number() != kErrRecursion) throw;
        v = CellValue{CellValue::Error, 0, QStringLiteral("#ERR")};
    }
    status = v.status;
    // Any status other than a value or an error gives 0.0, so the caller has to look at the status
    // to tell such a cell from a real zero.
    switch (v.status) {
    case CellValue::Value: value = v.isText ? Variant(v.text) : Variant(v.number); break;
    case CellValue::Error: value = Variant(v.text); break;
    default: value = Variant(0.0); break;
    }
}

// ----- KCommand -----

KCommand::KCommand() : state_(std::make_shared<KCommandState>()) { clearAxes(); }

// The axis at index n has number n. The rest of the code picks axes by index and relies on this
// order.
void KCommand::clearAxes() {
    axes_ = KList<KAxis>({std::make_shared<KAxis>(0), std::make_shared<KAxis>(1), std::make_shared<KAxis>(2)});
}

KSessionRef KCommand::requireSession() const {
    if (!session_) raiseOlap(QStringLiteral("The command is not bound to a session"));
    return session_;
}

// Without a default hierarchy or member the set is empty but not null, and prepare() then leaves
// the dimension out of the background.
KMemberSetRef KCommand::defaultSet(const KDimensionRef& d) const {
    auto set = std::make_shared<KMemberSet>();
    if (KHierarchyRef h = d->defaultHierarchy())
        if (KMemberRef m = h->defaultMember()) set->add(m);
    return set;
}

// Drops the layout, result and text of the previous session, whose members belong to its own cube.
// A null session leaves the command unbound with three empty axes.
void KCommand::setSession(const KSessionRef& session) {
    session_ = session;
    clearAxes();
    result_.reset();
    queryText_.clear();
    if (!session) return;
    const KDimensions dims = session->dimensions();
    for (int i = 0; i < dims.count(); ++i) {
        // The first dimension goes to the rows, the second to the columns and the rest to the
        // background. With four dimensions the axes are 2, 1, 0, 0.
        const int axis = i == 0 ? 2 : i == 1 ? 1 : 0;
        const KDimensionRef d = dims.item(i);
        axes_.item(axis)->dimensionList().items().push_back(std::make_shared<KAxisDimension>(d, defaultSet(d), state_));
    }
    state_->modified = true;
}

// Takes the dimension off whichever axis holds it and inserts it at the given place, with its
// default member if no set is given. The axis number is checked before anything is removed.
void KCommand::moveDimension(const QString& uniqueName, int axis, int position, const KMemberSetRef& memberSet) {
    const KSessionRef s = requireSession();
    if (axis < 0 || axis > 2) raiseOlap(QStringLiteral("The command has no axis %1").arg(axis));
    const KDimensionRef d = s->dimensions().item(uniqueName);
    for (const KAxisRef& a : axes_) {
        auto& list = a->dimensionList().items();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const KAxisDimensionRef& ad) { return ad->dimension() == d; }),
                   list.end());
    }
    auto& target = axes_.item(axis)->dimensionList().items();
    // The position counts after the removal. Moving A to position 5 on an axis holding A, B, C
    // clamps to 2, behind B and C; a negative position means the front.
    const int at = std::clamp(position, 0, static_cast<int>(target.size()));
    target.insert(target.begin() + at, std::make_shared<KAxisDimension>(d, memberSet ? memberSet : defaultSet(d), state_));
    state_->modified = true;
}

bool KCommand::modified() const { return state_->modified; }
void KCommand::setModified(bool modified) { state_->modified = modified; }

// Builds the result and the query text from the current axes. The modified mark is cleared last,
// so a failure on the way leaves it as it was.
void KCommand::prepare() {
    const KSessionRef s = requireSession();
    KCubeCore* core = s->core();
    std::vector<MemberId> background;
    QStringList where;
    std::vector<KMemberRef> backgroundMembers;
    for (const KAxisDimensionRef& d : axes_.item(0)->dimensions()) {
        // A background dimension contributes one member only: the first of its set, or the default
        // member when the set is empty. Further members are ignored.
        KMemberRef m = d->memberSet()->count() ? d->memberSet()->item(0) : nullptr;
        if (!m) {
            if (KHierarchyRef h = d->dimension()->defaultHierarchy()) m = h->defaultMember();
        }
        if (!m) continue;
        background.push_back(idIn(core, m));
        backgroundMembers.push_back(m);
        where << m->uniqueName();
    }
    std::vector<std::shared_ptr<KResultAxis>> axes;
    // The background is a single position, present even when it has no members. It is pushed first
    // so that the columns land at index 1 and the rows at 2, where the cells look for them.
    axes.push_back(std::make_shared<KResultAxis>(
        std::vector<KPositionRef>{std::make_shared<KPosition>(0, std::make_shared<KMemberSet>(backgroundMembers))}));
    axes.push_back(std::make_shared<KResultAxis>(crossJoin(axes_.item(1)->dimensions())));
    axes.push_back(std::make_shared<KResultAxis>(crossJoin(axes_.item(2)->dimensions())));
    queryText_ = buildQueryText(s->cube()->name(), setTexts(axes_.item(1)->dimensions()), setTexts(axes_.item(2)->dimensions()),
                                where);
    result_ = std::make_shared<KResult>(s, std::move(axes), std::move(background));
    state_->modified = false;
}

// The new layout is built aside and replaces the current one only when every name has been
// resolved and placed, so a text that fails before that leaves the axes as they were.
void KCommand::setQueryText(const QString& text) {
    const KSessionRef s = requireSession();
    const QueryText q = parseQueryText(text);
    const KDimensions dims = s->dimensions();
    KList<KAxis> axes({std::make_shared<KAxis>(0), std::make_shared<KAxis>(1), std::make_shared<KAxis>(2)});
    // The dimensions already given an axis. It serves to refuse a second use and, at the end, to
    // find those the text does not name.
    std::vector<KDimensionRef> placed;
    auto resolve = [&](const QString& name) {
        KMemberRef m = s->memberByName(name);
        if (!m) raiseOlap(QStringLiteral("The query names %1, which the cube does not have").arg(name));
        return m;
    };
    auto place = [&](int axis, const KDimensionRef& d, const KMemberSetRef& set) {
        if (std::find(placed.begin(), placed.end(), d) != placed.end())
            raiseOlap(QStringLiteral("The query names the dimension %1 twice").arg(d->uniqueName()));
        placed.push_back(d);
        axes.item(axis)->dimensionList().items().push_back(std::make_shared<KAxisDimension>(d, set, state_));
    };
    // Indexed by axis number. The entry for the background is null and is not read, since those
    // members come from the where part.
    const QueryAxisText* axisTexts[] = {nullptr, &q.columns, &q.rows};
    for (int axis = 1; axis <= 2; ++axis)
        for (const QStringList& names : axisTexts[axis]->sets) {
            auto set = std::make_shared<KMemberSet>();
            for (const QString& n : names) set->add(resolve(n));
            // The set's dimension is taken from its first member, so an empty set cannot be
            // placed; its dimension is treated as not named.
            if (set->count()) place(axis, set->item(0)->dimension(), set);
        }
    for (const QString& n : q.where) {
        const KMemberRef m = resolve(n);
        place(0, m->dimension(), std::make_shared<KMemberSet>(std::vector<KMemberRef>{m}));
    }
    // Dimensions the text leaves out go to the background with their default member, so each
    // dimension of the session has a place and can be moved later.
    for (const KDimensionRef& d : dims)
        if (std::find(placed.begin(), placed.end(), d) == placed.end()) place(0, d, defaultSet(d));
    axes_ = std::move(axes);
    // prepare() stores a text of its own making, so the caller's wording has to be put back after
    // it, not before.
    prepare();
    queryText_ = text;
}

// Appends the layout as XML: Query, then Axis, Dimension and Member elements, with the background
// axis included. It writes the current axes, whether or not they have been prepared. The context
// may be null; otherwise each dimension and member written is also registered with it.
void KCommand::writeDetails(QDomElement& element, KMDContext* context) const {
    const KSessionRef s = requireSession();
    // The new elements are created by the document that owns the target element, so that they
    // belong to the tree they are appended to.
    QDomDocument doc = element.ownerDocument();
    QDomElement query = doc.createElement(QStringLiteral("Query"));
    query.setAttribute(QStringLiteral("cube"), s->cube()->name());
    query.setAttribute(QStringLiteral("catalog"), s->cube()->catalogName());
    for (const KAxisRef& axis : axes_) {
        QDomElement a = doc.createElement(QStringLiteral("Axis"));
        a.setAttribute(QStringLiteral("number"), QString::number(axis->number()));
        for (const KAxisDimensionRef& d : axis->dimensions()) {
            QDomElement de = doc.createElement(QStringLiteral("Dimension"));
            de.setAttribute(QStringLiteral("uniqueName"), d->uniqueName());
            if (context) context->registerObject(d->dimension());
            for (const KMemberRef& m : d->memberSet()->members()) {
                QDomElement me = doc.createElement(QStringLiteral("Member"));
                me.setAttribute(QStringLiteral("uniqueName"), m->uniqueName());
                de.appendChild(me);
                if (context) context->registerObject(m);
            }
            a.appendChild(de);
        }
        query.appendChild(a);
    }
    element.appendChild(query);
}

}  // namespace vt::olap
