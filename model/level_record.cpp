// The archive records of level and Property (Member's is member_record.cpp).

#include "model/archive_records.h"
#include "model/load_progress.h"
#include "model/member_record.h"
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

    // Members, each as its name and the member. A member sits on one level, so the level it sits
    // on writes it, once, without the archive remembering it.
    const int memberTotal = serializeCount(ar, members_.count(), kTextBytes + kObjectBytes);
    if (saving) {
        ParentPaths parents;
        const std::vector<MemberRef>& entries = members_.entries();
        for (int i = 0; i < memberTotal; ++i) {
            // The members a few places ahead are asked for, then their name and caption, so that
            // they have arrived when their turn comes.
            const auto at = static_cast<size_t>(i);
            if (at + 8 < entries.size()) __builtin_prefetch(entries[at + 8].get());
            if (at + 4 < entries.size()) {
                const Member* ahead = entries[at + 4].get();
                __builtin_prefetch(ahead->name().constData());
                __builtin_prefetch(ahead->storedCaption().constData());
            }
            const MemberRef& m = entries[at];
            ar.writeText(m->name());
            if (m->homeLevel() == this) {
                ar.writeFirstStoring();
                MemberRecord::write(ar, *m, parents);
            } else {
                MemberRef other = m;
                ar.Serialize(other);
            }
        }
        return;
    }
    if (memberTotal == 0) return;
    const HierarchyRef h = Hierarchy();
    if (!h) model::refuseRecord(err::ObjectNotSet, QStringLiteral("The level %1 belongs to no hierarchy").arg(name_));
    loadedHierarchyName_ = h->name();
    MemberPlace place;
    place.level = this;
    place.levelRef = shared_from_this();
    place.hierarchy = h.get();
    place.dimension = h->Dimension();
    const LevelRef levelAbove = parent();
    if (levelAbove && levelAbove->Hierarchy() == h) place.levelAbove = levelAbove.get();
    place.reading = true;
    members_.entries().reserve(members_.entries().size() + static_cast<size_t>(memberTotal));
    h->reserveMembers(memberTotal);
    const auto isMember = [](const Object* o) { return dynamic_cast<const Member*>(o) != nullptr; };
    for (int i = 1; i <= memberTotal; ++i) {
        ar.readTextView();  // the member's name, which its record holds again
        bool first = false;
        const int32_t at = ar.readObjectReference(first);
        if (at == 0) continue;
        MemberRef m;
        if (first) {
            m = std::make_shared<Member>();
            ar.registerMember(at, m.get());
            MemberRecord::read(ar, *m, place);
        } else {
            m = std::static_pointer_cast<Member>(ar.objectAt(at, isMember));
        }
        if (first && !m->homeLevel()) {
            // The usual case: a new member, filed here under its path.
            if (h->fileUnlessTaken(m, m->computePathHash()))
                model::refuseRecord(err::DuplicateKey, QStringLiteral("The archive holds two members with the path %1")
                                                           .arg(m->buildPathIn(h->name())));
            list(m);
            continue;
        }
        const QString path = m->buildPathIn(h->name());
        const Member* holder = h->findPath(path.constData(), path.size());
        if (holder && holder != m.get() && holder->homeLevel() == this)
            model::refuseRecord(err::DuplicateKey, QStringLiteral("The archive holds two members with the path %1").arg(path));
        addMember(m);
    }
    model::markChanged();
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
