// The fiscal day on the simulated Bematech printers: clock check, movement
// date, X reading, Z reduction and the day closed after it, supply and
// withdrawal, and the start-of-day check of the login.
#include "CupomFixture.h"

namespace {

// Fixture for the fiscal-day tests; it adds only a reset of the injected fiscal clock and a helper
// that parses ISO timestamps.
class BematechDia : public CupomFixture
{
protected:
    void TearDown() override
    {
        // Drops the clock override set through SetRelogioFiscal before the base teardown runs, so
        // a later test does not run at a fixed time.
        SetRelogioFiscal({});
        CupomFixture::TearDown();
    }
    // Parses an ISO 8601 text; a text Qt cannot parse yields an invalid QDateTime.
    static QDateTime Em(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
};

} // namespace

// Traced cases: the printer at 10:00 and now at 10:15 passes, while 10:16 fails, so fifteen
// minutes is the inclusive bound. A printer ahead of the clock fails. 11:00 against 10:00 fails
// because the hhnn values differ by 100. 23:59 against 00:01 on the next day fails although only
// two minutes apart.
TEST_F(BematechDia, ClockCheckAllowsFifteenMinutesOnTheSameDay)
{
    struct Caso
    {
        const char *impressora;  // ddmmyyhhnn as the printer answers
        const char *agora;
        bool ok;
    };
    const Caso casos[] = {
        {"1003251000", "2025-03-10T10:15:00", true},
        {"1003251000", "2025-03-10T10:16:00", false},
        {"1003251016", "2025-03-10T10:00:00", false},  // printer ahead
        {"1003251000", "2025-03-10T11:00:00", false},  // an hour reads as 100
        {"0903252359", "2025-03-10T00:01:00", false},  // two minutes, but another day
    };
    // Model 18 is the one whose ddmmyyhhnn answer VerificaData is checked against here.
    IdTipoImpFis = 18;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.impressora + std::string(" ") + c.agora);
        // The lambda captures c by reference; this holds because it is only called during the same
        // iteration.
        SetRelogioFiscal([&] { return Em(c.agora); });
        // Messages are cleared per case so Textos holds only the dialog of this case.
        m_mensagens.clear();
        QString texto = QString::fromLatin1(c.impressora);
        EXPECT_EQ(VerificaData(texto, false), c.ok);
        // A failed check must show exactly one dialog, the "Datadif" text; a passing one shows
        // none.
        EXPECT_EQ(Textos(), c.ok ? QStringList() : QStringList{MsgFiscal(QStringLiteral("Datadif"))});
    }
}

// The cases bound AnoJanela's window to anoAtual-49 through anoAtual+50. For 2025, 75 gives 2075
// and 76 gives 1976. Across the turn, 99 in 2100 gives 2099 and 0 in 2099 gives 2100.
TEST_F(BematechDia, MovementDateKeepsItsCenturyAcrossTheTurn)
{
    struct Caso
    {
        int yy, anoAtual, ano;
    };
    for (const Caso &c : {Caso{25, 2025, 2025}, Caso{99, 2025, 1999}, Caso{99, 2100, 2099}, Caso{0, 2099, 2100},
                          Caso{75, 2025, 2075}, Caso{76, 2025, 1976}}) {
        EXPECT_EQ(AnoJanela(c.yy, c.anoAtual), c.ano) << c.yy << " in " << c.anoAtual;
    }
    // On the first day of a century the movement of the last day of the old
    // one is still yesterday.
    IdTipoImpFis = 18;
    // At 01:00 on 2100-01-01, a stData of 311299 must become 2099-12-31, not 2199.
    SetRelogioFiscal([] { return QDateTime(QDate(2100, 1, 1), QTime(1, 0)); });
    stData = QStringLiteral("311299");
    // An empty printer-clock text still lets VerificaData succeed and set dtDate from stData
    // alone.
    QString semRelogio;
    EXPECT_TRUE(VerificaData(semRelogio, false));
    EXPECT_EQ(dtDate.date(), QDate(2099, 12, 31));
    // Model 23 gives stData as dd/MM/yyyy, so the four-digit year is taken as is. The clock in a
    // later year does not move it.
    IdTipoImpFis = 23;
    stData = QStringLiteral("03/07/2024");
    SetRelogioFiscal([] { return QDateTime(QDate(2025, 1, 1), QTime(9, 0)); });
    EXPECT_TRUE(VerificaData(semRelogio, false));
    EXPECT_EQ(dtDate.date(), QDate(2024, 7, 3));
}

// The movement date stays today with no movement, after a supply on the same day, and with no
// model selected.
TEST_F(BematechDia, MovementDateFromThePrinter)
{
    Prepara(18);
    // No movement yet: today.
    EXPECT_EQ(DataMoviFiscal().date(), QDate::currentDate());
    ASSERT_TRUE(Suprimento(10, false));
    EXPECT_EQ(DataMoviFiscal().date(), QDate::currentDate());
    IdTipoImpFis = 0;
    EXPECT_EQ(DataMoviFiscal().date(), QDate::currentDate());
}

TEST_F(BematechDia, XReadingOnBothFamilies)
{
    // Model 18 uses the BemaFI32 library and model 1 the MP-20 one. Each Prepara starts fresh, so
    // the X counter "clx" reads 1 after one reading.
    for (int modelo : {18, 1}) {
        SCOPED_TRACE(modelo);
        Prepara(modelo);
        EXPECT_TRUE(ImprimeLeituraX());
        EXPECT_EQ(Estado().value(QStringLiteral("clx")).toInt(), 1);
        EXPECT_TRUE(Papel().contains(QStringLiteral("LEITURA X")));
        EXPECT_TRUE(m_mensagens.empty()) << Textos().join('|').toStdString();
    }
    // A printer that refuses the reading: the operator is told.
    Controle("Mp20fi32.dll", QStringLiteral("paper out"));
    m_mensagens.clear();
    EXPECT_FALSE(Leitura_X(QString()));
    IdTipoImpFis = 12;
    EXPECT_FALSE(Leitura_X(QString()));
}

// Three items at 2.5 make 7.50. The reduction moves 750 cents into the last fiscal-memory entry,
// brings the day's gross back to 0 and raises crz to 1.
TEST_F(BematechDia, ZReductionClosesTheDayUntilTomorrow)
{
    for (int modelo : {18, 1}) {
        SCOPED_TRACE(modelo);
        Prepara(modelo);
        ASSERT_TRUE(Abre());
        ASSERT_TRUE(Vende(QStringLiteral("1"), QStringLiteral("01"), 3, 2.5));
        DefinePagamentos({{"E", "001", 7.5, 0}});
        ASSERT_TRUE(Fecha());
        ASSERT_TRUE(Reducao_Z(QString())) << Textos().join('|').toStdString();
        const QJsonObject e = Estado();
        EXPECT_EQ(e.value(QStringLiteral("crz")).toInt(), 1);
        const QJsonObject z = e.value(QStringLiteral("fiscalMemory")).toArray().last().toObject();
        EXPECT_EQ(Num(z.value(QStringLiteral("day")).toObject(), "gross"), 750);
        EXPECT_EQ(Dia("gross"), 0);
        if (modelo == 18) {
            // Only the BemaFI32 family records stDataCat as today's ddMMyy and can read back the
            // last reduction's data.
            EXPECT_EQ(stDataCat, QDate::currentDate().toString(QStringLiteral("ddMMyy")));
            QString dados;
            ASSERT_TRUE(DadosUltimaRedZ(dados));
            EXPECT_TRUE(dados.startsWith(QStringLiteral("0001,"))) << dados.toStdString();
        }

        // No sale until the printer's day turns.
        const int coo = e.value(QStringLiteral("coo")).toInt();
        EXPECT_FALSE(Abre());
        EXPECT_EQ(Estado().value(QStringLiteral("coo")).toInt(), coo);
        Controle(Biblioteca(modelo),
                 QStringLiteral("clock ") + QDateTime(QDate::currentDate().addDays(1), QTime(10, 0)).toString(Qt::ISODate));
        EXPECT_TRUE(Abre());
        EXPECT_EQ(DocAberto(), 1);
    }
}

// Amounts are in cents. On model 18 a supply of 0 prints nothing, while a withdrawal of 0 goes out
// as 0,01. Model 1 sends 0 as 1 cent both ways. It writes the amount as 14 zero-padded digits in a
// |25|SU| or |25|SA| frame.
TEST_F(BematechDia, SupplyAndWithdrawalOfZeroAndFifty)
{
    struct Caso
    {
        int modelo;
        bool sangria;
        double valor;
        qint64 registrado;  // cents the printer took
        const char *noLog;
    };
    const Caso casos[] = {
        {18, false, 0, 0, nullptr},  // nothing printed
        {18, false, 50, 5000, "Bematech_FI_Suprimento : 50,00 - Dinheiro"},
        {18, true, 0, 1, "Bematech_FI_Sangria : 0,01"},
        {18, true, 50, 5000, "Bematech_FI_Sangria : 50,00"},
        {1, false, 0, 1, "|25|SU|00000000000001|"},
        {1, false, 50, 5000, "|25|SU|00000000005000|"},
        {1, true, 0, 1, "|25|SA|00000000000001|"},
        {1, true, 50, 5000, "|25|SA|00000000005000|"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.modelo).arg(c.sangria).arg(c.valor).toStdString());
        Prepara(c.modelo);
        const int coo = Estado().value(QStringLiteral("coo")).toInt();
        EXPECT_TRUE(c.sangria ? Sangria(c.valor, nullptr) : Suprimento(c.valor, false));
        EXPECT_EQ(Dia(c.sangria ? "withdrawals" : "supplies"), c.registrado);
        // coo advances by one only when the printer registered an amount.
        EXPECT_EQ(Estado().value(QStringLiteral("coo")).toInt(), coo + (c.registrado ? 1 : 0));
        if (c.noLog) {
            EXPECT_TRUE(Log().contains(QString::fromLatin1(c.noLog))) << Log().toStdString();
        }
        EXPECT_TRUE(m_mensagens.empty()) << Textos().join('|').toStdString();
    }
}

TEST_F(BematechDia, RefusedSupplyTellsTheOperator)
{
    Prepara(18);
    // The simulated BemaFI32 library refuses commands from here on, so the supply fails and the
    // last dialog is the "ErroComando" text.
    Controle("BemaFI32.dll", QStringLiteral("paper out"));
    EXPECT_FALSE(Suprimento(50, false));
    EXPECT_EQ(Textos().last(), MsgFiscal(QStringLiteral("ErroComando")));
}

TEST_F(BematechDia, LoginOffersTheZReductionOfAnEarlierDay)
{
    // Both answers to the question are run. IniciaImpressora returns the operator's answer and
    // sets pendente to it; either way the system code is kept.
    for (bool confirma : {true, false}) {
        SCOPED_TRACE(confirma);
        Prepara(18);
        // A movement two days old, then the printer back on today's clock.
        Controle("BemaFI32.dll",
                 QStringLiteral("clock ") + QDateTime(QDate::currentDate().addDays(-2), QTime(12, 0)).toString(Qt::ISODate));
        ASSERT_TRUE(Suprimento(5, false));
        Controle("BemaFI32.dll", QStringLiteral("clock now"));
        ASSERT_TRUE(IniciaImp(true));
        // Queued answer for the yes/no dialog the login raises.
        m_respostas = {confirma};
        m_mensagens.clear();
        TClientDataSet aliquotas;
        // Output datasets the call may fill; they start as null.
        TClientDataSet *z = nullptr, *f = nullptr, *i = nullptr, *t = nullptr;
        bool pendente = false;
        EXPECT_EQ(IniciaImpressora(QStringLiteral("RES"), {}, {}, {}, nullptr, &aliquotas, pendente, z, f, i, t), confirma);
        EXPECT_EQ(pendente, confirma);
        EXPECT_EQ(Textos(), QStringList{MsgFiscal(QStringLiteral("DataFiscalAnterior"))});
        EXPECT_EQ(stSistema, QStringLiteral("RES"));
        if (confirma) {
            // The printer's rates, with the three fixed ones.
            EXPECT_EQ(aliquotas.RecordCount(), 5 + 3);
            ASSERT_TRUE(Reducao_Z(QString()));
            EXPECT_EQ(Estado().value(QStringLiteral("crz")).toInt(), 1);
        }
    }
}

// With yesterday's movement, IniciaImpressora at 01:30 asks nothing and succeeds. At 02:00 it asks
// once, and the queued "no" makes it fail, so 02:00 itself is already past the bound.
TEST_F(BematechDia, YesterdaysMovementIsCurrentUntilTwoInTheMorning)
{
    Prepara(18);
    const QDate hoje = QDate::currentDate();
    for (const auto &[hora, pergunta] : {std::pair{QTime(1, 30), false}, std::pair{QTime(2, 0), true}}) {
        SCOPED_TRACE(hora.toString().toStdString());
        SetRelogioFiscal([&] { return QDateTime(hoje, hora); });
        stDataAtu.clear();  // the printer clock is not what is tested here
        stData = hoje.addDays(-1).toString(QStringLiteral("ddMMyy"));
        m_mensagens.clear();
        m_respostas = {false};
        TClientDataSet *z = nullptr, *f = nullptr, *i = nullptr, *t = nullptr;
        bool pendente = false;
        EXPECT_EQ(IniciaImpressora(QStringLiteral("RES"), {}, {}, {}, nullptr, nullptr, pendente, z, f, i, t), !pergunta);
        EXPECT_EQ(Textos().size(), pergunta ? 1 : 0);
    }
}
