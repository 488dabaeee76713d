/*
 * Prepares each login-dialog test: a sandboxed till and database, and a Vendral.cds naming branch
 * 0001 and till 001. It also resets the login globals and restores the default services, replacing
 * the printer-record load with one that returns a fixed row. Abre builds and shows a new form and
 * registers it as the global form; Digita types into that form. TearDown frees the form first,
 * then restores services and globals, then the database, then the sandbox.
 */
#include "tests/login_dialog/LoginFixture.h"

#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/Paths.h"
#include "runtime/Criptografa.h"
#include "startup/Cli_Rev00001.h"
#include "startup/Cli_Rev00501.h"
#include "startup/Cli_Rev10000.h"
#include "support/ScreenHarness.h"

#include <QTest>

void LoginFixture::SetUp()
{
    // An invalid sandbox ends SetUp at the assertion, before the database is touched.
    m_till = std::make_unique<TTillSandbox>();
    ASSERT_TRUE(m_till->IsValid());
    DbFixture::SetUp();
    if (::testing::Test::IsSkipped())
        return;
    Criptografa::SetIteracoesSenha(1000);

    // The demo till as a cashier works it: a till with a shift, active operators.
    Exec(QStringLiteral("UPDATE CAIXA SET IDCOLETOR = 'R'"));
    Exec(QStringLiteral("UPDATE OPERADOR SET IDOPERATIVO = 'A'"));

    TClientDataSet vendral;
    DefineCamposVendral(vendral);
    vendral.CreateDataSet();
    vendral.Append();
    vendral.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(QStringLiteral("0001"));
    vendral.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(QStringLiteral("001"));
    vendral.Post();
    vendral.SaveToFile(DsDirCad() + QStringLiteral("Vendral.cds"));

    using namespace Cli_Rev00001;
    // These globals outlive each test, so each one is reset here to a known start.
    boLogado = boConnect = BoInicia = boImpIniOK = false;
    inInf = inContErroSenha = 0;
    Cli_Rev00501::inContErroSenha = 0;
    boUtilizaImpFis = false;
    boErroImpressora = false;
    boGetArqDll = false;
    stProcessamento = QStringLiteral("SERVIDOR");
    stIdEsquema = QStringLiteral("001");
    stDSSENHACAIXA.clear();
    stCdOpeResp.clear();
    stOperadorLogin.clear();
    stNmOperador.clear();
    stSistemaPrin.clear();
    Rev_IDUTCTRLSEN = QStringLiteral("N");
    Rev_IDUTCTRSENOP = QStringLiteral("N");
    Rev_NRERROSENHA = 3;
    Rev_NRDIASEXPSEN = 30;
    Rev_NRDIASAVISO = 5;
    ECF.clear();
    SerieECF.clear();

    RestauraServicosLogin();
    RestauraServicosAcesso();
    RestauraServicosInicio();
    TServicosLogin &sv = ServicosLogin();
    // Logs the branch and till it was asked for and returns a one-row set with till number 001 and
    // series BE0509756100.
    sv.CarregandoPERSECF = [this](const QString &f, const QString &c, const QString &) {
        m_log << QStringLiteral("CarregandoPERSECF %1 %2").arg(f, c);
        TClientDataSet ecf;
        ecf.FieldDefs().Add(QStringLiteral("NRECFCAIXA"), ftString, 10);
        ecf.FieldDefs().Add(QStringLiteral("NRSERIEECF"), ftString, 20);
        ecf.CreateDataSet();
        ecf.AppendRecord({QStringLiteral("001"), QStringLiteral("BE0509756100")});
        return QVariant(ecf.Data());
    };
    sv.esperaGerenciadorMs = 200;
}

void LoginFixture::TearDown()
{
    // The form is freed first, while the services and globals it may use are still in place.
    m_frm.reset();
    RestauraServicosLogin();
    RestauraServicosAcesso();
    RestauraServicosInicio();
    boUtilizaImpFis = false;
    boErroImpressora = false;
    stDSSENHACAIXA.clear();
    Rev_IDUTCTRLSEN = QStringLiteral("N");
    // Application() can return null, in which case there is nothing to reset.
    if (TApplication *app = Application())
        app->ResetTerminated();
    DbFixture::TearDown();
    m_till.reset();
}

TfrmLogin &LoginFixture::Abre(bool verificacoes)
{
    m_frm = std::make_unique<TfrmLogin>();
    Cli_Rev00001::frmLogin = m_frm.get();
    // Clearing boConnect after construction lets tests drive keys on a form without going through
    // the usual checks.
    if (!verificacoes)
        Cli_Rev00001::boConnect = false;
    m_frm->show();
    // Lets the event loop show the form before keys are sent.
    QTest::qWait(10);
    return *m_frm;
}

void LoginFixture::Digita(const QString &teclas)
{
    ScreenHarness::Type(m_frm.get(), teclas);
    QTest::qWait(10);
}
