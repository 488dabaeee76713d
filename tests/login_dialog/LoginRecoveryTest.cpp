// What the login does around the operator: an interrupted sale found in the
// recovery files, the earlier day left open, the wait for the payment
// manager, the rights check, the supervisor dialog and the password age.
#include "common/SalePackets.h"
#include "platform/ClientDataSet.h"
#include "platform/Formatting.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "startup/Cli_Rev00001.h"
#include "startup/Cli_Rev00501.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Srv_Zov00001.h"
#include "support/ScreenHarness.h"
#include "tests/login_dialog/LoginFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, so the accented message texts the harness looks for match what the
// dialogs show.
QString S(const char *t) { return QString::fromUtf8(t); }

// --- recovery of an interrupted sale -----------------------------------------------

struct Item
{
    // Product code written to CDPRODUTO of the row.
    const char *produto;
    const char *registrado;  // IDPRODIMPFIS
    const char *cupom;       // NRCUPOMFIS
};

// Writes a packet file in the sale layout of SalePackets::DefineVenda, one row per item; every row
// gets the same opening and inclusion moments and a service charge of 1.5, so the recovery test
// can tell whether the charge was cleared.
void GravaItens(const QString &arquivo, const QList<Item> &itens)
{
    TClientDataSet cds;
    SalePackets::DefineVenda(cds.FieldDefs());
    // Added only when the sale layout lacks it, since adding a field name that already exists
    // raises EDatabaseError.
    if (cds.FieldDefs().IndexOf(S("DTINCLUSAO")) < 0)
        cds.FieldDefs().Add(S("DTINCLUSAO"), ftDateTime);  // the moment the sale screen keeps
    // The set must be created from the definitions before AddRow can append to it.
    cds.CreateDataSet();
    for (const Item &i : itens)
        SalePackets::AddRow(cds, {{S("CDPRODUTO"), S(i.produto)},
                                  {S("IDPRODIMPFIS"), S(i.registrado)},
                                  {S("NRCUPOMFIS"), S(i.cupom)},
                                  {S("DTABERCAIX"), QDateTime(QDate(2026, 12, 11), QTime(8, 0))},
                                  {S("DTINCLUSAO"), QDateTime(QDate(2026, 12, 11), QTime(8, 5))},
                                  {S("VRTXSERVICO"), 1.5}});
    cds.SaveToFile(arquivo);
}

struct CasoRecuperacao
{
    const char *nome;
    QList<Item> venda;       // empty: no sale file
    // The loop checks this flag, not the list, to decide whether the sale file is written at all.
    bool temVenda;
    QList<Item> cancelados;  // empty: no cancelled-items file
    bool temCancelados;
    int registradosVenda;    // rows of the first packet; -1: nothing recorded
    // Expected rows of the second packet; checked only when something was recorded.
    int registradosOutro;
};

// Adds nothing to LoginFixture; it gives the recovery and payment-manager tests their own suite,
// run for each engine of DbEngines at the end of the file.
class LoginRecovery : public LoginFixture
{
};

// All cases run in turn on one dialog, so each relies on the one before leaving no recovery file
// behind, which the last two checks of the loop assert.
TEST_P(LoginRecovery, RecoveryFilesAreRecordedAsTheCasesSayAndRemoved)
{
    const CasoRecuperacao casos[] = {
        {"both", {{"0000000001", "S", "000010"}, {"0000000002", "N", "000010"}}, true,
         {{"0000000003", "S", "000010"}}, true, 1, 1},
        {"sale only", {{"0000000001", "S", "000010"}}, true, {}, false, 1, 0},
        {"cancelled only", {}, false, {{"0000000003", "S", "000011"}}, true, 1, 0},
        // No item reached the printer, but a receipt was opened for the
        // cancelled ones: they are recorded as the sale.
        {"unregistered sale, cancelled with receipt", {{"0000000001", "N", ""}}, true,
         {{"0000000003", "S", "000012"}}, true, 1, 0},
        {"unregistered sale, cancelled without receipt", {{"0000000001", "N", ""}}, true,
         {{"0000000003", "S", ""}}, true, -1, 0},
    };
    // Opened without the start checks, so recovery runs only through the explicit RecuperaVenda
    // calls below.
    TfrmLogin &frm = Abre(false);
    for (const CasoRecuperacao &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arqVenda = DsDirCad() + S("cdsVenda.cds");
        const QString arqCancel = DsDirCad() + S("cdsItensCancelados.cds");
        if (c.temVenda)
            GravaItens(arqVenda, c.venda);
        if (c.temCancelados)
            GravaItens(arqCancel, c.cancelados);
        int linhas = -1, outras = -1;
        QString cupom;
        double taxa = -1;
        // Stands in for the recording of the recovered sale: it opens the two packets, counts
        // their rows, and keeps the receipt number and the service charge of the first packet's
        // first row, then answers with a sale number. In the "both" case the sale file holds two
        // items, only one of them registered, yet one row is expected in each packet.
        ServicosLogin().setCancelaCupom = [&](const QByteArray &v, const QByteArray &o, const QString &,
                                              const QDateTime &, const QString &, const QString &nr, const QString &,
                                              const QString &) {
            TClientDataSet a, b;
            a.SetData(v);
            b.SetData(o);
            linhas = a.RecordCount();
            outras = b.RecordCount();
            cupom = nr;
            a.First();
            taxa = a.FieldByName(S("VRTXSERVICO")).AsFloat();
            return TServerResult::Value(S("0000000042"));
        };
        frm.RecuperaVenda();
        EXPECT_EQ(linhas, c.registradosVenda);
        if (c.registradosVenda >= 0) {
            EXPECT_EQ(outras, c.registradosOutro);
            EXPECT_FALSE(cupom.isEmpty());
        }
        // Checked only where the sale's first item was registered ("S") and something was
        // recorded, which here means the "both" and "sale only" cases; GravaItens wrote 1.5, so 0
        // shows the charge was cleared.
        if (c.temVenda && c.registradosVenda >= 0 && c.venda.size() > 0 && QString(c.venda[0].registrado) == "S") {
            EXPECT_DOUBLE_EQ(taxa, 0.0);  // service charge cleared on the recovered items
        }
        // Both files go away in every case, including the one where nothing was recorded.
        EXPECT_FALSE(QFile::exists(arqVenda));
        EXPECT_FALSE(QFile::exists(arqCancel));
    }
}

TEST_P(LoginRecovery, RecoveredSaleIsWrittenByTheSaleWriter)
{
    // The till's record (its company) comes with the start checks.
    TfrmLogin &frm = Abre();
    // One cancelled item with a receipt and no sale file, as in the "cancelled only" case, but
    // with setCancelaCupom not replaced by this test.
    GravaItens(DsDirCad() + S("cdsItensCancelados.cds"), {{"0000000003", "S", "000011"}});
    // A result other than a sale number would show as a system error here.
    frm.RecuperaVenda();
    // The file's removal is the sign that recovery went through.
    EXPECT_FALSE(QFile::exists(DsDirCad() + S("cdsItensCancelados.cds")));
}

// --- earlier day -------------------------------------------------------------------

class LoginEarlierDay : public LoginFixture
{
protected:
    // Opens a shift at the given moment through Srv_Zov00001::setAbreCaixa, so the login finds an
    // open day older than the current one.
    void AbreTurno(const QDateTime &abertura)
    {
        const TServerResult r = Srv_Zov00001::setAbreCaixa(S("0001"), S("001"), DateTimeToStr(abertura),
                                                          S("000000000002"), QString(), QString(), QString(), 100,
                                                          S("001"), QString());
        // An ASSERT in a helper leaves only the helper; the calling test goes on, with the failure
        // already recorded.
        ASSERT_FALSE(r.IsError()) << r.ErrorText().toStdString();
    }
};

TEST_P(LoginEarlierDay, YesterdaysShiftMayWorkUntilTwo)
{
    const QDate hoje(2026, 12, 12);
    // The shift opens at 23:00 on the day before the one that ServicosLogin().Agora reports below.
    AbreTurno(QDateTime(hoje.addDays(-1), QTime(23, 0)));
    TfrmLogin &frm = Abre();
    // Starts true so the first call is seen to set it to false.
    bool fechou = true;

    ServicosLogin().Agora = [&] { return QDateTime(hoje, QTime(1, 59)); };
    // At 1:59 the earlier shift still counts as usable: no message is shown, the result is true
    // and nothing is closed.
    EXPECT_TRUE(frm.FechamentoCaixa(fechou));
    EXPECT_FALSE(fechou);

    // From 2:00 on the operator is asked to close the earlier day; answering No refuses the login.
    ServicosLogin().Agora = [&] { return QDateTime(hoje, QTime(2, 0)); };
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbNao"));
    EXPECT_FALSE(frm.FechamentoCaixa(fechou));
    EXPECT_TRUE(h.Verify());
    EXPECT_FALSE(fechou);
}

TEST_P(LoginEarlierDay, ClosingOperatorMustBeActiveAndKnowTheirPassword)
{
    // Three days back, so the earlier-day question comes whatever the hour.
    AbreTurno(QDateTime::currentDateTime().addDays(-3));
    // Operator 000000000003 is made inactive for the first refusal.
    Exec(S("UPDATE OPERADOR SET IDOPERATIVO = 'I' WHERE CDOPERADOR = '000000000003'"));
    TfrmLogin &frm = Abre();
    QStringList fechamentos;
    // Stands in for the closing: through the comma operator it records stOperadorLogin as it is at
    // the call, then returns "LOGIN".
    ServicosLogin().Fechamento = [&](TfrmLogin &) { return fechamentos << stOperadorLogin, S("LOGIN"); };
    bool fechou = false;
    {
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbSim"));
        // Operator code typed on the generic keyboard; the inactive operator is refused with no
        // password asked.
        h.Expect(S("TfrmTecladoGenerico")).Type(S("3\r"));
        h.Expect(S("TfrmMensagem"), S("inativo")).Click(S("tcbOk"));
        EXPECT_FALSE(frm.FechamentoCaixa(fechou));
        EXPECT_TRUE(h.Verify());
    }
    {
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbSim"));
        // Operator 1 followed by a wrong password; the closing is refused again.
        h.Expect(S("TfrmTecladoGenerico")).Type(S("1\r"));
        h.Expect(S("TfrmTecladoGenerico")).Type(S("9\r"));
        h.Expect(S("TfrmMensagem"), S("Senha informada está incorreta.")).Click(S("tcbOk"));
        EXPECT_FALSE(frm.FechamentoCaixa(fechou));
        EXPECT_TRUE(h.Verify());
    }
    // Neither refusal reached the closing.
    EXPECT_TRUE(fechamentos.isEmpty());
    {
        // Any valid operator of the branch closes it, not only who opened it.
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbSim"));
        h.Expect(S("TfrmTecladoGenerico")).Type(S("1\r"));
        h.Expect(S("TfrmTecladoGenerico")).Type(S("1234\r"));
        EXPECT_TRUE(frm.FechamentoCaixa(fechou));
        EXPECT_TRUE(h.Verify());
    }
    EXPECT_TRUE(fechou);
    // The closing ran once, with stOperadorLogin holding the code of operator 1, who identified on
    // the keyboard.
    EXPECT_EQ(fechamentos, QStringList{S("000000000001")});
}

// --- payment manager -----------------------------------------------------------------

TEST_P(LoginRecovery, PendingCardAnswerWaitsForTheManagerOnlySoLong)
{
    // A pending answer file in the card answer folder makes the start checks wait for the payment
    // manager.
    const QString pasta = MapPath(S("C:\\tef_dial\\resp\\"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    QFile f(pasta + S("intpos.001"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("000-000 = CRT\n001-000 = 1\n");
    f.close();
    // Card use is turned on for every till row.
    Exec(S("UPDATE CAIXA SET IDUTILTEF = 'S'"));
    int chamadas = 0;
    // Counts each poll and always reports the manager as inactive.
    ServicosLogin().CheckGPAtivo = [&] { return ++chamadas, false; };
    // Caps the wait at 100 ms, so the message comes quickly.
    ServicosLogin().esperaGerenciadorMs = 100;
    // Set up before Abre, because the message comes during the start checks.
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("gerenciador de pagamentos não respondeu")).Click(S("tcbOk"));
    TfrmLogin &frm = Abre();
    EXPECT_TRUE(h.Verify());
    EXPECT_GT(chamadas, 0);
    // After giving up, the dialog goes on without card payments, and RetornaVariaveis hands
    // IDUTILTEF back as "N" in cdsRetorno.
    EXPECT_TRUE(frm.SemTef());
    frm.RetornaVariaveis();
    frm.cdsRetorno->First();
    EXPECT_EQ(frm.cdsRetorno->FieldByName(S("IDUTILTEF")).AsString(), "N");
}

// --- rights ------------------------------------------------------------------------

class LoginRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RestauraServicosInicio();
        ServicosInicio().CriaVerifOper = [this](const QString &, const QString &posicao, const QString &tipo) {
            pedidos << posicao + S("/") + tipo;
            if (consente)
                stCdOpeResp = S("000000000001");
            return consente;
        };
    }
    void TearDown() override
    {
        // Globals are cleared so the rights string and the supervisor code do not carry into other
        // tests.
        RestauraServicosInicio();
        stDSSENHACAIXA.clear();
        stCdOpeResp.clear();
    }
    QStringList pedidos;
    bool consente = false;
};

TEST_F(LoginRights, RightsStringDecidesAndOnlyCAsksASupervisor)
{
    // Positions are 1-based: "SSCS" with function 3 reads "C", so the supervisor decides; "SSNS"
    // reads "N" and refuses at once, with nobody asked.
    struct Caso
    {
        const char *direitos;
        int funcao;
        bool consente;
        bool esperado;
        bool pergunta;
    } casos[] = {
        {"SSSS", 3, false, true, false},
        {"SSCS", 3, true, true, true},
        {"SSCS", 3, false, false, true},
        {"SSNS", 3, true, false, false},
        {"SS S", 3, true, false, false},         // blank refuses
        {"SSSSSSSSSS", 17, true, false, false},  // shorter than the function: refused, nobody asked
        {"SSSSSSSSSS", 99, true, true, true},    // 99 always asks
        {"SSSSSSSSSS", 99, false, false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.direitos) + " #" + std::to_string(c.funcao));
        pedidos.clear();
        consente = c.consente;
        stDSSENHACAIXA = S(c.direitos);
        // Seeded with an old value, so the last check shows it is cleared whenever no supervisor
        // granted the right.
        stCdOpeResp = S("antigo");
        EXPECT_EQ(VerificaAcesso(c.funcao), c.esperado);
        EXPECT_EQ(pedidos.size(), c.pergunta ? 1 : 0);
        if (c.pergunta) {
            // The request carries the function number as position and "S" as type.
            EXPECT_EQ(pedidos.first(), QString::number(c.funcao) + S("/S"));
        }
        EXPECT_EQ(stCdOpeResp, c.pergunta && c.consente ? S("000000000001") : QString());
    }
    // ControleAcess gives the character at a 1-based position and "N" outside the string: for
    // "SCN", 2 gives "C", while 4 and 0 give "N".
    stDSSENHACAIXA = S("SCN");
    EXPECT_EQ(ControleAcess(2), "C");
    EXPECT_EQ(ControleAcess(4), "N");
    EXPECT_EQ(ControleAcess(0), "N");
}

// --- supervisor dialog on the demo store ------------------------------------------------

class SupervisorDialog : public LoginFixture
{
protected:
    // Each test starts with stFilialLogin 0001, stOperadorLogin 000000000002 and no wrong
    // passwords counted.
    void SetUp() override
    {
        LoginFixture::SetUp();
        stFilialLogin = S("0001");
        stOperadorLogin = S("000000000002");
        Cli_Rev00501::inContErroSenha = 0;
    }
};

TEST_P(SupervisorDialog, SupervisorGrantsWithCodeAndPassword)
{
    ScreenHarness h;
    // Supervisor code, Enter, password, Enter, all in the one dialog.
    h.Expect(S("frmVerifOperRev"), S("Informe o supervisor")).Type(S("1\r1234\r"));
    EXPECT_TRUE(CriaVerifOper(S(""), S("17"), S("S")));
    EXPECT_TRUE(h.Verify());
    // Code and name of the granting supervisor come from the demo store.
    EXPECT_EQ(stCdOpeResp, "000000000001");
    EXPECT_EQ(stNmSupervisor, S("Maria Supervisora"));
}

TEST_P(SupervisorDialog, RefusesWhoIsNotASupervisorOrLacksTheRight)
{
    // Group 01 gets "S" at positions 1 to 16 and "C" at 17, so only position 17 meets a "C".
    Exec(S("UPDATE GRUPOPER SET DSSENHACAIXA = 'SSSSSSSSSSSSSSSSC' WHERE CDGRUPOPER = '01'"));
    struct Caso
    {
        const char *codigo;
        const char *posicao;
        const char *mensagem;
    } casos[] = {
        {"", "17", "Operador deve ser informado."},
        {"2", "17", "não cadastrado como supervisor"},
        {"1", "17", "não possui acesso"},  // "C" is no permission here
        {"1", "40", "não possui acesso"},  // beyond the string
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + "@" + c.posicao);
        ScreenHarness h;
        // The code is typed inside the dialog, then Escape leaves it; the message that follows is
        // checked next.
        h.Expect(S("frmVerifOperRev")).Inspect([&](QWidget *w) {
            ScreenHarness::Type(w, S(c.codigo) + S("\r"));
        }).Keys({Qt::Key_Escape});
        h.Expect(S("TfrmMensagem"), S(c.mensagem)).Click(S("tcbOk"));
        EXPECT_FALSE(CriaVerifOper(S(""), S(c.posicao), S("S")));
        EXPECT_TRUE(h.Verify());
    }
}

TEST_P(SupervisorDialog, AnyGroupOfTheSupervisorMayHoldTheRight)
{
    // A second authorised group whose string holds the right; the first does not.
    Exec(S("UPDATE GRUPOPER SET DSSENHACAIXA = 'NNNN' WHERE CDGRUPOPER = '01'"));
    // Group 09 has "S" at position 4 while group 01 now has "N" there; operator 1 joins 09, and 09
    // is authorised through AUTGRUPOP.
    Exec(S("INSERT INTO GRUPOPER (CDGRUPOPER, DSSENHACAIXA) VALUES ('09', 'NNNS')"));
    Exec(S("INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES ('09', '000000000001')"));
    Exec(S("INSERT INTO AUTGRUPOP (CDGRUPOPER, IDAUTGRUPOP) VALUES ('09', 'SZOV')"));
    ScreenHarness h;
    h.Expect(S("frmVerifOperRev")).Type(S("1\r1234\r"));
    // Granted at position 4 through the second group alone.
    EXPECT_TRUE(CriaVerifOper(S(""), S("4"), S("S")));
    EXPECT_TRUE(h.Verify());
}

TEST_P(SupervisorDialog, WrongPasswordsLockTheLoggedOperatorAndAGrantResetsTheCount)
{
    // Three wrong passwords lock.
    Rev_NRERROSENHA = 3;
    // One refused attempt by supervisor 1 with the given password; aviso also expects the warning
    // that the account will be locked.
    auto tentativa = [&](const char *senha, bool aviso) {
        ScreenHarness h;
        h.Expect(S("frmVerifOperRev")).Inspect([&](QWidget *w) {
            ScreenHarness::Type(w, S("1\r") + S(senha) + S("\r"));
        }).Keys({Qt::Key_Escape});
        h.Expect(S("TfrmMensagem"), S("Senha inválida.")).Click(S("tcbOk"));
        if (aviso)
            h.Expect(S("TfrmMensagem"), S("será bloqueado")).Click(S("tcbOk"));
        EXPECT_FALSE(CriaVerifOper(S(""), S("0"), S("S")));
        EXPECT_TRUE(h.Verify());
    };
    tentativa("9", false);
    {
        ScreenHarness h;
        h.Expect(S("frmVerifOperRev")).Type(S("1\r1234\r"));
        // A grant in between resets the count, checked just after.
        EXPECT_TRUE(CriaVerifOper(S(""), S("0"), S("S")));
        EXPECT_TRUE(h.Verify());
    }
    EXPECT_EQ(Cli_Rev00501::inContErroSenha, 0);
    // Counting from zero again: the first error is silent, the second warns and the third locks.
    tentativa("9", false);
    tentativa("9", true);
    tentativa("9", false);
    // The lock falls on the logged operator 000000000002, not on supervisor 000000000001, whose
    // password was the one typed wrong.
    EXPECT_EQ(Dado(S("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000002'")), "I");
    EXPECT_EQ(Dado(S("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000001'")), "A");
}

// --- password age --------------------------------------------------------------------

TEST_P(SupervisorDialog, PasswordAgeWarnsInTheLastDaysAndForcesAChangeAfter)
{
    // Password control is on for the till and for operators, with expiry after 30 days and a
    // warning in the last 5.
    Rev_IDUTCTRLSEN = S("S");
    Rev_IDUTCTRSENOP = S("S");
    Rev_NRDIASEXPSEN = 30;
    Rev_NRDIASAVISO = 5;
    const QDate alterada(2026, 11, 1);
    Exec(S("UPDATE OPERADOR SET DTULTATUSENH = :D WHERE CDOPERADOR = '000000000002'"),
         {{S("D"), QDateTime(alterada, QTime(9, 0))}});
    QStringList trocas;
    // Records each operator asked to change password and reports success.
    ServicosAcesso().AlteraSenha = [&](const QString &op) { return trocas << op, true; };
    // Days since the last change: 24 leaves 6 and asks nothing; 25 leaves 5 and warns, where No
    // keeps the password; 30 leaves 0 and Yes changes it; 31 is past expiry and the change follows
    // the OK. ControleSenha returns true in each case.
    struct Caso
    {
        int dias;
        const char *mensagem;  // nullptr: nothing asked
        const char *botao;
        bool resultado;
        bool troca;
    } casos[] = {
        {24, nullptr, nullptr, true, false},
        {25, "expira em 5 dias", "tcbNao", true, false},
        {30, "expira em 0 dia.", "tcbSim", true, true},
        {31, "expirou. Favor", "tcbOk", true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.dias);
        trocas.clear();
        // Today is moved forward from the last change by the case's days.
        ServicosAcesso().Hoje = [&] { return alterada.addDays(c.dias); };
        ScreenHarness h;
        if (c.mensagem)
            h.Expect(S("TfrmMensagem"), S(c.mensagem)).Click(S(c.botao));
        EXPECT_EQ(ControleSenha(S("2")), c.resultado);
        EXPECT_TRUE(h.Verify());
        EXPECT_EQ(trocas.size(), c.troca ? 1 : 0);
    }
}

// LoginRights is a plain fixture and is not instantiated here.
INSTANTIATE_TEST_SUITE_P(Engines, LoginRecovery, DbEngines, DbEngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, LoginEarlierDay, DbEngines, DbEngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, SupervisorDialog, DbEngines, DbEngineParamName);

}  // namespace
