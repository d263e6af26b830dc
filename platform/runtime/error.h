#pragma once
// The one error type of the system: a number, a description, the component that raised it and the
// last system error at the time. Thrown as a C++ exception.

#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace vt {

// Numbers of the old runtime's errors that callers test for.
namespace err {
constexpr int32_t InvalidProcedureCall = 5;
constexpr int32_t Overflow = 6;
// A wait the person cancelled (the old runtime's "User interrupt occurred").
constexpr int32_t UserInterrupt = 18;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t BadFileName = 52;
constexpr int32_t FileNotFound = 53;
constexpr int32_t FileAlreadyExists = 58;
constexpr int32_t InputPastEndOfFile = 62;
constexpr int32_t DeviceUnavailable = 68;
constexpr int32_t PermissionDenied = 70;
constexpr int32_t PathFileAccessError = 75;
constexpr int32_t PathNotFound = 76;
constexpr int32_t ObjectNotSet = 91;
constexpr int32_t InvalidUseOfNull = 94;
constexpr int32_t InvalidPropertyValue = 380;
constexpr int32_t CantShowNonModal = 401;
constexpr int32_t NotSupported = 438;
constexpr int32_t DuplicateKey = 457;
constexpr int32_t CancelSelected = 32755;
constexpr int32_t KeyNotUnique = 35602;
}  // namespace err

// The old runtime's description of one of its error numbers ("Application-defined or
// object-defined error" for numbers it does not know).
QString runtimeErrorText(int32_t number);

// The last platform error code, per thread. Every failing platform call of the layers sets it.
int32_t lastSystemError();
void setLastSystemError(int32_t code);

class VtError : public std::exception {
public:
    // An old-runtime error: the runtime's description, the current deliverable's project name as
    // source, and the current last system error.
    explicit VtError(int32_t number);
    VtError(int32_t number, QString description, QString source = QString());
    VtError(int32_t number, QString description, QString source, int32_t lastDllError);

    int32_t number() const { return number_; }
    const QString& description() const { return description_; }
    const QString& source() const { return source_; }
    int32_t lastDllError() const { return lastDllError_; }

    const char* what() const noexcept override { return what_.c_str(); }

private:
    int32_t number_;
    QString description_;
    QString source_;
    int32_t lastDllError_;
    std::string what_;
};

// Raise an old-runtime error by number.
[[noreturn]] void raiseError(int32_t number);
[[noreturn]] void raiseError(int32_t number, const QString& description, const QString& source = QString());

// The source text used for old-runtime errors. The per-deliverable context sets it while a
// deliverable's code runs; it is empty otherwise.
QString currentProjectName();
void setCurrentProjectName(const QString& name);

}  // namespace vt
