#pragma once
// What a load does once its rows are committed (the cube rebuilt, the new structure and the audit
// trail stored): a step that fails is noted and the others still run, for the data is loaded
// whatever fails after it. The person is then told that the data was loaded and what failed.
//
//   AfterCommit after;
//   after.run(QStringLiteral("storing the audit trail"), [&] { storeAuditTrail(); });
//   if (after.failed()) refuse(after.message());

#include <QList>
#include <QString>
#include <functional>

namespace vt::dataimport {

class AfterCommit {
public:
    // Runs the step; a failure of the runtime's kind is noted under `what` (a phrase such as
    // "rebuilding the cube"). True when the step went through.
    bool run(const QString& what, const std::function<void()>& step);
    void note(const QString& what, const QString& description);
    bool failed() const { return !failures_.isEmpty(); }
    // A line for the progress tree for each failure.
    QStringList lines() const;
    // The message: the data loaded, then what failed after it; with `rebuildPending`, that the
    // cube is rebuilt from the loaded data when it is next opened.
    QString message(bool rebuildPending) const;

private:
    struct Failure {
        QString what, description;
    };
    QList<Failure> failures_;
};

}  // namespace vt::dataimport
