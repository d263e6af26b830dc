#pragma once
// The ADO-style connection of the OLAP provider. Opening it with a connection string that holds
// CREATECUBE builds a local cube file: DATA SOURCE names the file, CREATECUBE defines the cube,
// INSERTINTO loads it from the database that the data source SOURCE_DSN names. Otherwise opening
// it opens the cube file that DATA SOURCE (else LOCATION) names. An open connection holds its cube
// file (heldfiles.h), so the file cannot be renamed or deleted until the connection is closed.
//
//   auto cn = std::make_shared<vt::olap::Connection>();
//   try {
//       cn->Open("PROVIDER=MSOLAP.2;DATA SOURCE=/apps/Sales.CUB;SOURCE_DSN=Vantrel;CREATECUBE=...", "", "", -1);
//       cn->Close();
//   } catch (const vt::VtError& e) { lastError = e.description(); }

#include "olap/cube_data.h"
#include "runtime/heldfiles.h"
#include "runtime/variant.h"

#include <QString>
#include <memory>

namespace vt::olap {

class Connection : public vt::Object {
public:
    // 0 closed, 1 open.
    int State() const { return cube_ ? 1 : 0; }

    // Raises the layer's error (0x80004005) with a plain description when the provider is not ours,
    // the statements or the data are at fault, or the cube file cannot be written or opened; the
    // connection then stays closed. Raises when the connection is open already.
    void Open(const QString& connectionString, const QString& userId = QString(), const QString& password = QString(),
              int options = -1);
    // Releases the cube and its file. Closing a closed connection does nothing.
    void Close();

    // The open cube and its file (null and empty while closed).
    std::shared_ptr<const CubeData> cube() const { return cube_; }
    const QString& cubePath() const { return path_; }
    // `User ID` of the connection string.
    const QString& userId() const { return userId_; }

private:
    std::shared_ptr<const CubeData> cube_;
    QString path_;
    QString userId_;
    FileHold hold_;
};

// Whether a provider name is this provider ("MSOLAP", "MSOLAP.1", "MSOLAP.2", any letter case).
bool isOurProvider(const QString& name);

}  // namespace vt::olap
