/*
 * Runs the till's login dialog and the start checks behind it. When first shown, the dialog finds
 * the till's identity in Vendral.cds, in the vqx files or by asking the operator. It then loads
 * the till's configuration from the server, may import tables, starts the fiscal printer, recovers
 * an interrupted sale, and settles an earlier day's open till and a pending Z reduction. Enter
 * walks the keypad stages held in inInf (0 operator code, 1 opening amount, 2 password) through
 * ValidacaoGeral into Etapa0 to Etapa2; the last stage may open the till with an X reading and a
 * supply, loads the login datasets and builds the one-row cdsRetorno. Printer, import and other
 * outside calls go through the shared TServicosLogin table, whose entries can be replaced and
 * restored. Login shows the dialog modally and copies its 25 datasets back to the caller's in
 * DataSetLogin order.
 */
#include "startup/Cli_Rev00001.h"

#include "common/Cli_rev00003.h"
#include "common/Cli_rev00010.h"
#include "common/Cli_rev01050.h"
#include "common/Gpe00005.h"
#include "common/SalePackets.h"
#include "common/Srv_Zov00000.h"
#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ServerModule.h"
#include "platform/Settings.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"
#include "runtime/Geralzov.h"
#include "runtime/NetConnection.h"
#include "runtime/TouchControls.h"
#include "runtime/Trad_utl.h"
#include "startup/Cli_Rev00501.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Placeholders.h"
#include "startup/Srv_Zov00001.h"
#include "startup/Srv_Zov10000.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QRegularExpression>
#include <QTextStream>
#include <memory>

namespace Cli_Rev00001 {
// Points at the dialog only while Login shows it; both the destructor and Login clear it.
TfrmLogin *frmLogin = nullptr;
// Set by the constructor and cleared when the operator leaves through the exit button; Login
// returns the result dataset only while it is true.
bool boLogado = false;
// Lets FormShow run the start checks once: the constructor sets it and FormShow clears it when it
// ends.
bool boConnect = false;
// Outcome of the printer start, reused during the till opening for the X reading and the supply.
bool BoInicia = false;
// Result of StartImpFiscal in IniciaFiscal.
bool boImpIniOK = false;
// Keypad stage: 0 operator code, 1 opening amount, any other value the password; it decides how
// FormKeyPress stores a key and which stage ValidacaoGeral runs.
int inInf = 0;
// Wrong passwords for the current operator code; reset on each activation and whenever a different
// code is entered.
int inContErroSenha = 0;
}  // namespace Cli_Rev00001

using namespace Cli_Rev00001;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
// Unit name given to MensagemMetodo with every server result checked here.
const QString kUnidade = S("Cli_Rev00001");
const QString kLog = S("LogLogin");

// Prefers the message of the program's own Exception type; any other std::exception gives its
// what() text, read in the local 8-bit encoding.
QString MensagemDe(const std::exception &e)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

// Error box in the given scheme, or in the current stIdEsquema when none is given; Info below does
// the same as an information box.
void Erro(const QString &texto, const QString &esquema = QString())
{
    Mensagem(texto, QString(), S("N"), S("N"), tpErro, QString(), esquema.isEmpty() ? stIdEsquema : esquema);
}

void Info(const QString &texto, const QString &esquema = QString())
{
    Mensagem(texto, QString(), S("N"), S("N"), tpInformacao, QString(), esquema.isEmpty() ? stIdEsquema : esquema);
}

// Yes/no question; callers take true as the operator's yes.
bool Pergunta(const QString &texto)
{
    return Mensagem(texto, QString(), S("N"), S("S"), tpPergunta, QString(), stIdEsquema);
}

// A service whose unit is not in the program yet.
void NaoDisponivel(const char *servico)
{
    GravaLog(kLog, NaoConfigurado(S(servico)));
}

// A server result through the check every screen makes; its packet.
QByteArray Pacote(const TServerResult &r, const char *metodo, const QStringList &parametros,
                  const QString &esquema = QString())
{
    // The parameters are joined with '-' for the message, e.g. {"0001", "001"} gives "0001-001".
    return MensagemMetodo(r, true, 0, S(metodo), kUnidade, parametros.join(QLatin1Char('-')),
                          esquema.isEmpty() ? stIdEsquema : esquema)
        .AsPacket();
}

// A text value of any length; an error result shows and ends the event.
QString Valor(const TServerResult &r, const char *metodo, const QStringList &parametros)
{
    // MensagemMetodo is called only for its message; the text comes from the result itself.
    if (r.IsError())
        MensagemMetodo(r, true, 0, S(metodo), kUnidade, parametros.join(QLatin1Char('-')), stIdEsquema);
    return r.AsString();
}

void Carrega(TClientDataSet *cds, const TServerResult &r, const char *metodo, const QStringList &parametros)
{
    // Replaces the dataset's data with the packet and moves to the first row, which Campo and
    // TextoCaixa read.
    cds->SetData(Pacote(r, metodo, parametros));
    cds->First();
}

QString Campo(const TClientDataSet *cds, const char *campo)
{
    // Empty text when the dataset is closed or empty or the field is absent, so a missing field
    // reads the same as an empty one.
    if (!cds->Active() || cds->IsEmpty())
        return QString();
    const TField *f = cds->FindField(S(campo));
    return f ? f->AsString() : QString();
}

bool TemLinha(const TClientDataSet *cds)
{
    return cds->Active() && !cds->IsEmpty();
}

// Fills the "%s" markers left to right, one value each, matching the marker in either case: "Caixa
// %s filial %s" with {"001", "0001"} gives "Caixa 001 filial 0001". Extra values are dropped and
// extra markers stay.
QString Formata(QString texto, const QStringList &valores)
{
    for (const QString &v : valores) {
        const int i = texto.indexOf(S("%s"), 0, Qt::CaseInsensitive);
        if (i < 0)
            break;
        texto.replace(i, 2, v);
    }
    return texto;
}

// Runs a step of the start checks; a failing server result has shown its
// message already and ends only that step.
template <class F>
void Passo(F &&f)
{
    // Only EAbort is caught; any other exception goes on to the caller.
    try {
        f();
    } catch (const EAbort &) {
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Services

TServicosLogin::TServicosLogin()
{
    // Each entry forwards to the free function of the same name with the arguments the login uses;
    // a caller may replace an entry on the shared instance that ServicosLogin returns.
    CarregandoPERSECF = [](const QString &f, const QString &c, const QString &p) { return ::CarregandoPERSECF(f, c, p); };
    StartImpFiscal = [](const QString &e) { return ::StartImpFiscal(e); };
    IniciaImp = [](bool l) { return ::IniciaImp(l); };
    Atu_TotGeral = [](const QString &m) { return ::Atu_TotGeral(m); };
    // Empty text when the printer gives no data on the last Z, else that data trimmed.
    DadosUltimaRedZ = [] {
        QString dados;
        return ::DadosUltimaRedZ(dados) ? dados.trimmed() : QString();
    };
    Estado_HorVerao = [] { return ::Estado_HorVerao(); };
    Muda_Horario = [] { return ::Muda_Horario(); };
    // pendenteZ is reset before the call, so only the printer start can report a pending Z; the Z
    // data go into the dialog's four Z datasets.
    IniciaImpressora = [](TfrmLogin &l, bool &pendenteZ) {
        pendenteZ = false;
        return ::IniciaImpressora(S("RES"), QString(), QString(), QString(), l.cdsConfTipoReceRev, l.cdsAliqImpFisRev,
                                  pendenteZ, l.cdsReducaoZ, l.cdsFormPgtoZ, l.cdsImpostoRedZ, l.cdsTotNFiscRedZ);
    };
    Reducao_Z = [] { return ::Reducao_Z(QString()); };
    geraCatGenerica = [](TfrmLogin &) { NaoDisponivel("geraCatGenerica"); };
    SetExportRedZ = [](TfrmLogin &) { return TServerResult::Error(NaoConfigurado(S("SetExportRedZ"))); };
    CarregaRecebimento = [](TClientDataSet *t) { ::CarregaRecebimento(t); };
    CarregaTotalizador = [](TClientDataSet *t) { ::CarregaTotalizador(t); };
    GeraReciboSangria = [](TfrmLogin &) { return NaoDisponivel("GeraReciboSangria"), QString(); };
    ImprimeLeituraX = [] { return ::ImprimeLeituraX(); };
    Suprimento = [](double v) { return ::Suprimento(v, false); };
    Nr_Cupom = [] { return ::Nr_Cupom(); };
    NumeroOperacoesNaoFiscais = [] {
        QString gnf;
        ::NumeroOperacoesNaoFiscais(gnf);
        return gnf;
    };
    DataMoviFiscal = [] { return ::DataMoviFiscal(); };
    setGravaCupomInicial = [](const QString &, const QString &, const QString &, const QDateTime &) {
        return TServerResult::Error(NaoConfigurado(S("setGravaCupomInicial")));
    };
    getImpostoIbm = [](const QString &f) { return Srv_Zov00100::getImpostoIbm(f); };
    CheckGPAtivo = [] { return NaoDisponivel("CheckGPAtivo"), false; };
    CheckIntPosFiles = [](bool) { return NaoDisponivel("CheckIntPosFiles"), true; };
    StartBalanca = [](const QString &, const QString &, const QString &) { return NaoDisponivel("StartBalanca"), false; };
    StartDisplay = [](int, const QString &) { return NaoDisponivel("StartDisplay"), false; };
    DisplayOK = [] { return false; };
    LimpaDisplay = [] {};
    DisplayEnviaTexto = [](const QString &, int, int, bool) {};
    // Passes the receipt-type configuration as a packet, or an empty one when that dataset is
    // closed.
    Fechamento = [](TfrmLogin &l) {
        return ::Fechamento(l.cdsFechaMov, l.cdsFechaProd,
                            l.cdsConfTipoReceRev->Active() ? l.cdsConfTipoReceRev->Data() : QByteArray(), false, true,
                            false);
    };
    ConfImpFis = [](TfrmLogin &) { MostraTelaProvisoria(S("ConfImpFis")); };
    CriaCadRedZ = [](const QString &f, const QString &c, const QString &e, const QString &d) {
        MostraTelaProvisoria(S("CriaCadRedZ"), {f, c, e, d});
    };
    CriaOutrasMoedas = [](const QByteArray &tipos) {
        QVariant cotacoes;
        return ::CriaOutrasMoedas(tipos, cotacoes);
    };
    setCancelaCupom = [](const QByteArray &v, const QByteArray &c, const QString &cx, const QDateTime &a,
                         const QString &e, const QString &n, const QString &cc, const QString &m) {
        return ::setCancelaCupom(v, c, cx, a, e, n, cc, m);
    };
    PrimeiraImportacao = [] { return ImportaTabelas::PrimeiraImportacao(); };
    // Each call builds its own connection and loads its address before calling the export server.
    getCxServidor = [](const QString &filial, const QString &caixa) {
        TNetConnection net(S("ZKQ.rdmExpDados"));
        net.LoadAddress();
        return net.Call(S("getCxServidor"), {filial, caixa});
    };
    VerificaExpVendas = [](const QString &modo) { ImportaTabelas::VerificaExpVendas(modo); };
    ImportaDadosServidor = [](const QString &nome, const QString &loja) {
        return ImportaTabelas::ImportaDadosServidor(nome, loja, true, nullptr);
    };
    ImpArqTabelas = [](const QString &nome, const QString &loja, const QString &conexao) {
        return ImportaTabelas::ImpArqTabelas(nome, loja, conexao, false);
    };
    // Time source for the opening time, the earlier-day test and the cut-off test of the vqx
    // transfer.
    Agora = [] { return QDateTime::currentDateTime(); };
}

TServicosLogin &ServicosLogin()
{
    // One instance for the whole program, made on first use.
    static TServicosLogin s;
    return s;
}

void RestauraServicosLogin()
{
    // Assigning a fresh default table undoes every replaced entry at once.
    ServicosLogin() = TServicosLogin();
}

// ---------------------------------------------------------------------------
// Free helpers

bool LeValorAbertura(const QString &texto, double &valor)
{
    // Accepts digits with an optional comma or period and decimals, or a separator followed by
    // digits; no sign and no thousands grouping. "12,5" gives 12.5, ",5" gives 0.5, "12," gives
    // 12, and "1.234,56" is refused.
    static const QRegularExpression numero(S("^\\d+([.,]\\d*)?$|^[.,]\\d+$"));
    const QString t = texto.trimmed();
    if (!numero.match(t).hasMatch())
        return false;
    bool ok = false;
    QString normal = t;
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    if (normal.startsWith(QLatin1Char('.')))
        normal.prepend(QLatin1Char('0'));
    if (normal.endsWith(QLatin1Char('.')))
        normal.chop(1);
    const double v = normal.toDouble(&ok);
    if (!ok || v < 0)
        return false;
    valor = v;
    return true;
}

void LogImpNFiscal(const QString &texto)
{
    // The file sits beside the executable and its name carries the month and two-digit year
    // (MMyy), so each month starts a new file.
    const QString pasta = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString nome = pasta + S("LogImpressoraNFiscal") + QDate::currentDate().toString(S("MMyy")) + S(".txt");
    AppendLogLine(nome, texto);  // best-effort: a log that can't be written never stops the till
}

// ---------------------------------------------------------------------------
// Dialog

namespace {

// Child label with the given name, geometry, alignment, point size and weight; the caller sets its
// text.
QLabel *Rotulo(QWidget *pai, const char *nome, const QRect &r, int pontos, bool negrito = true,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(pai);
    l->setObjectName(S(nome));
    l->setGeometry(r);
    l->setAlignment(alinhamento);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(negrito);
    l->setFont(f);
    return l;
}

// Records each dataset in the dialog's list so the destructor deletes it.
TClientDataSet *Novo(QList<TClientDataSet *> &todos, const char *nome)
{
    auto *cds = new TClientDataSet(S(nome));
    todos << cds;
    return cds;
}

QList<TClientDataSet *> &DataSets(TfrmLogin *frm)
{
    // One list per dialog, keyed by its address and made on first access; it holds the datasets
    // Novo created for that dialog.
    static QHash<TfrmLogin *, QList<TClientDataSet *>> mapa;
    return mapa[frm];
}

}  // namespace

// Builds the datasets before the controls, then marks the start checks as due and the operator as
// logged until the exit button clears it.
TfrmLogin::TfrmLogin() : msgPadrao("Cli_Rev00001")
{
    setObjectName(S("frmLogin"));
    Trad(this);
    SetDesignSize(800, 600);
    SetRoundedRegion(40, 40);
    setKeyPreview(true);

    QList<TClientDataSet *> &t = DataSets(this);
    cdsPersIni = Novo(t, "cdsPersIni");
    cdsTransVqx = Novo(t, "cdsTransVqx");
    cdsCxString = Novo(t, "cdsCxString");
    cdsFundoTela = Novo(t, "cdsFundoTela");
    cdsCxServidor = Novo(t, "cdsCxServidor");
    cdsECFCaixaRev = Novo(t, "cdsECFCaixaRev");
    cdsAliqImpFisRev = Novo(t, "cdsAliqImpFisRev");
    cdsReducaoZ = Novo(t, "cdsReducaoZ");
    cdsFormPgtoZ = Novo(t, "cdsFormPgtoZ");
    cdsImpostoRedZ = Novo(t, "cdsImpostoRedZ");
    cdsTotNFiscRedZ = Novo(t, "cdsTotNFiscRedZ");
    cdsDatRedzNCad = Novo(t, "cdsDatRedzNCad");
    cdsItems = Novo(t, "cdsItems");
    cdsFechaMov = Novo(t, "cdsFechaMov");
    cdsFechaProd = Novo(t, "cdsFechaProd");
    cdsOperador = Novo(t, "cdsOperador");
    cdsControleAcess = Novo(t, "cdsControleAcess");
    cdsValidaAbertura = Novo(t, "cdsValidaAbertura");
    cdsTipoRece = Novo(t, "cdsTipoRece");
    cdsFilial = Novo(t, "cdsFilial");
    cdsEndFilial = Novo(t, "cdsEndFilial");
    cdsLoja = Novo(t, "cdsLoja");
    cdsRetorno = Novo(t, "cdsRetorno");
    cdsConfTipoReceRev = Novo(t, "cdsConfTipoReceRev");
    cdsParLocalRev = Novo(t, "cdsParLocalRev");
    cdsEmpresaRev = Novo(t, "cdsEmpresaRev");
    cdsClienteRev = Novo(t, "cdsClienteRev");
    cdsParaVendRev = Novo(t, "cdsParaVendRev");
    cdsProdServtConRev = Novo(t, "cdsProdServtConRev");
    cdsProdServRev = Novo(t, "cdsProdServRev");
    cdsComandaZovRev = Novo(t, "cdsComandaZovRev");
    cdsGarcomRev = Novo(t, "cdsGarcomRev");
    cdsOperadorRev = Novo(t, "cdsOperadorRev");
    cdsFiliOperRev = Novo(t, "cdsFiliOperRev");
    cdsConfigProdRev = Novo(t, "cdsConfigProdRev");
    cdsConfigGrupoRev = Novo(t, "cdsConfigGrupoRev");
    cdsMaxGrupoRev = Novo(t, "cdsMaxGrupoRev");
    cdsMaxProdutoRev = Novo(t, "cdsMaxProdutoRev");
    cdsProdutosRev = Novo(t, "cdsProdutosRev");
    cdsProdLojaRev = Novo(t, "cdsProdLojaRev");
    cdsAliqSistemaRev = Novo(t, "cdsAliqSistemaRev");
    cdsProdutoCombinadoRev = Novo(t, "cdsProdutoCombinadoRev");
    cdsMenuCombinadoRev = Novo(t, "cdsMenuCombinadoRev");
    cdsAberturaCaixaRev = Novo(t, "cdsAberturaCaixaRev");
    cdsFamSaldoFiliRev = Novo(t, "cdsFamSaldoFiliRev");
    cdsParamGeralRev = Novo(t, "cdsParamGeralRev");
    // Gives cdsItems the sale layout; RecuperaVenda sends it as the second set when only one
    // recovery file applies.
    SalePackets::CriaVenda(*cdsItems);

    CriaControles();

    boConnect = true;
    boLogado = true;
    inInf = 0;
    m_senha.clear();
    setWindowTitle(Msg(S("Login")));
    lblInformacao->setText(Msg(S("Operador")));

    // The server modules borrow the live connection at every call: without it
    // nothing of the login can work, and the operator must see why.
    try {
        (void)LiveConnection();
    } catch (const std::exception &e) {
        // PostClose only schedules the closing, so construction still finishes and the error stays
        // on screen.
        Erro(MensagemDe(e));
        PostClose();
    }
}

TfrmLogin::~TfrmLogin()
{
    // Deletes every dataset made for this dialog; frmLogin is cleared only when it points here.
    qDeleteAll(DataSets(this));
    DataSets(this).clear();
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::CriaControles()
{
    blsFundo = new TBlendedShape(this, S("blsFundo"));
    blsFundo->setGeometry(0, 0, 800, 600);
    blsFundo->SetRounded(false);
    shpBorda = new TBlendedShape(this, S("shpBorda"));
    shpBorda->setGeometry(8, 8, 784, 584);
    shpMenu = new TBlendedShape(this, S("shpMenu"));
    shpMenu->setGeometry(20, 20, 760, 96);
    shpMensagem = new TBlendedShape(this, S("shpMensagem"));
    shpMensagem->setGeometry(20, 126, 440, 454);
    shpDireita = new TBlendedShape(this, S("shpDireita"));
    shpDireita->setGeometry(470, 126, 310, 454);
    shpTeclado = new TBlendedShape(this, S("shpTeclado"));
    shpTeclado->setGeometry(478, 134, 294, 438);

    lblTitulo = Rotulo(this, "lblTitulo", QRect(30, 24, 740, 30), 16, true, Qt::AlignCenter);
    lblTitulo->setText(Msg(S("Login")));
    auto *f = Rotulo(this, "lblFilialTit", QRect(36, 58, 60, 24), 10);
    f->setText(Msg(S("Filial")));
    lblCdFilial = Rotulo(this, "lblCdFilial", QRect(96, 58, 60, 24), 10);
    lblNmFilial = Rotulo(this, "lblNmFilial", QRect(156, 58, 300, 24), 10, false);
    auto *l = Rotulo(this, "lblLojaTit", QRect(36, 84, 60, 24), 10);
    l->setText(Msg(S("Loja")));
    lblCdLoja = Rotulo(this, "lblCdLoja", QRect(96, 84, 110, 24), 10);
    lblNmLoja = Rotulo(this, "lblNmLoja", QRect(206, 84, 250, 24), 10, false);
    auto *c = Rotulo(this, "lblCaixaTit", QRect(480, 58, 60, 24), 10);
    c->setText(Msg(S("Caixa")));
    lblCdCaixa = Rotulo(this, "lblCdCaixa", QRect(540, 58, 50, 24), 10);
    lblNmCaixa = Rotulo(this, "lblNmCaixa", QRect(590, 58, 180, 24), 10, false);

    lblInformacao = Rotulo(this, "lblInformacao", QRect(34, 136, 412, 40), 13, true, Qt::AlignCenter);
    lblInformacao->setWordWrap(true);
    lblBuffer = Rotulo(this, "lblBuffer", QRect(44, 182, 392, 56), 24, true, Qt::AlignCenter);
    lblBuffer->setStyleSheet(S("background: white; border-radius: 8px;"));
    lblCdOperador = Rotulo(this, "lblCdOperador", QRect(44, 250, 140, 28), 11);
    lblNmOperador = Rotulo(this, "lblNmOperador", QRect(184, 250, 262, 28), 11, false);
    lblValor = Rotulo(this, "lblValor", QRect(44, 284, 392, 28), 11);
    lblCdTipoRece = Rotulo(this, "lblCdTipoRece", QRect(44, 318, 80, 28), 11);
    lblNmTipoRece = Rotulo(this, "lblNmTipoRece", QRect(124, 318, 312, 28), 11, false);
    lblCarrega = Rotulo(this, "lblCarrega", QRect(44, 356, 392, 28), 11, true, Qt::AlignCenter);
    lblCarrega->setText(Msg(S("Carrega")));
    lblCarrega->setVisible(false);
    lblCdTipoRece->setVisible(false);
    lblNmTipoRece->setVisible(false);

    auto multilinha = [this](const char *key) { return Msg(S(key)).replace(S("\\n"), S("\n")); };
    tcbLimpar = new TdxfColorButton(this, S("tcbLimpar"));
    tcbLimpar->SetCaption(multilinha("Limpar"));
    tcbLimpar->setGeometry(44, 480, 180, 80);
    sbtConfImp = new TdxfColorButton(this, S("sbtConfImp"));
    sbtConfImp->SetCaption(multilinha("Funcoes"));
    sbtConfImp->setGeometry(256, 480, 180, 80);
    // Stays off until Etapa0 accepts an operator or BloqueiaTela turns it on for the printer
    // functions.
    sbtConfImp->setEnabled(false);

    // Three columns 94 px apart and rows 72 px apart, starting at (488, 144). With ordem
    // "789456123", i = 4 is digit 5 at x 488 + 94 = 582, y 144 + 72 = 216. Row 3 holds 0, comma
    // and correct; row 4 holds exit, password and Enter.
    const int w = 86, h = 66, x0 = 488, y0 = 144, dx = 94, dy = 72;
    const char *ordem = "789456123";
    auto botao = [this](const QString &nome, const QString &caption, const QRect &r) {
        auto *b = new TBlendedButton(this, nome);
        b->SetCaption(caption);
        b->setGeometry(r);
        QFont fb = b->font();
        fb.setPointSize(14);
        fb.setBold(true);
        b->setFont(fb);
        return b;
    };
    for (int i = 0; i < 9; ++i) {
        const int d = ordem[i] - '0';
        sbt[d] = botao(S("sbt%1").arg(d), QString::number(d), QRect(x0 + (i % 3) * dx, y0 + (i / 3) * dy, w, h));
    }
    sbt[0] = botao(S("sbt0"), S("0"), QRect(x0, y0 + 3 * dy, w, h));
    sbtVirgula = botao(S("sbtVirgula"), S(","), QRect(x0 + dx, y0 + 3 * dy, w, h));
    sbtCorrigir = botao(S("sbtCorrigir"), Msg(S("CORRIGIR")), QRect(x0 + 2 * dx, y0 + 3 * dy, w, h));
    sbtCancelar = botao(S("sbtCancelar"), Msg(S("BT_SAIR")), QRect(x0, y0 + 4 * dy, w, h));
    sbtSenha = botao(S("sbtSenha"), Msg(S("SENHA_BT")), QRect(x0 + dx, y0 + 4 * dy, w, h));
    sbtSenha->setVisible(false);
    sbtEnter = botao(S("sbtEnter"), S("Enter"), QRect(x0 + 2 * dx, y0 + 4 * dy, w, h));
    for (TBlendedButton *b : {sbtCorrigir, sbtCancelar, sbtSenha, sbtEnter}) {
        QFont fb = b->font();
        fb.setPointSize(11);
        b->setFont(fb);
    }
    // The digit and comma buttons send their tag as a key press, so they pass through FormKeyPress
    // just like typed keys.
    for (int d = 0; d < 10; ++d) {
        sbt[d]->SetTag('0' + d);
        sbt[d]->SetSendTagAsKey(true);
    }
    sbtVirgula->SetTag(',');
    sbtVirgula->SetSendTagAsKey(true);

    connect(sbtEnter, &QAbstractButton::clicked, this, [this] { sbtEnterClick(); });
    connect(sbtCorrigir, &QAbstractButton::clicked, this, [this] { sbtCorrigirClick(); });
    connect(sbtCancelar, &QAbstractButton::clicked, this, [this] { sbtCancelarClick(); });
    connect(sbtSenha, &QAbstractButton::clicked, this, [this] { sbtSenhaClick(); });
    connect(tcbLimpar, &QAbstractButton::clicked, this, [this] { tcbLimparClick(); });
    connect(sbtConfImp, &QAbstractButton::clicked, this, [this] { sbtConfImpClick(); });

    // The wait animation the main window's ActiveShowAvi drives.
    panShowAvi = new QWidget(this);
    panShowAvi->setObjectName(S("panShowAvi"));
    panShowAvi->setGeometry(200, 250, 400, 100);
    panShowAvi->setStyleSheet(S("background: white; border: 1px solid gray;"));
    anmShowAvi = new TAnimate(panShowAvi);
    anmShowAvi->setObjectName(S("anmShowAvi"));
    anmShowAvi->setGeometry(10, 10, 80, 80);
    lblShowAvi = Rotulo(panShowAvi, "lblShowAvi", QRect(100, 10, 290, 80), 11);
    panShowAvi->setVisible(false);

    CorComponentes();
}

void TfrmLogin::CorComponentes()
{
    // Faces take colour 1, frames and panels colour 2, captions colour 3, and the accent of the
    // colour buttons colour 5.
    QColor c1 = ToQColor(inCor1), c2 = ToQColor(inCor2), c3 = ToQColor(inCor3), c5 = ToQColor(inCor5);
    if (inCor1 == 0 && inCor2 == 0) {
        // No scheme applied yet (the window's colours come with the till's
        // record): the message dialog's colours of the scheme.
        TfrmMensagem::CoresDoEsquema(stIdEsquema, c1, c2, c3);
        c5 = c2;
        c3 = ToQColor(clNavy);  // key captions must stay readable on the pale faces
    }
    blsFundo->SetBrushColor(c1);
    shpMenu->SetBrushColor(c1);
    shpMensagem->SetBrushColor(c1);
    shpBorda->SetBrushColor(c2);
    shpTeclado->SetBrushColor(c2);
    shpDireita->SetBrushColor(c2);
    for (TBlendedButton *b : {sbt[0], sbt[1], sbt[2], sbt[3], sbt[4], sbt[5], sbt[6], sbt[7], sbt[8], sbt[9],
                              sbtVirgula, sbtSenha, sbtCorrigir, sbtEnter, sbtCancelar}) {
        b->SetBrushColor(c1);
        b->SetFontColor(c3);
    }
    for (TdxfColorButton *b : {tcbLimpar, sbtConfImp}) {
        b->SetBrushColor(c1);
        b->SetAccentColor(c5);
        b->SetFontColor(c3);
    }
}

TClientDataSet *TfrmLogin::DataSetLogin(int posicao) const
{
    // Same order as the parameters of Login and its destinos array; a position outside 0..24 gives
    // null.
    TClientDataSet *const ordem[25] = {
        cdsConfTipoReceRev, cdsAliqImpFisRev, cdsParLocalRev,   cdsECFCaixaRev,        cdsEmpresaRev,
        cdsClienteRev,      cdsParaVendRev,   cdsProdServtConRev, cdsProdServRev,      cdsComandaZovRev,
        cdsGarcomRev,       cdsOperadorRev,   cdsFiliOperRev,   cdsConfigProdRev,      cdsConfigGrupoRev,
        cdsMaxGrupoRev,     cdsMaxProdutoRev, cdsProdutosRev,   cdsProdLojaRev,        cdsAliqSistemaRev,
        cdsProdutoCombinadoRev, cdsMenuCombinadoRev, cdsAberturaCaixaRev, cdsFamSaldoFiliRev, cdsParamGeralRev};
    return posicao >= 0 && posicao < 25 ? ordem[posicao] : nullptr;
}

QString TfrmLogin::TextoCaixa(const char *campo) const
{
    // Reads a field from the first row of the till's configuration; empty until getCxString has
    // loaded it.
    return Campo(cdsCxString, campo);
}

// ---------------------------------------------------------------------------
// Keys and buttons

void TfrmLogin::FormActivate()
{
    // Each activation starts the wrong-password count from zero.
    inContErroSenha = 0;
}

void TfrmLogin::FormKeyPress(QChar &key)
{
    const QChar k = key;
    // Keys other than digits, comma and period pass on untouched; the handled ones are consumed
    // even while the screen is locked.
    if (!k.isDigit() && k != QLatin1Char(',') && k != QLatin1Char('.'))
        return;
    key = QChar();
    if (m_telaBloqueada)
        return;
    QString buffer = lblBuffer->text();
    // Stage 0 takes up to 12 digits. Stage 1 turns a period into a comma and accepts only one
    // comma, so typing "12.5." shows "12,5". Stage 2 keeps the key in m_senha and shows an
    // asterisk.
    switch (inInf) {
    case 0:
        if (k.isDigit() && buffer.size() < 12)
            buffer += k;
        break;
    case 1: {
        const QChar c = k == QLatin1Char('.') ? QChar(QLatin1Char(',')) : k;
        if (c == QLatin1Char(',') && buffer.contains(QLatin1Char(',')))
            break;
        buffer += c;
        break;
    }
    default:
        m_senha += k;
        buffer += QLatin1Char('*');
        break;
    }
    lblBuffer->setText(buffer);
}

void TfrmLogin::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers & Qt::AltModifier;
    // Alt+F4 is swallowed so the window cannot be closed that way.
    if (alt && key == Qt::Key_F4) {
        key = 0;
        return;
    }
    // Enter, Backspace and Escape act only through enabled buttons, so disabling a button also
    // blocks its key; Alt+T opens the password keyboard only while that button is shown.
    if (alt && key == Qt::Key_T && sbtSenha->isVisible()) {
        key = 0;
        sbtSenhaClick();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        if (sbtEnter->isEnabled())
            sbtEnterClick();
    } else if (key == Qt::Key_Backspace) {
        key = 0;
        if (sbtCorrigir->isEnabled())
            sbtCorrigirClick();
    } else if (key == Qt::Key_Delete) {
        key = 0;
        if (!m_telaBloqueada)
            lblBuffer->clear();  // the typed password stays
    }
    // Each earlier branch sets key to 0, so this test is reached only by Escape itself.
    if (key == Qt::Key_Escape) {
        key = 0;
        if (sbtCancelar->isEnabled())
            sbtCancelarClick();
    }
}

void TfrmLogin::sbtCorrigirClick()
{
    // Removes the last character shown and, at the password stage, the last password character
    // too, so the asterisks and the password stay the same length.
    QString b = lblBuffer->text();
    if (!b.isEmpty())
        b.chop(1);
    lblBuffer->setText(b);
    if (inInf == 2 && !m_senha.isEmpty())
        m_senha.chop(1);
}

void TfrmLogin::sbtSenhaClick()
{
    // Not logged in yet: the password-age rules run once the password is checked.
    m_senha = TecladoAlfanumerico(lblBuffer->text(), true, true);
    // The buffer shows one asterisk per character the keyboard returned.
    lblBuffer->setText(QString(m_senha.size(), QLatin1Char('*')));
}

void TfrmLogin::tcbLimparClick()
{
    // Back to stage 0 with operator, amount, receive type, password and till password cleared; the
    // wrong-password count and the last counted operator code are kept.
    inInf = 0;
    lblInformacao->setText(Msg(S("Operador")));
    lblCdOperador->clear();
    lblNmOperador->clear();
    lblValor->clear();
    lblCdTipoRece->clear();
    lblNmTipoRece->clear();
    lblCdTipoRece->setVisible(false);
    lblNmTipoRece->setVisible(false);
    m_operador.clear();
    m_nmOperador.clear();
    stDSSENHACAIXA.clear();
    sbtConfImp->setEnabled(false);
    m_valor = 0;
    lblBuffer->clear();
    m_senha.clear();
    sbtSenha->setVisible(false);
}

void TfrmLogin::sbtCancelarClick()
{
    if (!Pergunta(Msg(S("Sair"))))
        return;
    // Clears the customer display only when a display type other than "0" is configured.
    if (!Campo(cdsCxString, "IDTIPODISP").isEmpty() && Campo(cdsCxString, "IDTIPODISP") != QLatin1String("0"))
        ServicosLogin().LimpaDisplay();
    // When FechaSistema refuses, the dialog stays open. When it agrees, boLogado is cleared so
    // Login returns false, any application object is told to end, and the dialog closes with
    // mrCancel.
    if (FechaSistema()) {
        boLogado = false;
        if (TApplication *app = Application())
            app->Terminate();
        setModalResult(mrCancel);
    }
}

void TfrmLogin::BloqueiaTela()
{
    // FormKeyPress and the Delete key check this flag, and the keys are disabled as well; exit and
    // printer functions stay usable.
    m_telaBloqueada = true;
    for (QLabel *l : {lblCdFilial, lblNmFilial, lblCdLoja, lblNmLoja, lblCdCaixa, lblNmCaixa, lblInformacao})
        l->clear();
    for (QWidget *w : {static_cast<QWidget *>(sbtEnter), static_cast<QWidget *>(sbtCorrigir),
                       static_cast<QWidget *>(sbtVirgula), static_cast<QWidget *>(tcbLimpar)})
        w->setEnabled(false);
    for (TBlendedButton *b : sbt)
        b->setEnabled(false);
    sbtConfImp->setEnabled(true);
}

void TfrmLogin::sbtEnterClick()
{
    // Guards against a second Enter while one is still being handled.
    if (m_enterOcupado)
        return;
    m_enterOcupado = true;
    struct Libera
    {
        TfrmLogin *frm;
        // Runs on every exit, an exception included, stopping the wait animation and releasing the
        // guard.
        ~Libera()
        {
            DeactiveShowAvi(frm);
            frm->m_enterOcupado = false;
        }
    } libera{this};
    ActiveShowAvi(this, avGetDataServ);

    // Currency quotes are built only on the first import and only when IDVERIFCOTA is "S"; the
    // import time is recorded whatever the result.
    if (TextoCaixa("IDVERIFCOTA") == QLatin1String("S") && m_primeiraImportacao) {
        const bool cotacoes = ServicosLogin().CriaOutrasMoedas(
            cdsConfTipoReceRev->Active() ? cdsConfTipoReceRev->Data() : QByteArray());
        ImportaTabelas::GravaUltimaImportacao();
        if (!cotacoes) {
            Erro(Msg(S("N_inf_Cotacao")));
            // Returns before m_primeiraImportacao is cleared, so the next Enter tries the quotes
            // again.
            return;
        }
    }
    m_primeiraImportacao = false;
    // A false stage result offers the operator the exit.
    if (!ValidacaoGeral())
        sbtCancelarClick();
}

// ---------------------------------------------------------------------------
// Start checks

void TfrmLogin::FormShow()
{
    // Runs the checks only once per dialog; Fim clears boConnect on any exit from here, an
    // exception included.
    if (!boConnect)
        return;
    struct Fim
    {
        ~Fim() { boConnect = false; }
    } fim;
    VerificacoesIniciais();
}

void TfrmLogin::vd_HabilitCx()
{
    // The listed systems pass; FKB passes only with screen type "2". Any other value shows an
    // error, and Abort ends the checks with EAbort, which VerificacoesIniciais catches.
    const QString sistema = TextoCaixa("IDHABCAIXAVENDA");
    static const QStringList validos{S("ZOV"), S("TAA"), S("POS"), S("CMD"), S("RES")};
    if (validos.contains(sistema))
        return;
    if (sistema == QLatin1String("FKB")) {
        if (TextoCaixa("IDTPTELAVE") == QLatin1String("2"))
            return;
        Erro(Msg(S("FKB_N_PERMIT")));
    } else {
        // The system code is also a message key; an empty code, or a key with no text, gets the
        // generic message.
        const QString nome = sistema.isEmpty() ? QString() : Msg(sistema);
        if (!nome.isEmpty())
            Erro(Formata(Msg(S("CX_N_HABILIT")), {nome}));
        else
            Erro(Msg(S("CX_ERR_HABILIT")));
    }
    Abort();
}

bool TfrmLogin::ValidaECF()
{
    TServicosLogin &sv = ServicosLogin();
    // The identity comes first from Vendral.cds, then from the vqx files (only before a fixed
    // cut-off), and otherwise from the operator.
    const QString pasta = DsDirCad();
    const QString vendral = pasta + S("Vendral.cds");
    // True from the fixed cut-off date on; from then the vqx files are no longer transferred.
    const bool novo = sv.Agora().date() >= QDate(2008, 1, 9);
    // Asks for the branch and till numbers (4 and 3 digits); cancelling either keypad ends the
    // checks with EAbort. Ajusta then brings them to 4 and 3 characters.
    auto pergunta = [this] {
        Info(Msg(S("ZOV_INI_N_ENC")), S("002"));
        QString filial, caixa;
        if (!TecladoNumerico(filial, Msg(S("FILI")), Msg(S("FILI_INF")), Msg(S("INF_FILI")), 4, false, false, false,
                             QString()))
            Abort();
        if (!TecladoNumerico(caixa, Msg(S("CAIX")), Msg(S("INF_CAIX")), Msg(S("CAIX_INF")), 3, false, false, false,
                             QString()))
            Abort();
        m_filial = Ajusta(filial, 4);
        m_caixa = Ajusta(caixa, 3);
    };
    if (QFile::exists(vendral)) {
        cdsPersIni->LoadFromFile(vendral);
        cdsPersIni->First();
        m_caixa = Campo(cdsPersIni, "CDCAIXA");
        m_filial = Campo(cdsPersIni, "CDFILIAL");
    } else if (!novo && !QDir(pasta).entryList({S("vqx*")}, QDir::Files).isEmpty()) {
        transfereVqx();
    } else {
        pergunta();
    }
    // Shared globals read by the later stages and by the till opening.
    stFilialLogin = m_filial;
    stCaixaAber = m_caixa;

    // Replaces the till configuration with the server's row for this branch and till.
    auto leCaixa = [&] {
        cdsCxString->SetData(CheckResultServ(Srv_Zov00001::getCxString(m_filial, m_caixa, QString())).AsPacket());
        cdsCxString->First();
    };
    // Applies the till's screen scheme: "004" for a TAA till, otherwise the scheme of its screen
    // background; with no till row nothing changes.
    auto aplicaTela = [&] {
        if (!TemLinha(cdsCxString))
            return;
        Carrega(cdsFundoTela, Srv_Zov00001::getFundoTela(TextoCaixa("CDFILICONFTE"), TextoCaixa("NRCONFTELA")),
                "getFundoTela", {TextoCaixa("CDFILICONFTE"), TextoCaixa("NRCONFTELA")});
        stIdEsquema = TextoCaixa("IDHABCAIXAVENDA") == QLatin1String("TAA") ? S("004") : Campo(cdsFundoTela, "IDESQUEMA");
        if (frmPrincipal)
            frmPrincipal->CorTela(stIdEsquema);
        CorComponentes();
    };
    leCaixa();
    aplicaTela();

    // Set only when the export server was asked; it decides whether the peripheral log line below
    // is written.
    bool tentouServidor = false;
    // Only local processing may refresh its cache from the server or import tables from files.
    if (stProcessamento.toUpper() == QLatin1String("LOCAL")) {
        if (boUpdateMSDECache) {
            m_primeiraImportacao = sv.PrimeiraImportacao();
            if (boExisteIpServer) {
                bool achou = false;
                tentouServidor = true;
                try {
                    // The connection panel names the server's IP and port; every path below closes
                    // it.
                    AtivaProcesso(this, Formata(Msg(S("ESTCON_IP")), {stIPServer, QString::number(InPort)}), inCor1, inCor2);
                    const TServerResult r = CheckResultServ(sv.getCxServidor(m_filial, m_caixa));
                    DesativaProceso();
                    cdsCxServidor->SetData(r.AsPacket());
                    cdsCxServidor->First();
                    if (!TemLinha(cdsCxServidor)) {
                        Erro(Formata(Msg(S("CONF_N_ENC")), {m_filial, m_caixa}));
                    } else {
                        achou = true;
                        // An empty automatic-import setting counts as "O", the asking mode.
                        stIDAUTOIMPTAB = Campo(cdsCxServidor, "IDAUTOIMPTAB").trimmed();
                        stIDAUTOIMPVEN = Campo(cdsCxServidor, "IDAUTOIMPVEN").trimmed();
                        if (stIDAUTOIMPTAB.isEmpty())
                            stIDAUTOIMPTAB = S("O");
                        if (stIDAUTOIMPVEN.isEmpty())
                            stIDAUTOIMPVEN = S("O");
                    }
                } catch (const EAbort &) {
                    DesativaProceso();
                } catch (const std::exception &e) {
                    DesativaProceso();
                    Erro(MensagemDe(e) + QLatin1Char('\r') + Msg(S("Ip_Server")));
                    // A failed server call falls back to importing the tables from files.
                    ImportaTabArquivo();
                }
                if (achou) {
                    try {
                        sv.VerificaExpVendas(stIDAUTOIMPVEN);
                        // "U" imports only on the first import, "T" always, and "O" after the
                        // operator agrees; any other mode imports nothing. The sales export is
                        // checked first, using the sales mode.
                        const QString modo = stIDAUTOIMPTAB.toUpper();
                        if ((modo == QLatin1String("U") && m_primeiraImportacao) || modo == QLatin1String("T") ||
                            (modo == QLatin1String("O") && Pergunta(Msg(S("Atu_Tabelas")))))
                            sv.ImportaDadosServidor(Campo(cdsCxServidor, "NMCAIXA"), Campo(cdsCxServidor, "CDLOJA"));
                    } catch (const EAbort &) {
                    } catch (const std::exception &e) {
                        Erro(MensagemDe(e) + QLatin1Char('\r') + Msg(S("Ip_Server")));
                    }
                }
            } else {
                Erro(Msg(S("Ip_Server")));
            }
        } else if (!ImportaTabArquivo()) {
            Erro(Msg(S("Ip_Server")));
        }
    }

    // Read again, because an import may have changed the till's configuration.
    leCaixa();
    // The serial port of a display is set up by the driver when it opens the
    // port; there is no command shell step on these tills.
    if (TextoCaixa("IDBAIXAPERIF") == QLatin1String("S") && tentouServidor)
        GravaLog(kLog, Msg(S("ATU_PERIF_ARQS")) + S(" ") + NaoConfigurado(S("getArqDll")));

    stIdGravaMFD = TextoCaixa("IDGRAVAMFD");
    Rev_stIdGeraArqRio = TextoCaixa("IDGERAARQVNDRIO");
    // POS is assumed when there is no till row; otherwise the till's own system is checked and may
    // abort the checks.
    stSistemaPrin = S("POS");
    if (TemLinha(cdsCxString)) {
        stSistemaPrin = TextoCaixa("IDHABCAIXAVENDA");
        vd_HabilitCx();
    }
    aplicaTela();

    // Without a till row the checks stop with an error naming the till and branch.
    if (!TemLinha(cdsCxString)) {
        Erro(Formata(Msg(S("CXA_NAO_PARAM")), {m_caixa, m_filial}));
        return false;
    }
    // Ends true only when Vendral.cds exists at this point, however the identity was found.
    if (QFile::exists(vendral))
        return true;
    Erro(Formata(Msg(S("ArqECFNENC")), {QDir::toNativeSeparators(vendral)}));
    return false;
}

bool TfrmLogin::EsperaGerenciador()
{
    TServicosLogin &sv = ServicosLogin();
    // The payment manager's answer folders, looked up through MapPath; only the first folder that
    // holds an intpos file is inspected.
    QStringList pastas{MapPath(S("C:\\tef_dial\\resp\\")), MapPath(S("C:\\web_509\\cli\\bin\\dados\\TefDisc\\"))};
    for (const QString &pasta : pastas) {
        const QStringList arquivos = QDir(pasta).entryList({S("intpos.*")}, QDir::Files, QDir::Name);
        if (arquivos.isEmpty())
            continue;
        QFile f(QDir(pasta).filePath(arquivos.first()));
        QString primeira;
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            primeira = QTextStream(&f).readLine();
        // A first line other than a pending CRT or ADM request needs no manager; this includes the
        // empty line of an unreadable file.
        if (primeira != QLatin1String("000-000 = CRT") && primeira != QLatin1String("000-000 = ADM"))
            return true;
        // The pending answer needs the manager; a manager that is down must
        // not hold the till forever.
        const bool ativo = WaitUntil([&] { return sv.CheckGPAtivo(); }, sv.esperaGerenciadorMs);
        // A false result makes VerificacoesIniciais set m_semTef, and RetornaVariaveis then
        // switches card payments off.
        if (!ativo) {
            GravaLog(kLog, Msg(S("GP_Inativo")) + S(" (") + f.fileName() + S(")"));
            Info(Msg(S("GP_Inativo")));
        }
        return ativo;
    }
    return true;
}

void TfrmLogin::RecuperaVenda()
{
    const QString pasta = DsDirCad();
    const QString arqVenda = pasta + S("cdsVenda.cds");
    const QString arqCancel = pasta + S("cdsItensCancelados.cds");
    TClientDataSet venda(S("cdsVenda")), cancelados(S("cdsItensCancelados"));
    // Each recovery file exists only when a sale was cut short; both are deleted once recovery has
    // been tried.
    const bool temVenda = QFile::exists(arqVenda);
    const bool temCancel = QFile::exists(arqCancel);
    struct Apaga
    {
        QString a, b;
        bool va, vb;
        ~Apaga()
        {
            if (va)
                QFile::remove(a);
            if (vb)
                QFile::remove(b);
        }
    };
    if (temVenda) {
        venda.LoadFromFile(arqVenda);
        venda.First();
        while (!venda.Eof()) {
            // Keeps only items that reached the printer (IDPRODIMPFIS "S"); Delete already moves
            // to the next row, hence the continue without Next.
            if (venda.FieldByName(S("IDPRODIMPFIS")).AsString() != QLatin1String("S")) {
                venda.Delete();
                continue;
            }
            venda.Edit();
            // Zeroes the service charge and the order discounts on kept items, for whichever of
            // these fields the file has.
            for (const char *c : {"VRTXSERVICO", "VRDESCOMANDA", "VRDESCCOMVEN"})
                if (TField *f = venda.FindField(S(c)))
                    f->SetAsFloat(0);
            venda.Post();
            venda.Next();
        }
    }
    if (temCancel) {
        cancelados.LoadFromFile(arqCancel);
        cancelados.First();
    }
    // From here on the files are removed on every exit, including when nothing is sent and when
    // the server call throws.
    Apaga apaga{arqVenda, arqCancel, temVenda, temCancel};

    const bool vendaComLinhas = temVenda && !venda.IsEmpty();
    const bool cancelComLinhas = temCancel && !cancelados.IsEmpty();
    // A receipt may have been opened for cancelled items even when no item
    // of the sale reached the printer: those must be recorded too.
    auto temCupom = [](TClientDataSet &cds) {
        for (cds.First(); !cds.Eof(); cds.Next())
            if (TField *f = cds.FindField(S("NRCUPOMFIS")); f && !f->AsString().trimmed().isEmpty())
                return true;
        return false;
    };
    TClientDataSet *principal = nullptr;
    TClientDataSet *outro = nullptr;
    // If both sets have rows, the sale goes first and the cancelled items second. A sale alone
    // goes with the empty cdsItems. Cancelled items alone are sent only when there is no sale file
    // or a cancelled row carries a receipt number.
    if (vendaComLinhas && cancelComLinhas) {
        principal = &venda;
        outro = &cancelados;
    } else if (vendaComLinhas) {
        principal = &venda;
        outro = cdsItems;
    } else if (cancelComLinhas && (!temVenda || temCupom(cancelados))) {
        principal = &cancelados;
        outro = cdsItems;
    }
    // Nothing to record, but the files are still deleted.
    if (!principal)
        return;
    principal->First();
    const QString caixa = m_caixa;
    // The till opening time, receipt number and the optional counter and table fields come from
    // the first row of the chosen set.
    const QDateTime abertura = principal->FieldByName(S("DTABERCAIX")).AsDateTime();
    const QString cupom = principal->FieldByName(S("NRCUPOMFIS")).AsString();
    const QString cont = principal->FindField(S("NRCONTCUPOMFISC")) ? principal->FieldByName(S("NRCONTCUPOMFISC")).AsString() : QString();
    const QString mesa = principal->FindField(S("NRMESA")) ? principal->FieldByName(S("NRMESA")).AsString() : QString();
    const TServerResult r = ServicosLogin().setCancelaCupom(principal->Data(), outro->Data(), caixa, abertura,
                                                            TextoCaixa("CDEMPRESA"), cupom, cont, mesa);
    MensagemMetodo(r, true, 10, S("setCancelaCupom"), kUnidade, QStringList{caixa, cupom, cont, mesa}.join(S("-")),
                   stIdEsquema);
}

void TfrmLogin::VerificaRedZNCad()
{
    // The server lists the dates of Z reductions that have no record; no rows means nothing to do.
    Carrega(cdsDatRedzNCad, Srv_Zov00001::getDatRedzNCad(m_filial, m_caixa), "getDatRedzNCad", {m_filial, m_caixa});
    if (!TemLinha(cdsDatRedzNCad))
        return;
    QStringList datas;
    for (cdsDatRedzNCad->First(); !cdsDatRedzNCad->Eof(); cdsDatRedzNCad->Next())
        datas << cdsDatRedzNCad->FieldByName(S("DTENTRVENDA")).AsString();
    // The dates joined with commas and ended by a period, e.g. two dates d1 and d2 give "d1, d2.".
    const QString texto = datas.join(S(", ")) + S(".");
    // The process panel goes away before any message appears.
    DesativaProceso();
    const QString ecf = Campo(cdsECFCaixaRev, "NRECFCAIXA");
    bool abre = true;
    // With IDINFREDZNCAD "S" the operator is only told and the records are made; otherwise the
    // operator decides.
    if (TextoCaixa("IDINFREDZNCAD") == QLatin1String("S"))
        Mensagem(Msg(S("REDZ_N_CAD")) + texto + QLatin1Char('\r') + Msg(S("REDZ_N_CAD_CONT")), QString(), S("N"),
                 S("N"), tpAlerta, QString(), stIdEsquema);
    else
        abre = Pergunta(Msg(S("REDZ_N_CAD")) + texto + QLatin1Char('\r') + Msg(S("REDZ_N_CAD_PERG")));
    // One record per date, each with the ECF number from the first row of cdsECFCaixaRev.
    if (abre)
        for (const QString &d : datas)
            ServicosLogin().CriaCadRedZ(m_filial, m_caixa, ecf, d);
}

void TfrmLogin::VerificacoesIniciais()
{
    TServicosLogin &sv = ServicosLogin();
    bool ok = false;
    try {
        ok = ValidaECF();
    } catch (const EAbort &) {
        return;  // the till is not enabled for a system here: the keypad stays
    }
    // When the till cannot be validated, the screen is locked and the exit offered, unless
    // boGetArqDll is set.
    if (!ok) {
        if (!boGetArqDll) {
            BloqueiaTela();
            sbtCancelarClick();
        }
        return;
    }

    Passo([&] {
        Carrega(cdsConfTipoReceRev,
                Srv_Zov00001::getConfTipoRece(TextoCaixa("CDFILICONFTE"), TextoCaixa("NRCONFTELA"), QString()),
                "getConfTipoRece", {TextoCaixa("CDFILICONFTE"), TextoCaixa("NRCONFTELA"), QString()});
    });
    // The ECF list is rebuilt empty with its two fields before loading, so IniciaFiscal can walk
    // it even when no data arrives.
    cdsECFCaixaRev->Close();
    cdsECFCaixaRev->FieldDefs().Clear();
    cdsECFCaixaRev->FieldDefs().Add(S("NRECFCAIXA"), ftString, 10);
    cdsECFCaixaRev->FieldDefs().Add(S("NRSERIEECF"), ftString, 20);
    cdsECFCaixaRev->CreateDataSet();

    // A string result is an error text, a null or empty one means no data, and anything else is
    // the ECF packet.
    m_resultadoPers = sv.CarregandoPERSECF(m_filial, m_caixa, DsDirCad());
    Passo([&] {
        cdsCxString->SetData(CheckResultServ(Srv_Zov00001::getCxString(m_filial, m_caixa, QString())).AsPacket());
        cdsCxString->First();
    });
    stUtilTef = TextoCaixa("IDUTILTEF");

    // With card payment set, waiting in vain for the manager marks the till as having no cards;
    // when the manager answered but its files fail the check, the dialog closes with boRetorno
    // false.
    if (stUtilTef == QLatin1String("S")) {
        m_semTef = !EsperaGerenciador();
        if (!m_semTef && !sv.CheckIntPosFiles(true)) {
            boRetorno = false;
            PostClose();
        }
    }

    if (m_resultadoPers.typeId() == QMetaType::QString) {
        Erro(m_resultadoPers.toString());
        boErroImpressora = true;
    } else if (m_resultadoPers.isNull() || m_resultadoPers.toByteArray().isEmpty()) {
        Erro(Msg(S("Arq_Ina")));
        boErroImpressora = true;
    } else {
        cdsECFCaixaRev->SetData(m_resultadoPers.toByteArray());
    }

    // The fiscal start runs only when a fiscal printer is used, the collector type is not "C" and
    // no printer error is known. A false result ends the checks here, before the scale, the
    // display and the header.
    if (boUtilizaImpFis && TextoCaixa("IDCOLETOR") != QLatin1String("C") && !boErroImpressora) {
        if (!IniciaFiscal())
            return;
    }

    // The scale and the display start only for a type other than empty or "0".
    if (!TextoCaixa("IDTIPOBAL").isEmpty() && TextoCaixa("IDTIPOBAL") != QLatin1String("0")) {
        if (!sv.StartBalanca(TextoCaixa("IDTIPOBAL"), TextoCaixa("CDPORTABAL"), TextoCaixa("NRVELOCBAL")))
            Erro(Msg(S("DLL_BAL")));
    }
    const QString disp = TextoCaixa("IDTIPODISP");
    if (!disp.isEmpty() && disp != QLatin1String("0")) {
        if (TextoCaixa("CDPORTADISP").isEmpty()) {
            Erro(Msg(S("N_PORTA_DISP")));
        } else if (sv.StartDisplay(disp.toInt(), TextoCaixa("CDPORTADISP")) && sv.DisplayOK()) {
            sv.LimpaDisplay();
            sv.DisplayEnviaTexto(Rev_stNomeSistema, 1, 1, true);
            sv.DisplayEnviaTexto(Msg(S("StartDisp2")), 2, 3, false);
        }
    }

    // Header labels; Parametros later reads the store code back from lblCdLoja.
    lblCdFilial->setText(TextoCaixa("CDFILIAL"));
    lblNmFilial->setText(TextoCaixa("NMFILIAL"));
    lblCdLoja->setText(TextoCaixa("CDLOJA"));
    lblNmLoja->setText(TextoCaixa("NMLOJA"));
    lblCdCaixa->setText(TextoCaixa("CDCAIXA"));
    lblNmCaixa->setText(TextoCaixa("NMCAIXA"));
}

bool TfrmLogin::IniciaFiscal()
{
    TServicosLogin &sv = ServicosLogin();
    // Closes the process panel on every exit from here.
    struct Painel
    {
        ~Painel() { DesativaProceso(); }
    } painel;
    AtivaProcesso(this, Msg(S("Inicia_Imp")), inCor1, inCor2);
    boImpIniOK = sv.StartImpFiscal(stIdEsquema);
    // A failed start is a printer error, not the end of the checks: true is returned, so the scale
    // and display still start.
    if (!boImpIniOK) {
        sv.CheckIntPosFiles(true);
        DesativaProceso();
        // Printer type 16 gets a message of its own.
        Erro(Msg(IdTipoImpFis == 16 ? S("ERRO_IBM_ZOV") : S("DLL_PORTA")));
        boErroImpressora = true;
        return true;
    }

    Passo([&] {
        const QString ult = Valor(Srv_Zov00001::getDadosUltRedZ(m_filial, m_caixa), "getDadosUltRedZ", {m_filial, m_caixa});
        // The server answers "crz@cro": "0012@0034" gives CRZ "0012" and CRO "0034". With no "@"
        // the whole text is the CRZ and the CRO stays empty.
        const int arroba = ult.indexOf(QLatin1Char('@'));
        stCRZUltRedZ = (arroba < 0 ? ult : ult.left(arroba)).trimmed();
        stCROUltRedZ = arroba < 0 ? QString() : ult.mid(arroba + 1).trimmed();
    });
    m_ultRedZ = sv.DadosUltimaRedZ();
    // The CRZ and CRO of the printer's last Z are cut from fixed positions of its data (four
    // characters from 8 and from 3) and given to Ajusta with width 10; shorter data gives shorter
    // or empty parts.
    stCRZUltRedZECF = Ajusta(m_ultRedZ.mid(8, 4), 10);
    stCROUltRedZECF = Ajusta(m_ultRedZ.mid(3, 4), 10);

    // Summer time is switched only when its control is on and the printer's state differs from the
    // expected one.
    if (m_controleHorVerao && sv.Estado_HorVerao() != m_horVeraoEsperado)
        sv.Muda_Horario();

    // An interrupted sale is settled before the printer is started for the day.
    Passo([&] { RecuperaVenda(); });

    // The printer's number and serial must match a row of the till's ECF list, compared without
    // case. With no match the ECFERRADO error is shown; either failure sets a printer error.
    if (sv.IniciaImp(true)) {
        bool registrada = false;
        for (cdsECFCaixaRev->First(); !cdsECFCaixaRev->Eof(); cdsECFCaixaRev->Next())
            if (SameText(cdsECFCaixaRev->FieldByName(S("NRECFCAIXA")).AsString(), ECF) &&
                SameText(cdsECFCaixaRev->FieldByName(S("NRSERIEECF")).AsString(), SerieECF.trimmed()))
                registrada = true;
        if (!registrada) {
            DesativaProceso();
            Erro(Msg(S("ECFERRADO")));
            boErroImpressora = true;
        }
    } else {
        DesativaProceso();
        boErroImpressora = true;
    }

    // The rate list is rebuilt empty, with its index, even on a printer error, so the caller still
    // gets its fields.
    cdsAliqImpFisRev->Close();
    cdsAliqImpFisRev->FieldDefs().Clear();
    cdsAliqImpFisRev->FieldDefs().Add(S("CDALIQIMPFIS"), ftString, 10);
    cdsAliqImpFisRev->FieldDefs().Add(S("VRALIQIMPFIS"), ftFloat);
    cdsAliqImpFisRev->FieldDefs().Add(S("IDALIQIMPFIS"), ftString, 1);
    cdsAliqImpFisRev->CreateDataSet();
    cdsAliqImpFisRev->AddIndex(S("idxAliq"), S("IDALIQIMPFIS;VRALIQIMPFIS"));

    // Past this point the printer must be working.
    if (boErroImpressora)
        return true;
    try {
        if (!sv.Atu_TotGeral(S("S"))) {
            DesativaProceso();
            boErroImpressora = true;
            return true;
        }
        bool pendenteZ = false;
        // Fills the Z datasets and reports whether a Z is pending.
        BoInicia = sv.IniciaImpressora(*this, pendenteZ);
        bool fechouAnterior = false;
        if (!BoInicia) {
            DesativaProceso();
            boErroImpressora = true;
        } else {
            repaint();
            bool fechou = true;
            // An EAbort in the earlier-day closing leaves fechou true.
            Passo([&] { fechou = FechamentoCaixa(fechouAnterior); });
            if (!fechou)
                DesativaProceso();
            repaint();
            // The Z is made only when the printer reports it pending and its data arrived; the
            // last-Z data are read again right after.
            if (pendenteZ && TemLinha(cdsReducaoZ)) {
                const bool z = sv.Reducao_Z();
                m_ultRedZ = sv.DadosUltimaRedZ();
                sv.geraCatGenerica(*this);
                // A failed Z locks the screen, offers the exit and stops the checks with false.
                if (!z) {
                    DesativaProceso();
                    BloqueiaTela();
                    sbtCancelarClick();
                    return false;
                }
                Passo([&] {
                    MensagemMetodo(sv.SetExportRedZ(*this), true, 0, S("SetExportRedZ"), kUnidade,
                                   m_filial + S("-") + m_caixa, stIdEsquema);
                });
                // Once exported, the Z data are emptied.
                for (TClientDataSet *z4 : {cdsReducaoZ, cdsFormPgtoZ, cdsImpostoRedZ, cdsTotNFiscRedZ})
                    if (z4->Active())
                        z4->EmptyDataSet();
            }
        }
        // Receive types and totalizers load even when the printer did not start.
        sv.CarregaRecebimento(cdsConfTipoReceRev);
        sv.CarregaTotalizador(cdsConfTipoReceRev);
        if (IdTipoImpFis == 16)
            Passo([&] { CarrregaImposto_Ibm(); });
        // After an earlier day was closed, a withdrawal receipt is made and its number is recorded
        // as the initial receipt of the fiscal movement date.
        if (fechouAnterior) {
            const QString cupom = sv.GeraReciboSangria(*this);
            if (!cupom.isEmpty())
                sv.setGravaCupomInicial(m_filial, m_caixa, cupom, sv.DataMoviFiscal());
        }
        if (BoInicia)
            Passo([&] { VerificaRedZNCad(); });
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        Erro(MensagemDe(e));
    }
    // The checks go on after any handled error; only a failed Z returns false.
    return true;
}

// ---------------------------------------------------------------------------
// Stages

bool TfrmLogin::Recusa(const QString &key)
{
    // Shows the message and clears the typed text; returning true keeps the stage and offers no
    // exit.
    Erro(Msg(key));
    lblBuffer->clear();
    return true;
}

bool TfrmLogin::Parametros()
{
    // Loads the branch and its address on every Enter, before the stage runs.
    Carrega(cdsFilial, Srv_Zov00001::getValFilial(m_filial, QString()), "getValFilial", {m_filial, QString()});
    Carrega(cdsEndFilial, Srv_Zov00001::getEndFilial(m_filial), "getEndFilial", {m_filial});
    // A branch without a client stops the stage; the store checks below only warn.
    if (Campo(cdsFilial, "CDCLIENTE").trimmed().isEmpty()) {
        Erro(Msg(S("Cliente_NCad")));
        return false;
    }
    // The store code comes from the header label the start checks filled.
    const QString loja = lblCdLoja->text();
    Carrega(cdsLoja, Srv_Zov00001::getvalLoja(loja, m_filial, QString()), "getvalLoja", {loja, m_filial, QString()});
    if (Campo(cdsLoja, "CDPRODCOUVER").trimmed().isEmpty() && Campo(cdsLoja, "IDCOUVERART") == QLatin1String("S"))
        Erro(Msg(S("CouverArt_NCad")));
    if (Campo(cdsLoja, "CDPRODCONSUM").trimmed().isEmpty() && Campo(cdsLoja, "IDCONSUMAMIN") == QLatin1String("S"))
        Erro(Msg(S("Consumacao_NCad")));
    const QString sistema = stSistemaPrin.toUpper();
    // Table-based systems need a default table.
    if ((sistema == QLatin1String("CMD") || sistema == QLatin1String("ZOV")) &&
        Campo(cdsLoja, "NRMESAPADRAO").trimmed().isEmpty())
        Erro(Msg(S("Mesa_NCad")));
    return true;
}

bool TfrmLogin::ValidacaoGeral()
{
    bool resultado = true;
    try {
        if (!Parametros()) {
            lblBuffer->clear();
            return true;
        }
        switch (inInf) {
        case 0:
            return Etapa0();
        case 1:
            return Etapa1();
        // resultado changes only after Etapa2 returns, so an exception in any stage is shown and
        // true is returned, which offers no exit.
        default:
            resultado = Etapa2();
            return resultado;
        }
    } catch (const EAbort &) {
        // EAbort goes on to the caller.
        throw;
    } catch (const std::exception &e) {
        Erro(MensagemDe(e));
        return resultado;
    }
}

bool TfrmLogin::Etapa0()
{
    if (lblBuffer->text().isEmpty())
        return Recusa(S("Oper_Deve"));
    // The typed code goes through Ajusta with width 12 before any server call.
    const QString codigo = Ajusta(lblBuffer->text(), 12);
    // For an unknown operator, or one without a group, the server answers with special texts.
    const QString grupo = Valor(Srv_Zov00001::getValGrupoOperador(codigo), "getValGrupoOperador", {codigo});
    if (grupo == QLatin1String("OPE_NEXISTE"))
        return Recusa(S("Operador_NCad"));
    if (grupo == QLatin1String("OPE_SEMGRUPO"))
        return Recusa(S("Operador_SemGrupo"));
    cdsOperador->SetData(MensagemMetodo(Srv_Zov00001::getValOperador(codigo, stFilialLogin), true, 0,
                                        S("getValOperador"), kUnidade, codigo + S(" - ") + stFilialLogin, stIdEsquema)
                             .AsPacket());
    cdsOperador->First();
    // No operator row for this branch refuses the code.
    if (cdsOperador->IsEmpty())
        return Recusa(S("Operador_NCad"));
    Rev_IDUTCTRSENOP = Valor(Srv_Zov00001::getControleSenhaGrupoPrincipal(Campo(cdsOperador, "CDOPERADOR")),
                             "getControleSenhaGrupoPrincipal", {Campo(cdsOperador, "CDOPERADOR")});
    if (Campo(cdsOperador, "HABILITADO") == QLatin1String("N"))
        return Recusa(S("OPER_N_FIL"));
    if (Campo(cdsOperador, "IDOPERATIVO") != QLatin1String("A"))
        return Recusa(S("OPER_N_ATIVO"));
    // The operator is blocked only when both the general and the group password control are "S"
    // and the operator's password status is "I".
    if (Rev_IDUTCTRLSEN == QLatin1String("S") && Rev_IDUTCTRSENOP == QLatin1String("S") &&
        Campo(cdsOperador, "IDSTATUSENHA") == QLatin1String("I"))
        return Recusa(S("Operador_Bloqueado"));

    // Wrong passwords count for one operator: another code starts again.
    if (m_operadorContado != codigo) {
        m_operadorContado = codigo;
        inContErroSenha = 0;
    }
    m_operador = Campo(cdsOperador, "CDOPERADOR");
    m_nmOperador = Campo(cdsOperador, "NMOPERADOR");
    lblCdOperador->setText(m_operador);
    lblNmOperador->setText(m_nmOperador);
    stOperadorLogin = m_operador;
    stNmOperador = m_nmOperador;
    // Printer functions become available once an operator is known.
    sbtConfImp->setEnabled(true);
    const TServerResult acesso = Srv_Zov00001::getControleAcess(m_operador);
    // A result that is not a packet leaves the access control empty, with no message.
    cdsControleAcess->SetData(acesso.IsPacket() ? acesso.AsPacket() : QByteArray());
    cdsControleAcess->First();
    stDSSENHACAIXA = Campo(cdsControleAcess, "DSSENHACAIXA");
    lblBuffer->clear();

    Carrega(cdsValidaAbertura, Srv_Zov00001::getValAbertura(m_filial, m_caixa, stOperadorLogin), "getValAbertura",
            {m_filial, m_caixa, stOperadorLogin});
    Carrega(cdsParamGeralRev, Srv_Zov00001::getParamGeral(), "getParamGeral", {});
    stDsDirSalvCat = Campo(cdsParamGeralRev, "DSDIRSALVCAT");
    inInf = 1;
    // May move straight to the password stage.
    EscolheValorAbertura();
    return true;
}

void TfrmLogin::EscolheValorAbertura()
{
    const QString tipo = TextoCaixa("IDCOLETOR");
    // Collector types R and N work with a till opening amount.
    const bool comTurno = tipo == QLatin1String("R") || tipo == QLatin1String("N");
    auto semValor = [this](bool botaoSenha) {
        lblValor->setText(S("0.00"));
        lblCdTipoRece->setText(S("------"));
        lblNmTipoRece->setText(Msg(S("NENHUM")));
        lblCdTipoRece->setVisible(true);
        lblNmTipoRece->setVisible(true);
        inInf = 2;
        lblInformacao->setText(Msg(S("Inf_Senha")));
        sbtSenha->setVisible(botaoSenha);
    };
    // With a fiscal printer in error the amount is skipped: zero and no receive type are shown,
    // and the password is asked without its keyboard button.
    if (comTurno && boErroImpressora && boUtilizaImpFis) {
        semValor(false);
        return;
    }
    if (comTurno && stSistemaPrin != QLatin1String("TAA")) {
        // No opening recorded: stay in stage 1 and offer the configured VRABERCAIX, when it reads
        // as an amount, with a comma as separator.
        if (!TemLinha(cdsValidaAbertura) || Campo(cdsValidaAbertura, "DTABERCAIX").isEmpty()) {
            lblInformacao->setText(Msg(S("Valor")));
            const QString preset = TextoCaixa("VRABERCAIX");
            double v = 0;
            lblBuffer->setText(LeValorAbertura(preset, v) ? FormatFloat(S("0.00"), v).replace(QLatin1Char('.'), QLatin1Char(','))
                                                          : QString());
            return;
        }
        // An opening already recorded: its amount and receive type are shown, and the password
        // follows.
        lblValor->setText(S(" ") + FormatFloat(S("0.00"), cdsValidaAbertura->FieldByName(S("VRMOVIVEND")).AsFloat()));
        lblCdTipoRece->setText(Campo(cdsValidaAbertura, "CDTIPORECE"));
        lblNmTipoRece->setText(Campo(cdsValidaAbertura, "NMTIPORECE"));
        lblCdTipoRece->setVisible(true);
        lblNmTipoRece->setVisible(true);
        inInf = 2;
        lblInformacao->setText(Msg(S("Inf_Senha")));
        sbtSenha->setVisible(true);
        return;
    }
    // Tills without a shift amount go straight to the password.
    semValor(true);
}

bool TfrmLogin::Etapa1()
{
    if (lblBuffer->text().isEmpty())
        return Recusa(S("Valor_Deve"));
    double valor = 0;
    if (!LeValorAbertura(lblBuffer->text(), valor))
        return Recusa(S("Valor_Invalido"));
    m_valor = valor;
    // The formatted amount is added to the current text of lblValor.
    lblValor->setText(lblValor->text() + FormatFloat(S("#,##0.00"), m_valor));
    lblBuffer->clear();
    lblCdTipoRece->setVisible(true);
    lblNmTipoRece->setVisible(true);
    // Loads receive type "4" for the opening; when it is missing the amount stays set, the buffer
    // is empty and the stage stays 1.
    Carrega(cdsTipoRece, Srv_Zov00001::getValidaTipoRece(S("4"), QString()), "getValidaTipoRece", {S("4"), QString()});
    if (cdsTipoRece->IsEmpty())
        return Recusa(S("TipoRece_NCad"));
    lblCdTipoRece->setText(Campo(cdsTipoRece, "CDTIPORECE"));
    lblNmTipoRece->setText(Campo(cdsTipoRece, "NMTIPORECE"));
    lblInformacao->setText(Msg(S("Inf_Senha")));
    sbtSenha->setVisible(true);
    inInf = 2;
    return true;
}

bool TfrmLogin::SenhaErrada()
{
    // An already blocked operator is told so, and nothing is counted.
    if (Campo(cdsOperador, "IDSTATUSENHA") == QLatin1String("I")) {
        Erro(Msg(S("Operador_Bloqueado")));
    } else {
        Erro(Msg(S("Senha_NCad")));
        // Counts only with both password controls on. With NRERROSENHA 3 the second wrong password
        // warns (3 - 2 = 1) and the third blocks the operator on the server.
        if (Rev_IDUTCTRSENOP == QLatin1String("S") && Rev_IDUTCTRLSEN == QLatin1String("S")) {
            ++inContErroSenha;
            if (Rev_NRERROSENHA - inContErroSenha == 1)
                Info(Msg(S("Aviso_Bloqueio")));
            if (inContErroSenha == Rev_NRERROSENHA) {
                m_senha.clear();
                lblBuffer->clear();
                MensagemMetodo(Srv_Zov00001::setBloqueiaSenha(m_operador), true, 0, S("setBloqueiaSenha"), kUnidade,
                               m_operador, stIdEsquema);
            }
        }
    }
    // The password is cleared after every wrong try; returning true keeps the dialog open.
    m_senha.clear();
    lblBuffer->clear();
    return true;
}

bool TfrmLogin::Etapa2()
{
    TServicosLogin &sv = ServicosLogin();
    // Order of checks: a password given, a match with the stored one, the access right, then
    // ControleSenha; a failure at any of them keeps stage 2.
    if (m_senha.isEmpty())
        return Recusa(S("Senha_Info"));
    if (!SenhaOK(m_senha, Campo(cdsOperador, "CDSENHOPER")))
        return SenhaErrada();
    if (!VerificaAcesso(36)) {
        m_senha.clear();
        return Recusa(S("OperNPer_Aber"));
    }
    // A false ControleSenha clears the password and stays, with no message here.
    if (!ControleSenha(m_operador)) {
        lblBuffer->clear();
        m_senha.clear();
        return true;
    }

    ActiveShowAvi(this, avGetDataServ);
    repaint();
    lblCarrega->setVisible(true);
    // Lets the label and the animation paint before the long load.
    ProcessMessages();
    CarregaDadosLogin();
    DeactiveShowAvi(this);

    const QString tipo = TextoCaixa("IDCOLETOR");
    // Only shift-type tills open here.
    if (tipo == QLatin1String("R") || tipo == QLatin1String("N")) {
        if (TemLinha(cdsValidaAbertura) && !Campo(cdsValidaAbertura, "DTABERCAIX").isEmpty()) {
            // A till opened by another operator ends the stage with false, which offers the exit.
            if (Campo(cdsValidaAbertura, "CDOPERADOR") != m_operador) {
                Erro(Formata(Msg(S("Caixa_Aberto")),
                             {Campo(cdsValidaAbertura, "CDOPERADOR") + S(" - ") + Campo(cdsValidaAbertura, "NMOPERADOR")}));
                return false;
            }
            sbtEnter->setEnabled(false);
            // The existing opening time is kept for the result.
            m_dataAbertura = DateTimeToStr(cdsValidaAbertura->FieldByName(S("DTABERCAIX")).AsDateTime());
        } else {
            QString coo, gnf;
            // The fiscal path runs only with a working fiscal printer in use.
            const bool fiscal = boUtilizaImpFis && !boErroImpressora;
            if (fiscal) {
                sbtEnter->setEnabled(false);
                BoInicia = true;
                // The X reading is optional; declining it goes straight to the supply.
                if (Pergunta(Msg(S("ConfLeitX")))) {
                    // Without the right, the message shows, Enter comes back on and the stage
                    // stays.
                    if (!VerificaAcesso(15)) {
                        Erro(Msg(S("OperNPer_X")));
                        sbtEnter->setEnabled(true);
                        return true;
                    }
                    BoInicia = sv.ImprimeLeituraX();
                    if (BoInicia) {
                        coo = sv.Nr_Cupom();
                        sv.setGravaCupomInicial(stFilialLogin, stCaixaAber, coo, sv.DataMoviFiscal());
                    }
                }
                // A failed X reading returns false, which offers the exit.
                if (!BoInicia) {
                    sbtEnter->setEnabled(true);
                    return false;
                }
                // The opening amount goes to the printer as a supply; on failure the dialog resets
                // to stage 0 and returns false.
                BoInicia = sv.Suprimento(m_valor);
                if (!BoInicia) {
                    tcbLimparClick();
                    sbtEnter->setEnabled(true);
                    return false;
                }
                // The receipt number after the supply is recorded as the initial receipt.
                coo = sv.Nr_Cupom();
                sv.setGravaCupomInicial(stFilialLogin, stCaixaAber, coo, sv.DataMoviFiscal());
            }
            ServicosInicio().LogControleAcess(stFilialLogin, stCaixaAber, S("SUP_CXA"), stOperadorLogin, stNmOperador,
                                              Msg(S("Mot_Sup_Cxa1")),
                                              Msg(S("Mot_Sup_Cxa")) + S(" ") + FormatFloat(S("#,##0.00"), m_valor));
            // Later sales refer to the shift: with a printer error it is
            // written all the same, without an amount or a printer number.
            const bool erroImpressora = boErroImpressora;
            m_dataAbertura = DateTimeToStr(sv.Agora());
            // Without a fiscal printer the supply is written to the non-fiscal printer's log.
            if (!boUtilizaImpFis)
                LogImpNFiscal(S("Suprimento ---  Valor : ") + FloatToStr(m_valor));
            ActiveShowAvi(this, avGetDataServ);
            if (fiscal)
                gnf = sv.NumeroOperacoesNaoFiscais();
            // With a printer error the opening is recorded with amount 0 and with no serial or ECF
            // number.
            const double valor = erroImpressora ? 0.0 : m_valor;
            const QString serie = fiscal ? SerieECF : QString();
            const QString ecf = fiscal ? ECF : QString();
            const QString tipoRece = lblCdTipoRece->text();
            const TServerResult r = Srv_Zov00001::setAbreCaixa(m_filial, m_caixa, m_dataAbertura, m_operador, coo, gnf,
                                                              serie, valor, tipoRece, ecf, QString());
            DeactiveShowAvi(this);
            MensagemMetodo(r, true, 0, S("setAbreCaixa"), kUnidade,
                           QStringList{m_filial, m_caixa, m_dataAbertura, m_operador, FloatToStr(valor), tipoRece, ecf,
                                       QString()}
                               .join(S("-")),
                           stIdEsquema);
        }
        QDateTime abertura;
        // On a printer error the opening time is now; otherwise it is parsed from m_dataAbertura,
        // falling back to now when the text does not parse.
        m_abertura = boErroImpressora ? sv.Agora()
                                      : (TryStrToDateTime(m_dataAbertura, abertura) ? abertura : sv.Agora());
        Carrega(cdsAberturaCaixaRev, Srv_Zov00001::getValidaAbertura(m_filial, m_caixa), "getValidaAbertura",
                {m_filial, m_caixa});
        // Without a fiscal printer, the type-5 payment buttons are renumbered in order. n counts
        // every filtered row, and the k-th row gets k through AjustaZero with width 2. IDEMIVALE
        // is "N" for cash (receive type "4") and "S" for the rest.
        if (!boUtilizaImpFis && cdsConfTipoReceRev->Active()) {
            cdsConfTipoReceRev->SetFilter(S("IDTPBUTTON = '5'"));
            cdsConfTipoReceRev->SetFiltered(true);
            int n = 0;
            for (cdsConfTipoReceRev->First(); !cdsConfTipoReceRev->Eof(); cdsConfTipoReceRev->Next()) {
                TField *fp = cdsConfTipoReceRev->FindField(S("CDFPIMPFIS"));
                TField *vale = cdsConfTipoReceRev->FindField(S("IDEMIVALE"));
                const bool dinheiro = Campo(cdsConfTipoReceRev, "IDTIPORECE") == QLatin1String("4");
                ++n;
                // A row with neither field still counts toward n but is not edited.
                if (!fp && !vale)
                    continue;
                cdsConfTipoReceRev->Edit();
                if (fp)
                    fp->SetAsString(AjustaZero(QString::number(n), 2));
                if (vale)
                    vale->SetAsString(dinheiro ? S("N") : S("S"));
                cdsConfTipoReceRev->Post();
            }
        }
    }
    // Writes the access log, builds the result dataset, then closes the dialog with mrOk.
    Srv_Zov00001::setLogAcesso(stOperadorLogin);
    RetornaVariaveis();
    setModalResult(mrOk);
    return true;
}

// ---------------------------------------------------------------------------
// Login data

void TfrmLogin::CarregaDadosLogin()
{
    const QString f = m_filial, c = m_caixa, tela = TextoCaixa("NRCONFTELA"), loja = lblCdLoja->text();
    // Local parameters load before ConfigImpressoraNF, which reads them.
    Carrega(cdsParLocalRev, Srv_Zov00001::getParLocal(f, c, QString()), "getParLocal", {f, c, QString()});
    Carrega(cdsEmpresaRev, Srv_Zov00001::getEmpresa(f), "getEmpresa", {f});
    Carrega(cdsClienteRev, Srv_Zov00001::getCliente(f), "getCliente", {f});
    Carrega(cdsParamGeralRev, Srv_Zov00001::getParamGeral(), "getParamGeral", {});
    ConfigImpressoraNF();
    Carrega(cdsProdServtConRev, Srv_Zov00001::getProdServtCon(f, c), "getProdServtCon", {f, c});
    Carrega(cdsProdServRev, Srv_Zov00001::getProdServ(f, c), "getProdServ", {f, c});
    Carrega(cdsComandaZovRev, Srv_Zov00001::getComandaZov(f, loja), "getComandaZov", {f, loja});
    Carrega(cdsGarcomRev, Srv_Zov00001::getGarcom(S("T")), "getGarcom", {S("T")});
    Carrega(cdsOperadorRev, Srv_Zov00001::getOperador(), "getOperador", {});
    Carrega(cdsFiliOperRev, Srv_Zov00001::getFiliOper(f), "getFiliOper", {f});
    Carrega(cdsConfigProdRev, Srv_Zov00001::getConfigProd(f, tela, stStringConexZov), "getConfigProd",
            {f, tela, stStringConexZov});
    Carrega(cdsConfigGrupoRev, Srv_Zov00001::getConfigGrupo(f, tela, stStringConexZov), "getConfigGrupo",
            {f, tela, stStringConexZov});
    Carrega(cdsMaxGrupoRev, Srv_Zov00001::getRetPagGrupos(f, tela), "getRetPagGrupos", {f, tela});
    Carrega(cdsMaxProdutoRev, Srv_Zov00001::getRetPagProdutos(f, tela), "getRetPagProdutos", {f, tela});
    Carrega(cdsProdutosRev, Srv_Zov00001::getProdutos(f, QString()), "getProdutos", {f, QString()});
    Carrega(cdsProdLojaRev, Srv_Zov00001::getProdLoja(f, QString()), "getProdLoja", {f, QString()});
    Carrega(cdsAliqSistemaRev, Srv_Zov00001::getAliqSistema(f, QString()), "getAliqSistema", {f, QString()});
    Carrega(cdsProdutoCombinadoRev, Srv_Zov00001::getProdCombinado(f), "getProdCombinado", {f});
    Carrega(cdsMenuCombinadoRev, Srv_Zov00001::getMenuCombinado(f, tela), "getMenuCombinado", {f, tela});
    Carrega(cdsFamSaldoFiliRev, Srv_Zov00001::getFamiliaSaldo(stFilialLogin), "getFamiliaSaldo", {stFilialLogin});

    // The server writes the consumer file; it is loaded into the main window only when that
    // dataset is closed, and a load error is only logged.
    MensagemMetodo(Srv_Zov00001::setConsumidor(f, DsDirCad()), true, 0, S("setConsumidor"), kUnidade,
                   f + S("-") + DsDirCad(), stIdEsquema);
    const QString arquivo = MapPath(DsDirCad() + S("Dados\\Cadastros\\Cad_Consumidor"));
    if (QFile::exists(arquivo)) {
        if (frmPrincipal && !frmPrincipal->cdsConsumidor->Active()) {
            try {
                frmPrincipal->cdsConsumidor->LoadFromFile(arquivo);
            } catch (const std::exception &e) {
                GravaLog(kLog, MensagemDe(e));
            }
        }
    } else {
        // A missing consumer file is shown as an error, but the login goes on.
        Erro(Msg(S("Ope_N_Cons")));
    }
    Carrega(cdsParaVendRev, Srv_Zov00001::getParaVend(f), "getParaVend", {f});
}

void TfrmLogin::RetornaVariaveis()
{
    // Caixa to Endereco are positions in fontes; Proprio takes values from the dialog; Nulo leaves
    // the field null.
    enum Fonte { Caixa, Loja, Filial, Tela, Endereco, Proprio, Nulo };
    struct Def
    {
        const char *nome;
        TFieldType tipo;
        int tamanho;
        Fonte fonte;
    };
    static const Def campos[] = {
        {"IDIMPBARRCUP", ftString, 1, Caixa},     {"NMPADBARRCUP", ftString, 20, Caixa},
        {"CDFILIAL", ftString, 4, Proprio},       {"NMFILIAL", ftString, 30, Filial},
        {"CDSEGMER", ftString, 5, Filial},        {"CDCLIENTE", ftString, 21, Filial},
        {"CDGRPRODPDV", ftString, 10, Filial},    {"CDLOJA", ftString, 10, Loja},
        {"NMLOJA", ftString, 50, Loja},           {"IDCOMANDAVEN", ftString, 1, Loja},
        {"IDCOMISVENDA", ftString, 1, Loja},      {"VRCOMISVENDA", ftFloat, 0, Loja},
        {"NRMESAPADRAO", ftString, 4, Loja},      {"IDUTIVENDPAD", ftString, 1, Loja},
        {"CDVENDPADRAO", ftString, 4, Loja},      {"IDCOUVERART", ftString, 1, Loja},
        {"CDPRODCONSUM", ftString, 10, Loja},     {"IDRATEIOCOMI", ftString, 1, Loja},
        {"CDCLIENTERAT", ftString, 21, Loja},     {"NRMINSEMCONS", ftString, 2, Loja},
        {"CDPRODCOUVER", ftString, 10, Loja},     {"IDCONSUMAMIN", ftString, 1, Loja},
        {"IDLUGARMESA", ftString, 1, Loja},       {"IDCONTROPROD", ftString, 1, Loja},
        {"CDPRODCOMVEN", ftString, 10, Loja},     {"IDSOLOBSPED", ftString, 2, Loja},
        {"IDSOLOBSCAN", ftString, 2, Loja},       {"CDOPERADOR", ftString, 12, Proprio},
        {"NMOPERADOR", ftString, 40, Proprio},    {"CDSENHOPER", ftString, 20, Nulo},
        {"CDPICTPROD", ftString, 20, Filial},     {"CDCAIXA", ftString, 3, Proprio},
        {"NMCAIXA", ftString, 30, Caixa},         {"IDCOLETOR", ftString, 1, Caixa},
        {"NRCONFTELA", ftString, 5, Caixa},       {"DSFUNDOTELA", ftString, 200, Tela},
        {"IDUTILTEF", ftString, 1, Caixa},        {"VRABERCAIX", ftFloat, 0, Nulo},
        {"CDTIPORECE", ftString, 3, Nulo},        {"NMTIPORECE", ftString, 40, Nulo},
        {"IDIMPCUPFIS", ftString, 1, Filial},     {"DTABERCAIX", ftDateTime, 0, Proprio},
        {"DSSTRINGCON", ftString, 500, Nulo},     {"CDEMPRESA", ftString, 10, Caixa},
        {"IDTIPOGAVETA", ftString, 5, Caixa},     {"IDCAIXAFISCA", ftString, 1, Caixa},
        {"IDTIPINFCONS", ftString, 1, Caixa},     {"IDIMPVENDCON", ftString, 1, Caixa},
        {"DSENDIPSITEF", ftString, 20, Caixa},    {"CDPRODCONSUF", ftString, 10, Loja},
        {"IDTPTELAVE", ftString, 20, Caixa},      {"IDPERTROCAOP", ftString, 20, Caixa},
        {"IDIMPREDZ", ftString, 1, Caixa},        {"IDTIPCOBRA", ftString, 1, Loja},
        {"IDAUTOIMPTAB", ftString, 1, Caixa},     {"IDAUTOIMPVEN", ftString, 1, Caixa},
        {"CDLOJATEF", ftString, 8, Caixa},        {"CDTERTEF", ftString, 8, Caixa},
        {"CDPORTABAL", ftString, 5, Caixa},       {"IDTIPOBAL", ftString, 5, Caixa},
        {"NRVELOCBAL", ftString, 10, Caixa},      {"CDFILICONFTE", ftString, 4, Caixa},
        {"IDEMIRELPROD", ftString, 1, Caixa},     {"IDTRIBRELPRO", ftString, 1, Caixa},
        {"IDUTILCHEQ", ftString, 1, Caixa},       {"DSLOGOTELA", ftString, 250, Tela},
        {"IDBLOQIDCART", ftString, 1, Caixa},     {"DSOBSCUPFIS", ftString, 250, Caixa},
        {"IDESQUEMA", ftString, 3, Tela},         {"CDPORTAPROX", ftString, 5, Caixa},
        {"IDTIPOPROX", ftString, 5, Caixa},       {"NRVELOCPROX", ftString, 10, Caixa},
        {"IDINFVENBAL", ftFixedChar, 1, Caixa},   {"IDCOMANDAAUT", ftString, 1, Loja},
        {"IDIMPLEITURAX", ftString, 1, Caixa},    {"IDSOLNUMDEPFC", ftString, 1, Caixa},
        {"IDPOSOBSPED", ftString, 1, Loja},       {"IDSOLICITACPF", ftString, 1, Caixa},
        {"IDGRAVAMFD", ftString, 1, Caixa},       {"DSRESOLINTGCOL", ftString, 50, Caixa},
        {"IDPAISINTEGRA", ftString, 2, Caixa},    {"CDPREFINTGCOL", ftString, 10, Caixa},
        {"NRCUPINIINTGCOL", ftString, 10, Caixa}, {"NRCUPFININTGCOL", ftString, 10, Caixa},
        {"IDPERCOMVENCPDC", ftString, 1, Caixa},  {"IDBLOQCOMPARC", ftString, 1, Loja},
        {"DSMENSCPFCUP", ftString, 50, Caixa},    {"NRPOSFINVRCDBAR", ftString, 5, Caixa},
        {"NRPOSINIVRCDBAR", ftString, 5, Caixa},  {"NRPOSFINQTCDBAR", ftString, 5, Caixa},
        {"NRPOSINIQTCDBAR", ftString, 5, Caixa},  {"NRPOSFINCODBARR", ftString, 5, Caixa},
        {"NRPOSINICODBARR", ftString, 5, Caixa},  {"IDLCDBARBALATOL", ftString, 1, Caixa},
        {"IDIMPCNPJCLIE", ftString, 1, Loja},     {"IDIMPCOMPDEBCON", ftString, 1, Caixa},
        {"IDIMPCOMPCREDPE", ftString, 1, Caixa},  {"IDIMPCOMPCUPVEN", ftString, 1, Caixa},
        {"DSENDEFILI", ftString, 50, Endereco},   {"SGESTADO", ftString, 2, Endereco},
        {"NRTELEFILI", ftString, 25, Endereco},   {"NMMUNICIPIO", ftString, 30, Endereco},
        {"NMRAZSOCFILI", ftString, 40, Endereco}, {"NMBAIRFILI", ftString, 30, Endereco},
        {"CDINSCMUNI", ftString, 16, Endereco},   {"IDTPIMPPARC", ftString, 1, Caixa},
        {"NRDIASEXPSEN", ftFloat, 0, Nulo},       {"NRDIASAVISO", ftFloat, 0, Nulo},
        {"CDPICTSENHA", ftString, 20, Nulo},      {"NRALTSENHREP", ftFloat, 0, Nulo},
        {"NRERROSENHA", ftFloat, 0, Nulo},        {"QTMINSISINA", ftFloat, 0, Nulo},
        {"IDUTCTRLSEN", ftString, 1, Nulo},       {"IDUTLSENHAOPER", ftString, 1, Loja},
        {"IDGERAARQVNDRIO", ftString, 1, Caixa},  {"IDIMPRCUPTEFRED", ftString, 1, Loja},
    };
    // Holds the table at 116 fields; changing the list means changing this count too.
    static_assert(std::size(campos) == 116);
    try {
        cdsRetorno->Close();
        cdsRetorno->FieldDefs().Clear();
        for (const Def &d : campos)
            cdsRetorno->FieldDefs().Add(S(d.nome), d.tipo, d.tamanho);
        cdsRetorno->CreateDataSet();
        cdsRetorno->Append();
        // Same order as the Caixa..Endereco values of Fonte.
        TClientDataSet *fontes[] = {cdsCxString, cdsLoja, cdsFilial, cdsFundoTela, cdsEndFilial};
        // Each source is read at its first row.
        for (TClientDataSet *fonte : fontes)
            if (fonte->Active())
                fonte->First();
        for (const Def &d : campos) {
            TField &destino = cdsRetorno->FieldByName(S(d.nome));
            switch (d.fonte) {
            case Nulo:
                break;
            case Proprio:
                // The Proprio fields are CDFILIAL, CDOPERADOR, NMOPERADOR, CDCAIXA and DTABERCAIX;
                // the last is set only when the opening time is valid.
                if (destino.FieldName() == QLatin1String("CDFILIAL"))
                    destino.SetAsString(m_filial);
                else if (destino.FieldName() == QLatin1String("CDOPERADOR"))
                    destino.SetAsString(m_operador);
                else if (destino.FieldName() == QLatin1String("NMOPERADOR"))
                    destino.SetAsString(m_nmOperador);
                else if (destino.FieldName() == QLatin1String("CDCAIXA"))
                    destino.SetAsString(m_caixa);
                else if (m_abertura.isValid())
                    destino.SetAsDateTime(m_abertura);
                break;
            default: {
                TClientDataSet *fonte = fontes[d.fonte];
                // A source with no row, no such field or a null value leaves the target null;
                // floats are copied as floats and everything else as text.
                const TField *origem = TemLinha(fonte) ? fonte->FindField(S(d.nome)) : nullptr;
                if (!origem || origem->IsNull())
                    break;
                if (d.tipo == ftFloat)
                    destino.SetAsFloat(origem->AsFloat());
                else
                    destino.SetAsString(origem->AsString());
            }
            }
        }
        // A till that waited in vain for the payment manager works without cards.
        if (m_semTef)
            cdsRetorno->FieldByName(S("IDUTILTEF")).SetAsString(S("N"));
        cdsRetorno->Post();
    } catch (const std::exception &e) {
        // On error the partly filled row is posted, so its data can still be passed back.
        if (cdsRetorno->State() == dsInsert)
            cdsRetorno->Post();
        Erro(MensagemDe(e));
    }
}

// ---------------------------------------------------------------------------
// Earlier day, general functions, printers and registers

bool TfrmLogin::FechamentoCaixa(bool &fechouAnterior)
{
    TServicosLogin &sv = ServicosLogin();
    // Returns true with nothing done when no till is open or it was opened on the current day.
    fechouAnterior = false;
    Carrega(cdsValidaAbertura, Srv_Zov00001::getValAbertura(m_filial, m_caixa, stOperadorLogin), "getValAbertura",
            {m_filial, m_caixa, stOperadorLogin});
    if (!TemLinha(cdsValidaAbertura) || Campo(cdsValidaAbertura, "DTABERCAIX").isEmpty())
        return true;
    const QDateTime aberto = cdsValidaAbertura->FieldByName(S("DTABERCAIX")).AsDateTime();
    if (!CaixaDeDiaAnterior(aberto, sv.Agora()))
        return true;
    DesativaProceso();
    // Declining leaves the earlier day's till open and returns false.
    if (!Pergunta(Msg(S("DataMovAnterior"))))
        return false;

    QString codigo;
    if (!TecladoNumerico(codigo, Msg(S("OperFech")), Msg(S("Operador")), S("X"), 12, false, false, false, QString()))
        return false;
    // An empty code or "0" cancels.
    if (codigo.trimmed().isEmpty() || codigo == QLatin1String("0"))
        return false;
    codigo = Ajusta(codigo, 12);
    TClientDataSet oper;
    oper.SetData(Pacote(Srv_Zov00001::getValOperador(codigo, m_filial), "getValOperador", {codigo, m_filial}));
    oper.First();
    // The same operator checks as the login's first stage.
    if (oper.IsEmpty())
        return Erro(Msg(S("Operador_NCad"))), false;
    if (Campo(&oper, "HABILITADO") == QLatin1String("N"))
        return Erro(Msg(S("OPER_N_FIL"))), false;
    if (Campo(&oper, "IDOPERATIVO") != QLatin1String("A"))
        return Erro(Msg(S("OPER_N_ATIVO"))), false;
    const QString controle = Srv_Zov00001::getControleSenhaGrupoPrincipal(codigo).AsString();
    if (Rev_IDUTCTRLSEN == QLatin1String("S") && controle == QLatin1String("S") &&
        Campo(&oper, "IDSTATUSENHA") == QLatin1String("I"))
        return Erro(Msg(S("Operador_Bloqueado"))), false;

    QString senha;
    // Password keyboard for the closing; an empty answer or a mismatch is refused.
    if (!TecladoNumerico(senha, Msg(S("SENH")), Msg(S("Inf_Senha")), S("X"), 30, false, false, true, QString()))
        return false;
    if (senha.isEmpty())
        return Erro(Msg(S("Senha_Info"))), false;
    if (!SenhaOK(senha, Campo(&oper, "CDSENHOPER")))
        return Erro(Msg(S("Senha_NCad"))), false;

    AtivaProcesso(this, Msg(S("Inicia_Imp")), inCor1, inCor2);
    // Globals for the closing screen; stOperadorLogin holds the closing operator until Etapa0 sets
    // the login operator.
    stOperadorLogin = codigo;
    stLojaAber = TextoCaixa("CDLOJA");
    stNrConfTela = TextoCaixa("NRCONFTELA");
    stCdFiliConfTe = TextoCaixa("CDFILICONFTE");
    stIdEmiRelProd = TextoCaixa("IDEMIRELPROD");
    stIdTribRelPro = TextoCaixa("IDTRIBRELPRO");
    stIdImpLeituraX = TextoCaixa("IDIMPLEITURAX");
    idSolNumDepfc = TextoCaixa("IDSOLNUMDEPFC");
    dtAberCaixa = aberto;
    // The closing answers "FRMPRINCIPAL.CLOSE" (in any case) when it did not finish; otherwise
    // fechouAnterior marks the closing as done.
    if (sv.Fechamento(*this).toUpper() == QLatin1String("FRMPRINCIPAL.CLOSE"))
        return false;
    fechouAnterior = true;
    return true;
}

void TfrmLogin::sbtConfImpClick()
{
    // With an operator shown, that operator's password is asked again; with none, as after
    // BloqueiaTela, the printer functions open directly.
    if (!lblCdOperador->text().isEmpty()) {
        QString senha;
        if (!TecladoNumerico(senha, Msg(S("SEN_OPER")), Msg(S("Inf_Senha")), S("X"), 30, false, false, true, QString()))
            return;
        const QString guardada = Campo(cdsOperador, "CDSENHOPER");
        // An empty answer is refused only when a password is stored.
        if (!guardada.isEmpty() && senha.isEmpty()) {
            Erro(Msg(S("Senha_NCad")));
            return;
        }
        if (!SenhaOK(senha, guardada)) {
            Erro(Msg(S("Senha_NCad")));
            m_senha.clear();
            lblBuffer->clear();
            return;
        }
    }
    ServicosLogin().ConfImpFis(*this);
}

void TfrmLogin::ConfigImpressoraNF()
{
    if (!TemLinha(cdsParLocalRev))
        return;
    const QString t1 = Campo(cdsParLocalRev, "IDTIPOIMPNF"), p1 = Campo(cdsParLocalRev, "CDPORTAIMPNF"),
                  v1 = Campo(cdsParLocalRev, "IDTPVENDIMPNF1");
    const QString t2 = Campo(cdsParLocalRev, "IDTIPOIMPNF2"), p2 = Campo(cdsParLocalRev, "CDPORTAIMPNF2"),
                  v2 = Campo(cdsParLocalRev, "IDTPVENDIMPNF2");
    // A printer whose sale type is "T" serves both slots, printer 1 taking precedence over printer
    // 2; otherwise each slot keeps its own printer.
    if (v1 == QLatin1String("T")) {
        stIdTipoImpNF1 = stIdTipoImpNF2 = t1;
        stCdPortImpNF1 = stCdPortImpNF2 = p1;
        stIdVendImpNF1 = stIdVendImpNF2 = v1;
    } else if (v2 == QLatin1String("T")) {
        stIdTipoImpNF1 = stIdTipoImpNF2 = t2;
        stCdPortImpNF1 = stCdPortImpNF2 = p2;
        stIdVendImpNF1 = stIdVendImpNF2 = v2;
    } else {
        stIdTipoImpNF1 = t1;
        stCdPortImpNF1 = p1;
        stIdVendImpNF1 = v1;
        stIdTipoImpNF2 = t2;
        stCdPortImpNF2 = p2;
        stIdVendImpNF2 = v2;
    }
}

QString TfrmLogin::RetornaArqVqx(const QString &pasta)
{
    const QStringList nomes = QDir(pasta).entryList({S("vqx*")}, QDir::Files, QDir::Name);
    // The first vqx file by name, or the pattern itself when there is none.
    return nomes.isEmpty() ? pasta + S("vqx*") : nomes.first();
}

void TfrmLogin::transfereVqx()
{
    const QString pasta = DsDirCad();
    const QString nome = RetornaArqVqx(pasta);
    // The name holds the till from position 3 and the branch from position 6: "vqx0010001.cds"
    // gives till "001" and branch "0001".
    const QString caixa = nome.mid(3, 3), filial = nome.mid(6, 4);
    cdsTransVqx->LoadFromFile(pasta + S("vqx") + caixa + filial + S(".cds"));
    // Only rows with IDSITECFIMPF 'A' are kept; the first one is copied.
    cdsTransVqx->SetFilter(S("IDSITECFIMPF = 'A'"));
    cdsTransVqx->SetFiltered(true);
    cdsTransVqx->First();
    cdsPersIni->Close();
    cdsPersIni->FieldDefs().Clear();
    DefineCamposVendral(*cdsPersIni);
    cdsPersIni->CreateDataSet();
    cdsPersIni->Append();
    for (const char *c : {"CDFILIAL", "CDCAIXA", "IDTIPOIMPFIS", "NRECFCAIXA", "NRSERIEECF", "PORTAFISCAL", "CAMPO01",
                          "CAMPO02"})
        if (TField *f = cdsPersIni->FindField(S(c)); f && cdsTransVqx->FindField(S(c)))
            f->SetAsString(cdsTransVqx->FieldByName(S(c)).AsString());
    if (TField *f = cdsPersIni->FindField(S("CHECKSUM")); f && cdsTransVqx->FindField(S("CHECKSUM")))
        f->SetAsInteger(cdsTransVqx->FieldByName(S("CHECKSUM")).AsInteger());
    cdsPersIni->Post();
    m_caixa = Campo(cdsPersIni, "CDCAIXA");
    m_filial = Campo(cdsPersIni, "CDFILIAL");
    stCaixaAber = m_caixa;
    stFilialLogin = m_filial;
    // Written as Vendral.cds, which ValidaECF reads first on later starts.
    cdsPersIni->SaveToFile(pasta + S("Vendral.cds"));
}

bool TfrmLogin::ImportaTabArquivo()
{
    const QString conexao = GetStringConexZov(QString());
    // Returns false without importing when there is no main data module or the local branch table
    // already has rows.
    if (!rdmPrincipal)
        return false;
    TADOQuery q(&rdmPrincipal->adcPrincipal, S("SELECT CDFILIAL FROM FILIAL"));
    q.Open();
    const bool vazia = q.IsEmpty();
    q.Close();
    if (!vazia)
        return false;
    AtivaProcesso(this, Msg(S("IMP_PROC")), inCor1, inCor2);
    // Returns true once an import ran, even when it failed.
    if (!ServicosLogin().ImpArqTabelas(stNmCaixaAber, stLojaAber, conexao))
        Erro(Msg(S("IMP_NOT")));
    DesativaProceso();
    return true;
}

void TfrmLogin::CarrregaImposto_Ibm()
{
    TClientDataSet taxas;
    taxas.SetData(Pacote(ServicosLogin().getImpostoIbm(stFilialLogin), "getImpostoIbm", {stFilialLogin}));
    cdsAliqImpFisRev->Close();
    cdsAliqImpFisRev->CreateDataSet();
    // Without rates from the server, a single rate "00" of 0 with type "T" is added.
    if (taxas.IsEmpty()) {
        cdsAliqImpFisRev->AppendRecord({S("00"), 0.0, S("T")});
        return;
    }
    for (taxas.First(); !taxas.Eof(); taxas.Next())
        cdsAliqImpFisRev->AppendRecord({AjustaZero(taxas.FieldByName(S("CDALIQIMPFIS")).AsString(), 2),
                                        taxas.FieldByName(S("VRALIQIMPFIS")).AsFloat(),
                                        taxas.FieldByName(S("IDALIQIMPFIS")).AsString()});
}

// ---------------------------------------------------------------------------
// Entry

QVariant Login(TClientDataSet *cdsConfTipoRece, TClientDataSet *cdsAliqImpFis, TClientDataSet *cdsParLocal,
               TClientDataSet *cdsECFCaixa, TClientDataSet *cdsEmpresa, TClientDataSet *cdsCliente,
               TClientDataSet *cdsParaVend, TClientDataSet *cdsProdServtCon, TClientDataSet *cdsProdrServ,
               TClientDataSet *cdsComandaZov, TClientDataSet *cdsGarcom, TClientDataSet *cdsOperador,
               TClientDataSet *cdsFiliOper, TClientDataSet *cdsConfigProd, TClientDataSet *cdsConfigGrupo,
               TClientDataSet *cdsMaxGrupo, TClientDataSet *cdsMaxProduto, TClientDataSet *cdsProdutos,
               TClientDataSet *cdsProdLoja, TClientDataSet *cdsAliqSistema, TClientDataSet *cdsProdutoCombinado,
               TClientDataSet *cdsMenuCombinado, TClientDataSet *cdsAberturaCaixa, TClientDataSet *cdsFamSaldoFili,
               TClientDataSet *cdsParamGeral)
{
    // Same order as DataSetLogin, so position i of the dialog goes to position i of the caller.
    TClientDataSet *const destinos[25] = {
        cdsConfTipoRece, cdsAliqImpFis,  cdsParLocal,   cdsECFCaixa,    cdsEmpresa,         cdsCliente,
        cdsParaVend,     cdsProdServtCon, cdsProdrServ, cdsComandaZov,  cdsGarcom,          cdsOperador,
        cdsFiliOper,     cdsConfigProd,  cdsConfigGrupo, cdsMaxGrupo,   cdsMaxProduto,      cdsProdutos,
        cdsProdLoja,     cdsAliqSistema, cdsProdutoCombinado, cdsMenuCombinado, cdsAberturaCaixa, cdsFamSaldoFili,
        cdsParamGeral};
    // The keyboard's password-age check is the logged operator's.
    Cli_rev01050::ControleSenhaTeclado = [](const QString &operador) { return ControleSenha(operador); };

    // Stays false unless the dialog ends with an operator logged and a result built.
    QVariant resultado(false);
    {
        TfrmLogin frm;
        frmLogin = &frm;
        frm.ShowModal();
        // Each set the caller passed gets the dialog's data, or is closed when the dialog's set is
        // inactive; null targets are skipped.
        for (int i = 0; i < 25; ++i) {
            TClientDataSet *origem = frm.DataSetLogin(i);
            if (!destinos[i])
                continue;
            if (origem->Active())
                destinos[i]->SetData(origem->Data());
            else
                destinos[i]->Close();
        }
        if (boLogado && frm.cdsRetorno->Active())
            resultado = QVariant(frm.cdsRetorno->Data());
        // Cleared before the dialog is destroyed at the end of the block.
        frmLogin = nullptr;
    }
    return resultado;
}
