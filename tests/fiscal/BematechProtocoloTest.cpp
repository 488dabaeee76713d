// Return analysis of the BemaFI32 family, the MP-20 command sender and the
// amount reader.
#include "FiscalFixture.h"

#include <QElapsedTimer>

namespace {

// State of the fake status reader: the read result, then the ACK, ST1 and ST2 bytes it reports.
int g_leitura = 1, g_ack = 6, g_st1 = 0, g_st2 = 0;
int g_cancelou = 0;
int g_fimTef = 0;

int Status(int *ack, int *st1, int *st2)
{
    *ack = g_ack;
    *st1 = g_st1;
    *st2 = g_st2;
    return g_leitura;
}
// Counts cancellations and clears ST1 bit 2, so a later status read sees the receipt closed.
int Cancela()
{
    ++g_cancelou;
    g_st1 &= ~2;
    return 1;
}
// Counts TEF-mode endings; each dialog must be preceded by one.
int FimTef()
{
    ++g_fimTef;
    return 1;
}

// Selects model 18 and binds the three fakes after the base setup, which must run first, and
// zeroes their counters.
class BematechAnalise : public FiscalFixture
{
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        IdTipoImpFis = 18;
        Bematech_FI_RetornoImpressora = &Status;
        Bematech_FI_CancelaCupom = &Cancela;
        Bematech_FI_FinalizaModoTEF = &FimTef;
        g_cancelou = g_fimTef = 0;
    }
};

// One AnalisaRetorno case: the return code, the fake status values, the show/cancel/low-paper
// flags, the expected result, the dialog count, a log line and the expected cancellations.
struct TCasoAnalise
{
    const char *nome;
    int codigo, leitura, ack, st1, st2;
    bool mostra, cancela, poucoPapel;
    bool resultado;
    int dialogos;
    const char *logado;  // a line the log must hold ("" none)
    int cancelou;
};

// Traced rows: a positive unlisted code passes. ACK 21 fails. ST1 2 still passes, and cancels once
// only when asked. ST1 64 passes, with a dialog only when poucoPapel is set. ST1 130 (paper out
// plus the receipt bit) fails. Code -3 with ST2 16 shows two dialogs.
const TCasoAnalise kCasos[] = {
    {"done, clean", 1, 1, 6, 0, 0, true, false, false, true, 0, "", 0},
    {"unlisted positive code", 5, 1, 6, 0, 0, true, false, false, true, 0, "", 0},
    {"no answer, quiet", 0, 1, 6, 0, 0, false, false, false, false, 0, "ERRO!!! Erro de comunicação.", 0},
    {"no answer, shown", 0, 1, 6, 0, 0, true, false, false, false, 1, "ERRO!!! Erro de comunicação.", 0},
    {"INTPOS file", -18, 1, 6, 0, 0, true, false, false, false, 1, "ERRO!!! Não foi possível abrir arquivo INTPOS.001.", 0},
    {"fiscal memory write", -8, 1, 6, 0, 0, true, false, false, false, 1, "ERRO!!! Erro de gravação na memória fiscal.", 0},
    {"status unreadable", 1, 0, 6, 0, 0, true, false, false, false, 1, "ERRO!!! Ret recebido", 0},
    {"NAK", 1, 1, 21, 0, 0, false, false, false, false, 0, "ERRO!!! NAK recebido", 0},
    {"receipt open, kept", 1, 1, 6, 2, 0, true, false, false, true, 0, "ERRO!!! Cupom aberto.", 0},
    {"receipt open, cancelled", 1, 1, 6, 2, 0, false, true, false, true, 0, "ERRO!!! Cupom aberto.", 1},
    {"low paper, no warning", 1, 1, 6, 64, 0, true, false, false, true, 0, "ERRO!!! Impressora fiscal com pouco papel.", 0},
    {"low paper, warned", 1, 1, 6, 64, 0, true, false, true, true, 1, "ERRO!!! Impressora fiscal com pouco papel.", 0},
    {"paper out and receipt open", 1, 1, 6, 130, 0, true, false, false, false, 1, "ERRO!!! Impressora fiscal sem papel.", 0},
    {"command not executed, quiet", 1, 1, 6, 0, 1, false, false, false, false, 0, "ERRO!!! Comando não executado pela impressora fiscal.", 0},
    {"rate not programmed", -3, 1, 6, 0, 16, true, false, false, false, 2, "ERRO!!! Alíquota não programada na impressora fiscal.", 0},
};

} // namespace

TEST_F(BematechAnalise, CodesStatusBytesAndFlags)
{
    for (const TCasoAnalise &c : kCasos) {
        SCOPED_TRACE(c.nome);
        m_mensagens.clear();
        g_cancelou = g_fimTef = 0;
        g_leitura = c.leitura;
        g_ack = c.ack;
        g_st1 = c.st1;
        g_st2 = c.st2;
        // Only log text written by this call is inspected.
        const int antes = Log().size();
        // AnalisaRetorno must log this pending debug text and leave stImpDebug empty afterwards.
        stImpDebug = QStringLiteral("Bematech_FI_Teste : 1");
        EXPECT_EQ(AnalisaRetorno(c.codigo, c.mostra, c.cancela, c.poucoPapel), c.resultado);
        EXPECT_EQ(int(m_mensagens.size()), c.dialogos) << Textos().join(" | ").toStdString();
        EXPECT_EQ(g_fimTef, c.dialogos);  // TEF mode ended before each dialog
        const QString novo = Log().mid(antes);
        EXPECT_TRUE(novo.contains(QStringLiteral("Bematech_FI_Teste : 1")));
        if (*c.logado)
            EXPECT_TRUE(novo.contains(QString::fromUtf8(c.logado))) << novo.toStdString();
        else
            EXPECT_FALSE(novo.contains(QStringLiteral("ERRO!!!"))) << novo.toStdString();
        EXPECT_EQ(g_cancelou, c.cancelou);
        EXPECT_TRUE(stImpDebug.isEmpty());
    }
}

// With ST1 16 the check fails both times, but only the call with its first argument true logs and
// shows the error.
TEST_F(BematechAnalise, StatusCheckLogsOnlyWhatItShows)
{
    g_leitura = 1;
    g_ack = 6;
    g_st1 = 16;
    g_st2 = 0;
    EXPECT_FALSE(ImpressoraOK(false, false, false));
    EXPECT_FALSE(Log().contains(QStringLiteral("Impressora fiscal com erro.")));
    EXPECT_FALSE(ImpressoraOK(true, false, false));
    EXPECT_TRUE(Log().contains(QStringLiteral("ERRO!!! Impressora fiscal com erro.")));
    EXPECT_EQ(Textos(), QStringList{QStringLiteral("Impressora fiscal com erro.")});
}

// With a comma, dots are thousands separators. Without separators the last two digits are cents,
// so "123456" reads 1234.56. Surrounding spaces are ignored.
TEST(BematechValor, AmountsWithOrWithoutSeparatorsReadAsCents)
{
    EXPECT_DOUBLE_EQ(GetValue(QStringLiteral(" 12,34 ")), 12.34);
    EXPECT_DOUBLE_EQ(GetValue(QStringLiteral("1.000,00")), 1000.0);
    EXPECT_DOUBLE_EQ(GetValue(QStringLiteral("1.234,56")), 1234.56);
    EXPECT_DOUBLE_EQ(GetValue(QStringLiteral("123456")), 1234.56);
    EXPECT_DOUBLE_EQ(GetValue(QStringLiteral("000000000000000000")), 0.0);
}

// A frame is ESC, then the command and the parameters each followed by '|', then ESC, with no
// length or checksum. The third argument counts: 0 keeps the one parameter, -1 has none, and 1
// with three parameters drops the "x".
TEST(BematechComando, FrameHasNoLengthAndNoChecksum)
{
    EXPECT_EQ(MontaComando_Bematech(QStringLiteral("35"), {QStringLiteral("27")}, 0), QStringLiteral("\x1b|35|27|\x1b"));
    EXPECT_EQ(MontaComando_Bematech(QStringLiteral("19"), {}, -1), QStringLiteral("\x1b|19|\x1b"));
    EXPECT_EQ(MontaComando_Bematech(QStringLiteral("40"), {QStringLiteral("03"), QStringLiteral("Relatorios"), QStringLiteral("x")}, 1),
              QStringLiteral("\x1b|40|03|Relatorios|\x1b"));
}

class BematechEnvio : public FiscalFixture
{
};

// While boComando is set a second send is refused before any log traffic. A normal send clears the
// flag when it ends.
TEST_F(BematechEnvio, NestedSendIsRefusedWithoutTraffic)
{
    ASSERT_TRUE(Inicia(1));
    const int antes = Log().size();
    boComando = true;
    EXPECT_FALSE(EnviaComando_Bematech(QStringLiteral("19"), {}, -1, true));
    boComando = false;
    EXPECT_EQ(Log().size(), antes);
    EXPECT_TRUE(EnviaComando_Bematech(QStringLiteral("19"), {}, -1, true));
    EXPECT_FALSE(boComando);
}

// Low paper is shown on command 00 but not on 19, and neither command fails because of it.
TEST_F(BematechEnvio, LowPaperIsShownOnOpeningAReceiptAndTheCommandStillSucceeds)
{
    ASSERT_TRUE(Inicia(1));
    Controle("Mp20fi32.dll", QStringLiteral("paper low"));
    EXPECT_TRUE(EnviaComando_Bematech(QStringLiteral("00"), {}, -1, true));
    EXPECT_EQ(Textos(), QStringList{QStringLiteral("Impressora fiscal com pouco papel.")});
    m_mensagens.clear();
    EXPECT_TRUE(EnviaComando_Bematech(QStringLiteral("19"), {}, -1, true));
    EXPECT_TRUE(m_mensagens.empty());
}

// ST1 64 keeps the printer busy. With a 300 ms bound the send gives up well within 5 s, shows an
// error and releases boComando.
TEST_F(BematechEnvio, BusyPrinterIsWaitedForOnlyUpToTheBound)
{
    ASSERT_TRUE(Inicia(1));
    SetLimiteEsperaComandoMs(300);
    Controle("Mp20fi32.dll", QStringLiteral("status 0 64"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(EnviaComando_Bematech(QStringLiteral("19"), {}, -1, true));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(Textos().contains(QStringLiteral("Erro ao enviar comando para a impressora.")));
    EXPECT_FALSE(boComando);
}

// Each paper question is a yes/no dialog: yes once, then no. The command fails without ever being
// logged as sent.
TEST_F(BematechEnvio, OperatorMayGiveUpWaitingForPaper)
{
    ASSERT_TRUE(Inicia(1));
    Controle("Mp20fi32.dll", QStringLiteral("paper out"));
    m_respostas = {true, false};  // paper "changed" once, then give up
    EXPECT_FALSE(EnviaComando_Bematech(QStringLiteral("00"), {}, -1, true));
    int perguntas = 0;
    for (const TMensagemVista &m : m_mensagens)
        perguntas += m.simNao ? 1 : 0;
    EXPECT_EQ(perguntas, 2);
    EXPECT_FALSE(boComando);
    EXPECT_FALSE(Log().contains(QStringLiteral("Comando : \x1b|00|\x1b")));
}
