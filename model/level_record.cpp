// The archive records of level, Member and Property.

#include "model/archive_records.h"
#include "model/load_progress.h"
#include "model/model_private.h"

namespace vt {

using model::keyOf;
using model::kObjectBytes;
using model::kTextBytes;
using model::serializeCount;

void level::Serialize(CArchive& ar) {
    QString storedName = name_;
    ar.Serialize(storedName);
    if (ar.IsRestoring()) {
        if (const HierarchyRef owner = Hierarchy())
            model::fileUnderName(owner->levels(), shared_from_this(), name_, storedName, "levels");
        name_ = storedName;
    }
    ar.Serialize(isNew_);
    ar.Serialize(originalName_);
    ar.Serialize(readOnly_);
    ar.Serialize(hidden_);
    ar.Serialize(levelType_);
    ar.Serialize(levelOptions_);
    ar.Serialize(sortOption_);
    ar.Serialize(sortProperty_);
    ar.Serialize(holeDefinition_);
    ar.Serialize(rootValue_);
    ar.Serialize(customRollup_);
    ar.Serialize(description_);
    ar.Serialize(logo_);
    ar.Serialize(defaultMemberLogo_);
    ar.Serialize(defaultMemberDescription_);
    ar.Serialize(guideLine_);
    const bool saving = ar.IsSaving();

    // Member property definitions.
    const int propertyTotal = serializeCount(ar, properties_.count(), kObjectBytes);
    for (int i = 1; i <= propertyTotal; ++i) {
        if (saving) {
            PropertyRef p = properties_.item(i);
            ar.Serialize(p);
        } else {
            PropertyRef p = std::make_shared<Property>();
            ar.Serialize(p);
            if (p) addProperty(p);
        }
    }

    // The name of the level above (the chain is rebuilt from the order of the levels instead).
    const LevelRef above = parent();
    QString parentName = saving && above ? above->name() : QString();
    ar.Serialize(parentName);
    model::serializeTexts(ar, attachments_);

    // Members, each as its name and the member.
    const int memberTotal = serializeCount(ar, members_.count(), kTextBytes + kObjectBytes);
    if (saving) {
        for (int i = 1; i <= memberTotal; ++i) {
            MemberRef m = members_.item(i);
            QString memberName = m->name();
            ar.Serialize(memberName);
            ar.Serialize(m);
        }
        return;
    }
    const HierarchyRef h = Hierarchy();
    if (memberTotal > 0 && !h)
        model::refuseRecord(err::ObjectNotSet, QStringLiteral("The level %1 belongs to no hierarchy").arg(name_));
    const LevelRef self = shared_from_this();
    for (int i = 1; i <= memberTotal; ++i) {
        QString memberName;
        ar.Serialize(memberName);
        auto fresh = std::make_shared<Member>();
        fresh->setName(memberName);
        fresh->setDimension(h->Dimension());
        fresh->setLevel(self);
        MemberRef m = fresh;
        ar.Serialize(m);
        if (!m) continue;
        const QString path = m->buildPathIn(h->name());
        const MemberRef* present = members_.find(keyOf(path));
        if (present && *present != m)
            model::refuseRecord(err::DuplicateKey, QStringLiteral("The archive holds two members with the path %1").arg(path));
        addMember(m);
    }
}

void Member::Serialize(CArchive& ar) {
    ar.Serialize(name_);
    ar.Serialize(caption_);
    ar.Serialize(readOnly_);
    ar.Serialize(hidden_);
    ar.Serialize(measureFunction_);
    ar.Serialize(measureNumericType_);
    ar.Serialize(commandExpression_);
    ar.Serialize(format_);
    ar.Serialize(description_);
    ar.Serialize(logo_);
    ar.Serialize(guideLine_);
    ar.Serialize(commandExpressionDefinition_);
    ar.Serialize(order_);
    ar.Serialize(inExcelReport_);
    const bool saving = ar.IsSaving();
    model::progressStepWithinRange();

    // The parent's full path: reading hangs the member under that member of its dimension (read
    // before it, on the level above), or leaves it at the top when the dimension has no such member.
    const MemberRef above = parent();
    QString parentPath = saving && above ? above->fullPathI() : QString();
    ar.Serialize(parentPath);
    if (!saving && !parentPath.isEmpty()) {
        const DimensionRef d = Dimension();
        if (const MemberRef found = d ? d->memberByName(parentPath) : nullptr) {
            const LevelRef home = level();
            const LevelRef parentLevel = found->level();
            if (home && parentLevel && home->parent() == parentLevel && home->Hierarchy() == parentLevel->Hierarchy()) {
                // The usual case, a parent on the level just above: what setting the parent does
                // then, without moving the member between levels.
                const MemberRef self = shared_from_this();
                tag_ = fullPathI();
                found->AddChild(self);
                parent_ = found;
                dimension_ = found->Dimension();
            } else {
                doSetParent(found);
            }
        }
    }
    model::serializeTexts(ar, attachments_);

    // Property values, each as the property's name and the value.
    const int valueTotal = serializeCount(ar, propertyValues_.count(), 2 * kTextBytes);
    for (int i = 1; i <= valueTotal; ++i) {
        if (saving) {
            const MemberPropertyRef v = propertyValues_.item(i);
            const PropertyRef p = v ? v->theProperty() : nullptr;
            QString propertyName = p ? p->name() : QString();
            QString value = v ? v->theValue() : QString();
            ar.Serialize(propertyName);
            ar.Serialize(value);
        } else {
            QString propertyName, value;
            ar.Serialize(propertyName);
            ar.Serialize(value);
            setPropertyValue(propertyName, value);
        }
    }
}

void Property::Serialize(CArchive& ar) {
    ar.Serialize(name_);
    ar.Serialize(propertyType_);
    ar.Serialize(hidden_);
    ar.Serialize(caption_);
    ar.Serialize(description_);
    ar.Serialize(logo_);
    ar.Serialize(guideLine_);
    model::serializeTexts(ar, attachments_);
}

}  // namespace vt
