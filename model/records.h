#pragma once
// The cube model's small record classes: fields only, each a read/write property of the same name.
// Object fields are stored by reference, not copied.

#include "model/model_types.h"
#include "runtime/variant.h"

namespace vt {

// The branding texts of a cube, one record per cube.
class brandingInfo : public Object {
public:
    const QString& templateDescription() const { return templateDescription_; }
    void setTemplateDescription(const QString& v) { templateDescription_ = v; }
    const QString& companyLogo() const { return companyLogo_; }
    void setCompanyLogo(const QString& v) { companyLogo_ = v; }
    const QString& companyName() const { return companyName_; }
    void setCompanyName(const QString& v) { companyName_ = v; }
    const QString& author() const { return author_; }
    void setAuthor(const QString& v) { author_ = v; }
    const QString& version() const { return version_; }
    void setVersion(const QString& v) { version_ = v; }
    const QString& tDate() const { return tDate_; }
    void setTDate(const QString& v) { tDate_ = v; }
    const QString& contact() const { return contact_; }
    void setContact(const QString& v) { contact_ = v; }
    const QString& productLogo() const { return productLogo_; }
    void setProductLogo(const QString& v) { productLogo_ = v; }
    const QString& productName() const { return productName_; }
    void setProductName(const QString& v) { productName_ = v; }
    const QString& webAddress() const { return webAddress_; }
    void setWebAddress(const QString& v) { webAddress_ = v; }
    const QString& eMail() const { return eMail_; }
    void setEMail(const QString& v) { eMail_ = v; }
    const QString& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(const QString& v) { phoneNumber_ = v; }

private:
    QString templateDescription_, companyLogo_, companyName_, author_, version_, tDate_, contact_, productLogo_,
        productName_, webAddress_, eMail_, phoneNumber_;
};

// A worksheet range: the sheet's name and the range's address on it.
class dataRange : public Object {
public:
    const QString& theSheet() const { return theSheet_; }
    void setTheSheet(const QString& v) { theSheet_ = v; }
    const QString& theRange() const { return theRange_; }
    void setTheRange(const QString& v) { theRange_ = v; }

private:
    QString theSheet_, theRange_;
};

// One member's value of one level property.
class memberProperty : public Object {
public:
    PropertyRef theProperty() const { return theProperty_; }
    void setTheProperty(PropertyRef v) { theProperty_ = std::move(v); }
    const QString& theValue() const { return theValue_; }
    void setTheValue(const QString& v) { theValue_ = v; }

private:
    PropertyRef theProperty_;
    QString theValue_;
};

}  // namespace vt
