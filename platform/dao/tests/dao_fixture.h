#pragma once
// Shared set-up of the database layer's tests: a fresh folder and a database with one small table.

#include "dao/dao.h"
#include "dao/testing/dao_kit.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

namespace vt::dao::tests {

inline Workspace& ws() { return DBEngine::instance().Workspaces(0); }

class DaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testkit::freshFolder(QStringLiteral("dao"));
        path = QDir(folder).filePath(QStringLiteral("Sales.VTF"));
    }
    void TearDown() override { testhooks::clearInjectedFailures(); }

    // A table "Fact" with Product (text), Region (text, zero length allowed), Amount (double),
    // Order (16-bit integer) and Comment (text of 10).
    DatabasePtr createFactDatabase() {
        auto db = ws().CreateDatabase(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        auto t = db->CreateTableDef(QStringLiteral("Fact"));
        t->Fields().Append(t->CreateField(QStringLiteral("Product"), dbText));
        auto region = t->CreateField(QStringLiteral("Region"), dbText);
        region->setAllowZeroLength(true);
        t->Fields().Append(region);
        t->Fields().Append(t->CreateField(QStringLiteral("Amount"), dbDouble));
        t->Fields().Append(t->CreateField(QStringLiteral("Order"), dbInteger));
        t->Fields().Append(t->CreateField(QStringLiteral("Comment"), dbText, 10));
        db->TableDefs().Append(t);
        return db;
    }

    static void addRow(const RecordsetPtr& rs, const QString& product, double amount) {
        rs->AddNew();
        rs->setValue(QStringLiteral("Product"), product);
        rs->setValue(QStringLiteral("Amount"), amount);
        rs->Update();
    }

    // The Product values of the rows, in order, read through a new recordset.
    static QStringList products(const DatabasePtr& db) {
        QStringList out;
        auto rs = db->OpenRecordset(QStringLiteral("Fact"));
        while (!rs->isEOF()) {
            out << rs->value(QStringLiteral("Product")).toString();
            rs->MoveNext();
        }
        rs->Close();
        return out;
    }

    QString folder;
    QString path;
};

}  // namespace vt::dao::tests
