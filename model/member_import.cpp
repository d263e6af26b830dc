// Member import from a comma-separated text file into a dimension's first hierarchy: one member per
// line, either alone (a top member, or a child of the member the caller names) or followed by the
// name of its parent.

#include "model/model_private.h"
#include "runtime/textfile.h"

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

namespace {

QString levelName(int depth) { return QStringLiteral("Level %1").arg(depth); }

// Adds the level "Level <depth>" below the last level of h.
void addNumberedLevel(const HierarchyRef& h, int depth) {
    auto added = std::make_shared<level>();
    added->setName(levelName(depth));
    h->addLevel(added);
}

MemberRef newMember(const QString& field) {
    auto m = std::make_shared<Member>();
    m->setName(common::removeIllegalChars(field));
    m->setCaption(field);
    return m;
}

}  // namespace

bool Dimension::importCSV(const QString& FileName, QStringList& errors, const MemberRef& underMember) {
    errors = QStringList{QString()};
    MODEL_TRAP_BEGIN
    const bool clean = importLines(FileName, errors, underMember);
    markChanged();
    return clean;
    MODEL_TRAP_END(false)
}

bool Dimension::importLines(const QString& FileName, QStringList& errors, const MemberRef& underMember) {
    // Each refusal fills the last entry and opens a new empty one.
    auto refuse = [&](const QString& message) {
        errors.back() = message;
        errors.append(QString());
    };

    if (!common::fileExists(FileName)) {
        refuse(FileName + QStringLiteral(" cannot be imported - the file does not exist"));
        return false;
    }
    const HierarchyRef h = hierarchyAt(1);
    if (!h) {
        refuse(FileName + QStringLiteral(" cannot be imported - the dimension has no hierarchy"));
        return false;
    }

    TextReader in(FileName);
    while (!in.atEnd()) {
        QStringList fields;  // fields[1] to fields[count]
        const int count = common::splitLine(in.readLine(), QStringLiteral(","), fields);
        if (count == 2 && !fields[1].isEmpty() && !fields[2].isEmpty()) {
            const QString& x = fields[1];
            const QString& p = fields[2];
            const MemberRef parent = h->memberBySmallName(p);
            if (!parent) {
                refuse(x + QStringLiteral(" cannot be imported - Parent member ") + p + QStringLiteral(" does not exist"));
                continue;
            }
            const QString path = parent->fullPathI() + QLatin1String(".[") + common::removeIllegalChars(x) + QLatin1Char(']');
            if (h->memberByName(path)) {
                refuse(x + QStringLiteral(" cannot be imported - member already exists"));
                continue;
            }
            const LevelRef parentLevel = parent->level();
            requireObject(parentLevel);
            const int d = parentLevel->depth();
            if (h->levelCount() < d + 1) addNumberedLevel(h, d + 1);
            if (h->levelCount() < d + 1) {
                refuse(x + QStringLiteral(" cannot be imported - No level exists"));
                continue;
            }
            // Giving the new member its parent puts it on the level below the parent's, without
            // touching any member already filed.
            newMember(x)->setParent(parent);
        } else if (count == 1 && !fields[1].isEmpty()) {
            const QString& x = fields[1];
            const QString name = common::removeIllegalChars(x);
            const QString path = underMember ? underMember->fullPathI() + QLatin1String(".[") + name + QLatin1Char(']')
                                             : QLatin1Char('[') + h->name() + QLatin1String("].[") + name + QLatin1Char(']');
            if (h->memberByName(path)) {
                refuse(x + QStringLiteral(" cannot be imported - member already exists"));
                continue;
            }
            if (h->levelCount() == 0) addNumberedLevel(h, 1);
            if (!underMember) {
                h->levelAt(1)->addMember(newMember(x));
                continue;
            }
            const LevelRef underLevel = underMember->level();
            requireObject(underLevel);
            if (underLevel->depth() < h->levelCount()) {
                newMember(x)->setParent(underMember);
            } else {
                refuse(FileName + QStringLiteral(" cannot be imported - No level exists"));
                break;
            }
        }
    }
    in.close();
    return errors.size() == 1;
}

}  // namespace vt
