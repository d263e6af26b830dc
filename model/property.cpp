/*
 * Holds the fields of a level's property; the setters store the value and then call markChanged,
 * even when it equals the old one.
 */
#include "model/property.h"

#include "model/model_private.h"

namespace vt {

using model::markChanged;

Property::Property() = default;
Property::~Property() = default;

void Property::setGuideLine(const QString& v) {
    guideLine_ = v;
    markChanged();
}

QString Property::attachmentAt(int Index) {
    // A failure raised by item() ends in the trap, and the caller gets an empty string.
    MODEL_TRAP_BEGIN
    return attachments_.item(Index);
    MODEL_TRAP_END(QString())
}

void Property::addAttachment(const QString& FileName) { attachments_.add(FileName); }

void Property::setLevel(const LevelRef& v) {
    // Held weakly, so level() returns null once the level is gone.
    level_ = v;
    markChanged();
}

void Property::setDescription(const QString& v) {
    description_ = v;
    markChanged();
}

void Property::setLogo(const QString& v) {
    logo_ = v;
    markChanged();
}

void Property::setHidden(bool v) {
    hidden_ = v;
    markChanged();
}

void Property::setName(const QString& propName) {
    // The name kept can differ from the one passed.
    name_ = common::removeIllegalChars(propName);
    markChanged();
}

void Property::setPropertyType(int32_t v) {
    propertyType_ = v;
    markChanged();
}

void Property::setCaption(const QString& v) {
    caption_ = v;
    markChanged();
}

}  // namespace vt
