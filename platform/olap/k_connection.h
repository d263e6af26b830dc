#pragma once
// KConnection: the store library's connection object. It lists the providers, connects to a named
// OLAP server (a PostgreSQL server, server_cube.h) or opens a local cube file, and then lists the
// catalogs and their cube entries. A local cube file is one catalog with one cube, both named like
// the cube. A cube entry's session opens the cube; the session outlives the connection.
//
//   auto cn = std::make_shared<KConnection>();
//   cn->connect("MSOLAP.2", "olap.example.com", "", "");  // raises "The OLAP server '...' cannot be reached: ..."
//   KCubeRef c = cn->catalogs().item(0)->cubes().item(0);
//   KSessionRef s = c->session();

#include "olap/k_types.h"
#include "runtime/dates.h"

#include <QDateTime>
#include <functional>

namespace vt::olap {

class KCubeCore;

class KProvider : public Object {
public:
    KProvider(QString name, QString description) : name_(std::move(name)), description_(std::move(description)) {}
    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    // The name: the Provider= value of a connection string.
    const QString& id() const { return name_; }

private:
    QString name_, description_;
};

struct KConnectionState;

// A cube entry of a catalog.
class KCube : public Object, public std::enable_shared_from_this<KCube> {
public:
    struct Info {
        QString name;
        QString catalogName;
        QString description;
        QDateTime created, updated;
        QString updatedBy;
        QString path;         // the cube file (empty for a cube on a PostgreSQL server)
        bool server = false;  // a cube of a server catalog (not a local cube file)
        QString serverText;        // the PostgreSQL server as the person named it
        int64_t serverCubeId = 0;  // the cube's number on it
        int64_t serverCatalogId = 0;  // and its catalog's
        bool writeEnabled = false;
    };
    explicit KCube(Info info, std::shared_ptr<KConnectionState> connection = nullptr);

    const QString& name() const { return info_.name; }
    const QString& displayName() const { return info_.name; }
    const QString& catalogName() const { return info_.catalogName; }
    QString type() const { return QStringLiteral("CUBE"); }
    const QString& description() const { return info_.description; }
    DateValue dateCreated() const;
    DateValue dateUpdated() const;
    const QString& updatedBy() const { return info_.updatedBy; }
    const QString& path() const { return info_.path; }
    bool isServerCube() const { return info_.server; }
    // Opens the cube (once while it stays open) and gives its session; taking it makes this cube's
    // catalog the connection's catalogName.
    KSessionRef session();

    // The open cube, when one is open (the library's own sources).
    std::shared_ptr<KCubeCore> openCore() const { return core_.lock(); }
    void adoptCore(const std::shared_ptr<KCubeCore>& core) { core_ = core; }

private:
    friend class KConnection;
    // session(); null for a server cube that is not there (rather than saying so) when asked.
    KSessionRef open(bool noneWhenMissing);

    Info info_;
    std::weak_ptr<KCubeCore> core_;
    std::weak_ptr<KConnectionState> connection_;
};

class KCatalog : public Object {
public:
    KCatalog(QString name, std::vector<KCubeRef> cubes) : name_(std::move(name)), cubes_(std::move(cubes)) {}
    const QString& name() const { return name_; }
    const KList<KCube>& cubes() const { return cubes_; }

private:
    QString name_;
    KList<KCube> cubes_;
};

class KConnection : public Object {
public:
    KConnection();

    // "MSOLAP.1" ("OLAP Provider 7.0") and "MSOLAP.2" ("OLAP Provider 8.0"), in this order.
    const KList<KProvider>& providers() const { return providers_; }
    // Opens a named server; a text that names an existing cube file opens that file as a server of
    // one catalog. The server may be given as a connection string ("Data Source=Finance;Initial
    // Catalog=Budgets"): its catalog is then the only one listed. User and password are not used. Replaces an earlier connection; on failure the
    // connection is left closed and the error's description says why.
    void connect(const QString& provider, const QString& server, const QString& user = QString(),
                 const QString& password = QString());
    // Opens a cube file (found whatever the letter case of its name).
    void openLocalCube(const QString& provider, const QString& path);
    // Connects to a PostgreSQL server and opens the cube of that catalog and name (compared without
    // regard to case) without listing the server's catalogs: a new server process is asked a
    // statement less. The cube's catalog is then the connection's one catalog, with that cube
    // alone. Null where the server has no such cube (the connection is left closed; connect() lists
    // what there is).
    KSessionRef openServerCube(const QString& provider, const QString& server, const QString& catalog, const QString& cube);
    // Empty before a connection.
    const KList<KCatalog>& catalogs() const;
    // The server text of the last connect (the path for a local cube file).
    const QString& serverName() const;
    // The catalog of the cube whose session was taken last; the first catalog's name before that.
    QString catalogName() const;
    KProviderRef provider() const { return provider_; }

    // The connection passes the points (runtime/passing_points.h) "olap" "connect", "openLocalCube"
    // and "catalogs"; the ADO connection and cell sets pass "Open", "BeginTrans", "CommitTrans",
    // "Execute", "Cellset.Open" and "Value" (any cell value read).

private:
    KProviderRef checkProvider(const QString& provider) const;
    void reset();
    KList<KProvider> providers_;
    KProviderRef provider_;
    std::shared_ptr<KConnectionState> state_;
};

}  // namespace vt::olap
