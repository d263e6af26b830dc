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

// The schema of the catalog's cubes (catalogSchema), the administrator's: everyone may look its
// objects up, only the catalog's publishers create in it.
void makeCatalogSchema(PgConnection& pg, const ServerCatalog& catalog, const QString& context);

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

// The shared objects change only through these functions, which the administrator owns; each
// checks that the role that connected is one of the catalog's publishers, and is called with its
// arguments cast to their types (so no function of another signature can answer):
//   kMarkTurn($1 catalog): the catalog's turn is about to be taken, so those who wait for it can
//     be told since when (on its own, before the transaction).
//   kTakeTurn($1 catalog, $2 wait): the catalog's turn for the transaction (false without `wait`
//     when another holds it).
//   kClaimCubeNumber($1 catalog): a new cube number, the catalog's for the transaction.
//   kAddCube($1 catalog, $2 number, $3 cube, $4 description, $5 updated by, $6 created,
//     $7 updated, $8 write-enabled, $9 facts, $10 aggregations): the cube's row, published now by
//     the role that connected.
//   kRemoveCube($1 catalog, $2 number): the cube's row taken away.
//   kKeepEntries($1 catalog, $2 old number, $3 cube, $4 entries, $5 reason): the entries of the old
//     cube's write-back a publish could not carry over, kept aside.
extern const char* const kMarkTurn;
extern const char* const kTakeTurn;
extern const char* const kClaimCubeNumber;
extern const char* const kAddCube;
extern const char* const kRemoveCube;
extern const char* const kKeepEntries;

// Catalog and cube names are shown on lines of their own: a name with a control character (a line
// feed, a tab, ...) is refused with "The <kind> name '...' holds a control character".
void refuseControlCharacters(const QString& kind, const QString& name);

}  // namespace vt::olap
