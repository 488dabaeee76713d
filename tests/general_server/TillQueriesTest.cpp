/*
 * Checks till-side queries and updates for each engine: open shifts and a till's store, tables in
 * use and their tab surcharges, registering a consumer, a consumer's spending in a meal service
 * today, and recomputing a consumer's debit balances from a date. Each test inserts its own rows
 * through Exec on top of the general fixture. It then calls one server function and reads the
 * result packet or value back, using Coluna for single columns and Count or Scalar for the table
 * contents.
 */
#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "tests/general_server/GeneralFixture.h"

#include <cmath>

namespace {

// Gathers one field from every row in packet order. It does not check the result kind, so callers
// check IsPacket themselves where it matters.
QStringList Coluna(const TServerResult &r, const char *campo)
{
    QStringList v;
    TClientDataSet cds;
    cds.SetData(r.AsPacket());
    for (cds.First(); !cds.Eof(); cds.Next())
        v << cds.FieldByName(campo).AsString();
    return v;
}

class TillQueriesTest : public GeneralDbTest
{
};

TEST_P(TillQueriesTest, OpenShiftsAndStoreOfATill)
{
    // Till 001 belongs to store 0003. That is the name the open-shift rows carry and the store
    // getCxLoja returns.
    Exec("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, NMCAIXA, CDLOJA) VALUES ('0001', '001', 'Caixa 1', '0003')");
    const QDateTime hoje(QDate(2026, 3, 10), QTime(8, 0, 0)), ontem(QDate(2026, 3, 9), QTime(8, 0, 0));
    // Two shifts have no closing date (yesterday's by operator 7, today's by operator 8), and an
    // older one is closed. Only the open ones come back, oldest first.
    Exec("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, CDOPERABER) VALUES ('0001', '001', :D, '000000000007')",
         {{"D", ontem}});
    Exec("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, CDOPERABER) VALUES ('0001', '001', :D, '000000000008')",
         {{"D", hoje}});
    Exec("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, DTFECHCAIX) VALUES ('0001', '001', :D, :D)",
         {{"D", ontem.addDays(-1)}});

    const TServerResult abertos = getCaixaAberto("0001", "001");
    ASSERT_TRUE(abertos.IsPacket()) << abertos.ErrorText().toStdString();
    EXPECT_EQ(Coluna(abertos, "CDOPERABER"), (QStringList{"000000000007", "000000000008"}));
    EXPECT_EQ(Coluna(abertos, "NMCAIXA"), (QStringList{"Caixa 1", "Caixa 1"}));
    // Given today's 8:00 opening, only the open shift opened before it, yesterday's, is returned;
    // the one opened at exactly that time is not.
    EXPECT_EQ(Coluna(getCaixaAberMsde("0001", "001", hoje), "CDOPERABER"), QStringList{"000000000007"});

    EXPECT_EQ(getCxLoja("0001", "001").AsString(), "0003");
    // An unknown till still gives a value result, holding an empty string, not an error.
    const TServerResult semCaixa = getCxLoja("0001", "009");
    EXPECT_TRUE(semCaixa.IsValue());
    EXPECT_EQ(semCaixa.AsString(), "");
}

TEST_P(TillQueriesTest, TablesInUseAndSurchargesOfExactlyTheListedTables)
{
    // Number and state pairs. "01" and "102" are text that sits inside "0102" and "0200", which
    // tests matching of whole listed numbers.
    const char *mesas[][2] = {{"0102", "O"}, {"0103", "S"}, {"01", "O"}, {"102", "R"}, {"0200", "D"}};
    // Powers of two make every sum show exactly which tabs it counted: 0102 has 1+2, 0103 has 4+8,
    // 01 has 16+32, 102 has 64+128 and 0200 has 256+512.
    double acrescimo = 1.0;
    int n = 1;
    for (const auto &m : mesas) {
        Exec("INSERT INTO MESA (CDFILIAL, CDLOJA, NRMESA, IDSTMESAAUX) VALUES ('0001', '0001', :M, :S)",
             {{"M", QString(m[0])}, {"S", QString(m[1])}});
        // One sale per table, numbered 0000000001 to 0000000005.
        const QString venda = QString::number(n).rightJustified(10, '0');
        Exec("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, CDLOJA, NRMESA) VALUES ('0001', :V, '0001', :M)",
             {{"V", venda}, {"M", QString(m[0])}});
        // Two tabs on each table: 1+2, 4+8, 16+32, ...
        for (int t = 0; t < 2; ++t) {
            Exec("INSERT INTO COMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, CDLOJA, VRACRCOMANDA) "
                 "VALUES ('0001', :V, :C, '0001', :A)",
                 {{"V", venda}, {"C", QString::number(n * 10 + t)}, {"A", acrescimo}});
            acrescimo *= 2;
        }
        ++n;
    }
    // Table 0200, in state D, is left out. The rest come back in text order, so "01" sorts before
    // "0102" and "102" last.
    EXPECT_EQ(Coluna(getMesas("0001", "0001"), "NRMESA"), (QStringList{"01", "0102", "0103", "102"}));

    // Each call must give a packet of exactly one row, and the sum is rounded to a whole number
    // for comparison.
    auto soma = [&](const QString &lista, const QString &todas) {
        const TServerResult r = getAcres("0001", "0001", lista, todas);
        EXPECT_TRUE(r.IsPacket()) << r.ErrorText().toStdString();
        TClientDataSet cds;
        cds.SetData(r.AsPacket());
        EXPECT_EQ(cds.RecordCount(), 1);
        return std::llround(cds.FieldByName("VRACRCOMANDA").AsFloat());
    };
    // Tables "01" and "102" occur inside the text but are not listed.
    EXPECT_EQ(soma("0102_0103_", "N"), 1 + 2 + 4 + 8);
    // Commas also separate, and an empty flag acts like N. Table 0200 counts here although
    // getMesas leaves it out: 12 + 768 = 780.
    EXPECT_EQ(soma("0103,0200", ""), 4 + 8 + 256 + 512);
    // Flag T ignores the list and sums all ten tabs: 2^10 - 1 = 1023.
    EXPECT_EQ(soma("", "T"), 1023);
    // An empty list without T still gives one row, with a sum of 0.
    EXPECT_EQ(soma("", "N"), 0);
    EXPECT_EQ(soma("0999_", "N"), 0);
}

TEST_P(TillQueriesTest, ConsumerRegisteredAtTheTill)
{
    // Flag "1" creates the consumer in LOCAL mode. The empty second phone is stored as NULL, and
    // the row is marked 'I' where SERVIDOR mode marks it 'S'.
    const TServerResult novo = setGravaConsumidor("CLI01", "Bruno Lima", "CONS02", "778899", "CC01", "01",
                                                  "123456789", "12345678909", "5133334444", "",
                                                  "LOCAL", "1");
    ASSERT_TRUE(novo.IsValue()) << novo.ErrorText().toStdString();
    EXPECT_TRUE(novo.AsValue().toBool());
    EXPECT_EQ(Count("CONSUMIDOR", "CDCONSUMIDOR = 'CONS02' AND NMCONSUMIDOR = 'Bruno Lima' AND IDSITCONSUMI = '1' "
                                  "AND CDIDCONSUMID = '778899' AND CDCCUSCLIE = 'CC01' AND CDTIPOCONS = '01' "
                                  "AND NRRGCONSUMID = '123456789' AND NRCPFRESPCON = '12345678909' "
                                  "AND NRTELECONS = '5133334444' AND NRTELE2CONS IS NULL AND IDCONSUMIDOR = 'C' "
                                  "AND IDATUCONSUMI = 'I' AND DTULTATUCSUM IS NOT NULL AND CDSENHACONS IS NULL"),
              1);
    ASSERT_TRUE(setGravaConsumidor("CLI01", "Carla", "CONS03", "", "", "", "", "", "", "", "SERVIDOR", "1").IsValue());
    EXPECT_EQ(Count("CONSUMIDOR", "CDCONSUMIDOR = 'CONS03' AND IDATUCONSUMI = 'S'"), 1);

    // Any other flag changes only the taxpayer number.
    ASSERT_TRUE(setGravaConsumidor("CLI01", "Outro Nome", "CONS02", "1", "2", "3", "4", "98765432100", "5", "6",
                                   "LOCAL", "0").IsValue());
    EXPECT_EQ(Count("CONSUMIDOR", "CDCONSUMIDOR = 'CONS02' AND NMCONSUMIDOR = 'Bruno Lima' "
                                  "AND NRCPFRESPCON = '98765432100' AND IDATUCONSUMI = 'A' AND CDIDCONSUMID = '778899'"),
              1);
    // A repeated consumer and an unknown one are errors, not success.
    EXPECT_TRUE(setGravaConsumidor("CLI01", "X", "CONS02", "", "", "", "", "", "", "", "LOCAL", "1").IsError());
    EXPECT_TRUE(setGravaConsumidor("CLI01", "", "NINGUEM", "", "", "", "", "1", "", "", "LOCAL", "2").IsError());
}

TEST_P(TillQueriesTest, TodaysProductAndSpendingOfAConsumerInAMealService)
{
    // One entry per item. Consecutive entries with the same number share one VENDA header.
    struct TVenda
    {
        const char *numero, *servico, *situacao;
        QDate dia;
        const char *produto;
        double qt, unitario, acrescimo, desconto;
    };
    const QDate hoje = QDate::currentDate();
    const TVenda vendas[] = {
        {"0000000001", "ALM", "O", hoje, "P1", 2, 10, 1, 0.5},
        {"0000000002", "ALM", "O", hoje, "P1", 1.5, 4, 0, 0},
        {"0000000002", "ALM", "O", hoje, "P2", 1, 3, 0, 0},
        {"0000000003", "JAN", "O", hoje, "P1", 7, 1, 0, 0},           // another service
        {"0000000004", "ALM", "C", hoje, "P1", 7, 1, 0, 0},           // cancelled
        {"0000000005", "ALM", "O", hoje.addDays(-1), "P1", 7, 1, 0, 0},  // yesterday
    };
    int item = 0;
    QString anterior;
    for (const TVenda &v : vendas) {
        // A header is written only when the number changes, so items of one sale must be adjacent
        // in the table.
        if (anterior != v.numero)
            Exec("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, CDCLIENTE, CDCONSUMIDOR, DTENTRVENDA, "
                 "CDSERVFILI, IDSITUVENDA) VALUES ('0001', '001', :N, 'CLI01', 'CONS01', :D, :S, :T)",
                 {{"N", QString(v.numero)}, {"D", v.dia}, {"S", QString(v.servico)}, {"T", QString(v.situacao)}});
        anterior = v.numero;
        // Item numbers run 001, 002, ... across all sales, not per sale.
        Exec("INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, "
             "VRUNITVEND, VRACRITVEND, VRDESITVEND) VALUES ('0001', '001', :N, :I, :P, :Q, :U, :A, :X)",
             {{"N", QString(v.numero)}, {"I", QString::number(++item).rightJustified(3, '0')},
              {"P", QString(v.produto)}, {"Q", v.qt}, {"U", v.unitario}, {"A", v.acrescimo}, {"X", v.desconto}});
    }
    const TServerResult qt = getProdVenDiaServ("0001", "CLI01", "CONS01", "P1", "ALM");
    ASSERT_TRUE(qt.IsValue()) << qt.ErrorText().toStdString();
    // Only today's open ALM sales count: 2 + 1.5. The 7 units of the JAN, cancelled and
    // yesterday's sales are all excluded.
    EXPECT_DOUBLE_EQ(qt.AsValue().toDouble(), 3.5);
    const TServerResult total = getGtDiaServ("0001", "CLI01", "CONS01", "ALM");
    ASSERT_TRUE(total.IsValue()) << total.ErrorText().toStdString();
    // Item totals are quantity × unit + surcharge - discount: 2×10 + 1 - 0.5 = 20.5, then 1.5×4 =
    // 6 and 1×3 = 3, for 29.5.
    EXPECT_NEAR(total.AsValue().toDouble(), 20 + 1 - 0.5 + 6 + 3, 1e-9);
    // An unknown product, and a consumer without sales, give 0 as a value rather than an error.
    EXPECT_DOUBLE_EQ(getProdVenDiaServ("0001", "CLI01", "CONS01", "P9", "ALM").AsValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(getGtDiaServ("0001", "CLI01", "CONS02", "ALM").AsValue().toDouble(), 0.0);
}

TEST_P(TillQueriesTest, DebitAccountIsRecomputedFromTheDate)
{
    const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0)), t1 = t0.addDays(1), t2 = t0.addDays(2);
    const struct
    {
        const char *nr;
        QDateTime quando;
        const char *tipo;
        double valor;
    } movs[] = {{"0000000001", t0, "C", 100}, {"0000000002", t1, "D", 30}, {"0000000003", t2, "D", 20}};
    for (const auto &m : movs)
        Exec("INSERT INTO MOVICLIE (CDCLIENTE, NRSEQMOVCLI, CDCONSUMIDOR, VRMOVCLI, DTMOVCLI, IDTIPMOCVLI, "
             "VRSALDOCONS, VRMOVPESCONS, VRSALDPECONS) VALUES ('CLI01', :N, 'CONS01', :V, :D, :T, 0, 0, 0)",
             {{"N", QString(m.nr)}, {"V", m.valor}, {"D", m.quando}, {"T", QString(m.tipo)}});
    // Recomputed from t0: 100 - 30 - 20 = 50 on the last movement, and all three rows get operator
    // 000000000009.
    EXPECT_TRUE(setAtualizaDebCons("0001", "CLI01", "CONS01", "000000000009", t0).IsEmpty());
    EXPECT_EQ(std::llround(Scalar("SELECT VRSALDOCONS FROM MOVICLIE WHERE NRSEQMOVCLI = '0000000003'").toDouble()), 50);
    EXPECT_EQ(Count("MOVICLIE", "CDOPERECSALD = '000000000009'"), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, TillQueriesTest, DbEngines, DbEngineParamName);

}  // namespace
