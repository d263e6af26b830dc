/*
 * Reads and rewrites a numbered list of server names in the registry. The stored count bounds what
 * is read, so recentServers fetches it first. rememberServer reads the list, moves one name to its
 * end and hands the result to storeServers.
 */
#include "model/recent_servers.h"

#include "common/registry.h"
#include "runtime/variant.h"

namespace vt::model {

namespace {

const QString kServersKey = QStringLiteral("Software\\Vantrel\\Quillfold\\Servers");
const QString kServerDefaultsKey = QStringLiteral("Software\\Vantrel\\Quillfold\\Defaults");

int storedServerCount() {
    Variant v;
    if (common::fReadValue(QStringLiteral("HKCU"), kServersKey, QStringLiteral("numServers"), QStringLiteral("S"),
                           Variant(QString()), v) != 0)
        return 0;
    // Text that is no number, zero and a negative count all give 0, so no server is read.
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

}  // namespace

QStringList recentServers() {
    QStringList out;
    const int n = storedServerCount();
    for (int i = 1; i <= n; ++i) {
        Variant v;
        // An unreadable value still takes a place, so server i stays at index i - 1.
        if (common::fReadValue(QStringLiteral("HKCU"), kServersKey, QStringLiteral("server%1").arg(i), QStringLiteral("S"),
                               Variant(QString()), v) == 0)
            out << v.toString();
        else
            out << QString();
    }
    return out;
}

RecentServers recentServerChoice() {
    RecentServers recent;
    recent.servers = recentServers();
    Variant last;
    common::fReadValue(QStringLiteral("HKCU"), kServerDefaultsKey, QStringLiteral("lastServer"), QStringLiteral("S"),
                       Variant(QString()), last);
    recent.proposed = recent.servers.lastIndexOf(last.toString());
    if (recent.proposed < 0) recent.proposed = static_cast<int>(recent.servers.size()) - 1;
    return recent;
}

void rememberServer(const QString& server) {
    QStringList list = recentServers();
    list << server;
    // Blanks an entry when an equal one follows; removal waits until after the loops so the
    // indexes hold. A, B, C plus A becomes blank, B, C, A and then B, C, A.
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isEmpty()) continue;
        for (int j = i + 1; j < list.size(); ++j)
            if (list[j] == list[i]) {
                list[i].clear();
                break;
            }
    }
    // Also drops entries that were read as empty.
    list.removeAll(QString());
    storeServers(list);
}

void storeServers(const QStringList& servers) {
    common::fWriteValue(QStringLiteral("HKCU"), kServersKey, QStringLiteral("numServers"), QStringLiteral("S"),
                        Variant(QString::number(servers.size())));
    // After storing two servers, an older server3 remains, but a numServers of 2 keeps it from
    // being read.
    for (int i = 0; i < servers.size(); ++i)
        common::fWriteValue(QStringLiteral("HKCU"), kServersKey, QStringLiteral("server%1").arg(i + 1), QStringLiteral("S"),
                            Variant(servers[i]));
}

}  // namespace vt::model
