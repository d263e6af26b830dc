#pragma once
// DocumentedItem: the documentation every dimension, hierarchy, level and member carries: a guide
// line, a description, a logo and a list of attached files. Each change marks the model changed.
// The classes' archive records read and write these fields in their own places.

#include "model/model_types.h"

namespace vt {

class DocumentedItem {
public:
    const QString& guideLine() const { return guideLine_; }
    void setGuideLine(const QString& v);
    const QString& description() const { return description_; }
    void setDescription(const QString& v);
    const QString& logo() const { return logo_; }
    void setLogo(const QString& v);

    // Attached files, in the order they were added (1-based positions).
    void addAttachment(const QString& FileName);
    // Removes the first attachment with that exact text.
    void deleteAttachment(const QString& attachmentName);
    QString attachmentAt(int Index);
    int attachmentCount() const { return attachments_.count(); }
    TextCollection& attachments() { return attachments_; }

protected:
    DocumentedItem() = default;
    ~DocumentedItem() = default;

    QString description_;
    QString logo_;
    TextCollection attachments_;
    QString guideLine_;
};

}  // namespace vt
