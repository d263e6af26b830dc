/*
 * Collects the failures of steps run one after another, so that a failing step does not keep the
 * next from running, and turns the list, in the order of failure, into progress lines or one
 * message.
 */
#include "after_commit.h"

#include "runtime/error.h"

namespace vt::dataimport {

namespace {

QString capitalised(const QString& phrase) { return phrase.left(1).toUpper() + phrase.mid(1); }

}  // namespace

// Only a VtError is caught; an exception of another type passes through to the caller with nothing
// noted.
bool AfterCommit::run(const QString& what, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const VtError& e) {
        note(what, e.description());
        return false;
    }
}

void AfterCommit::note(const QString& what, const QString& description) { failures_.push_back({what, description}); }

QStringList AfterCommit::lines() const {
    QStringList out;
    for (const Failure& f : failures_) out << capitalised(f.what) + QStringLiteral(" failed : ") + f.description;
    return out;
}

QString AfterCommit::message(bool rebuildPending) const {
    QString text = QStringLiteral("The data has been loaded into the fact database of this cube");
    // A lone failure is worked into the sentence with its phrase as given, without the capital
    // that lines() puts on it.
    if (failures_.size() == 1) {
        text += QStringLiteral(", but ") + failures_.first().what + QStringLiteral(" failed after the load :  \r\r") +
                failures_.first().description;
    } else {
        text += QStringLiteral(", but these steps failed after the load :  \r");
        for (const QString& l : lines()) text += QStringLiteral("\r") + l;
    }
    if (rebuildPending) text += QStringLiteral("\r\rThe cube will be rebuilt from the loaded data the next time it is opened.");
    return text;
}

}  // namespace vt::dataimport
