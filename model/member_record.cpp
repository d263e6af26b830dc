// The archive record of Member.

#include "model/member_record.h"

#include "model/archive_records.h"
#include "model/load_progress.h"
#include "model/member_extras.h"
#include "model/member_index.h"
#include "model/pointer_hash.h"

#include <algorithm>

namespace vt {

using model::kTextBytes;
using model::serializeCount;

namespace {

const QString& noText() {
    static const QString none;
    return none;
}

}  // namespace

const ParentPaths::Kept* ParentPaths::find(const Member* parent) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = model::pointerHash(parent) & mask;; i = (i + 1) & mask) {
        const Kept& k = slots_[i];
        if (k.parent == parent) return &k;
        if (!k.parent) return nullptr;
    }
}

void ParentPaths::keep(const Member* parent, size_t at, size_t length) {
    if (records_.size() > UINT32_MAX) return;  // not kept: written anew each time
    if ((keptCount_ + 1) * 2 > slots_.size()) {
        std::vector<Kept> bigger(std::max<size_t>(64, slots_.size() * 2));
        const size_t mask = bigger.size() - 1;
        for (const Kept& k : slots_) {
            if (!k.parent) continue;
            size_t i = model::pointerHash(k.parent) & mask;
            while (bigger[i].parent) i = (i + 1) & mask;
            bigger[i] = k;
        }
        slots_ = std::move(bigger);
    }
    const size_t mask = slots_.size() - 1;
    size_t i = model::pointerHash(parent) & mask;
    while (slots_[i].parent) i = (i + 1) & mask;
    slots_[i] = Kept{parent, static_cast<uint32_t>(at), static_cast<uint32_t>(length)};
    ++keptCount_;
    lastParent_ = parent;
    last_ = &slots_[i];
}

void ParentPaths::write(CArchive& ar, const Member* parent) {
    if (!parent) return ar.writeText(noText());
    const Kept* kept = parent == lastParent_ ? last_ : find(parent);
    if (kept) {
        lastParent_ = parent;
        last_ = kept;
        return ar.writeRecord(records_.data() + kept->at, kept->length);
    }
    // The parent's full path, "[hierarchy]." and the names from the top down, written as it is
    // walked; a path that is no plain code page 1252 text is written the usual way.
    const vt::level* l = parent->levelIfHome();
    if (!l) return ar.writeText(parent->fullPathI());
    if (l != level_) {
        level_ = l;
        const HierarchyRef h = l->Hierarchy();
        prefix_ = h ? QLatin1Char('[') + h->name() + QLatin1String("].") : QString();
    }
    QVarLengthArray<const Member*, 16> chain;
    for (const Member* c = parent; c; c = c->pathParent()) chain.append(c);
    static const QChar open[] = {QLatin1Char('[')};
    static const QChar close[] = {QLatin1Char(']')};
    static const QChar dot[] = {QLatin1Char('.')};
    ar.beginText();
    ar.addText(prefix_);
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        ar.addText(open, 1);
        ar.addText(chain[i]->name());
        ar.addText(close, 1);
        if (i > 0) ar.addText(dot, 1);
    }
    const size_t at = records_.size();
    if (!ar.endText(&records_)) return ar.writeText(parent->fullPathI());
    keep(parent, at, records_.size() - at);
}

void MemberRecord::write(CArchive& ar, const Member& m, ParentPaths& parents) {
    const Member::Extras* x = m.extrasPtr();
    ar.writeText(m.name_);
    ar.writeText(m.caption_);
    ar.writeBool(m.readOnly_);
    ar.writeBool(m.hidden_);
    ar.writeInt32(x ? x->measureFunction : FUNCTION_SUM);
    ar.writeInt32(x ? x->measureNumericType : DBTYPE_R8);
    ar.writeText(x ? x->commandExpression : noText());
    ar.writeText(m.format());
    ar.writeText(x ? x->description : noText());
    ar.writeText(x ? x->logo : noText());
    ar.writeText(x ? x->guideLine : noText());
    ar.writeText(x ? x->commandExpressionDefinition : noText());
    ar.writeInt32(m.order_);
    ar.writeBool(m.inExcelReport_);
    model::progressStepWithinRange();

    // The parent's full path, empty text for a top member.
    parents.write(ar, m.pathParent());

    // Attachments, then the property values, each as the property's name and the value.
    const int attachmentTotal = x ? x->attachments.count() : 0;
    serializeCount(ar, attachmentTotal, kTextBytes);
    for (int i = 1; i <= attachmentTotal; ++i) ar.writeText(x->attachments.item(i));
    const int valueTotal = x ? x->propertyValues.count() : 0;
    serializeCount(ar, valueTotal, 2 * kTextBytes);
    for (int i = 1; i <= valueTotal; ++i) {
        const MemberPropertyRef& v = x->propertyValues.item(i);
        const PropertyRef p = v ? v->theProperty() : nullptr;
        ar.writeText(p ? p->name() : noText());
        ar.writeText(v ? v->theValue() : noText());
    }
}

MemberPlace MemberRecord::placeOf(const Member& m) {
    MemberPlace place;
    place.levelRef = m.level();
    place.level = place.levelRef.get();
    const HierarchyRef h = place.levelRef ? place.levelRef->Hierarchy() : nullptr;
    place.hierarchy = h.get();
    place.dimension = m.Dimension();
    const LevelRef above = place.levelRef ? place.levelRef->parent() : nullptr;
    if (above && above->Hierarchy() == h) place.levelAbove = above.get();
    return place;
}

void MemberRecord::read(CArchive& ar, Member& m, const MemberPlace& place) {
    const bool hasExtras = m.extrasPtr() != nullptr;
    // A text that most members leave empty: kept apart (Member::Extras) only when it is not.
    auto readApart = [&](QString Member::Extras::*field) {
        const QStringView text = ar.readTextView();
        if (!text.isEmpty() || hasExtras) m.extras().*field = text.toString();
    };
    ar.readText(m.name_);
    // A caption like the name shares the name's text.
    const QStringView caption = ar.readTextView();
    if (caption == QStringView(m.name_))
        m.caption_ = m.name_;
    else
        m.caption_ = caption.toString();
    m.readOnly_ = ar.readBool();
    m.hidden_ = ar.readBool();
    const int32_t measureFunction = ar.readInt32();
    const int32_t measureNumericType = ar.readInt32();
    if (hasExtras || measureFunction != FUNCTION_SUM || measureNumericType != DBTYPE_R8) {
        m.extras().measureFunction = measureFunction;
        m.extras().measureNumericType = measureNumericType;
    }
    readApart(&Member::Extras::commandExpression);
    const QStringView format = ar.readTextView();
    if (hasExtras || format != model::defaultMemberFormat()) {
        m.extras().format = format.toString();
        m.extras().hasFormat = true;
    }
    readApart(&Member::Extras::description);
    readApart(&Member::Extras::logo);
    readApart(&Member::Extras::guideLine);
    readApart(&Member::Extras::commandExpressionDefinition);
    m.order_ = ar.readInt32();
    m.inExcelReport_ = ar.readBool();
    model::progressStepWithinRange();

    // The parent's full path: the member hangs under that member of its dimension (read before it,
    // on the level above), or stays at the top when the dimension has no such member.
    const QStringView parentPath = ar.readTextView();
    if (!parentPath.isEmpty() && place.dimension) {
        Member* found = nullptr;
        if (place.lastParent && parentPath == QStringView(place.lastParentPath.constData(), place.lastParentPath.size())) {
            found = place.lastParent;
        } else {
            for (const HierarchyRef& h : place.dimension->hierarchies()) {
                found = h->findPath(parentPath);
                if (found) break;
            }
            if (place.reading) {
                place.lastParentPath.resize(parentPath.size());
                std::copy(parentPath.begin(), parentPath.end(), place.lastParentPath.begin());
                place.lastParent = found;
            }
        }
        if (found) linkParent(m, found, place);
    }

    const int attachmentTotal = serializeCount(ar, 0, kTextBytes);
    for (int i = 1; i <= attachmentTotal; ++i) {
        QString text;
        ar.readText(text);
        m.extras().attachments.add(text);
    }

    // Property values, as setting each would: a value for a property the member has a value of
    // replaces it, one for another property of the member's level is added, others are dropped.
    const int valueTotal = serializeCount(ar, 0, 2 * kTextBytes);
    for (int i = 1; i <= valueTotal; ++i) {
        const QStringView propertyName = ar.readTextView();
        MemberPropertyRef held;
        PropertyRef defined;
        if (m.extrasPtr()) {
            for (const MemberPropertyRef& v : m.extrasPtr()->propertyValues) {
                const PropertyRef p = v->theProperty();
                if (p && p->name() == propertyName) {
                    held = v;
                    break;
                }
            }
        }
        if (!held) {
            const LevelRef own = m.level();
            vt::level* l = own ? own.get() : place.level;
            if (l) {
                for (const PropertyRef& p : l->properties())
                    if (p && p->name() == propertyName) {
                        defined = p;
                        break;
                    }
            }
        }
        QString value;
        ar.readText(value);
        if (held) {
            held->setTheValue(value);
        } else if (defined) {
            auto entry = std::make_shared<memberProperty>();
            entry->setTheProperty(defined);
            entry->setTheValue(value);
            m.extras().propertyValues.add(entry);
        }
    }
}

void MemberRecord::linkParent(Member& m, Member* found, const MemberPlace& place) {
    const MemberRef self = m.shared_from_this();
    const MemberRef parent = found->shared_from_this();
    if (place.reading && place.levelAbove && found->levelIsHome_ && found->homeLevel() == place.levelAbove) {
        // The usual case, a parent on the level just above: what setting the parent does then,
        // without moving the member between levels (a child of the same name already there is
        // refused as the member is filed). The member's tag is the path it has until then,
        // "[hierarchy].[name]", kept as the level's hierarchy name and its own name.
        m.tagFromReader_ = true;
        found->listChild(self);
        m.parentIsUp_ = true;
        if (found->dimensionKept_) m.setDimension(found->Dimension());
        return;
    }
    if (place.reading) {
        // Anywhere else the parent setter moves the member: it first sits on its level.
        m.setLevel(place.levelRef);
        m.setDimension(place.dimension);
        m.doSetParent(parent);
        return;
    }
    // A member read on its own, as the record's reader does it.
    const LevelRef home = m.level();
    const LevelRef parentLevel = found->level();
    if (home && parentLevel && home->parent() == parentLevel && home->Hierarchy() == parentLevel->Hierarchy()) {
        m.setTag(m.fullPathI());
        found->AddChild(self);
        m.parentIsUp_ = m.up_ == found;
        if (!m.parentIsUp_) m.extras().parent = parent;
        m.setDimension(found->Dimension());
    } else {
        m.doSetParent(parent);
    }
}

void Member::Serialize(CArchive& ar) {
    if (ar.IsSaving()) {
        ParentPaths parents;
        MemberRecord::write(ar, *this, parents);
    } else {
        MemberRecord::read(ar, *this, MemberRecord::placeOf(*this));
    }
}

}  // namespace vt
