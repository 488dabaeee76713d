// The login dialog on the demo store: start checks, the stages behind Enter,
// the till opening with its change fund, the login record and the data sets
// handed to the main window.
#include "common/SalePackets.h"
#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Paths.h"
#include "runtime/TouchControls.h"
#include "startup/Cli_Rev00001.h"
#include "startup/Cli_Rev10000.h"
#include "support/ScreenHarness.h"
#include "tests/login_dialog/LoginFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Turns UTF-8 literals with accents into QString.
QString S(const char *t) { return QString::fromUtf8(t); }

class LoginDialog : public LoginFixture
{
protected:
    // The typed-key buffer as the form's label shows it.
    QString Buffer() { return m_frm->lblBuffer->text(); }
};

// Abre() runs the start checks. Afterwards the form and the global login branch both say 0001, and
// the till's printer record is open with till number 001.
TEST_P(LoginDialog, StartChecksIdentifyTheTillAndShowItsRecord)
{
    TfrmLogin &frm = Abre();
    EXPECT_EQ(frm.Filial(), "0001");
    EXPECT_EQ(frm.Caixa(), "001");
    EXPECT_EQ(stFilialLogin, "0001");
    EXPECT_EQ(frm.lblNmCaixa->text(), S("Caixa Balcão"));
    EXPECT_EQ(frm.lblCdLoja->text(), "0000000001");
    EXPECT_EQ(stSistemaPrin, "POS");
    EXPECT_FALSE(frm.TelaBloqueada());
    EXPECT_FALSE(Cli_Rev00001::boConnect);  // they run once
    ASSERT_TRUE(frm.cdsECFCaixaRev->Active());
    EXPECT_EQ(frm.cdsECFCaixaRev->FieldByName(S("NRECFCAIXA")).AsString(), "001");
    EXPECT_EQ(frm.lblInformacao->text(), S("Informe o código do operador."));
    frm.resize(800, 600);
    // Saves a screenshot of the resized form; no expectation depends on it.
    ScreenHarness::Screenshot(&frm, S("/tmp/login.png"));
}

// Removing the Vendral.cds that the fixture wrote makes the form ask for the till identity. The
// keys 1 and 2, typed on two keypads, come back padded as branch 0001 and till 002.
TEST_P(LoginDialog, MissingTillIdentityIsAskedOnTheKeypad)
{
    QFile::remove(DsDirCad() + S("Vendral.cds"));
    ScreenHarness h;
    // Expectations are queued in the order the dialogs appear, and Verify afterwards checks that
    // each one was met.
    h.Expect(S("TfrmMensagem"), S("identificação do caixa")).Click(S("tcbOk"));
    h.Expect(S("TfrmTecladoGenerico")).Type(S("1\r"));
    h.Expect(S("TfrmTecladoGenerico")).Type(S("2\r"));
    // Till 002 of branch 0001 exists, but without its printer file it cannot sell.
    h.Expect(S("TfrmMensagem"), S("Vendral.cds")).Click(S("tcbOk"));
    // Declining to leave keeps the form open but locked: Enter is disabled while the printer-setup
    // button stays enabled.
    h.Expect(S("TfrmMensagem"), S("Deseja sair do sistema?")).Click(S("tcbNao"));
    TfrmLogin &frm = Abre();
    EXPECT_TRUE(h.Verify());
    EXPECT_EQ(frm.Filial(), "0001");
    EXPECT_EQ(frm.Caixa(), "002");
    EXPECT_TRUE(frm.TelaBloqueada());
    EXPECT_FALSE(frm.sbtEnter->isEnabled());
    EXPECT_TRUE(frm.sbtConfImp->isEnabled());
}

// The till's IDHABCAIXAVENDA and IDTPTELAVE are rewritten before each opening. RES with layout 3
// and FKB with layout 2 pass. FKB with layout 3, PKC and an unknown code each show the expected
// message.
TEST_P(LoginDialog, SystemCodeOfTheTillDecidesWhetherItMayStart)
{
    struct Caso
    {
        const char *sistema;
        const char *tela;
        const char *mensagem;  // nullptr: passes
    } casos[] = {
        {"RES", "3", nullptr},
        {"FKB", "2", nullptr},
        {"FKB", "3", "teclado"},
        {"PKC", "3", "Comanda de Mão"},
        {"XYZ", "3", "nenhum sistema válido"},
    };
    for (const Caso &c : casos) {
        // Names the system and layout in any failure message of this case.
        SCOPED_TRACE(c.sistema + std::string("/") + c.tela);
        Exec(S("UPDATE CAIXA SET IDHABCAIXAVENDA = :S, IDTPTELAVE = :T WHERE CDCAIXA = '001'"),
             {{S("S"), S(c.sistema)}, {S("T"), S(c.tela)}});
        ScreenHarness h;
        if (c.mensagem)
            h.Expect(S("TfrmMensagem"), S(c.mensagem)).Click(S("tcbOk"));
        TfrmLogin &frm = Abre();
        EXPECT_TRUE(h.Verify());
        // A refused system stops the checks: no branch or till is shown.
        EXPECT_EQ(frm.lblCdCaixa->text().isEmpty(), c.mensagem != nullptr);
    }
}

// --- keys ------------------------------------------------------------------

TEST_P(LoginDialog, KeysAreTakenPerStage)
{
    // Stage 0 keeps up to twelve digits and drops separators. Stage 1 accepts one comma and turns
    // "." into it. Stage 2 shows "*" for each key while keeping the real text as the password.
    struct Caso
    {
        int etapa;
        const char *teclas;
        const char *buffer;
        const char *senha;
    } casos[] = {
        {0, "1234567890123", "123456789012", ""},  // a thirteenth digit changes nothing
        {0, "1,2.3", "123", ""},
        {1, "150,5,0", "150,50", ""},  // a second comma is dropped
        {1, "150.5", "150,5", ""},     // "." becomes ","
        {2, "12,3", "****", "12,3"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.teclas);
        // A fresh form for each case, so the buffers never carry over; the stage is forced
        // afterwards instead of being reached through the dialog.
        TfrmLogin &frm = Abre(false);
        Cli_Rev00001::inInf = c.etapa;
        Digita(S(c.teclas));
        EXPECT_EQ(Buffer(), S(c.buffer));
        EXPECT_EQ(frm.SenhaDigitada(), S(c.senha));
    }
}

// Delete clears the shown buffer but not the password, and Backspace still removes the password's
// last character.
TEST_P(LoginDialog, DeleteInThePasswordStageKeepsThePassword)
{
    TfrmLogin &frm = Abre(false);
    Cli_Rev00001::inInf = 2;
    Digita(S("1111"));
    ScreenHarness::Key(&frm, Qt::Key_Delete);
    EXPECT_EQ(Buffer(), "");
    EXPECT_EQ(frm.SenhaDigitada(), "1111");
    ScreenHarness::Key(&frm, Qt::Key_Backspace);
    EXPECT_EQ(frm.SenhaDigitada(), "111");
}

// In stage 1, sbt[4], the comma and sbt[5] give "4,5", so each digit button types the digit of its
// index.
TEST_P(LoginDialog, DigitButtonsTypeTheirTags)
{
    TfrmLogin &frm = Abre(false);
    Cli_Rev00001::inInf = 1;
    for (QWidget *b : {static_cast<QWidget *>(frm.sbt[4]), static_cast<QWidget *>(frm.sbtVirgula),
                       static_cast<QWidget *>(frm.sbt[5])})
        ScreenHarness::Click(b);
    EXPECT_EQ(Buffer(), "4,5");
}

// Accepted: a single comma or dot as the decimal mark, a leading or trailing mark, and zero.
// Refused: negatives, two marks, thousand separators, letters and empty text. The output value is
// checked only on success.
TEST(LoginValor, OpeningAmountAcceptsEitherDecimalMarkAndRefusesTheRest)
{
    struct Caso
    {
        const char *texto;
        bool ok;
        double valor;
    } casos[] = {{"150", true, 150},  {"150,50", true, 150.5}, {"150.50", true, 150.5}, {",5", true, 0.5},
                 {"0", true, 0},      {"10,", true, 10},       {"-1", false, 0},        {"1,2,3", false, 0},
                 {"1.000,00", false, 0}, {"abc", false, 0},    {"", false, 0}};
    for (const Caso &c : casos) {
        // Preset, so a success that never writes the output fails the value check.
        double v = -99;
        EXPECT_EQ(LeValorAbertura(S(c.texto), v), c.ok) << c.texto;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.valor) << c.texto;
        }
    }
}

// --- stage 0 -----------------------------------------------------------------

TEST_P(LoginDialog, OperatorCodeIsCheckedBeforeAnythingIsAsked)
{
    // Three operators are made to fail: 9 has no group, 1 loses its branch link and 3 is inactive.
    Exec(S("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, IDOPERATIVO) VALUES ('000000000009', 'Sem grupo', 'A')"));
    Exec(S("UPDATE OPERADOR SET IDOPERATIVO = 'I' WHERE CDOPERADOR = '000000000003'"));
    Exec(S("DELETE FROM FILIOPER WHERE CDOPERADOR = '000000000001'"));
    struct Caso
    {
        const char *codigo;
        const char *mensagem;
    } casos[] = {
        {"", "Operador deve ser informado."},
        {"77", "Operador não cadastrado."},
        {"9", "não está associado a nenhum grupo"},
        {"1", "não habilitado para esta filial"},
        {"3", "inativo"},
    };
    TfrmLogin &frm = Abre();
    // Each refusal must keep stage 0 and clear the buffer, so the codes can be tried one after
    // another on the same form.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S(c.mensagem)).Click(S("tcbOk"));
        // Codes are typed short; "2" is shown as 000000000002, so the form pads them to twelve
        // digits.
        Digita(S(c.codigo) + S("\r"));
        EXPECT_TRUE(h.Verify());
        EXPECT_EQ(Cli_Rev00001::inInf, 0);
        EXPECT_EQ(Buffer(), "");
    }
    // An accepted operator moves on to the change fund, preset with the till's.
    Digita(S("2\r"));
    EXPECT_EQ(Cli_Rev00001::inInf, 1);
    EXPECT_EQ(frm.lblCdOperador->text(), "000000000002");
    EXPECT_EQ(stNmOperador, S("João do Caixa"));
    EXPECT_EQ(Buffer(), "100,00");
    EXPECT_EQ(frm.lblInformacao->text(), S("Informe o fundo de troco."));
    EXPECT_TRUE(frm.sbtConfImp->isEnabled());
    // stDSSENHACAIXA is filled when the operator is accepted; only its character at index 35 is
    // checked.
    EXPECT_EQ(stDSSENHACAIXA.mid(35, 1), "C");
}

// --- full opening ---------------------------------------------------------------

TEST_P(LoginDialog, CashierOpensTheTillWithAChangeFund)
{
    TfrmLogin &frm = Abre();
    Digita(S("2\r"));
    // Delete clears the preset "100,00", so the typed amount replaces it instead of being appended
    // to it.
    ScreenHarness::Key(&frm, Qt::Key_Delete);
    Digita(S("150,50\r"));
    ASSERT_EQ(Cli_Rev00001::inInf, 2);
    EXPECT_EQ(frm.lblCdTipoRece->text(), "001");
    EXPECT_EQ(frm.lblValor->text(), "150,50");
    Digita(S("1111"));
    {
        // Opening is a "C" right of the cashier: the supervisor confirms.
        ScreenHarness h;
        // The supervisor dialog gets operator 1 and password 1234.
        h.Expect(S("frmVerifOperRev")).Type(S("1\r1234\r"));
        // The supervisor dialog opens inside this Enter, which is why its expectation is queued
        // first.
        Digita(S("\r"));
        EXPECT_TRUE(h.Verify());
    }
    EXPECT_EQ(frm.ModalResult(), int(mrOk));
    // The opening leaves one shift row for till 001 and operator 2, plus a movement of type 'A'
    // worth 150.5 with payment type 001.
    EXPECT_EQ(Count(S("TURCAIXA"), S("CDCAIXA = '001' AND CDOPERADOR = '000000000002'")), 1);
    EXPECT_DOUBLE_EQ(Scalar(S("SELECT VRMOVIVEND FROM MOVCAIXA WHERE CDCAIXA = '001' AND IDTIPOMOVIVE = 'A'")).toDouble(),
                     150.5);
    EXPECT_EQ(Dado(S("SELECT CDTIPORECE FROM MOVCAIXA WHERE CDCAIXA = '001'")), "001");
    // The supply is logged with the supervisor who allowed the opening.
    EXPECT_EQ(Count(S("LOGOPERZOV"), S("IDOPERZOV = 'SUP_CXA'")), 1);
    EXPECT_EQ(Dado(S("SELECT CDOPERRESPOP FROM LOGOPERZOV WHERE IDOPERZOV = 'SUP_CXA'")), "000000000001");
    ASSERT_TRUE(frm.cdsAberturaCaixaRev->Active());
    EXPECT_EQ(frm.cdsAberturaCaixaRev->RecordCount(), 1);
    EXPECT_EQ(stOperadorLogin, "000000000002");
    // Without a fiscal printer the payment buttons are numbered for the non-fiscal receipt.
    TClientDataSet &tipos = *frm.cdsConfTipoReceRev;
    // The payment types handed on are filtered. The first two rows get CDFPIMPFIS "01" and "02" in
    // order, and each row gets IDEMIVALE "N" exactly when IDTIPORECE is "4".
    ASSERT_TRUE(tipos.Filtered());
    ASSERT_GT(tipos.RecordCount(), 1);
    tipos.First();
    EXPECT_EQ(tipos.FieldByName(S("CDFPIMPFIS")).AsString(), "01");
    tipos.Next();
    EXPECT_EQ(tipos.FieldByName(S("CDFPIMPFIS")).AsString(), "02");
    for (tipos.First(); !tipos.Eof(); tipos.Next())
        EXPECT_EQ(tipos.FieldByName(S("IDEMIVALE")).AsString(),
                  tipos.FieldByName(S("IDTIPORECE")).AsString() == "4" ? "N" : "S");
}

// A printer start that fails must show the port message and set boErroImpressora. The login then
// skips the amount stage and goes from operator straight to password.
TEST_P(LoginDialog, PrinterErrorStillWritesTheShiftWithoutAmount)
{
    boUtilizaImpFis = true;
    ServicosLogin().StartImpFiscal = [](const QString &) { return false; };
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("porta da impressora fiscal")).Click(S("tcbOk"));
    TfrmLogin &frm = Abre();
    EXPECT_TRUE(h.Verify());
    EXPECT_TRUE(boErroImpressora);
    Digita(S("1\r"));
    ASSERT_EQ(Cli_Rev00001::inInf, 2);  // no amount is asked
    // "------" is shown in place of the payment type.
    EXPECT_EQ(frm.lblCdTipoRece->text(), "------");
    Digita(S("1234\r"));
    EXPECT_EQ(frm.ModalResult(), int(mrOk));
    EXPECT_EQ(Count(S("TURCAIXA"), S("CDCAIXA = '001'")), 1);
    // The shift is still written, with a zero movement, a null NRECFTURCAIX and an opening time
    // within a minute of now.
    EXPECT_DOUBLE_EQ(Scalar(S("SELECT VRMOVIVEND FROM MOVCAIXA WHERE CDCAIXA = '001'")).toDouble(), 0.0);
    EXPECT_TRUE(Scalar(S("SELECT NRECFTURCAIX FROM TURCAIXA WHERE CDCAIXA = '001'")).isNull());
    EXPECT_LE(frm.Abertura().secsTo(QDateTime::currentDateTime()), 60);
}

// Each printer service is replaced by a lambda. IniciaImp sets the globals ECF and SerieECF, and
// the recorders collect each supply amount and each initial coupon number.
TEST_P(LoginDialog, FiscalOpeningRegistersTheSupplyOnThePrinter)
{
    boUtilizaImpFis = true;
    TServicosLogin &sv = ServicosLogin();
    QList<double> suprimentos;
    QStringList cupons;
    sv.StartImpFiscal = [](const QString &) { return true; };
    sv.IniciaImp = [](bool) {
        ECF = S("001");
        SerieECF = S("BE0509756100 ");
        return true;
    };
    sv.Atu_TotGeral = [](const QString &) { return true; };
    // Sets its flag argument to false and returns true.
    sv.IniciaImpressora = [](TfrmLogin &, bool &z) { return z = false, true; };
    sv.Suprimento = [&](double v) { return suprimentos << v, true; };
    sv.Nr_Cupom = [] { return S("000123"); };
    sv.NumeroOperacoesNaoFiscais = [] { return S("000045"); };
    sv.setGravaCupomInicial = [&](const QString &, const QString &, const QString &coo, const QDateTime &) {
        cupons << coo;
        return TServerResult::Ok();
    };
    TfrmLogin &frm = Abre();
    EXPECT_FALSE(boErroImpressora);
    Digita(S("1\r"));
    ScreenHarness::Key(&frm, Qt::Key_Delete);
    Digita(S("80\r1234"));
    ScreenHarness h;
    // Declines the X reading.
    h.Expect(S("TfrmMensagem"), S("Leitura X")).Click(S("tcbNao"));
    Digita(S("\r"));
    EXPECT_TRUE(h.Verify());
    // The typed 80 is supplied exactly once. Coupon 000123 and counter 000045 are stored in
    // DOCNFISCECF, and the shift records printer 001.
    EXPECT_EQ(suprimentos, QList<double>{80.0});
    EXPECT_EQ(cupons, QStringList{S("000123")});
    EXPECT_EQ(Dado(S("SELECT NRECFTURCAIX FROM TURCAIXA WHERE CDCAIXA = '001'")), "001");
    EXPECT_EQ(Count(S("DOCNFISCECF"), S("NRCOODOCNFIS = '000123' AND NRGNFDOCNFIS = '000045'")), 1);
    EXPECT_DOUBLE_EQ(Scalar(S("SELECT VRMOVIVEND FROM MOVCAIXA WHERE CDCAIXA = '001'")).toDouble(), 80.0);
}

// "1\r\r1234" accepts operator 1, keeps the preset amount with the second Enter and types the
// password. A failed supply must return to stage 0 with Enter enabled and no shift written.
TEST_P(LoginDialog, FailedSupplyGoesBackToTheOperatorStage)
{
    boUtilizaImpFis = true;
    TServicosLogin &sv = ServicosLogin();
    sv.StartImpFiscal = [](const QString &) { return true; };
    sv.IniciaImp = [](bool) { return ECF = S("001"), SerieECF = S("BE0509756100"), true; };
    sv.Atu_TotGeral = [](const QString &) { return true; };
    sv.IniciaImpressora = [](TfrmLogin &, bool &z) { return z = false, true; };
    sv.Suprimento = [](double) { return false; };
    TfrmLogin &frm = Abre();
    Digita(S("1\r\r1234"));
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("Leitura X")).Click(S("tcbNao"));
    h.Expect(S("TfrmMensagem"), S("Deseja sair do sistema?")).Click(S("tcbNao"));
    Digita(S("\r"));
    EXPECT_TRUE(h.Verify());
    EXPECT_EQ(Cli_Rev00001::inInf, 0);
    EXPECT_TRUE(frm.sbtEnter->isEnabled());
    EXPECT_EQ(Count(S("TURCAIXA")), 0);
}

// --- lock-out ---------------------------------------------------------------------

TEST_P(LoginDialog, WrongPasswordsLockOnlyTheOperatorWhoTypedThem)
{
    // Password control is on with a limit of 3 errors, for every group and every operator-group
    // link.
    Rev_IDUTCTRLSEN = S("S");
    Rev_NRERROSENHA = 3;
    Exec(S("UPDATE GRUPOPER SET IDUTCTRSENOP = 'S'"));
    Exec(S("UPDATE OPERGRUPOP SET IDMENUPRINOP = 'S'"));
    TfrmLogin &frm = Abre();
    // One wrong password; aviso adds the expected warning that the operator will be locked.
    auto errada = [&](bool aviso) {
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("Senha informada está incorreta.")).Click(S("tcbOk"));
        if (aviso)
            h.Expect(S("TfrmMensagem"), S("será bloqueado")).Click(S("tcbOk"));
        Digita(S("9999\r"));
        EXPECT_TRUE(h.Verify());
    };
    // Clears the form and enters an operator; comValor confirms the preset amount with one more
    // Enter to reach stage 2.
    auto operador = [&](const char *codigo, bool comValor) {
        frm.tcbLimparClick();
        Digita(S(codigo) + S("\r"));
        if (comValor)
            Digita(S("\r"));
        ASSERT_EQ(Cli_Rev00001::inInf, 2);
    };
    operador("2", true);
    errada(false);
    errada(true);
    // Another operator starts counting afresh.
    operador("3", true);
    errada(false);
    EXPECT_EQ(Dado(S("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000002'")), "A");
    errada(true);
    // With a limit of 3, the warning comes on the second error and the lock on the third. Operator
    // 3 is locked while operator 2's two errors were not carried over.
    errada(false);
    EXPECT_EQ(Dado(S("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000003'")), "I");
    EXPECT_EQ(Dado(S("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000002'")), "A");
    // The locked operator is refused at once.
    frm.tcbLimparClick();
    ScreenHarness h;
    h.Expect(S("TfrmMensagem"), S("Acesso Bloqueado!")).Click(S("tcbOk"));
    Digita(S("3\r"));
    EXPECT_TRUE(h.Verify());
}

// The fixture leaves IDUTCTRLSEN at "N", so four wrong passwords keep the counter at 0 and
// operator 2 active.
TEST_P(LoginDialog, WithoutPasswordControlWrongPasswordsNeverLock)
{
    TfrmLogin &frm = Abre();
    Digita(S("2\r\r"));
    for (int i = 0; i < 4; ++i) {
        ScreenHarness h;
        h.Expect(S("TfrmMensagem"), S("Senha informada está incorreta.")).Click(S("tcbOk"));
        Digita(S("9999\r"));
        EXPECT_TRUE(h.Verify());
    }
    EXPECT_EQ(Cli_Rev00001::inContErroSenha, 0);
    EXPECT_EQ(Dado(S("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000002'")), "A");
    (void)frm;
}

// --- login record and copy-out ------------------------------------------------------

TEST_P(LoginDialog, LoginHandsBackTheRecordAndTheDataSets)
{
    // Login takes 25 target data sets and runs its own form, which the harness answers with
    // operator 1, the preset amount and password 1234.
    TClientDataSet destinos[25];
    ScreenHarness h;
    h.Expect(S("frmLogin")).Type(S("1\r\r1234\r"));
    const QVariant r = Login(&destinos[0], &destinos[1], &destinos[2], &destinos[3], &destinos[4], &destinos[5],
                             &destinos[6], &destinos[7], &destinos[8], &destinos[9], &destinos[10], &destinos[11],
                             &destinos[12], &destinos[13], &destinos[14], &destinos[15], &destinos[16], &destinos[17],
                             &destinos[18], &destinos[19], &destinos[20], &destinos[21], &destinos[22], &destinos[23],
                             &destinos[24]);
    EXPECT_TRUE(h.Verify());
    // Login clears the global form pointer once it is done.
    EXPECT_EQ(Cli_Rev00001::frmLogin, nullptr);
    // The result is the packed login record: a byte array that, loaded into rec, holds one row of
    // 116 fields.
    ASSERT_EQ(r.typeId(), QMetaType::QByteArray);
    TClientDataSet rec;
    rec.SetData(r.toByteArray());
    rec.First();
    ASSERT_EQ(rec.RecordCount(), 1);
    EXPECT_EQ(rec.FieldCount(), 116);
    struct Ponto
    {
        const char *campo;
        QVariant valor;
    } pontos[] = {
        {"CDFILIAL", S("0001")},
        {"NMFILIAL", S("Sabor da Praça Centro")},
        {"CDLOJA", S("0000000001")},
        {"NMLOJA", S("Salão Principal")},
        {"VRCOMISVENDA", 10.0},
        {"CDOPERADOR", S("000000000001")},
        {"NMOPERADOR", S("Maria Supervisora")},
        {"CDCAIXA", S("001")},
        {"NMCAIXA", S("Caixa Balcão")},
        {"IDCOLETOR", S("R")},
        {"NRCONFTELA", S("00001")},
        {"SGESTADO", S("SP")},
        {"NMMUNICIPIO", S("São Paulo")},
        {"IDUTLSENHAOPER", S("N")},
    };
    for (const Ponto &p : pontos)
        EXPECT_EQ(rec.FieldByName(S(p.campo)).Value(), p.valor) << p.campo;
    // These fields must be null in the record.
    for (const char *nulo : {"CDSENHOPER", "VRABERCAIX", "NRERROSENHA", "IDUTCTRLSEN", "DSSTRINGCON"})
        EXPECT_TRUE(rec.FieldByName(S(nulo)).IsNull()) << nulo;
    EXPECT_EQ(rec.FieldByName(S("IDINFVENBAL")).DataType(), ftFixedChar);
    EXPECT_EQ(rec.FieldByName(S("IDINFVENBAL")).Size(), 1);
    EXPECT_TRUE(rec.FieldByName(S("DTABERCAIX")).AsDateTime().isValid());

    // Every position got its set: the operators (12), the open shift (23)...
    EXPECT_TRUE(destinos[11].Locate(S("CDOPERADOR"), S("000000000003")));
    EXPECT_EQ(destinos[22].RecordCount(), 1);
    // Index 3 receives the printer record, with the series returned by the fixture's
    // CarregandoPERSECF.
    EXPECT_EQ(destinos[3].FieldByName(S("NRSERIEECF")).AsString(), "BE0509756100");
    EXPECT_GT(destinos[17].RecordCount(), 0);  // products
    EXPECT_TRUE(destinos[24].Active());        // general parameters
}

TEST_P(LoginDialog, LeavingTheLoginAnswersFalse)
{
    ServicosInicio().CriaVerifOper = [](const QString &, const QString &, const QString &) { return true; };
    TClientDataSet d[25];
    ScreenHarness h;
    // Escape, then Yes to leaving and No to the shutdown question, make Login return false.
    h.Expect(S("frmLogin")).Keys({Qt::Key_Escape});
    h.Expect(S("TfrmMensagem"), S("Deseja sair do sistema?")).Click(S("tcbSim"));
    // The computer stays on in development.
    h.Expect(S("TfrmMensagem"), S("desligar")).Click(S("tcbNao"));
    const QVariant r = Login(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &d[9], &d[10], &d[11],
                             &d[12], &d[13], &d[14], &d[15], &d[16], &d[17], &d[18], &d[19], &d[20], &d[21], &d[22],
                             &d[23], &d[24]);
    EXPECT_TRUE(h.Verify());
    EXPECT_EQ(r, QVariant(false));
    EXPECT_TRUE(d[0].Active());  // copied whatever way the dialog closed
}

// Runs every LoginDialog test once for each engine in DbEngines.
INSTANTIATE_TEST_SUITE_P(Engines, LoginDialog, DbEngines, DbEngineParamName);

}  // namespace
