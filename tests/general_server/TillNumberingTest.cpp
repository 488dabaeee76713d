/*
 * Checks the till numbering counters for each engine: the first receipt of the day per till, the
 * sale numbers of cash and consumer sales, and numbering inside a given range per prefix. Each
 * test calls a server function and then reads the counter it should have left, through Contador.
 * Contador asks a fresh counter object for its current value by full name, so the check does not
 * go through the function under test.
 */
#include "common/Srv_Zov00000.h"
#include "runtime/Zov_proximocodigo.h"
#include "tests/general_server/GeneralFixture.h"

namespace {

class TillNumberingTest : public GeneralDbTest
{
protected:
    static qint64 Contador(const QString &nome) { return TdtmZovProxCodigo().ContadorAtual(nome); }
};

TEST_P(TillNumberingTest, FirstReceiptOfTheDayIsKeptUnderItsWholeName)
{
    // Branch 0001, till 001 and this date give the counter name "CUPINICIAL000100110/03/2026".
    const QDateTime dia(QDate(2026, 3, 10), QTime(14, 5));
    ASSERT_TRUE(setGravaCupomInicial("0001", "001", "4512", dia).IsEmpty());
    // A later receipt on the same day leaves 4512, the day's first, in place.
    ASSERT_TRUE(setGravaCupomInicial("0001", "001", "4530", dia.addSecs(3600)).IsEmpty());
    ASSERT_TRUE(setGravaCupomInicial("0001", "001", "4600", dia.addDays(1)).IsEmpty());
    ASSERT_TRUE(setGravaCupomInicial("0001", "002", "77", dia).IsEmpty());
    // Names of 27 characters: a name cut to 16 would mix days and tills.
    EXPECT_EQ(Contador("CUPINICIAL000100110/03/2026"), 4512);
    EXPECT_EQ(Contador("CUPINICIAL000100111/03/2026"), 4600);
    EXPECT_EQ(Contador("CUPINICIAL000100210/03/2026"), 77);
    // A receipt number that is not numeric gives an error result.
    EXPECT_TRUE(setGravaCupomInicial("0001", "001", "COO?", dia.addDays(2)).IsError());
}

TEST_P(TillNumberingTest, CashSalesRecordTheDaysFirstNumberAndConsumerSalesCountApart)
{
    // Built with today's date because setNrVendaNFisc is called without a date and the counter it
    // fills carries the current day.
    const QString primeiroDoDia = "VENDAVISTAPRIM0001001" + QDate::currentDate().toString("dd/MM/yyyy");
    const TServerResult consumidor = setNrVendaNFisc("0001", "001", "C");
    ASSERT_TRUE(consumidor.IsValue()) << consumidor.ErrorText().toStdString();
    // A consumer sale ("C") does not set the day's first cash number, so this counter stays at -1.
    EXPECT_EQ(Contador(primeiroDoDia), -1);

    const TServerResult a = setNrVendaNFisc("0001", "001", "");
    const TServerResult b = setNrVendaNFisc("0001", "001", "");
    ASSERT_TRUE(a.IsValue() && b.IsValue());
    // Cash numbers are ten characters long, and consecutive calls rise by one.
    EXPECT_EQ(a.AsString().size(), 10);
    EXPECT_EQ(b.AsString().toLongLong(), a.AsString().toLongLong() + 1);
    EXPECT_EQ(Contador(primeiroDoDia), a.AsString().toLongLong());

    const TServerResult c = setNrVendaNFisc("0001", "001", "C");
    // The consumer sequence goes on apart from cash sales: c is consumidor + 1 although two cash
    // sales came in between.
    EXPECT_EQ(c.AsString().toLongLong(), consumidor.AsString().toLongLong() + 1);
    EXPECT_EQ(Contador(primeiroDoDia), a.AsString().toLongLong());
}

TEST_P(TillNumberingTest, ColombianRange)
{
    // The steps run in order against the counter left by the steps before them, so reordering them
    // changes the expected replies.
    struct TPasso
    {
        const char *prefixo, *primeiro, *ultimo;
        const char *resposta;  // a number compares as a number
        qint64 contador;       // after the call
    };
    const TPasso passos[] = {
        {"FV", "1001", "1003", "1001", 1001},      // new till: the range's first
        {"FV", "1001", "1003", "1002", 1002},      // inside
        {"FV", "1001", "1003", "1003", 1003},      // at the last
        {"FV", "1001", "1003", "CUPINV", 1003},    // beyond
        {"FV", "1001", "1003", "CUPINV", 1003},    // and stays so
        {"FV", "1004", "1010", "1004", 1004},      // next range starts right after: N = F is given
        {"FV", "2001", "2999", "2001", 2001},      // a range above the counter
        {"FV", "2001", "2999", "2002", 2002},
        {"NC", "1", "5", "1", 1},                  // another prefix counts apart
    };
    for (const TPasso &p : passos) {
        SCOPED_TRACE(std::string(p.prefixo) + " " + p.primeiro + "-" + p.ultimo);
        const TServerResult r = getPrxVendaColombia("0001", "001", p.prefixo, p.primeiro, p.ultimo);
        ASSERT_TRUE(r.IsValue());
        if (QString(p.resposta) == "CUPINV")
            EXPECT_EQ(r.AsString(), "CUPINV");
        else
            EXPECT_EQ(r.AsString().toLongLong(), QString(p.resposta).toLongLong());
        // The counter name is "VENDACOLOMBIA" followed by branch, till and prefix, for example
        // "VENDACOLOMBIA0001001FV".
        EXPECT_EQ(Contador(QString("VENDACOLOMBIA0001001") + p.prefixo), p.contador);
    }
    // A non-numeric range start throws instead of returning an error result.
    EXPECT_THROW(getPrxVendaColombia("0001", "001", "FV", "x", "9"), std::exception);
}

INSTANTIATE_TEST_SUITE_P(Engines, TillNumberingTest, DbEngines, DbEngineParamName);

}  // namespace
