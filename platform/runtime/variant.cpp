#include "runtime/variant.h"

#include "runtime/dates.h"
#include "runtime/numtext.h"

#include <limits>

namespace vt {

Variant::Variant(const VariantArray& a) : v_(std::make_shared<VariantArray>(a)) {}
Variant::Variant(VariantArray&& a) : v_(std::make_shared<VariantArray>(std::move(a))) {}

// 2147483647 is stored as a 32-bit integer, 2147483648 as a Double; beyond 2^53 a Double can no
// longer hold every whole number exactly.
Variant::Variant(long long v) {
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) v_ = static_cast<int32_t>(v);
    else v_ = static_cast<double>(v);
}

Variant Variant::null() {
    Variant v;
    v.v_ = NullTag{};
    return v;
}

// The case numbers follow the order of the alternatives in the declaration of `v_`, not the
// VarType values: index 3 is int16_t and answers vbInteger, which is 2. Reordering the
// alternatives means changing every switch on index().
VarType Variant::varType() const {
    switch (v_.index()) {
        case 0: return vbEmpty;
        case 1: return vbNull;
        case 2: return vbBoolean;
        case 3: return vbInteger;
        case 4: return vbLong;
        case 5: return vbDouble;
        case 6: return vbString;
        case 7: return vbDate;
        case 8: return vbError;
        case 9: return vbObject;
        default: return static_cast<VarType>(vbArray | vbVariant);
    }
}

QString Variant::typeName() const {
    switch (v_.index()) {
        case 0: return QStringLiteral("Empty");
        case 1: return QStringLiteral("Null");
        case 2: return QStringLiteral("Boolean");
        case 3: return QStringLiteral("Integer");
        case 4: return QStringLiteral("Long");
        case 5: return QStringLiteral("Double");
        case 6: return QStringLiteral("String");
        case 7: return QStringLiteral("Date");
        case 8: return QStringLiteral("Error");
        case 9: return isNothing() ? QStringLiteral("Nothing") : QStringLiteral("Object");
        default: return QStringLiteral("Variant()");
    }
}

bool Variant::isNumeric() const {
    if (isEmpty() || isNumber() || isBool()) return true;
    if (isString()) return isNumericText(std::get<QString>(v_));
    return false;
}

// True becomes -1, not 1, and a date gives its serial. The Null case relies on raiseError() not
// returning, or it would run on into the Boolean one.
double Variant::toDouble() const {
    switch (v_.index()) {
        case 0: return 0.0;
        case 1: raiseError(err::InvalidUseOfNull);
        case 2: return std::get<bool>(v_) ? -1.0 : 0.0;
        case 3: return std::get<int16_t>(v_);
        case 4: return std::get<int32_t>(v_);
        case 5: return std::get<double>(v_);
        case 6: return textToDouble(std::get<QString>(v_));
        case 7: return std::get<DateValue>(v_).serial;
        default: raiseError(err::TypeMismatch);
    }
}

// Both integer kinds are returned directly; the rest are rounded from a Double, so text "2.5" is
// first read as a number.
int32_t Variant::toInt32() const {
    if (isInt32()) return std::get<int32_t>(v_);
    if (isInt16()) return std::get<int16_t>(v_);
    return roundToInt32(toDouble());
}

int16_t Variant::toInt16() const {
    if (isInt16()) return std::get<int16_t>(v_);
    return roundToInt16(toDouble());
}

bool Variant::toBool() const {
    switch (v_.index()) {
        case 0: return false;
        case 1: raiseError(err::InvalidUseOfNull);
        case 2: return std::get<bool>(v_);
        case 6: return textToBool(std::get<QString>(v_));
        case 3:
        case 4:
        case 5:
        case 7: return toDouble() != 0.0;
        default: raiseError(err::TypeMismatch);
    }
}

QString Variant::toString() const {
    switch (v_.index()) {
        case 0: return QString();
        case 1: raiseError(err::InvalidUseOfNull);
        case 2: return boolToText(std::get<bool>(v_));
        case 3: return QString::number(std::get<int16_t>(v_));
        case 4: return QString::number(std::get<int32_t>(v_));
        case 5: return numberToText(std::get<double>(v_));
        case 6: return std::get<QString>(v_);
        case 7: return formatGeneralDate(std::get<DateValue>(v_));
        default: raiseError(err::TypeMismatch);
    }
}

DateValue Variant::toDate() const {
    if (isDate()) return std::get<DateValue>(v_);
    if (isString()) {
        auto d = parseDateText(std::get<QString>(v_));
        if (!d) raiseError(err::TypeMismatch);
        return *d;
    }
    return DateValue{toDouble()};
}

ErrorValue Variant::toErrorValue() const {
    if (isError()) return std::get<ErrorValue>(v_);
    raiseError(err::TypeMismatch);
}

ObjectRef Variant::toObject() const {
    if (isObject()) return std::get<ObjectRef>(v_);
    raiseError(err::TypeMismatch);
}

const VariantArray& Variant::array() const {
    if (!isArray()) raiseError(err::TypeMismatch);
    return *std::get<std::shared_ptr<VariantArray>>(v_);
}

// Detaching happens only at this call. A Variant copied while the returned reference is still held
// shares the storage again, so ask for the array anew before writing.
VariantArray& Variant::array() {
    if (!isArray()) raiseError(err::TypeMismatch);
    auto& p = std::get<std::shared_ptr<VariantArray>>(v_);
    if (p.use_count() > 1) p = std::make_shared<VariantArray>(*p);
    return *p;
}

// Kinds are not converted: a 16-bit 1 differs from a 32-bit 1. Arrays need their own branch
// because comparing `v_` would compare the pointers, not the elements.
bool Variant::operator==(const Variant& other) const {
    if (v_.index() != other.v_.index()) return false;
    if (isArray()) return array() == other.array();
    return v_ == other.v_;
}

// ---- VariantArray ----

VariantArray::VariantArray(int lbound, int ubound) { redim(lbound, ubound); }

VariantArray::VariantArray(int lbound1, int ubound1, int lbound2, int ubound2) {
    redim(lbound1, ubound1, lbound2, ubound2);
}

int VariantArray::lbound(int dimension) const {
    if (dimension < 1 || dimension > dimensions()) raiseError(err::SubscriptOutOfRange);
    return bounds_[dimension - 1].lo;
}

int VariantArray::ubound(int dimension) const {
    if (dimension < 1 || dimension > dimensions()) raiseError(err::SubscriptOutOfRange);
    return bounds_[dimension - 1].hi;
}

// The dimension count is tested first, since an unallocated array has no bounds_[0] to read.
int VariantArray::offset(int i) const {
    if (dimensions() != 1 || i < bounds_[0].lo || i > bounds_[0].hi) raiseError(err::SubscriptOutOfRange);
    return i - bounds_[0].lo;
}

int VariantArray::offset(int i, int j) const {
    if (dimensions() != 2 || i < bounds_[0].lo || i > bounds_[0].hi || j < bounds_[1].lo || j > bounds_[1].hi)
        raiseError(err::SubscriptOutOfRange);
    // The first index varies fastest. With bounds 1 to 3 and 0 to 1, element (2, 1) lies at (1 -
    // 0) * 3 + (2 - 1) = 4.
    const int rows = bounds_[0].hi - bounds_[0].lo + 1;
    return (j - bounds_[1].lo) * rows + (i - bounds_[0].lo);
}

Variant& VariantArray::at(int i) { return data_[offset(i)]; }
const Variant& VariantArray::at(int i) const { return data_[offset(i)]; }
Variant& VariantArray::at(int i, int j) { return data_[offset(i, j)]; }
const Variant& VariantArray::at(int i, int j) const { return data_[offset(i, j)]; }

// An upper bound one below the lower is allowed and gives an allocated array without elements, as
// in redim(0, -1).
void VariantArray::redim(int lbound, int ubound) {
    if (ubound < lbound - 1) raiseError(err::SubscriptOutOfRange);
    bounds_ = {Bound{lbound, ubound}};
    data_.assign(static_cast<size_t>(ubound - lbound + 1), Variant());
}

void VariantArray::redim(int lbound1, int ubound1, int lbound2, int ubound2) {
    if (ubound1 < lbound1 - 1 || ubound2 < lbound2 - 1) raiseError(err::SubscriptOutOfRange);
    bounds_ = {Bound{lbound1, ubound1}, Bound{lbound2, ubound2}};
    data_.assign(static_cast<size_t>(ubound1 - lbound1 + 1) * static_cast<size_t>(ubound2 - lbound2 + 1), Variant());
}

// An unallocated array becomes one-dimensional with lower bound 0. Otherwise the bound is checked
// before anything changes, so a refused size leaves the array as it was.
void VariantArray::redimPreserve(int newUbound) {
    if (bounds_.empty()) {
        redim(0, newUbound);
        return;
    }
    Bound& last = bounds_.back();
    if (newUbound < last.lo - 1) raiseError(err::SubscriptOutOfRange);
    // The stride is the number of elements per step of the last dimension: 1 for one dimension,
    // the row count for two. Resizing by whole strides adds or drops elements only at the end, so
    // the kept ones stay at their offsets; new ones are Empty.
    size_t stride = 1;
    for (size_t d = 0; d + 1 < bounds_.size(); ++d) stride *= static_cast<size_t>(bounds_[d].hi - bounds_[d].lo + 1);
    last.hi = newUbound;
    data_.resize(stride * static_cast<size_t>(newUbound - last.lo + 1));
}

void VariantArray::erase() {
    bounds_.clear();
    data_.clear();
}

// Bounds count too: equal elements under 0 to 2 and 1 to 3 make different arrays.
bool VariantArray::operator==(const VariantArray& other) const {
    return bounds_ == other.bounds_ && data_ == other.data_;
}

}  // namespace vt
