#pragma once
// The OLAP servers a person used lately, as every server list of the program offers them. Kept in
// the registry: HKCU "Software\Vantrel\Quillfold\Servers" holds "numServers" (decimal text) and
// "server1" ... "serverN" (texts, in list order); HKCU "Software\Vantrel\Quillfold\Defaults" holds
// "lastServer", the server to propose (read here, written elsewhere).
//
//   const model::RecentServers recent = model::recentServerChoice();
//   for (const QString& s : recent.servers) combo->addItem(s);
//   if (recent.proposed >= 0) combo->setListIndex(recent.proposed);

#include <QString>
#include <QStringList>

namespace vt::model {

// The recent servers as stored: values 1 to numServers, empty for a missing one.
QStringList recentServers();

struct RecentServers {
    QStringList servers;
    // The position of the one to propose: the last entry equal to "lastServer", else the last
    // entry; -1 when the list is empty.
    int proposed = -1;
};
RecentServers recentServerChoice();

// Moves `server` to the end of the list (each text kept once, its last occurrence, case mattering)
// and writes the list back; values numbered above the new count are left as they were.
void rememberServer(const QString& server);
// Writes the list as it stands; values numbered above its count are left as they were.
void storeServers(const QStringList& servers);

}  // namespace vt::model
