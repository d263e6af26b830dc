#pragma once
// A field matching rule of the delimited file route: where an input field goes ("Load into" a
// dimension or measure of the cube) or which member a dimension that no field feeds gets
// ("Default to").

#include <QList>
#include <QString>

namespace vt::dataimport {

inline const QString kLoadInto = QStringLiteral("Load into");
inline const QString kDefaultTo = QStringLiteral("Default to");

struct relation {
    QString input;   // the input field name ("" for a default member)
    QString output;  // the dimension or measure name
    QString Type;    // kLoadInto or kDefaultTo
    QString Member;  // the default member's caption ("" for a field)

    bool operator==(const relation&) const = default;
};

using RelationList = QList<relation>;

}  // namespace vt::dataimport
