/*
 * Builds the exceptions that carry runtime errors and holds the per-thread values they pick up.
 * raiseError() constructs a VtError, whose shorter constructors fill in the text, source and
 * system code before handing over to the longest one. These values are copied at construction, so
 * code that wants its system code in the error must call setLastSystemError() before raising.
 * Later changes do not reach an error already thrown.
 */
#include "runtime/error.h"

#include <QHash>

namespace vt {

namespace {
// One value per thread, so a failing call elsewhere cannot replace the code before it is read.
// Nothing here resets it: an error raised without setting a code carries the previous one.
thread_local int32_t t_lastSystemError = 0;
// Also per thread: a name set in one thread is not seen by errors raised in another.
thread_local QString t_projectName;

const QHash<int32_t, QString>& texts() {
    // Built once, on the first call, and only read afterwards, so threads can share it.
    static const QHash<int32_t, QString> table = {
        {3, QStringLiteral("Return without GoSub")},
        {5, QStringLiteral("Invalid procedure call or argument")},
        {6, QStringLiteral("Overflow")},
        {18, QStringLiteral("User interrupt occurred")},
        {7, QStringLiteral("Out of memory")},
        {9, QStringLiteral("Subscript out of range")},
        {10, QStringLiteral("This array is fixed or temporarily locked")},
        {11, QStringLiteral("Division by zero")},
        {13, QStringLiteral("Type mismatch")},
        {28, QStringLiteral("Out of stack space")},
        {35, QStringLiteral("Sub or Function not defined")},
        {48, QStringLiteral("Error in loading DLL")},
        {49, QStringLiteral("Bad DLL calling convention")},
        {51, QStringLiteral("Internal error")},
        {52, QStringLiteral("Bad file name or number")},
        {53, QStringLiteral("File not found")},
        {54, QStringLiteral("Bad file mode")},
        {55, QStringLiteral("File already open")},
        {57, QStringLiteral("Device I/O error")},
        {58, QStringLiteral("File already exists")},
        {59, QStringLiteral("Bad record length")},
        {61, QStringLiteral("Disk full")},
        {62, QStringLiteral("Input past end of file")},
        {63, QStringLiteral("Bad record number")},
        {67, QStringLiteral("Too many files")},
        {68, QStringLiteral("Device unavailable")},
        {70, QStringLiteral("Permission denied")},
        {71, QStringLiteral("Disk not ready")},
        {74, QStringLiteral("Can't rename with different drive")},
        {75, QStringLiteral("Path/File access error")},
        {76, QStringLiteral("Path not found")},
        {91, QStringLiteral("Object variable or With block variable not set")},
        {92, QStringLiteral("For loop not initialized")},
        {93, QStringLiteral("Invalid pattern string")},
        {94, QStringLiteral("Invalid use of Null")},
        {380, QStringLiteral("Invalid property value")},
        {401, QStringLiteral("Can't show non-modal form when modal form is displayed")},
        {424, QStringLiteral("Object required")},
        {429, QStringLiteral("ActiveX component can't create object")},
        {438, QStringLiteral("Object doesn't support this property or method")},
        {440, QStringLiteral("Automation error")},
        {457, QStringLiteral("This key is already associated with an element of this collection")},
        {32755, QStringLiteral("Cancel was selected.")},
        {35602, QStringLiteral("Key is not unique in collection")},
    };
    return table;
}

std::string makeWhat(int32_t number, const QString& description) {
    // Number 53 gives "53: File not found". The text is kept in the object because what() hands
    // out a pointer into it.
    return (QString::number(number) + QStringLiteral(": ") + description).toStdString();
}
}  // namespace

QString runtimeErrorText(int32_t number) {
    auto it = texts().constFind(number);
    if (it != texts().constEnd()) return *it;
    // A number without an entry, such as 1000, still gets a text, so callers need not check first.
    return QStringLiteral("Application-defined or object-defined error");
}

int32_t lastSystemError() { return t_lastSystemError; }
void setLastSystemError(int32_t code) { t_lastSystemError = code; }

QString currentProjectName() { return t_projectName; }
void setCurrentProjectName(const QString& name) { t_projectName = name; }

VtError::VtError(int32_t number)
    : VtError(number, runtimeErrorText(number), currentProjectName(), lastSystemError()) {}

VtError::VtError(int32_t number, QString description, QString source)
    : VtError(number, std::move(description), std::move(source), lastSystemError()) {}

// Members are initialised in the order they are declared, not the order written here. what_ is
// declared last and reads the members number_ and description_, since the description parameter
// has been moved from by then. Declaring what_ earlier would make it read a description that does
// not exist yet.
VtError::VtError(int32_t number, QString description, QString source, int32_t lastDllError)
    : number_(number),
      description_(std::move(description)),
      source_(source.isNull() ? currentProjectName() : std::move(source)),
      lastDllError_(lastDllError),
      what_(makeWhat(number_, description_)) {}

void raiseError(int32_t number) { throw VtError(number); }

void raiseError(int32_t number, const QString& description, const QString& source) {
    throw VtError(number, description, source);
}

}  // namespace vt
