// The main window: single instance, first activation, first-screen routing,
// the earlier-day rule, leaving with the power-off rule, and the globals.
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Formatting.h"
#include "platform/HostName.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/WinServices.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Srv_Zov10000.h"
#include "support/ScreenHarness.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the till's main window TfrmPrincipal and the global state it fills, with every outside
// service replaced through the ServicosInicio table. SetUp resets the globals and installs stubs
// that append one readable line per call to m_chamadas. The stubs answer from the fixture's fields
// (queued login records, screen result, supervisor and access answers, next step after closing,
// prices, a fixed clock), which lets each test steer the window's path. Tests build the window
// lazily through Janela, script the dialogs it must show with ScreenHarness, then compare the
// recorded calls, the globals and the files left in the program folder. TearDown destroys the
// window before freeing the remote module and restores the services, so no stub outlives its test.
QString S(const char *t) { return QString::fromUtf8(t); }

// The login record with every column the main window reads.
QByteArray Registro(const QMap<QString, QVariant> &valores = {})
{
    // Every column the window reads from the login record is a 60-wide string, except the
    // commission and the shift opening, which are added after the loop.
    static const char *const campos[] = {
        "IDIMPBARRCUP", "NMPADBARRCUP", "CDFILIAL", "NMFILIAL", "CDCLIENTE", "CDLOJA", "NMLOJA", "IDCOMANDAVEN",
        "IDCOMISVENDA", "NRMESAPADRAO", "IDUTIVENDPAD", "CDVENDPADRAO", "IDCOUVERART", "CDPRODCONSUM",
        "NRMINSEMCONS", "CDPRODCOUVER", "IDCONSUMAMIN", "IDLUGARMESA", "IDSOLOBSCAN", "CDOPERADOR", "NMOPERADOR",
        "CDCAIXA", "NMCAIXA", "IDCOLETOR", "NRCONFTELA", "DSFUNDOTELA", "IDUTILTEF", "IDIMPCUPFIS", "CDEMPRESA",
        "IDTIPOGAVETA", "IDCAIXAFISCA", "IDTIPINFCONS", "IDIMPVENDCON", "DSENDIPSITEF", "CDPRODCONSUF",
        "IDTPTELAVE", "IDPERTROCAOP", "IDIMPREDZ", "IDTIPCOBRA", "CDLOJATEF", "CDTERTEF", "CDPORTABAL",
        "IDTIPOBAL", "NRVELOCBAL", "CDFILICONFTE", "IDEMIRELPROD", "IDTRIBRELPRO", "IDUTILCHEQ", "DSLOGOTELA",
        "IDBLOQIDCART", "DSOBSCUPFIS", "IDESQUEMA", "CDPORTAPROX", "IDTIPOPROX", "NRVELOCPROX", "IDINFVENBAL",
        "IDCOMANDAAUT", "IDIMPLEITURAX", "IDSOLNUMDEPFC", "IDPOSOBSPED", "IDSOLICITACPF", "IDGRAVAMFD",
        "DSRESOLINTGCOL", "IDPAISINTEGRA", "CDPREFINTGCOL", "NRCUPINIINTGCOL", "NRCUPFININTGCOL",
        "IDPERCOMVENCPDC", "IDBLOQCOMPARC", "DSMENSCPFCUP", "NRPOSFINVRCDBAR", "NRPOSINIVRCDBAR",
        "NRPOSFINQTCDBAR", "NRPOSINIQTCDBAR", "NRPOSFINCODBARR", "NRPOSINICODBARR", "IDLCDBARBALATOL",
        "IDIMPCNPJCLIE", "IDIMPCOMPDEBCON", "IDIMPCOMPCREDPE", "IDIMPCOMPCUPVEN", "DSENDEFILI", "SGESTADO",
        "NRTELEFILI", "NMMUNICIPIO", "NMRAZSOCFILI", "NMBAIRFILI", "CDINSCMUNI", "IDTPIMPPARC", "IDUTLSENHAOPER",
        "IDGERAARQVNDRIO", "IDIMPRCUPTEFRED"};
    TClientDataSet cds;
    for (const char *c : campos)
        cds.FieldDefs().Add(S(c), ftString, 60);
    cds.FieldDefs().Add(S("VRCOMISVENDA"), ftFloat);
    cds.FieldDefs().Add(S("DTABERCAIX"), ftDateTime);
    cds.CreateDataSet();
    // The defaults make a usable login: branch 0001, till 001, one operator, collector type R,
    // commission 10 and a shift opened a minute ago, so the shift counts as today's.
    cds.Append();
    cds.FieldByName(S("CDFILIAL")).SetAsString(S("0001"));
    cds.FieldByName(S("CDCAIXA")).SetAsString(S("001"));
    cds.FieldByName(S("CDOPERADOR")).SetAsString(S("000000000001"));
    cds.FieldByName(S("NMOPERADOR")).SetAsString(S("CAIXA JOAO"));
    cds.FieldByName(S("IDCOLETOR")).SetAsString(S("R"));
    cds.FieldByName(S("VRCOMISVENDA")).SetAsFloat(10);
    cds.FieldByName(S("DTABERCAIX")).SetAsDateTime(QDateTime::currentDateTime().addSecs(-60));
    // Overrides are applied after the defaults, so a test can replace any of them, DTABERCAIX
    // included.
    for (auto it = valores.begin(); it != valores.end(); ++it)
        cds.FieldByName(it.key()).SetValue(it.value());
    cds.Post();
    return cds.Data();
}

// Builds a packet whose columns all share one type, with strings 40 wide. An empty linha gives a
// dataset with no rows.
QByteArray Pacote(const QStringList &campos, const QVariantList &linha, TFieldType tipo = ftString)
{
    TClientDataSet cds;
    for (const QString &c : campos)
        cds.FieldDefs().Add(c, tipo, tipo == ftString ? 40 : 0);
    cds.CreateDataSet();
    if (!linha.isEmpty())
        cds.AppendRecord(linha);
    return cds.Data();
}

class MainWindowTest : public TillFixture
{
protected:
    void SetUp() override
    {
        TillFixture::SetUp();
        // Services go back to their defaults before the stubs below replace them, so nothing from
        // an earlier test remains.
        RestauraServicosInicio();
        // Resets the globals the window reads or writes for each test: no close pending, printer
        // fine, returning allowed, system type ZOV, no layout, scheme or card setting, and no open
        // shift.
        boFechaSistema = false;
        boErroImpressora = false;
        boRetorno = true;
        stSistemaPrin = S("ZOV");
        stIdTpTelaVe.clear();
        stIdEsquema.clear();
        stUtilTef.clear();
        dtAberCaixa = QDateTime();
        TServicosInicio &sv = ServicosInicio();
        // Each stub appends one line to m_chamadas, with screen arguments joined by commas and log
        // arguments joined by bars. Tests compare these lines literally.
        auto registra = [this](const QString &chamada) { m_chamadas << chamada; };
        sv.BuscaTipoProcessamento = [] { return S("SERVIDOR"); };
        // Password parameters come back as one row of strings; the full start later checks that 30
        // days and the [M1] picture reached the globals.
        sv.getParamSenha = [] {
            return TServerResult::Packet(Pacote({S("NRDIASEXPSEN"), S("NRDIASAVISO"), S("NRALTSENHREP"),
                                                 S("NRERROSENHA"), S("CDPICTSENHA"), S("IDUTCTRLSEN")},
                                                {S("30"), S("5"), S("3"), S("4"), S("[M1]"), S("S")}));
        };
        sv.Login = [this, registra](TfrmPrincipal &) {
            registra(S("Login"));
            // Each login consumes the next queued record. An empty queue answers false, which the
            // window takes as nobody logged in.
            return m_logins.isEmpty() ? QVariant(false) : m_logins.takeFirst();
        };
        sv.VendaCons = [this, registra](const QString &a, const QString &b, const QString &c, const QString &d,
                                        const QString &e, const QString &f, const QString &g, bool m) {
            registra(S("VendaCons(%1)").arg(QStringList{a, b, c, d, e, f, g, QString::number(m)}.join(',')));
            return m_resultadoTela;
        };
        sv.Pedidos = [this, registra](const QString &a, const QString &b, const QString &c, const QString &d,
                                      const QString &e, const QString &f, const QString &g, bool m) {
            registra(S("Pedidos(%1)").arg(QStringList{a, b, c, d, e, f, g, QString::number(m)}.join(',')));
            return m_resultadoTela;
        };
        sv.Bandejao = [this, registra](const QString &a, const QString &b, const QString &c, bool m) {
            registra(S("Bandejao(%1)").arg(QStringList{a, b, c, QString::number(m)}.join(',')));
            return m_resultadoTela;
        };
        sv.CriafrmVendaFkb = [this, registra] {
            registra(S("CriafrmVendaFkb()"));
            return m_resultadoTela;
        };
        sv.CriafrmAutoAtend = [registra] { registra(S("CriafrmAutoAtend()")); };
        sv.CriaVerifOper = [this, registra](const QString &a, const QString &b, const QString &c) {
            registra(S("CriaVerifOper(%1)").arg(QStringList{a, b, c}.join(',')));
            return m_supervisor;
        };
        sv.VerificaAcesso = [this, registra](int n) {
            registra(S("VerificaAcesso(%1)").arg(n));
            return m_direito;
        };
        sv.Fechamento = [this, registra](TfrmPrincipal &) {
            registra(S("Fechamento"));
            return m_proximoPasso;
        };
        sv.LogControleAcess = [registra](const QString &a, const QString &b, const QString &c, const QString &d,
                                         const QString &e, const QString &f, const QString &g) {
            registra(S("Log(%1)").arg(QStringList{a, b, c, d, e, f, g}.join('|')));
        };
        sv.getRetornaPreco = [this](const QString &, const QString &, const QString &produto, const QString &,
                                    const QString &) {
            // A product missing from m_precos yields an error result, which the fill of globals
            // must turn into a zero price.
            return m_precos.value(produto, TServerResult::Error(S("produto sem preço")));
        };
        // Every time-dependent rule reads this fixed clock.
        sv.Agora = [this] { return m_agora; };
    }
    void TearDown() override
    {
        // The window goes first, then the remote module, then the services, and the application's
        // terminated flag is cleared for the next test.
        m_frm.reset();
        LiberaRdmPrincipal();
        RestauraServicosInicio();
        if (TApplication *app = Application())
            app->ResetTerminated();
    }

    TfrmPrincipal &Janela()
    {
        // Created on first use, so a test can set globals before construction; resetting m_frm
        // forces a new window.
        if (!m_frm)
            m_frm = std::make_unique<TfrmPrincipal>();
        return *m_frm;
    }
    void Desenvolvimento()
    {
        // Turns on the development switch in the registry, under which leaving never asks about
        // powering off.
        ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, S(sWebCliKey), S("Desenvolvimento"), S("S")));
    }
    QString LogPrincipal() const
    {
        // Reads this month's main log, or returns empty text if the file is absent.
        QFile f(FilePath(MonthlyLogFileName(S("LogPrincipal"), QDate::currentDate())));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<TfrmPrincipal> m_frm;
    QStringList m_chamadas;
    QVariantList m_logins;
    bool m_resultadoTela = true;
    bool m_supervisor = false;
    bool m_direito = true;
    QString m_proximoPasso;
    QMap<QString, TServerResult> m_precos;
    QDateTime m_agora = QDateTime::currentDateTime();
};

// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstScreenByTypeLayoutAndShowFlag)
{
    struct Caso
    {
        const char *sistema, *layout, *chamada;
    };
    // Trace: ZOV and POS pass 1 as the last argument and the other types pass 0, while B is the
    // seventh argument every time. Types match regardless of case, except the kiosk. An unknown or
    // empty type calls nothing.
    const Caso casos[] = {
        {"ZOV", "1", "Pedidos(,,,,,,B,1)"},       {"POS", "4", "Pedidos(,,,,,,B,1)"},
        {"ZOV", "2", "CriafrmVendaFkb()"},        {"POS", "7", "Bandejao(,,B,1)"},
        {"ZOV", "3", "VendaCons(,,,,,,B,1)"},     {"POS", "", "VendaCons(,,,,,,B,1)"},
        {"RES", "1", "Pedidos(,,,,,,B,0)"},       {"RES", "7", "Bandejao(,,B,0)"},
        {"RES", "5", "VendaCons(,,,,,,B,0)"},     {"CMD", "4", "Pedidos(,,,,,,B,0)"},
        {"CMD", "9", "VendaCons(,,,,,,B,0)"},     {"FKB", "2", "CriafrmVendaFkb()"},
        {"FKB", "7", "Bandejao(,,B,0)"},          {"res", "7", "Bandejao(,,B,0)"},
        {"zov", "1", "Pedidos(,,,,,,B,1)"},       {"TAA", "1", "CriafrmAutoAtend()"},
        {"taa", "1", "Pedidos(,,,,,,B,0)"},  // only "TAA" as stored is the kiosk
        {"XYZ", "1", ""},                         {"", "3", ""},
    };
    Desenvolvimento();  // leaving never asks
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.sistema) + "/" + c.layout);
        m_chamadas.clear();
        m_frm.reset();
        stSistemaPrin = S(c.sistema);
        stIdTpTelaVe = S(c.layout);
        // An empty expected call marks an invalid type, which must show a message naming the type
        // in upper case.
        const bool invalido = !*c.chamada;
        ScreenHarness h;
        if (invalido)
            h.Expect(S("TfrmMensagem"), S("executar o Sistema %1,").arg(S(c.sistema).toUpper())).Click(S("tcbOk"));
        Janela().AbrePrimeiraTela();
        EXPECT_TRUE(h.Verify(2000));
        EXPECT_EQ(m_chamadas, invalido ? QStringList() : QStringList{S(c.chamada)});
        const bool kiosk = S(c.sistema) == QLatin1String("TAA");
        // The kiosk ends the program when it returns; an invalid type ends it at once.
        EXPECT_EQ(Janela().FechamentoPedido(), invalido || kiosk);
        // Only an invalid type terminates the application; the kiosk just asks the window to
        // close.
        EXPECT_EQ(Application()->Terminated(), invalido);
        Application()->ResetTerminated();
    }
}

TEST_F(MainWindowTest, FirstScreenThatFailsLeavesThroughThePowerOffRule)
{
    stIdTpTelaVe = S("3");
    // The sale screen reports failure, which sends the window down the leaving path.
    m_resultadoTela = false;
    m_supervisor = true;  // declines power-off, the supervisor allows staying on
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("Deseja desligar o computador?")).Click(S("tcbNao"));
    Janela().AbrePrimeiraTela();
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_TRUE(Janela().FechamentoPedido());
    // Leaving clears boRetorno and asks the window to close, yet the computer stays on.
    EXPECT_FALSE(boRetorno);
    EXPECT_EQ(PowerOffRequests(), 0);
}

TEST_F(MainWindowTest, TillOfAnEarlierDay)
{
    struct Caso
    {
        QDateTime abertura, agora;
        bool anterior;
    };
    const QDate hoje(2024, 3, 15);
    const QDateTime ontem20(hoje.addDays(-1), QTime(20, 0));
    // Trace: a shift opened yesterday at 20:00 still counts as today's until 01:59:59 and becomes
    // earlier at 02:00. One opened two days back is earlier even at 00:01, and one opened today
    // after midnight never is.
    const Caso casos[] = {
        {ontem20, QDateTime(hoje, QTime(1, 30)), false},
        {ontem20, QDateTime(hoje, QTime(1, 59, 59)), false},
        {ontem20, QDateTime(hoje, QTime(2, 0)), true},
        {ontem20, QDateTime(hoje, QTime(23, 0)), true},
        {QDateTime(hoje.addDays(-2), QTime(23, 59)), QDateTime(hoje, QTime(0, 1)), true},
        {QDateTime(hoje, QTime(0, 30)), QDateTime(hoje, QTime(23, 0)), false},
        {QDateTime(), QDateTime(hoje, QTime(12, 0)), false},  // no open shift
    };
    for (const Caso &c : casos)
        EXPECT_EQ(CaixaDeDiaAnterior(c.abertura, c.agora), c.anterior)
            << c.abertura.toString(Qt::ISODate).toStdString() << " at " << c.agora.toString(Qt::ISODate).toStdString();
}

TEST_F(MainWindowTest, EarlierDayAnsweredNoLeavesThroughThePowerOffQuestion)
{
    // Two days back is earlier at any hour, so the question comes.
    dtAberCaixa = m_agora.addDays(-2);
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbNao"));
    h.Expect(S("TfrmMensagem"), S("Deseja desligar o computador?")).Click(S("tcbSim"));
    // Answering no to closing leads to the power-off question. Yes there means one power-off
    // request, and the till's closing is never called.
    EXPECT_FALSE(Janela().TestaDataAbertura());
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_EQ(PowerOffRequests(), 1);
    EXPECT_TRUE(Janela().FechamentoPedido());
    EXPECT_FALSE(boRetorno);
    EXPECT_FALSE(m_chamadas.contains(S("Fechamento")));
}

TEST_F(MainWindowTest, EarlierDayWithoutTheRightToClose)
{
    // The switch keeps the power-off question out, so only the two scripted dialogs appear.
    Desenvolvimento();
    dtAberCaixa = m_agora.addDays(-2);
    m_direito = false;
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbSim"));
    h.Expect(S("TfrmMensagem"), S("não possui permissão para fechar")).Click(S("tcbOk"));
    EXPECT_FALSE(Janela().TestaDataAbertura());
    EXPECT_TRUE(h.Verify(2000));
    // Access right 19 is checked before closing; once refused, nothing else is called.
    EXPECT_EQ(m_chamadas, QStringList{S("VerificaAcesso(19)")});
    EXPECT_TRUE(Janela().FechamentoPedido());
}

TEST_F(MainWindowTest, EarlierDayClosedLogsAndLogsInAgain)
{
    stFilialLogin = S("0001");
    stCaixaAber = S("001");
    stOperadorLogin = S("000000000001");
    stNmOperador = S("CAIXA JOAO");
    // Three days back at 08:00. The log text quotes this moment as formatted by DateTimeToStr.
    dtAberCaixa = QDateTime(m_agora.date().addDays(-3), QTime(8, 0));
    const QString abertura = DateTimeToStr(dtAberCaixa);
    m_proximoPasso = S("login");  // compared regardless of case
    // The login that follows the closing brings a shift opened ten seconds ago.
    m_logins << Registro({{S("DTABERCAIX"), m_agora.addSecs(-10)}});
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbSim"));
    EXPECT_TRUE(Janela().TestaDataAbertura());
    EXPECT_TRUE(h.Verify(2000));
    // The order is checked: the right, the closing, the log of the closing, then the new login.
    EXPECT_EQ(m_chamadas,
              (QStringList{S("VerificaAcesso(19)"), S("Fechamento"),
                           S("Log(0001|001|FEC_CXA|000000000001|CAIXA JOAO|Fechamento de caixa.|"
                             "Fechamento do caixa referente a abertura realizada dia %1)")
                               .arg(abertura),
                           S("Login")}));
    // Logging in again keeps the window open.
    EXPECT_FALSE(Janela().FechamentoPedido());
    EXPECT_EQ(dtAberCaixa.date(), m_agora.date());  // the new login's shift
}

TEST_F(MainWindowTest, EarlierDayClosingThatEndsTheProgram)
{
    Desenvolvimento();
    struct Caso
    {
        const char *proximo;
        bool registra;
    };
    // With frmPrincipal.Close as the next step, the closing is logged before the program ends; an
    // empty next step ends without logging. Both leave the window asking to close.
    for (const Caso &c : {Caso{"frmPrincipal.Close", true}, Caso{"", false}}) {
        m_chamadas.clear();
        m_frm.reset();
        dtAberCaixa = m_agora.addDays(-2);
        m_proximoPasso = S(c.proximo);
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("data de movimento menor")).Click(S("tcbSim"));
        EXPECT_FALSE(Janela().TestaDataAbertura());
        EXPECT_TRUE(h.Verify(2000));
        // With the log there are three calls (the right, the closing and the log); without it,
        // two.
        EXPECT_EQ(m_chamadas.size(), c.registra ? 3 : 2) << m_chamadas.join(';').toStdString();
        EXPECT_EQ(m_chamadas.last().startsWith(S("Log(")), c.registra);
        EXPECT_TRUE(Janela().FechamentoPedido());
    }
}

TEST_F(MainWindowTest, LeavingWithTheDevelopmentSwitchNeverPowersOff)
{
    Desenvolvimento();
    ScreenHarness h;  // no dialog may come
    // Returns true, the stays-on answer seen in the next test, without any dialog.
    EXPECT_TRUE(FechaSistema());
    EXPECT_TRUE(h.Verify());
    EXPECT_EQ(PowerOffRequests(), 0);
}

TEST_F(MainWindowTest, LeavingAsksAboutPowerOffAndTheSupervisor)
{
    struct Caso
    {
        const char *resposta;
        bool supervisor;
        bool ficaLigado;
    };
    // Yes powers off. No powers off too, unless the supervisor check allows staying on.
    const Caso casos[] = {{"tcbSim", false, false}, {"tcbNao", false, false}, {"tcbNao", true, true}};
    stImgFundo = S("/img/fundo.png");
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.resposta) + (c.supervisor ? " granted" : " refused"));
        ResetPowerOffRequests();
        m_chamadas.clear();
        m_supervisor = c.supervisor;
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("Deseja desligar o computador?")).Click(S(c.resposta));
        EXPECT_EQ(FechaSistema(), c.ficaLigado);
        EXPECT_TRUE(h.Verify(2000));
        EXPECT_EQ(PowerOffRequests(), c.ficaLigado ? 0 : 1);
        const bool perguntou = S(c.resposta) == QLatin1String("tcbNao");
        // The supervisor is asked only after a no, with the background image, 0 and S as
        // arguments.
        EXPECT_EQ(m_chamadas, perguntou ? QStringList{S("CriaVerifOper(/img/fundo.png,0,S)")} : QStringList());
    }
}

TEST_F(MainWindowTest, SecondInstanceEndsWithoutTouchingTheDatabase)
{
    // Another holder of the ZOV lock plays the part of the running first instance.
    TNamedMutex outro(S("ZOV"));
    ASSERT_TRUE(outro.Held());
    TfrmPrincipal &frm = Janela();
    // Construction alone decides the outcome: a close is pending, there is no remote module and
    // there is no data folder.
    EXPECT_TRUE(boFechaSistema);
    EXPECT_EQ(rdmPrincipal, nullptr);
    EXPECT_FALSE(QDir(ProgramDir() + S("Dados")).exists());
    frm.ShowModal();  // its activation closes it at once
    EXPECT_TRUE(m_chamadas.isEmpty());
    // No database file may appear anywhere under the program folder.
    QDirIterator it(ProgramDir(), {S("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}

TEST_F(MainWindowTest, TheOtherEditionIsNotBlocked)
{
    TNamedMutex outro(S("ZOV"));
    // Run as QIX.EXE, the window uses a lock of its own, so the ZOV holder does not block it.
    SetHostProgramNameOverride(S("QIX.EXE"));
    TfrmPrincipal &frm = Janela();
    EXPECT_FALSE(boFechaSistema);
    EXPECT_TRUE(Rev_boSistemaGardolimex);
    EXPECT_FALSE(boUtilizaImpFis);
    EXPECT_EQ(Rev_stNomeSistema, S("Gardolimex"));
    EXPECT_NE(rdmPrincipal, nullptr);
    // The full start creates the data folders down to the pending card-transaction folder.
    EXPECT_TRUE(QDir(ProgramDir() + S("Dados/TefDisc/Pendente")).exists());
    // And it holds its own lock now.
    TNamedMutex terceiro(S("QIX"));
    // A lock opened now finds the name already held by the window.
    EXPECT_TRUE(terceiro.AlreadyExists());
    (void)frm;
}

TEST_F(MainWindowTest, StartRunsToTheFirstScreen)
{
    // Layout 3 leads to the sale screen, and scheme 002 is carried in.
    m_logins << Registro({{S("IDTPTELAVE"), S("3")}, {S("IDESQUEMA"), S("002")}});
    ServicosInicio().VendaCons = [this](const QString &, const QString &, const QString &, const QString &,
                                        const QString &, const QString &, const QString &g, bool m) {
        m_chamadas << S("VendaCons %1 %2").arg(g).arg(m);
        // Closing from the event loop ends ShowModal once the screen has been opened.
        QTimer::singleShot(0, m_frm.get(), [this] { m_frm->close(); });  // the screen's run ends
        return true;
    };
    ScreenHarness h;
    // Lets the main window itself appear without a scripted expectation.
    h.Allow(S("TfrmPrincipal"));
    Janela().ShowModal();
    EXPECT_TRUE(h.Verify());
    EXPECT_EQ(m_chamadas, (QStringList{S("Login"), S("VendaCons B 1")}));
    // Start-up results: the processing type and password parameters come from the services, the
    // branch from the login record.
    EXPECT_EQ(stProcessamento, S("SERVIDOR"));
    EXPECT_EQ(Rev_NRDIASEXPSEN, 30);
    EXPECT_EQ(Rev_CDPICTSENHA, S("[M1]"));
    EXPECT_EQ(stFilialLogin, S("0001"));
    EXPECT_TRUE(boUtilizaMesa);
    EXPECT_EQ(rdmPrincipal, nullptr);  // freed when the window closed
}

TEST_F(MainWindowTest, LeavingTheLoginClosesTheWindow)
{
    ScreenHarness h;
    h.Allow(S("TfrmPrincipal"));
    Janela().ShowModal();  // Login answers false: nobody logged in
    EXPECT_TRUE(h.Verify());
    // With nobody logged in, the window closes after the login and no screen is opened.
    EXPECT_EQ(m_chamadas, QStringList{S("Login")});
    EXPECT_FALSE(boRetorno);
}

TEST_F(MainWindowTest, WrongShortDateFormatBlocksTheStart)
{
    const QString antes = FormatSettings.ShortDateFormat;
    // A d/m/yy format stops the start before the login. The format is restored right after, so
    // later tests keep the real one.
    FormatSettings.ShortDateFormat = S("d/m/yy");
    ScreenHarness h;
    h.Allow(S("TfrmPrincipal"));
    h.Expect(S("TfrmMensagem"), S("Formato de data do Windows")).Click(S("tcbOk"));
    Janela().ShowModal();
    FormatSettings.ShortDateFormat = antes;
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_TRUE(m_chamadas.isEmpty());
}

TEST_F(MainWindowTest, StartupErrorIsShownAndClosesTheWindow)
{
    // The login throws, and the window must show the exception's text and close.
    ServicosInicio().Login = [](TfrmPrincipal &) -> QVariant { throw Exception(S("falha de teste no login")); };
    ScreenHarness h;
    h.Allow(S("TfrmPrincipal"));
    h.Expect(S("TfrmMensagem"), S("falha de teste no login")).Click(S("tcbOk"));
    Janela().ShowModal();
    EXPECT_TRUE(h.Verify(2000));
    EXPECT_TRUE(Janela().FechamentoPedido());
}

TEST_F(MainWindowTest, GlobalsFromTheLoginRecord)
{
    TfrmPrincipal &frm = Janela();
    // The couvert price is 10 plus a 2.5 increase minus a 1 discount, giving 11.5.
    m_precos.insert(S("COUV"), TServerResult::Packet(Pacote({S("VRPRECO"), S("VRACRESCIMO"), S("VRDESCONTO")},
                                                          {10.0, 2.5, 1.0}, ftFloat)));
    // Planted values show which consumption prices are reset and which are kept.
    Rev_doPrecoConsumaMasc = 99;
    Rev_doPrecoConsumaFemi = 77;
    frm.cdsParaVend->SetData(Pacote({S("IDACRIMPOSTO"), S("IDCRIPTOCONS"), S("IDPERDIGCONS"), S("NRPOSINICONS"),
                                     S("NRPOSFINCONS"), S("CDTIPOCONS"), S("CDCCUSCLIE"), S("IDIMPSALDOCUPOM")},
                                    {S("S"), S("N"), S("S"), S("3"), S("12"), S("01"), S("CC1"), S("S")}));
    frm.cdsECFCaixa->SetData(Pacote({S("NRECFCAIXA"), S("NRSERIEECF")}, {S("001"), S("BE0123456789")}));
    frm.cdsVariaveis->SetData(Registro({{S("IDCOMANDAVEN"), S("1")},
                                        {S("IDCOLETOR"), S("C")},
                                        {S("IDESQUEMA"), S("003")},
                                        {S("CDLOJATEF"), S("123")},
                                        {S("IDIMPREDZ"), S("S")},
                                        {S("IDCONSUMAMIN"), S("S")},
                                        {S("CDPRODCONSUM"), S("MASC")},  // not found
                                        {S("CDPRODCONSUF"), S("")},      // keeps its value
                                        {S("IDCOUVERART"), S("S")},
                                        {S("CDPRODCOUVER"), S("COUV")},
                                        {S("DSFUNDOTELA"), S("fundo.jpg")},
                                        {S("CDPREFINTGCOL"), S("ABC")}}));
    // Set to true so the test can show that a collector record turns it off.
    boUtilizaImpFis = true;
    stSistemaPrin = S("ZOV");
    frm.PreencheVariaveis();

    EXPECT_EQ(stFilialLogin, S("0001"));
    EXPECT_EQ(stNmOperador, S("CAIXA JOAO"));
    EXPECT_EQ(stIdComandaVen, S("2"));     // whatever the record holds
    EXPECT_FALSE(boUtilizaImpFis);         // a collector never uses the fiscal printer
    EXPECT_EQ(stIdEsquema, S("003"));
    // The TEF store 123 is left-padded with zeros to eight digits: 00000123.
    EXPECT_EQ(stLojaTef, S("00000123"));
    EXPECT_TRUE(boIdImpRedZ);
    EXPECT_DOUBLE_EQ(doVrComisVenda, 10);
    EXPECT_EQ(stCdPrefCupom, S("ABC"));
    // With no range columns in the record, the coupon range defaults to 0000000001 through
    // 9999999999.
    EXPECT_EQ(stCupomIniColom, S("0000000001"));
    EXPECT_EQ(stCupomFinColom, S("9999999999"));
    EXPECT_EQ(stNRSERIEECF, S("BE0123456789"));
    EXPECT_EQ(stNrPosIniCons, 3);
    EXPECT_EQ(stNrPosFinCons, 12);
    EXPECT_EQ(stCentroCusto, S("CC1"));
    // The background name is resolved under Dados/Img in the program folder.
    EXPECT_EQ(stImgFundo, ProgramDir() + S("Dados/Img/fundo.jpg"));
    EXPECT_DOUBLE_EQ(Rev_doPrecoCouvert, 11.5);
    EXPECT_DOUBLE_EQ(Rev_doPrecoConsumaMasc, 0);  // failed look-up: 0, with a warning
    EXPECT_DOUBLE_EQ(Rev_doPrecoConsumaFemi, 77);
    // The warning names the product whose price was not found.
    EXPECT_TRUE(LogPrincipal().contains(S("MASC"))) << LogPrincipal().toStdString();

    // A kiosk always takes the green scheme.
    stSistemaPrin = S("TAA");
    frm.PreencheVariaveis();
    EXPECT_EQ(stIdEsquema, S("004"));
}

TEST_F(MainWindowTest, MissingLoginColumnIsAnError)
{
    TfrmPrincipal &frm = Janela();
    // A record holding only CDFILIAL must make the fill throw.
    frm.cdsVariaveis->SetData(Pacote({S("CDFILIAL")}, {S("0001")}));
    EXPECT_ANY_THROW(frm.PreencheVariaveis());
}

TEST_F(MainWindowTest, ColourSchemes)
{
    TfrmPrincipal &frm = Janela();
    struct Caso
    {
        const char *codigo;
        TColor cor1, cor4, cor6;
    };
    // Each code sets its own colours, and an empty code gets the same colours as 005.
    const Caso casos[] = {
        {"001", RGBToColor(255, 203, 151), RGBToColor(255, 0, 0), RGBToColor(255, 173, 91)},
        {"002", RGBToColor(194, 196, 197), RGBToColor(128, 128, 128), RGBToColor(102, 105, 108)},
        {"003", RGBToColor(176, 176, 217), RGBToColor(51, 0, 102), RGBToColor(128, 128, 255)},
        {"004", RGBToColor(198, 231, 192), RGBToColor(0, 128, 0), RGBToColor(146, 218, 149)},
        {"005", RGBToColor(193, 218, 255), RGBToColor(0, 0, 128), RGBToColor(62, 139, 255)},
        {"", RGBToColor(193, 218, 255), RGBToColor(0, 0, 128), RGBToColor(62, 139, 255)},
    };
    for (const Caso &c : casos) {
        inCor4 = 0x123456;  // a fourth colour left from before must not survive
        frm.CorTela(S(c.codigo));
        EXPECT_EQ(inCor1, c.cor1) << c.codigo;
        EXPECT_EQ(inCor4, c.cor4) << c.codigo;
        EXPECT_EQ(incor6, c.cor6) << c.codigo;
    }
}

TEST_F(MainWindowTest, PendingCardTransactionsAreKeptBeforeTheFileGoes)
{
    TfrmPrincipal &frm = Janela();
    const QString arquivo = ProgramDir() + S("ultTef.cds");
    {
        TClientDataSet tef;
        tef.FieldDefs().Add(S("NrCupomTef"), ftString, 10);
        tef.FieldDefs().Add(S("NsuHost"), ftString, 10);
        tef.CreateDataSet();
        // Saves two pending transactions to ultTef.cds in the program folder.
        tef.AppendRecord({S("000123"), S("NSU1")});
        tef.AppendRecord({S("000124"), S("NSU2")});
        tef.SaveToFile(arquivo);
    }
    QFile original(arquivo);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are kept to prove that the pending copy is identical.
    const QByteArray conteudo = original.readAll();
    original.close();

    QStringList vistos;
    // Records what the cancellation receives: address, store and terminal, the current record's
    // coupon and the record count.
    ServicosInicio().CancelaTefDed = [&](const QString &ip, const QString &loja, const QString &terminal,
                                         TClientDataSet *cds) {
        vistos << ip + S("/") + loja + S("/") + terminal << cds->FieldByName(S("NrCupomTef")).AsString()
               << QString::number(cds->RecordCount());
    };
    stUtilTef = S("T");
    stDSENDIPSITEF = S("10.0.0.9");
    stLojaTef = S("00000001");
    stTerminalTef = S("PDV001");
    frm.CancelaTefPendente();

    // The cancellation receives the whole file, positioned on its first record.
    EXPECT_EQ(vistos, (QStringList{S("10.0.0.9/00000001/PDV001"), S("000123"), S("2")}));
    EXPECT_FALSE(QFile::exists(arquivo));
    // The file leaves the program folder, and one byte-identical ultTef_*.cds copy appears in the
    // pending folder, named in the main log.
    const QStringList copias = QDir(ProgramDir() + S("Dados/TefDisc/Pendente")).entryList({S("ultTef_*.cds")});
    ASSERT_EQ(copias.size(), 1);
    QFile copia(ProgramDir() + S("Dados/TefDisc/Pendente/") + copias.first());
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), conteudo);
    EXPECT_TRUE(LogPrincipal().contains(copias.first()));

    // Without card transactions in use the file is left alone.
    QFile::copy(copia.fileName(), arquivo);
    vistos.clear();
    // With card use set to N, no cancellation runs and the file stays.
    stUtilTef = S("N");
    frm.CancelaTefPendente();
    EXPECT_TRUE(vistos.isEmpty());
    EXPECT_TRUE(QFile::exists(arquivo));
}

TEST_F(MainWindowTest, ProgressLinesOnTheMainWindow)
{
    m_logins << Registro();  // the start opens the sale screen and the window stays
    TfrmPrincipal &frm = Janela();
    frm.show();
    // Showing the window ran the start: the login and the sale screen.
    ASSERT_EQ(m_chamadas.size(), 2);
    // Progress goes to the window set here; it is cleared again before the window is destroyed.
    frmProgress = &frm;
    CreateProgress(S("Importando"), false);
    EXPECT_EQ(frm.lblProgresso1->text(), S("Importando"));
    EXPECT_TRUE(frm.bvlProgresso->isVisible());
    // A new progress starts with an empty bar.
    EXPECT_EQ(frm.shpProgresso->width(), 0);
    // Passing true writes to the second line.
    CreateProgress(S("tabela PRODUTO"), true);
    EXPECT_EQ(frm.lblProgresso2->text(), S("tabela PRODUTO"));
    CloseProgress();
    // Closing hides the lines and the bevel.
    EXPECT_FALSE(frm.lblProgresso1->isVisible());
    EXPECT_FALSE(frm.bvlProgresso->isVisible());
    frmProgress = nullptr;
    frm.hide();
}

}  // namespace
