/*
 * Turns the layer's error numbers into sentences and raises them. raiseDao gets the sentence from
 * daoErrorText, adds the caller's detail in brackets and passes number, text and source to the
 * runtime's raiseError.
 */
#include "dao/dao_errors.h"

namespace vt::dao {

QString daoErrorText(int32_t number) {
    switch (number) {
    case daoerr::TableExists: return QStringLiteral("The table already exists.");
    case daoerr::NoEditInProgress: return QStringLiteral("Update or value change without AddNew or Edit.");
    case daoerr::NoCurrentRecord: return QStringLiteral("There is no current record.");
    case daoerr::FileNotFound: return QStringLiteral("The database file could not be found.");
    case daoerr::ReadOnly: return QStringLiteral("The database cannot be changed: it is read-only.");
    case daoerr::DiskError: return QStringLiteral("The database file could not be read or written.");
    case daoerr::CannotCreateFile:
        return QStringLiteral("The database cannot be created: its folder is missing or cannot be written.");
    case daoerr::NotADatabase: return QStringLiteral("The file cannot be opened as a database.");
    case daoerr::InvalidName: return QStringLiteral("The name is not a valid table or field name.");
    case daoerr::FieldTooSmall: return QStringLiteral("The text is too long for the field.");
    case daoerr::DuplicateField: return QStringLiteral("The field is defined more than once in the table.");
    case daoerr::DatabaseExists: return QStringLiteral("The database already exists.");
    case daoerr::TableInUse:
        return QStringLiteral("The table is in use by another handle and its structure cannot be changed now.");
    case daoerr::Locked: return QStringLiteral("The database is locked by another user.");
    case daoerr::InvalidOperation: return QStringLiteral("Invalid operation.");
    case daoerr::NoFields: return QStringLiteral("A table needs at least one field.");
    case daoerr::ItemNotFound: return QStringLiteral("The item is not found in this collection.");
    case daoerr::ZeroLengthText: return QStringLiteral("The field cannot be a zero-length text.");
    case daoerr::ObjectClosed: return QStringLiteral("The object is closed.");
    case daoerr::TypeConversion: return QStringLiteral("The value cannot be converted to the field's type.");
    // Numbers the layer does not define get the runtime's own text, so a general runtime error can
    // be raised through raiseDao as well.
    default: return runtimeErrorText(number);
    }
}

// Does not return, which callers count on: the checks before a statement and the catch blocks in
// the engine have no code for carrying on. Number 3265 with the detail Items reads "The item is
// not found in this collection. (Items)"; an empty detail adds no brackets.
void raiseDao(int32_t number, const QString& source, const QString& detail) {
    QString text = daoErrorText(number);
    if (!detail.isEmpty()) text += QStringLiteral(" (") + detail + QLatin1Char(')');
    raiseError(number, text, source);
}

}  // namespace vt::dao
