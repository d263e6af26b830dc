#pragma once
// Variant: the old runtime's dynamically typed value. Kinds: Empty, Null, Boolean, 16-bit and
// 32-bit integers, Double, text, date, object reference (or nothing), error value, and arrays of
// variants with one or two dimensions and any lower bounds.

#include "runtime/error.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace vt {

// Base of every object a Variant can reference (the old platform's reference-counted objects).
class Object {
public:
    virtual ~Object() = default;
};
using ObjectRef = std::shared_ptr<Object>;

enum VarType : int {
    vbEmpty = 0,
    vbNull = 1,
    vbInteger = 2,
    vbLong = 3,
    vbSingle = 4,
    vbDouble = 5,
    vbCurrency = 6,
    vbDate = 7,
    vbString = 8,
    vbObject = 9,
    vbError = 10,
    vbBoolean = 11,
    vbVariant = 12,
    vbByte = 17,
    vbArray = 8192,
};

// A date as the old platform keeps it: days since 30 December 1899, the time as the fraction.
struct DateValue {
    double serial = 0.0;
    bool operator==(const DateValue&) const = default;
};

// A cell error value (#N/A and the like), kept by its code.
struct ErrorValue {
    int32_t code = 0;
    bool operator==(const ErrorValue&) const = default;
};

class VariantArray;

class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool v) : v_(v) {}
    Variant(int16_t v) : v_(v) {}
    Variant(int32_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    // Wider whole numbers (sizes and counts): a Long when they fit 32 bits, else a Double.
    Variant(long v) : Variant(static_cast<long long>(v)) {}
    Variant(long long v);
    Variant(unsigned int v) : Variant(static_cast<long long>(v)) {}
    Variant(const QString& v) : v_(v) {}
    Variant(QString&& v) : v_(std::move(v)) {}
    Variant(const char* v) : v_(QString::fromUtf8(v)) {}
    Variant(DateValue v) : v_(v) {}
    Variant(ErrorValue v) : v_(v) {}
    Variant(ObjectRef v) : v_(std::move(v)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<Object, T>>>
    Variant(std::shared_ptr<T> v) : v_(ObjectRef(std::move(v))) {}
    Variant(const VariantArray& a);
    Variant(VariantArray&& a);

    static Variant null();
    static Variant nothing() { return Variant(ObjectRef()); }

    VarType varType() const;  // arrays answer vbArray | vbVariant
    QString typeName() const;  // "Empty", "Null", "Integer", "Long", "Double", "String", ...

    bool isEmpty() const { return v_.index() == 0; }
    bool isNull() const { return v_.index() == 1; }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isInt16() const { return std::holds_alternative<int16_t>(v_); }
    bool isInt32() const { return std::holds_alternative<int32_t>(v_); }
    bool isDouble() const { return std::holds_alternative<double>(v_); }
    bool isString() const { return std::holds_alternative<QString>(v_); }
    bool isDate() const { return std::holds_alternative<DateValue>(v_); }
    bool isError() const { return std::holds_alternative<ErrorValue>(v_); }
    bool isObject() const { return std::holds_alternative<ObjectRef>(v_); }
    bool isNothing() const { return isObject() && !std::get<ObjectRef>(v_); }
    bool isArray() const { return std::holds_alternative<std::shared_ptr<VariantArray>>(v_); }
    // A number kind (integer, Double, Boolean is not one).
    bool isNumber() const { return isInt16() || isInt32() || isDouble(); }
    // The old IsNumeric: numbers, Empty, Booleans and texts that read as numbers.
    bool isNumeric() const;

    // Conversions by the old runtime's rules. Null raises 94; what does not convert raises 13;
    // whole numbers beyond their width raise 6 (halves round to even).
    bool toBool() const;
    int16_t toInt16() const;
    int32_t toInt32() const;
    double toDouble() const;
    QString toString() const;  // numbers in the locale form, dates in the general date form
    DateValue toDate() const;
    ErrorValue toErrorValue() const;
    ObjectRef toObject() const;  // error 13 when not an object
    template <class T>
    std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    const VariantArray& array() const;  // error 13 when not an array
    VariantArray& array();              // copy-on-write: detaches a shared array

    // Same kind and same value (arrays compare element by element, objects by identity).
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct EmptyTag {
        bool operator==(const EmptyTag&) const = default;
    };
    std::variant<EmptyTag, NullTag, bool, int16_t, int32_t, double, QString, DateValue, ErrorValue, ObjectRef,
                 std::shared_ptr<VariantArray>>
        v_;
};

// An array of variants with one or two dimensions. Elements are stored column-major, so that a
// resize of the last dimension keeps the contents (ReDim Preserve). Indexes out of range raise 9.
class VariantArray {
public:
    VariantArray() = default;  // not allocated (as after Erase)
    VariantArray(int lbound, int ubound);
    VariantArray(int lbound1, int ubound1, int lbound2, int ubound2);

    int dimensions() const { return static_cast<int>(bounds_.size()); }
    bool isAllocated() const { return !bounds_.empty(); }
    int lbound(int dimension = 1) const;
    int ubound(int dimension = 1) const;
    int size() const { return static_cast<int>(data_.size()); }

    Variant& at(int i);
    const Variant& at(int i) const;
    Variant& at(int i, int j);
    const Variant& at(int i, int j) const;

    // ReDim without Preserve: new bounds, every element Empty.
    void redim(int lbound, int ubound);
    void redim(int lbound1, int ubound1, int lbound2, int ubound2);
    // ReDim Preserve: only the upper bound of the last dimension changes; contents are kept.
    void redimPreserve(int newUbound);
    void erase();

    bool operator==(const VariantArray& other) const;

private:
    struct Bound {
        int lo;
        int hi;
        bool operator==(const Bound&) const = default;
    };
    int offset(int i) const;
    int offset(int i, int j) const;
    std::vector<Bound> bounds_;
    std::vector<Variant> data_;
};

}  // namespace vt
