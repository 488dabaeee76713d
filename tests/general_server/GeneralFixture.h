// A consumer with balance families for the general server tests: client
// "CLI01", consumer "CONS01" (active) of branch "0001", families 001
// Refeição, 002 Lanche, 003 Bebida (priority orders "001".."003") and 004
// Sobremesa sharing order "002"; no balances, no limits. Payment kinds "020"
// and "010" are internal transfers ("A"), "009" a consumer credit.
#pragma once

#include "platform/ServerResult.h"
#include "tests/db/DbFixture.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TADOConnection;

void CriaConsumidorComFamilias(TADOConnection &c);
// Sets the consumer's balance in a family (SALDOCONS and a statement credit
// of yesterday that the balance evolution starts from).
void DefineSaldo(TADOConnection &c, const QString &familia, double saldo);

// The spending packet of a consumer sale: (family, amount) rows.
QByteArray PacoteGastos(const QList<QPair<QString, double>> &linhas);
// The rows of a loans packet as "D 001 6.00" (kind, family, amount).
QStringList LinhasEmprestimo(const QByteArray &pacote);

// Today at the given time (statement rows that count as today's spending).
QDateTime Hoje(int hora = 0, int minuto = 0, int segundo = 1);

class GeneralDbTest : public DbFixture
{
protected:
    void SetUp() override;
    static QDateTime Abertura() { return QDateTime(QDate(2026, 3, 10), QTime(8, 0, 0)); }
};
