// Refresh of a "LOCAL" till's master tables from their staging tables, and the
// replay of rows deleted at the store. Operations of the general server module,
// kept in a unit of their own; the exported functions follow the call pattern
// (a fresh module borrows rdmPrincipal's live connection).
//
// Only the fixed list of tables (Dbgeralzov's TabelasCache) ever reaches a
// statement; a staging table without rows leaves its target as it is; the
// whole refresh is one transaction.
#pragma once

#include "platform/ServerModule.h"

#include <QString>

class TADOQuery;

// Unit state: boAtualiza is set when a staging table with rows was moved or a
// listed row deleted (reset only by AtualizaDB); stDadosChave holds the key
// values, joined without separators, of the last deletion entry examined.
extern bool boAtualiza;
extern QString stDadosChave;

class TrdmAtualizaCache : public TServerModule
{
public:
    TrdmAtualizaCache();

    // Moves every staging table that holds rows into its target, in the fixed
    // order, in one transaction. Result: true when anything was moved, false
    // when every staging table was empty; the error text on failure (and
    // everything, staging tables included, is as it was before the call).
    TServerResult AtualizaDB(const QString &unused);

    // One table of the list; raises for a pair that isn't in it.
    void TransfereDados(const QString &temporaria, const QString &principal,
                        const QString &expressaoChave, const QString &chaves);
    void InsereTabela(const QString &temporaria, const QString &principal);
    void InsereTabelaMesa(const QString &temporaria);

    // Deletes from a listed table the rows that DELETECACHE names for it,
    // matching the key fields one by one (dates by day). Raises on failure.
    void DeletaCache(const QString &tabela);
    TServerResult DeletaCacheTodas();  // every table of the list, one transaction

    // Whether the row with the given key is in the table. Mode "A": the key
    // values are read from `origem`'s current row, columns named after the
    // key fields plus the staging suffix; any other mode: from `dsKeyCache`
    // ("FIELD=value;" pairs), which also sets stDadosChave. A table outside
    // the list gives false.
    bool ExisteRegistro(const QString &modo, const TADOQuery *origem, const QString &dsKeyCache,
                        const QString &tabela);
};

// Part of the text after the first occurrence of tag (any case) up to the next
// separator or the end, in the text's own letters; empty when tag is absent.
void SeparaString(const QString &texto, const QString &tag, QString &valor, const QString &separador);

// Exported functions.
TServerResult AtualizaDB(const QString &unused = {});
TServerResult DeletaCache();
