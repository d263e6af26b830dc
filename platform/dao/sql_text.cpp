/*
 * Turns a name into quoted SQL text, so a"b becomes "a""b".
 */
#include "dao/sql_text.h"

namespace vt::dao {

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace vt::dao
