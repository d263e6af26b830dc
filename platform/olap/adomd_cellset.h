#pragma once
// The ADO MD cell set: a query text (query_text.h) run on an open ADO connection of the provider.
// Its positions are those a KCommand with the same axes gives, in the same order; cells are read
// column position first. A cell set closes with its connection.
//
//   auto cs = std::make_shared<Cellset>();
//   cs->Open(command->queryText(), connection);
//   Variant v = cs->Item(col, row)->Value();              // a Double, Null when empty, "#..." on error
//   QString u = cs->Axes(1).positions().item(row)->members()->item(0)->uniqueName();
//   cn->BeginTrans();
//   cs->Item(col, row)->setValue(12.5);                    // write-back (ado_connection.h)

#include "olap/k_command.h"
#include "olap/k_metadata.h"

namespace vt::olap {

class CellGrid;
class Connection;
class KCubeCore;
struct AdoCube;

// A query text read against a connection's cube: its axes and WHERE members, shared by the cell
// sets opened with the same text. The cube's members and facts do not change while it is open, so
// neither do the positions, nor the stored values read ahead for them (write-backs are applied
// over the stored values when a cell is read).
struct CellsetQuery {
    std::shared_ptr<KResultAxis> columns, rows, filter;
    std::vector<MemberId> where;
    std::shared_ptr<CellGrid> grid;  // made at the first cell read, its stored values read ahead
};

class Cell : public Object {
public:
    Cell(Variant value, QString formatted) : value_(std::move(value)), formatted_(std::move(formatted)) {}
    // A number shown in a format: the formatted text is made when first asked for.
    static std::shared_ptr<Cell> number(double value, QString pattern);
    // The value when the cell was taken from its cell set.
    const Variant& Value() const { return value_; }
    // The value in the measure's format ("" for an empty cell, the text of an error).
    const QString& FormattedValue() const;
    // Value let: writes a number into the cell by equal allocation inside the connection's open
    // transaction (raises without one, and for a value that is not a number); later reads on the
    // connection see it.
    void setValue(const Variant& value);

    // The cell set's side: where a write goes.
    void setTarget(std::shared_ptr<Connection> connection, std::shared_ptr<AdoCube> cube, std::vector<MemberId> cell);

private:
    Variant value_;
    mutable QString formatted_;
    QString pattern_;
    mutable bool pendingFormat_ = false;
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<AdoCube> cube_;
    std::vector<MemberId> cell_;
};

class Cellset : public Object {
public:
    // Parses `source` against the connection's cube; on failure raises and stays closed.
    void Open(const QString& source, const std::shared_ptr<Connection>& activeConnection);
    // 1 while open (and its connection still on the same cube), else 0.
    int State() const;
    void Close();
    // The cell at a column and a row position; raises out of range or when closed.
    std::shared_ptr<Cell> Item(int columnPosition, int rowPosition) const;
    // Axes(0) the columns, Axes(1) the rows.
    const KResultAxis& Axes(int index) const;
    // One position holding the WHERE members in order (none without a WHERE).
    const KResultAxis& FilterAxis() const;

private:
    void requireOpen() const;
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<AdoCube> cube_;
    std::shared_ptr<CellsetQuery> query_;
};

}  // namespace vt::olap
