#include "host/defaultsetup.h"

#include "registry/registry.h"
#include "registry/seed.h"
#include "sheet/hostsettings.h"

#include <QDir>

namespace vt::host {

namespace {

const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");

// A machine default that names a folder: the value, or "" when there is none.
QString machineValue(const QString& name) {
    reg::Key key;
    if (reg::openKey(reg::Root::LocalMachine, kDefaultsKey, reg::KeyRead, key) != reg::Success) return {};
    uint32_t type = 0, size = 4096;
    QByteArray data;
    if (reg::queryValue(key, name, &type, &data, &size) != reg::Success || type != reg::Sz) return {};
    return reg::textOf(data);
}

}  // namespace

DefaultSetup ensureDefaultSetup() {
    const QString home = sheet::vantrelHome();
    DefaultSetup s;
    s.applicationDir = QDir(home).filePath(QStringLiteral("VtApplications"));
    s.installedDir = QDir(home).filePath(QStringLiteral("Installation"));
    QDir().mkpath(s.applicationDir);
    QDir().mkpath(QDir(s.applicationDir).filePath(QStringLiteral("Reports")));
    for (const char* sub : {"System", "Help", "Error Logs"}) QDir().mkpath(QDir(s.installedDir).filePath(QString::fromLatin1(sub)));
    QDir().mkpath(QDir(home).filePath(QStringLiteral("Templates")));

    std::vector<reg::SeedValue> missing;
    if (machineValue(QStringLiteral("ApplicationDir")).isEmpty())
        missing.push_back(reg::SeedValue::text(QStringLiteral("ApplicationDir"), QDir::toNativeSeparators(s.applicationDir)));
    if (machineValue(QStringLiteral("OutputDir")).isEmpty())
        missing.push_back(reg::SeedValue::text(QStringLiteral("OutputDir"),
                                               QDir::toNativeSeparators(QDir(s.applicationDir).filePath(QStringLiteral("Reports")))));
    if (machineValue(QStringLiteral("Installed")).isEmpty())
        missing.push_back(reg::SeedValue::text(QStringLiteral("Installed"), QDir::toNativeSeparators(s.installedDir)));
    if (!missing.empty()) s.created = reg::seedKey(reg::Root::LocalMachine, kDefaultsKey, missing) == reg::Success;

    // Every item of the add-in menu shown and usable ("display" and "access" 0 to 12), unless the
    // machine already has a menu setting.
    reg::Key menu;
    if (reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Vantrel\\Menu"), reg::KeyRead, menu) != reg::Success) {
        std::vector<reg::SeedValue> items;
        for (int i = 0; i <= 12; ++i) {
            items.push_back(reg::SeedValue::dword(QStringLiteral("display%1").arg(i), -1));
            items.push_back(reg::SeedValue::dword(QStringLiteral("access%1").arg(i), -1));
        }
        reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\Vantrel\\Menu"), items);
    }
    return s;
}

}  // namespace vt::host
