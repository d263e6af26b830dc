/*
 * Each setter stores its value, or edits the attachment list, and then marks the model changed
 * without comparing old and new.
 */
#include "model/documented_item.h"

#include "model/model_library.h"
#include "model/model_private.h"

namespace vt {

using model::markChanged;

void DocumentedItem::setGuideLine(const QString& v) {
    guideLine_ = v;
    markChanged();
}

void DocumentedItem::setDescription(const QString& v) {
    description_ = v;
    markChanged();
}

void DocumentedItem::setLogo(const QString& v) {
    logo_ = v;
    markChanged();
}

void DocumentedItem::addAttachment(const QString& FileName) {
    attachments_.add(FileName);
    markChanged();
}

void DocumentedItem::deleteAttachment(const QString& attachmentName) {
    model::removeFirstText(attachments_, attachmentName);
    markChanged();
}

QString DocumentedItem::attachmentAt(int Index) {
    MODEL_TRAP_BEGIN
    return attachments_.item(Index);
    // A lookup that raises an error ends here, so the caller gets a null text in place of an
    // attachment name.
    MODEL_TRAP_END(QString())
}

}  // namespace vt
