/*
 * Reads and writes the host's start-up entries as text values under one registry key of the
 * current user, chosen by version. Every method opens the key anew, so no handle or cached list is
 * shared between calls. Reading and removing treat a key that cannot be opened as having no
 * entries, while a failed write is reported through refuse.
 */
#include "sheet/startup_registry.h"

#include "registry/registry.h"
#include "sheet/constants.h"

namespace vt::sheet {

QString startupOptionsKey(const QString& version) {
    return QStringLiteral("Software\\Microsoft\\Office\\") + version + QStringLiteral("\\Excel\\Options");
}

QStringList RegistryStartupEntries::names(const QString& version) {
    QStringList out;
    reg::Key key;
    if (reg::openKey(reg::Root::CurrentUser, startupOptionsKey(version), reg::KeyRead, key) != reg::Success) return out;
    QString name;
    uint32_t type = 0;
    // Names come in the order the registry enumerates them, and the first result other than
    // success ends the list.
    for (uint32_t i = 0; reg::enumValue(key, i, name, &type) == reg::Success; ++i) out << name;
    return out;
}

QString RegistryStartupEntries::value(const QString& version, const QString& name) {
    reg::Key key;
    // A null string stands for both a key that cannot be opened and a value that cannot be read.
    if (reg::openKey(reg::Root::CurrentUser, startupOptionsKey(version), reg::KeyRead, key) != reg::Success)
        return QString();
    uint32_t type = 0;
    QByteArray data;
    uint32_t size = 4096;
    if (reg::queryValue(key, name, &type, &data, &size) != reg::Success) return QString();
    return reg::textOf(data);
}

void RegistryStartupEntries::setValue(const QString& version, const QString& name, const QString& value) {
    reg::Key key;
    // Uses createKey rather than openKey, so the first entry can be written before the key exists.
    if (reg::createKey(reg::Root::CurrentUser, startupOptionsKey(version), reg::KeyAllAccess, key) != reg::Success ||
        reg::setValue(key, name, reg::Sz, reg::textData(value)) != reg::Success)
        refuse(QStringLiteral("The start-up entry %1 could not be written.").arg(name));
}

void RegistryStartupEntries::remove(const QString& version, const QString& name) {
    reg::Key key;
    if (reg::openKey(reg::Root::CurrentUser, startupOptionsKey(version), reg::KeyAllAccess, key) != reg::Success) return;
    reg::deleteValue(key, name);
}

}  // namespace vt::sheet
