#pragma once
// Property: the definition of one member property of a level (Colour, Manager, Opening date...).
// The values live on the members (memberProperty records), each pointing back to its Property.
//
// Create with std::make_shared<vt::Property>(); level::addProperty links it to its level.

#include "model/iserialize.h"
#include "model/model_types.h"
#include "runtime/variant.h"

namespace vt {

class Property : public Object, public ISerialize, public std::enable_shared_from_this<Property> {
public:
    Property();
    ~Property() override;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    const QString& guideLine() const { return guideLine_; }
    void setGuideLine(const QString& v);
    QString attachmentAt(int Index);
    int attachmentCount() const { return attachments_.count(); }
    void addAttachment(const QString& FileName);
    LevelRef level() const { return level_.lock(); }
    void setLevel(const LevelRef& v);
    const QString& description() const { return description_; }
    void setDescription(const QString& v);
    const QString& logo() const { return logo_; }
    void setLogo(const QString& v);
    QString oType() const { return QStringLiteral("PROPERTY"); }
    bool hidden() const { return hidden_; }
    void setHidden(bool v);
    const QString& name() const { return name_; }
    void setName(const QString& propName);
    int32_t propertyType() const { return propertyType_; }
    void setPropertyType(int32_t v);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& v);

    TextCollection& attachments() { return attachments_; }

private:
    QString name_;
    int32_t propertyType_ = 0;
    bool hidden_ = false;
    QString caption_;
    QString description_;
    QString logo_;
    std::weak_ptr<vt::level> level_;
    TextCollection attachments_;
    QString guideLine_;
};

}  // namespace vt
