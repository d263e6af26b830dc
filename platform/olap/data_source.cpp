/*
 * Resolves a data source name to its database path through the machine's registry. Every way to
 * fail leaves the path empty and ends in the one error at the bottom.
 */
#include "olap/data_source.h"

#include "olap/olap_error.h"
#include "registry/registry.h"

namespace vt::olap {

QString dataSourceDatabase(const QString& dataSourceName) {
    const QString name = dataSourceName.trimmed();
    QString path;
    // A name with a key separator would reach another key: it names no data source.
    if (!name.isEmpty() && !name.contains(u'\\')) {
        reg::Key key;
        if (reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\") + name, reg::KeyRead, key) ==
            reg::Success) {
            uint32_t type = 0;
            QByteArray data;
            // Limits the value read to 1 MiB (1,048,576 bytes).
            uint32_t size = 1u << 20;
            // A DBQ value that is not text counts as missing.
            if (reg::queryValue(key, QStringLiteral("DBQ"), &type, &data, &size) == reg::Success &&
                (type == reg::Sz || type == reg::ExpandSz))
                path = reg::textOf(data);
        }
    }
    if (path.trimmed().isEmpty())
        raiseOlap(QStringLiteral("The data source '%1' names no database (no DBQ value)").arg(dataSourceName));
    return path;
}

}  // namespace vt::olap
