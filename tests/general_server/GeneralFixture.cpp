/*
 * Shared seed data and packet helpers for the general-server tests. GeneralDbTest seeds, per
 * engine, a consumer of CLI01 with four balance families, branch settings, and receipt types. The
 * tests add balances with DefineSaldo, build spending packets with PacoteGastos, and read loan
 * packets back as "D|C family amount" lines with LinhasEmprestimo.
 */
#include "tests/general_server/GeneralFixture.h"

#include "common/SalePackets.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"

namespace {
// Converts from UTF-8 so the accented family and client names are stored intact.
QString S(const char *t) { return QString::fromUtf8(t); }
}  // namespace

// The third column of each family is its priority order. 004 shares 002's priority, which the
// SamePriorityNeverLends case relies on. The transfer kinds are inserted as 020 before 010, so a
// lookup by code and a lookup by insertion order would choose differently.
void CriaConsumidorComFamilias(TADOConnection &c)
{
    c.Execute("INSERT INTO CLIENTE (CDCLIENTE, NMFANTCLIE) VALUES ('CLI01', 'Metalúrgica Sul')");
    c.Execute("INSERT INTO CONSUMIDOR (CDCLIENTE, CDCONSUMIDOR, NMCONSUMIDOR, IDSITCONSUMI) "
              "VALUES ('CLI01', 'CONS01', 'Ana Souza', '1')");
    const char *familias[][3] = {{"001", "Refeição", "001"}, {"002", "Lanche", "002"},
                                 {"003", "Bebida", "003"}, {"004", "Sobremesa", "002"}};
    for (const auto &f : familias) {
        c.Execute("INSERT INTO FAMILIASALDO (CDFAMILISALD, NMFAMILISALD) VALUES (:F, :N)",
                  {{"F", S(f[0])}, {"N", S(f[1])}});
        c.Execute("INSERT INTO FAMSALDOFILI (CDFILIAL, CDFAMILISALD, NRORDAPRSALD, IDSALDNEGFAM) "
                  "VALUES ('0001', :F, :O, 'N')",
                  {{"F", S(f[0])}, {"O", S(f[2])}});
    }
    // Another branch's settings must not leak into branch 0001.
    c.Execute("INSERT INTO FAMSALDOFILI (CDFILIAL, CDFAMILISALD, NRORDAPRSALD, VRCONSDIAFAM, IDSALDNEGFAM) "
              "VALUES ('0002', '001', '001', 0, 'S')");
    for (const char *t : {"020", "010"})
        c.Execute("INSERT INTO TIPORECE (CDTIPORECE, NMTIPORECE, IDTIPORECE) VALUES (:T, 'Transferência', 'A')",
                  {{"T", S(t)}});
    c.Execute("INSERT INTO TIPORECE (CDTIPORECE, NMTIPORECE, IDTIPORECE) VALUES ('009', 'Crédito', '9')");
}

// Seeds a balance together with a matching credit extract dated yesterday at 09:00. The credit
// carries a deposit number and falls outside today, so it never counts toward today's daily
// spending.
void DefineSaldo(TADOConnection &c, const QString &familia, double saldo)
{
    c.Execute("INSERT INTO SALDOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, VRSALDCONFAM) "
              "VALUES ('CLI01', 'CONS01', :F, :V)",
              {{"F", familia}, {"V", saldo}});
    c.Execute("INSERT INTO EXTRATOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, DTMOVEXTCONS, NRSEQMOVEXT, "
              "IDTPMOVEXT, VRMOVEXTCONS, VRSALDCONEXT, NRDEPOSICONS) "
              "VALUES ('CLI01', 'CONS01', :F, :D, '001', 'C', :V, :V, '1')",
              {{"F", familia}, {"V", saldo},
               {"D", QDateTime(QDate::currentDate().addDays(-1), QTime(9, 0, 0))}});
}

// A spending packet with one row per family. VRSALDCONFAM holds the amount to spend, not a
// balance.
QByteArray PacoteGastos(const QList<QPair<QString, double>> &linhas)
{
    TClientDataSet cds;
    SalePackets::CriaFamiliaSaldo(cds);
    for (const auto &l : linhas)
        SalePackets::AddRow(cds, {{"CDFAMILISALD", l.first}, {"VRSALDCONFAM", l.second}});
    return cds.Data();
}

// One line per packet row, with the amount at two decimals, for example "D 001 6.00". Rows keep
// the packet's order.
QStringList LinhasEmprestimo(const QByteArray &pacote)
{
    QStringList r;
    TClientDataSet cds;
    cds.SetData(pacote);
    for (cds.First(); !cds.Eof(); cds.Next())
        r << QStringLiteral("%1 %2 %3").arg(cds.FieldByName("IDTPMOVEXT").AsString(),
                                           cds.FieldByName("CDFAMILISALD").AsString(),
                                           QString::number(cds.FieldByName("VRMOVEXTCONS").AsFloat(), 'f', 2));
    return r;
}

QDateTime Hoje(int hora, int minuto, int segundo)
{
    return QDateTime(QDate::currentDate(), QTime(hora, minuto, segundo));
}

// Skipped engines return before any seeding. Otherwise every test starts with the consumer and
// families in place.
void GeneralDbTest::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    CriaConsumidorComFamilias(Live());
}
