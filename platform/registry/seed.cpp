/*
 * Writes preset keys and values through the ordinary createKey and setValue calls. The two helpers
 * with fixed paths only build value lists for seedKey, which does the writing and hands back the
 * first failing status.
 */
#include "registry/seed.h"

#include "registry/hive.h"

namespace vt::reg {

namespace {
// Scope object, so that installation writes end on the early error returns of seedKey too.
struct InstallationScope {
    InstallationScope() { beginInstallationWrites(); }
    ~InstallationScope() { endInstallationWrites(); }
};
}  // namespace

int32_t seedKey(Root root, const QString& path, const std::vector<SeedValue>& values) {
    InstallationScope scope;
    Key key;
    int32_t status = createKey(root, path, KeyAllAccess, key);
    if (status != Success) return status;
    // Values go in one by one; after a failure nothing here takes back those already written.
    for (const SeedValue& v : values) {
        status = setValue(key, v.name, v.type, v.data);
        if (status != Success) return status;
    }
    return Success;
}

int32_t seedUserDefaults(const QString& applicationDir, const QString& installedDir) {
    return seedKey(Root::CurrentUser, QStringLiteral("Software\\Vantrel\\Defaults"),
                   {SeedValue::text(QStringLiteral("ApplicationDir"), applicationDir),
                    SeedValue::text(QStringLiteral("Installed"), installedDir)});
}

int32_t seedPdfOpener(const QString& openCommand) {
    const QString docClass = QStringLiteral("Vantrel.Document.pdf");
    // The empty name is the default value of ".pdf"; it names the class that gets the command
    // below.
    int32_t status = seedKey(Root::ClassesRoot, QStringLiteral(".pdf"), {SeedValue::text(QString(), docClass)});
    if (status != Success) return status;
    return seedKey(Root::ClassesRoot, docClass + QStringLiteral("\\shell\\Open\\command"),
                   {SeedValue::text(QString(), openCommand)});
}

}  // namespace vt::reg
