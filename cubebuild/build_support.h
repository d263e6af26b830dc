#pragma once
// Helpers shared by the builder's steps: the error trap around a step, a workspace transaction
// that rolls back unless committed, and the refusal a step raises for a foreseeable problem.

#include "dao/engine.h"

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vt::makecub {

// Runs a step's body under the deliverable's error trap (module "cubFile.cls"). After a failure
// the report has been shown and the failure's description is returned.
std::optional<QString> trapStep(const char* procedure, const std::function<void()>& body);

// A foreseeable problem (a name the database cannot take, two tables of one name, a missing
// file): the step ends with a clear message instead of the error report.
class BuildRefusal : public std::exception {
public:
    explicit BuildRefusal(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

// The default workspace's transaction around a run of writes: committed by commit(), rolled back
// when the scope ends without it. Keeps a long run of rows from waiting on the disk row by row.
class TransactionScope {
public:
    TransactionScope();
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
    void commit();

private:
    bool open_ = true;
};

dao::Workspace& workspace();

// A fact database opened for one step and closed when the step ends, however it ends.
class StepDatabase {
public:
    explicit StepDatabase(const QString& path) : db_(workspace().OpenDatabase(path)) {}
    ~StepDatabase();
    StepDatabase(const StepDatabase&) = delete;
    StepDatabase& operator=(const StepDatabase&) = delete;
    dao::Database& operator*() const { return *db_; }
    dao::Database* operator->() const { return db_.get(); }

private:
    dao::DatabasePtr db_;
};

}  // namespace vt::makecub
