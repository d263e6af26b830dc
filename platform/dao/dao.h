#pragma once
// The database layer in one include: engine, workspace, databases, table definitions, fields,
// recordsets and the error numbers.

#include "dao/dao_errors.h"
#include "dao/database.h"
#include "dao/engine.h"
#include "dao/field.h"
#include "dao/recordset.h"
#include "dao/tabledef.h"
