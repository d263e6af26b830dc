/*
 * Lets tests make named database operations fail, and reads tables back for comparison. Injected
 * failures wait in one table shared by the process. A watcher takes them out as operations pass
 * their points, or another layer takes them directly and raises its own error.
 */
#include "dao/testing/dao_kit.h"

#include "dao/dao_errors.h"
#include "dao/engine.h"
#include "runtime/testing/point_watch.h"

#include <QHash>

namespace vt::dao::testhooks {

namespace {
struct Pending {
    int number = 0;
    int times = 0;
};
QHash<QString, Pending>& pending() {
    static QHash<QString, Pending> table;
    return table;
}

// Raises the injected error of an operation of the database layer as it passes its point.
class InjectedFailures : public PointWatcher {
public:
    // The error is thrown from inside the passing operation, so whatever that operation does after
    // its point is skipped.
    void passed(const QString& operation, const QString& point) override {
        if (operation != QLatin1String("database")) return;
        if (const auto number = takeInjectedFailure(point))
            raiseDao(*number, QStringLiteral("DAO.") + point, QStringLiteral("injected failure"));
    }
};
}  // namespace

// A second injection for the same operation replaces the first one and its remaining count. The
// watcher is static because its address stays registered after this call.
void injectFailure(const QString& operation, int number, int times) {
    static InjectedFailures watcher;
    addPointWatcher(&watcher);
    pending()[operation] = {number, times};
}

void clearInjectedFailures() { pending().clear(); }

std::optional<int> takeInjectedFailure(const QString& operation) {
    auto& table = pending();
    if (table.isEmpty()) return std::nullopt;
    auto it = table.find(operation);
    if (it == table.end() || it->times <= 0) return std::nullopt;
    const int number = it->number;
    // With times = 2 the first call leaves 1, the second removes the entry, and the third finds
    // nothing.
    if (--it->times == 0) table.erase(it);
    return number;
}

TableDump dumpTable(const QString& databasePath, const QString& table) {
    auto db = DBEngine::instance().Workspaces(0).OpenDatabase(databasePath);
    TableDump dump;
    auto def = db->TableDefs().Item(table);
    for (int i = 0; i < def->Fields().Count(); ++i) {
        auto f = def->Fields().Item(i);
        dump.fields.push_back({f->Name(), f->Type(), f->Size(), f->AllowZeroLength()});
    }
    auto rs = db->OpenRecordset(table);
    while (!rs->isEOF()) {
        std::vector<Variant> row;
        // Values follow the field order, so row[i] belongs to dump.fields[i].
        for (int i = 0; i < rs->Fields().Count(); ++i) row.push_back(rs->Fields().Item(i)->Value());
        dump.rows.push_back(std::move(row));
        rs->MoveNext();
    }
    rs->Close();
    db->Close();
    return dump;
}

std::vector<QString> tableNames(const QString& databasePath) {
    auto db = DBEngine::instance().Workspaces(0).OpenDatabase(databasePath);
    std::vector<QString> names;
    for (int i = 0; i < db->TableDefs().Count(); ++i) names.push_back(db->TableDefs().Item(i)->Name());
    db->Close();
    return names;
}

}  // namespace vt::dao::testhooks
