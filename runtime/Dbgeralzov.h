// Structure of a till's local database ("LOCAL" processing): the program's own
// tables, the store tables that only the import brings, and one staging table
// per refreshed master table.
//
// The 39 refreshed tables form a fixed list; it is the only source of table
// names that the import and the refresh ever put into a statement.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class TADOConnection;

struct TTabelaCache
{
    QString Temporaria;      // staging table, e.g. "CAIXATMP"
    QString Principal;       // target table, e.g. "CAIXA"
    QString Chaves;          // key fields, "CDFILIAL;CDCAIXA"
    QString ExpressaoChave;  // the key as one concatenated text (kept for reference)
};

// The 39 tables in refresh order.
const QList<TTabelaCache> &TabelasCache();
// The entry of a target table (any case); null when it isn't in the list.
const TTabelaCache *BuscaTabelaCache(const QString &principal);
// The character that staging column names carry after the target's name:
// '2' for CONFTELA, '1' for the others.
QChar SufixoTemporaria(const QString &principal);

// Catalogue helpers on any connection.
bool TabelaExiste(TADOConnection &connection, const QString &tabela);
QStringList ColunasTabela(TADOConnection &connection, const QString &tabela);  // upper case

// Brings the local structure up to date: the program's schema, the store
// tables that the schema files don't hold, and the staging tables (created,
// or rebuilt when their columns no longer match the target's). The names of
// what was created go to `lista`. True when anything changed. The first form
// works on rdmPrincipal's connection.
bool UpdateMSDECache(QWidget *owner, QStringList *lista);
bool UpdateMSDECache(TADOConnection &connection, QStringList *lista);

// Structure packet (one row per column: NMTABELA, NMCAMPO, IDTIPO "C" text,
// "N" number, "I" integer, "D" date, "T" date and time, "B" bytes,
// NRTAMANHO, NRDECIMAIS, NRORDEM) and constraints packet (NMTABELA,
// DSCHAVES "A;B") of the given tables of a database.
QByteArray EstruturaTabelas(TADOConnection &connection, const QStringList &tabelas);
QByteArray RestricoesTabelas(const QStringList &tabelas);

// Creates the tables of a structure packet that are missing and adds the
// columns that are missing from existing ones (nothing is ever dropped).
// Keys come from the constraints packet when given. With boCache the local
// structure is then brought up to date (UpdateMSDECache). Raises on a bad
// packet or a failing statement. The first form works on rdmPrincipal's
// connection.
void ConvertTableStructMSDE(const QByteArray &estrutura, const QByteArray &restricoes, bool boCache);
void ConvertTableStructMSDE(TADOConnection &connection, const QByteArray &estrutura,
                            const QByteArray &restricoes, bool boCache);
