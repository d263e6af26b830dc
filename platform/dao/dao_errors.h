#pragma once
// Error numbers of the database layer. They follow the old engine's numbering so that callers,
// logs and tests read the same numbers; the descriptions are our own plain sentences.

#include "runtime/error.h"

#include <QString>
#include <cstdint>

namespace vt::dao {

namespace daoerr {
constexpr int32_t TableExists = 3010;         // a table of that name already exists
constexpr int32_t NoEditInProgress = 3020;    // Update or a value set without AddNew or Edit
constexpr int32_t NoCurrentRecord = 3021;     // no current row
constexpr int32_t FileNotFound = 3024;        // database file not found
constexpr int32_t ReadOnly = 3027;            // the database cannot be written
constexpr int32_t DiskError = 3043;           // the disk could not be read or written
constexpr int32_t CannotCreateFile = 3044;    // folder of a new database missing or not writable
constexpr int32_t NotADatabase = 3051;        // the file cannot be opened as a database
constexpr int32_t InvalidName = 3125;         // invalid table or field name
constexpr int32_t FieldTooSmall = 3163;       // text longer than the field's size
constexpr int32_t DuplicateField = 3191;      // a field name defined twice in a table
constexpr int32_t DatabaseExists = 3204;      // database already exists
constexpr int32_t TableInUse = 3211;          // table in use by another handle: schema change refused
constexpr int32_t Locked = 3218;              // the file stayed locked by another user too long
constexpr int32_t InvalidOperation = 3219;    // an operation the object does not support
constexpr int32_t NoFields = 3264;            // a table without fields cannot be created
constexpr int32_t ItemNotFound = 3265;        // no such table or field in the collection
constexpr int32_t ZeroLengthText = 3315;      // empty text in a field that does not allow it
constexpr int32_t ObjectClosed = 3420;        // recordset or database closed
constexpr int32_t TypeConversion = 3421;      // value does not convert to the field's type; unknown field type
}  // namespace daoerr

// Raises the layer's error with its standard description, optionally followed by a detail
// (a table or field name, the database engine's own message).
[[noreturn]] void raiseDao(int32_t number, const QString& source, const QString& detail = QString());

// The standard description of one of the numbers above.
QString daoErrorText(int32_t number);

}  // namespace vt::dao
