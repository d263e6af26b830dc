#pragma once
// The catalogs of an OLAP server and who may do what with their cubes (server_cubes.md, "Access").
//
// Each catalog has three group roles, made with it by an administrator: reading its cubes, writing
// back to them, publishing and removing them; each right holds the ones before it. Every object a
// publish makes is granted to them, so the access people were given survives publishing again. An
// administrator gives a person (a login role) a right by making it a member of the catalog's role:
//
//   grantCatalogRight("db.example.com", "Finance", "ann", CatalogRight::Write);
//
// A person who lacks a right is told which one and whom to ask (raiseNoRight), never a table name.

#include "olap/pg_connection.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vt::olap {

enum class CatalogRight { Read, Write, Publish };

struct ServerCatalog {
    int64_t id = 0;
    QString name;
    QString readRole, writeRole, publishRole;  // the group roles' names
    const QString& role(CatalogRight right) const {
        return right == CatalogRight::Read ? readRole : right == CatalogRight::Write ? writeRole : publishRole;
    }
};

// The catalog of that name, compared without regard to case; none when there is no such catalog.
std::optional<ServerCatalog> findCatalog(PgConnection& pg, const QString& name, const QString& context);
// The catalog of that name, made with its roles when there is none: only an administrator (a role
// that may make roles) can make one; anyone else is told whom to ask.
ServerCatalog makeCatalog(PgConnection& pg, const QString& name, const QString& context);

// Whether the connected person has the right (as a member of the catalog's role, or superuser).
bool hasCatalogRight(PgConnection& pg, const ServerCatalog& catalog, CatalogRight right, const QString& context);
// Raises kErrNoAccess: "You may not read the cubes of the catalog 'Finance' on the OLAP server
// 'db'. Ask ann, the administrator of the OLAP server, to give you reading access."
[[noreturn]] void raiseNoRight(PgConnection& pg, const QString& catalog, CatalogRight right);
// The role that administers the server: the owner of the schema (else of the database).
QString serverAdministrator(PgConnection& pg);

// Makes `role` a member of the catalog's role for the right (the catalog is made when missing).
// Answers the group role's name.
QString grantCatalogRight(const QString& server, const QString& catalog, const QString& role, CatalogRight right);
// Takes every right on the catalog from the role; false when it had none.
bool revokeCatalogRights(const QString& server, const QString& catalog, const QString& role);

// Catalog and cube names are shown on lines of their own: a name with a control character (a line
// feed, a tab, ...) is refused with "The <kind> name '...' holds a control character".
void refuseControlCharacters(const QString& kind, const QString& name);

}  // namespace vt::olap
