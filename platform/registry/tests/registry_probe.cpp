// registry_probe read <key> <name>            prints the HKCU text value, or "status <n>"
// registry_probe write <key> <name> <text>    writes an HKCU text value; exit code = status
#include "registry/registry.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vt::reg;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("read")) {
        Key key;
        int32_t status = openKey(Root::CurrentUser, args[2], KeyRead, key);
        QByteArray data;
        uint32_t type = 0;
        if (status == Success) status = queryValue(key, args[3], &type, &data, nullptr);
        if (status != Success) {
            std::printf("status %d\n", status);
            return 0;
        }
        std::printf("%s\n", textOf(data).toUtf8().constData());
        return 0;
    }
    if (args.size() >= 5 && args[1] == QLatin1String("write")) {
        Key key;
        int32_t status = createKey(Root::CurrentUser, args[2], KeyAllAccess, key);
        if (status == Success) status = setValue(key, args[3], Sz, textData(args[4]));
        return status;
    }
    std::fprintf(stderr, "usage: registry_probe read|write key name [text]\n");
    return 99;
}
