/*
 * Asks for a supervisor's or the logged operator's password before a guarded action and reports
 * whether it was accepted. CriaVerifOper sets stTipo and stPosicao, then builds and shows the
 * dialog modally. With stTipo "S" the operator first types a supervisor code, which
 * EtapaSupervisor checks against the server and the requested right before moving to the password
 * stage; otherwise the dialog starts at the password of stOperadorLogin. EtapaSenha compares the
 * entry with the stored password, counts failures in the shared inContErroSenha and leaves the
 * verdict in boResult, which CriaVerifOper returns.
 */
#include "startup/Cli_Rev00501.h"

#include "common/Cli_rev01050.h"
#include "common/Gpe00005.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"
#include "runtime/TouchControls.h"
#include "runtime/Trad_utl.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Srv_Zov00001.h"
#include "startup/Srv_Zov01100.h"

#include <QFont>
#include <QLabel>

namespace Cli_Rev00501 {
// Points to the dialog only while CriaVerifOper holds it on screen; the destructor clears it.
TfrmVerifOperRev *frmVerifOperRev = nullptr;
// Stage of the dialog: 0 while a supervisor code is typed, 1 while a password is typed; Enter and
// key presses branch on it.
int inOper = 0;
// Wrong passwords in a row; it survives between dialogs and is reset only by a correct password.
int inContErroSenha = 0;
// The password as typed, while the screen shows only asterisks.
QString stSenha;
QString stImg, stTipo, stPosicao;
// Re-entry guard: while true, CriaVerifOper shows no second dialog and returns false.
bool boVerOper = false;
bool boResult = false;
}  // namespace Cli_Rev00501

using namespace Cli_Rev00501;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
// Unit name handed to MensagemMetodo with each server call it reports on.
const QString kUnidade = S("Cli_Rev00501");

QLabel *Rotulo(QWidget *pai, const char *nome, const QRect &r, int pontos)
{
    auto *l = new QLabel(pai);
    l->setObjectName(S(nome));
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(true);
    l->setFont(f);
    return l;
}

TBlendedButton *Botao(QWidget *pai, const QString &nome, const QString &caption, const QRect &r)
{
    auto *b = new TBlendedButton(pai, nome);
    b->SetCaption(caption);
    b->setGeometry(r);
    return b;
}

}  // namespace

// Position n counts from 1 into DSSENHACAIXA; for example posicao "3" with "NNS" reads "S" and
// grants. A position of 0, or text that does not parse as a number, grants without reading. A row
// shorter than n grants nothing. The cursor is left at the end.
bool SupervisorTemDireito(TClientDataSet &linhas, const QString &posicao)
{
    const int n = posicao.trimmed().toInt();
    if (n == 0)
        return true;
    // Groups come in no particular order: any row holding the right grants it.
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        const QString direitos = linhas.FieldByName(S("DSSENHACAIXA")).AsString();
        QString flag = n <= direitos.size() ? direitos.mid(n - 1, 1).trimmed() : QString();
        if (flag == QLatin1String("S"))
            return true;
    }
    return false;
}

TfrmVerifOperRev::TfrmVerifOperRev() : msgPadrao("Cli_Rev00501")
{
    setObjectName(S("frmVerifOperRev"));
    Trad(this);
    SetDesignSize(360, 500);
    SetRoundedRegion(40, 40);
    setWindowTitle(Msg(S("Caption")));
    setKeyPreview(true);

    cdsValOper = new TClientDataSet(S("cdsValOper"));
    cdsValOperador = new TClientDataSet(S("cdsValOperador"));

    QColor c1, c2, c3;
    TfrmMensagem::CoresDoEsquema(stIdEsquema, c1, c2, c3);
    const QColor cor1 = ToQColor(inCor1), cor2 = ToQColor(inCor2), cor3 = ToQColor(inCor3);

    blsBorda = new TBlendedShape(this, S("blsBorda"));
    blsBorda->setGeometry(0, 0, 360, 500);
    blsBorda->SetBrushColor(cor1);
    shpCabec = new TBlendedShape(this, S("shpCabec"));
    shpCabec->setGeometry(10, 10, 340, 40);
    shpCabec->SetBrushColor(cor3);
    lblCabec = Rotulo(this, "lblCabec", QRect(10, 10, 340, 40), 14);
    lblCabec->setText(Msg(S("Caption")));
    lblCabec->setStyleSheet(S("color: %1").arg(cor1.name()));
    shpInfo = new TBlendedShape(this, S("shpInfo"));
    shpInfo->setGeometry(10, 58, 340, 100);
    shpInfo->SetBrushColor(cor2);
    lblInformacao = Rotulo(this, "lblInformacao", QRect(15, 60, 330, 28), 11);
    lblSupervisor = Rotulo(this, "lblSupervisor", QRect(15, 88, 330, 28), 11);
    lblDadoDigitado = Rotulo(this, "lblDadoDigitado", QRect(15, 118, 330, 36), 16);
    shpTeclado = new TBlendedShape(this, S("shpTeclado"));
    shpTeclado->setGeometry(10, 166, 340, 324);
    shpTeclado->SetBrushColor(cor2);

    // Keys 7-8-9 fill the top row, so index i sits in column i%3 and row i/3; for example i=4
    // gives digit 5 at x=25+105=130, y=176+62=238.
    const int w = 100, h = 56, x0 = 25, y0 = 176, dx = 105, dy = 62;
    const char *ordem = "789456123";
    for (int i = 0; i < 9; ++i) {
        const int d = ordem[i] - '0';
        sbt[d] = Botao(this, S("sbt%1").arg(d), QString::number(d), QRect(x0 + (i % 3) * dx, y0 + (i / 3) * dy, w, h));
    }
    sbt[0] = Botao(this, S("sbt0"), S("0"), QRect(x0, y0 + 3 * dy, w, h));
    sbtVirgula = Botao(this, S("sbtVirgula"), S(","), QRect(x0 + dx, y0 + 3 * dy, w, h));
    sbtVirgula->setEnabled(false);
    sbtCorrigir = Botao(this, S("sbtCorrigir"), Msg(S("CORRIGIR")), QRect(x0 + 2 * dx, y0 + 3 * dy, w, h));
    sbtSair = Botao(this, S("sbtSair"), Msg(S("SAIR")), QRect(x0, y0 + 4 * dy, w, h));
    sbtSenha = Botao(this, S("sbtSenha"), Msg(S("SENHA")), QRect(x0 + dx, y0 + 4 * dy, w, h));
    sbtEnter = Botao(this, S("sbtEnter"), S("OK"), QRect(x0 + 2 * dx, y0 + 4 * dy, w, h));
    // Digits have no click handler: each button sends its character code as a key, which
    // FormKeyPress takes like a typed digit.
    for (int d = 0; d < 10; ++d) {
        sbt[d]->SetTag('0' + d);
        sbt[d]->SetSendTagAsKey(true);
    }
    for (TBlendedButton *b : {sbt[0], sbt[1], sbt[2], sbt[3], sbt[4], sbt[5], sbt[6], sbt[7], sbt[8], sbt[9],
                              sbtVirgula, sbtCorrigir, sbtSair, sbtSenha, sbtEnter}) {
        b->SetBrushColor(cor1);
        b->SetFontColor(cor3);
    }
    connect(sbtEnter, &QAbstractButton::clicked, this, [this] { sbtEnterClick(); });
    connect(sbtCorrigir, &QAbstractButton::clicked, this, [this] { sbtCorrigirClick(); });
    connect(sbtSair, &QAbstractButton::clicked, this, [this] { sbtSairClick(); });
    connect(sbtSenha, &QAbstractButton::clicked, this, [this] { sbtSenhaClick(); });

    // Reads stTipo when the dialog is built, so CriaVerifOper must set it before construction.
    inOper = stTipo == QLatin1String("S") ? 0 : 1;
    lblInformacao->setText(Msg(inOper == 0 ? S("OPER") : S("SENH")));
    sbtSenha->setVisible(inOper == 1);
    stSenha.clear();
    boResult = false;
}

TfrmVerifOperRev::~TfrmVerifOperRev()
{
    delete cdsValOper;
    delete cdsValOperador;
    if (frmVerifOperRev == this)
        frmVerifOperRev = nullptr;
}

void TfrmVerifOperRev::FormKeyPress(QChar &key)
{
    if (!key.isDigit())
        return;
    if (inOper == 0) {
        // The supervisor code is capped at 12 characters, the width EtapaSupervisor pads it to.
        if (lblDadoDigitado->text().size() < 12)
            lblDadoDigitado->setText(lblDadoDigitado->text() + key);
    } else {
        stSenha += key;
        lblDadoDigitado->setText(lblDadoDigitado->text() + QLatin1Char('*'));
    }
    // Emptying the key keeps the digit from going on to any focused control.
    key = QChar();
}

void TfrmVerifOperRev::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_T && (modifiers & Qt::AltModifier)) {
        // Alt+T opens the text keyboard only in the password stage, where the password button is
        // visible.
        if (sbtSenha->isVisible())
            sbtSenhaClick();
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        sbtEnterClick();
    } else if (key == Qt::Key_Escape) {
        key = 0;
        sbtSairClick();
    } else if (key == Qt::Key_Backspace) {
        key = 0;
        sbtCorrigirClick();
    } else if (key == Qt::Key_Delete) {
        key = 0;
        lblDadoDigitado->clear();
        stSenha.clear();
    } else if (key == Qt::Key_F4 && (modifiers & Qt::AltModifier)) {
        key = 0;
    }
}

void TfrmVerifOperRev::FormClose()
{
    boVerOper = false;
}

void TfrmVerifOperRev::sbtCorrigirClick()
{
    // qMin keeps the chop at zero on an empty label. In the password stage the label and stSenha
    // lose one character together.
    lblDadoDigitado->setText(lblDadoDigitado->text().chopped(qMin(1, int(lblDadoDigitado->text().size()))));
    if (!stSenha.isEmpty())
        stSenha.chop(1);
}

void TfrmVerifOperRev::sbtSairClick()
{
    boResult = false;
    setModalResult(mrCancel);
}

void TfrmVerifOperRev::sbtSenhaClick()
{
    // Somebody else's password: the logged operator's age rules don't apply.
    stSenha = TecladoAlfanumerico(lblDadoDigitado->text(), true, true);
    lblDadoDigitado->setText(QString(stSenha.size(), QLatin1Char('*')));
}

void TfrmVerifOperRev::Recusa(const QString &key)
{
    QString texto = Msg(key);
    if (key == QLatin1String("OPER_N_ACCES"))
        texto += S("\r\n");
    Mensagem(texto, QString(), S("N"), S("N"), tpErro, QString(), stIdEsquema);
    boResult = false;
    // Abort ends the click handler, so no check that follows a refusal runs. EtapaSenha passes on
    // an EAbort it catches.
    Abort();
}

void TfrmVerifOperRev::sbtEnterClick()
{
    if (inOper == 0)
        EtapaSupervisor();
    else
        EtapaSenha();
}

void TfrmVerifOperRev::EtapaSupervisor()
{
    if (lblDadoDigitado->text().isEmpty())
        Recusa(S("OPER_INF"));
    const QString codigo = Ajusta(lblDadoDigitado->text(), 12);
    lblDadoDigitado->setText(codigo);
    const TServerResult r = MensagemMetodo(Srv_Zov01100::getValSupervisor(codigo, stFilialLogin), true, 0,
                                           S("getValSupervisor"), kUnidade, codigo + S("-") + stFilialLogin,
                                           stIdEsquema);
    cdsValOper->SetData(r.AsPacket());
    cdsValOper->First();
    auto recusaLimpando = [this](const char *key) {
        lblDadoDigitado->clear();
        Recusa(S(key));
    };
    // Checked in this order: no row, disabled at this branch, not active, lacking the right. Each
    // check reads the first row, and only the empty check comes before any field read.
    if (cdsValOper->IsEmpty())
        recusaLimpando("OPERINV");
    if (cdsValOper->FieldByName(S("HABILITADO")).AsString() == QLatin1String("N"))
        recusaLimpando("OPER_N_FIL");
    if (cdsValOper->FieldByName(S("IDOPERATIVO")).AsString() != QLatin1String("A"))
        recusaLimpando("OPER_N_ATIVO");
    // Unlike the earlier refusals, this one keeps the typed code on screen.
    if (stPosicao != QLatin1String("0") && !SupervisorTemDireito(*cdsValOper, stPosicao))
        Recusa(S("OPER_N_ACCES"));
    // SupervisorTemDireito left the cursor past the last row, so it goes back to the first row
    // before the name is read.
    cdsValOper->First();
    stSupervisor = cdsValOper->FieldByName(S("CDOPERADOR")).AsString();
    stNmSupervisor = cdsValOper->FieldByName(S("NMOPERADOR")).AsString();
    lblSupervisor->setText(stSupervisor + S(" - ") + stNmSupervisor);
    inOper = 1;
    sbtSenha->setVisible(true);
    lblDadoDigitado->clear();
    lblInformacao->setText(Msg(S("SENH")));
}

void TfrmVerifOperRev::EtapaSenha()
{
    // Closes cdsValOperador on every way out, including the EAbort raised by Recusa.
    struct Fecha
    {
        TClientDataSet *cds;
        ~Fecha() { cds->Close(); }
    } fecha{cdsValOperador};

    cdsValOperador->Close();
    cdsValOperador->FieldDefs().Clear();
    // In supervisor mode the row already validated by EtapaSupervisor is copied into the set, so
    // no second server call is made.
    if (stTipo == QLatin1String("S")) {
        cdsValOperador->FieldDefs().Add(S("CDOPERADOR"), ftString, 20);
        cdsValOperador->FieldDefs().Add(S("NMOPERADOR"), ftString, 40);
        cdsValOperador->FieldDefs().Add(S("CDSENHOPER"), ftString, 200);
        cdsValOperador->CreateDataSet();
        cdsValOper->First();
        cdsValOperador->AppendRecord({cdsValOper->FieldByName(S("CDOPERADOR")).AsString(),
                                      cdsValOper->FieldByName(S("NMOPERADOR")).AsString(),
                                      cdsValOper->FieldByName(S("CDSENHOPER")).AsString()});
    } else {
        try {
            const TServerResult r = Srv_Zov01100::getOperSenha(Ajusta(stOperadorLogin, 12));
            if (r.IsError())
                throw Exception(r.ErrorText());
            cdsValOperador->SetData(r.AsPacket());
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &e) {
            Mensagem(QString::fromLocal8Bit(e.what()), QString(), S("N"), S("N"), tpErro, QString(), stIdEsquema);
            Abort();
        }
    }
    cdsValOperador->First();
    const QString guardada = cdsValOperador->IsEmpty() ? QString() : cdsValOperador->FieldByName(S("CDSENHOPER")).AsString();

    auto limpa = [this] {
        lblDadoDigitado->clear();
        stSenha.clear();
    };
    // A stored password with nothing typed is refused without counting as a wrong attempt.
    if (!guardada.isEmpty() && stSenha.isEmpty()) {
        limpa();
        Recusa(S("SENHINV"));
    }
    cdsValOper->First();
    // The blocked-password check applies only when a supervisor row was loaded.
    if (!cdsValOper->IsEmpty() && cdsValOper->FieldByName(S("IDSTATUSENHA")).AsString() == QLatin1String("I")) {
        limpa();
        Recusa(S("Operador_Bloqueado"));
    }
    // A supervisor without a stored password is let in with an empty entry.
    const bool confere = guardada.isEmpty() ? stSenha.isEmpty() : SenhaOK(stSenha, guardada);
    if (confere) {
        ControleSenha(stOperadorLogin);
        inContErroSenha = 0;
        boResult = true;
        // Read before Fecha closes the set on return. It holds the supervisor's code in mode "S",
        // otherwise the logged operator's.
        stCdOpeResp = cdsValOperador->FieldByName(S("CDOPERADOR")).AsString();
        setModalResult(mrOk);
        return;
    }
    // The dialog stays open after a wrong password. For example, with Rev_NRERROSENHA at 3, the
    // second miss brings the warning and the third sends the block request for stOperadorLogin.
    ++inContErroSenha;
    limpa();
    Mensagem(Msg(S("SENHINV")), QString(), S("N"), S("N"), tpErro, QString(), stIdEsquema);
    if (Rev_NRERROSENHA - inContErroSenha == 1)
        Mensagem(Msg(S("Aviso_Bloqueio")), QString(), S("N"), S("N"), tpInformacao, QString(), stIdEsquema);
    if (inContErroSenha == Rev_NRERROSENHA)
        MensagemMetodo(Srv_Zov00001::setBloqueiaSenha(Ajusta(stOperadorLogin, 12)), true, 0, S("setBloqueiaSenha"),
                       kUnidade, stOperadorLogin, stIdEsquema);
    boResult = false;
}

bool CriaVerifOper(const QString &imagem, const QString &posicao, const QString &tipo)
{
    SetScreenCursor(crHourGlass);
    bool resultado = false;
    // While a dialog is already showing, the call returns false at once.
    if (!boVerOper) {
        stTipo = tipo;
        stPosicao = posicao;
        // The dialog lives on the stack for this call, and the global points to it only until
        // ShowModal returns.
        TfrmVerifOperRev frm;
        frmVerifOperRev = &frm;
        boVerOper = true;
        stImg = imagem;
        SetScreenCursor(crDefault);
        frm.ShowModal();
        boVerOper = false;
        resultado = boResult;
        frmVerifOperRev = nullptr;
    }
    SetScreenCursor(crDefault);
    return resultado;
}
