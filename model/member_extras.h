#pragma once
// What a member keeps apart from its few everyday fields, made the first time one of these is set
// (model sources only).

#include "model/member.h"

#include <QString>
#include <memory>

namespace vt {

struct Member::Extras {
    int32_t measureFunction = FUNCTION_SUM;
    int32_t measureNumericType = DBTYPE_R8;
    QString nameBeforeRename;
    QString tag;
    QString commandExpression;
    QString commandExpressionDefinition;
    QString format;
    bool hasFormat = false;  // otherwise the format is the default "#.#"
    QString description;
    QString logo;
    QString guideLine;
    TextCollection attachments;
    MemberPropertyCollection propertyValues;
    // The links of a member that no list holds: its parent when it is not in that parent's child
    // list, its level when it is not in that level's member list, and a dimension set apart from
    // the level's. None of them keeps the other object alive.
    std::weak_ptr<Member> parent;
    std::weak_ptr<vt::level> level;
    std::weak_ptr<vt::Dimension> dimension;
};

namespace model {
// "#.#", the format of a new member.
const QString& defaultMemberFormat();
}  // namespace model

}  // namespace vt
