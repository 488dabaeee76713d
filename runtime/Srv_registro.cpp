/*
 * Names the database engine: the one of the main module's live connection, or else the one parsed
 * from the configured connection string.
 */
#include "runtime/Srv_registro.h"

#include "platform/Database.h"
#include "runtime/Geralzov.h"
#include "startup/Srv_Zov10000.h"

QString UsedDatabase()
{
    if (rdmPrincipal && rdmPrincipal->adcPrincipal.Connected())
        return DbEngineName(rdmPrincipal->adcPrincipal.Engine());
    return DbEngineName(TConnectionSettings::Parse(GetStringConexZov(HostConnectionTag())).Engine);
}
