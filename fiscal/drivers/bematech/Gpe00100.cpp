// Bematech driver frame: loading and binding of the libraries, the port, the
// start-of-day reads, the MP-20 command protocol and the analysis of the
// BemaFI32 return codes and status bytes.
#include "fiscal/drivers/bematech/Gpe00100.h"

#include "fiscal/drivers/bematech/Gpe00100_Interno.h"

#include "common/Gpe00005.h"
#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/Formatting.h"
#include "platform/Paths.h"
#include "platform/VendorLibrary.h"
#include "runtime/Consiste.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

TVendorLibrary *ImpFisDLLHandle = nullptr;
QString stImpDebug;
int inRetorno = 0;
bool boComando = false;
QString IdTotRelatorio;
QString IdTotParcCV;
QString IdTotParcVCons;
QString IdTotCompCred;
QString IdTotCancCred;
QString stAliquotaIss;
QString stDataCat;

int (*BemaIniPortaStr)(const char *) = nullptr;
int (*BemaFechaPorta)() = nullptr;
int (*BemaFormataTX)(const char *) = nullptr;
int (*BemaStatus_Mp20FI)(int *, int *, int *, int *) = nullptr;
int (*BemaLe_Variaveis)(char *) = nullptr;
int (*BemaRetorna_ASCII)(char *) = nullptr;

#include "fiscal/drivers/bematech/Gpe00100_Entradas.inc"

namespace Bema {

bool Mp20() { return IdTipoImpFis == 1 || IdTipoImpFis == 2 || IdTipoImpFis == 9; }
bool Fi32() { static const QSet<int> s = {14, 18, 19, 20, 27}; return s.contains(IdTipoImpFis); }
bool Espanhol() { return IdTipoImpFis == 21; }
bool BemaFI() { return Fi32() || Espanhol(); }

void NaoLigada(const char *entrada)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: entrada da biblioteca nao ligada (impressora nao iniciada)")
                    .arg(QLatin1String(entrada)));
}

QString Brancos(int n) { return QString(n, QLatin1Char(' ')); }

QString LeBuffer(const QByteArray &buffer)
{
    const int fim = buffer.indexOf('\0');
    return QString::fromLatin1(fim < 0 ? buffer : buffer.left(fim));
}

void Mostra(const QString &texto, int tipo)
{
    MensagemFiscal(texto, tipo);
}

} // namespace Bema

using namespace Bema;

namespace {

std::function<TVendorLibrary *(const QString &)> &Carregador()
{
    static std::function<TVendorLibrary *(const QString &)> f;
    return f;
}

TVendorLibrary *CarregaBiblioteca(const QString &nome)
{
    if (Carregador())
        return Carregador()(nome);
    return TVendorLibrary::Load(nome);
}

struct TEntrada
{
    const char *nome;
    void **ponteiro;
};

const QList<TEntrada> &EntradasMp20Ptr()
{
    static const QList<TEntrada> l = {
        {"IniPortaStr", reinterpret_cast<void **>(&BemaIniPortaStr)},
        {"FechaPorta", reinterpret_cast<void **>(&BemaFechaPorta)},
        {"FormataTX", reinterpret_cast<void **>(&BemaFormataTX)},
        {"Status_Mp20FI", reinterpret_cast<void **>(&BemaStatus_Mp20FI)},
        {"Le_Variaveis", reinterpret_cast<void **>(&BemaLe_Variaveis)},
        {"Retorna_ASCII", reinterpret_cast<void **>(&BemaRetorna_ASCII)},
    };
    return l;
}

const QHash<QString, void **> &PonteirosFI()
{
    static const QHash<QString, void **> h = [] {
        QHash<QString, void **> m;
        for (const TEntrada &e : std::initializer_list<TEntrada>{
#include "fiscal/drivers/bematech/Gpe00100_Ligacao.inc"
             })
            m.insert(QString::fromLatin1(e.nome), e.ponteiro);
        return m;
    }();
    return h;
}

bool Liga(TVendorLibrary *lib, const QStringList &nomes)
{
    for (const QString &nome : nomes) {
        void *f = lib->Resolve(nome.toLatin1().constData());
        if (!f) {
            ImpFisDebug(QStringLiteral("ERRO!!! Entrada nao encontrada na biblioteca %1: %2")
                            .arg(lib->WindowsName(), nome));
            return false;
        }
        if (nomes.first() == QLatin1String("IniPortaStr")) {
            for (const TEntrada &e : EntradasMp20Ptr())
                if (nome == QLatin1String(e.nome))
                    *e.ponteiro = f;
        } else {
            *PonteirosFI().value(nome) = f;
        }
    }
    return true;
}

int g_limiteEsperaMs = 15000;

} // namespace

void SetCarregaBibliotecaBematech(std::function<TVendorLibrary *(const QString &)> carrega)
{
    Carregador() = std::move(carrega);
}

int LimiteEsperaComandoMs() { return g_limiteEsperaMs; }
void SetLimiteEsperaComandoMs(int ms) { g_limiteEsperaMs = ms; }

const QStringList &EntradasMp20()
{
    static const QStringList l = [] {
        QStringList r;
        for (const TEntrada &e : EntradasMp20Ptr())
            r << QString::fromLatin1(e.nome);
        return r;
    }();
    return l;
}

const QStringList &EntradasBemaFI32()
{
    static const QStringList l = {
#include "fiscal/drivers/bematech/Gpe00100_ListaPt.inc"
    };
    return l;
}

const QStringList &EntradasBemaFI32Espanhol()
{
    static const QStringList l = {
#include "fiscal/drivers/bematech/Gpe00100_ListaEs.inc"
    };
    return l;
}

// --- start and stop ------------------------------------------------------------

bool StartImpFis_Bematech(const QString &porta)
{
    QString biblioteca;
    QStringList entradas;
    if (Mp20()) {
        biblioteca = QStringLiteral("Mp20fi32.dll");
        entradas = EntradasMp20();
    } else if (BemaFI()) {
        biblioteca = QStringLiteral("BemaFI32.dll");
        entradas = Espanhol() ? EntradasBemaFI32Espanhol() : EntradasBemaFI32();
    } else {
        return true;
    }
    // One handle per library file: a start for another family loads its own.
    TVendorLibrary *lib = CarregaBiblioteca(biblioteca);
    if (!lib) {
        ImpFisDebug(QStringLiteral("ERRO!!! Biblioteca nao encontrada: ") + biblioteca);
        return false;
    }
    ImpFisDLLHandle = lib;
    if (!Liga(lib, entradas)) {
        StopImpFiscal_Bematech();
        return false;
    }
    if (AbrePorta_Bematech(porta)) {
        boImpFiscalOK = true;
        return true;
    }
    FechaPorta_Bematech();
    ImpFisDebug(QStringLiteral("Descarregando DLL Impressora Fiscal"));
    StopImpFiscal_Bematech();
    return false;
}

void StopImpFiscal_Bematech()
{
    if (Mp20()) {
        for (const TEntrada &e : EntradasMp20Ptr())
            *e.ponteiro = nullptr;
    } else if (BemaFI()) {
        for (void **p : PonteirosFI())
            *p = nullptr;
    }
}

bool FechaPorta_Bematech()
{
    if (Mp20()) {
        if (!BemaFechaPorta) {
            NaoLigada("FechaPorta");
            return false;
        }
        return BemaFechaPorta() == 0;
    }
    if (Fi32())
        return CHAMA(Bematech_FI_FechaPortaSerial) == 1;
    if (Espanhol())
        return CHAMA(Bematech_FI_CierraPuertaSerial) == 1;
    return false;
}

bool AbrePorta_Bematech(const QString &porta)
{
    CriaDtmCupomFiscal();
    if (Mp20()) {
        const int r = BemaIniPortaStr ? BemaIniPortaStr(porta.toLatin1().constData()) : (NaoLigada("IniPortaStr"), 0);
        if (r == 0) {
            ImpFisDebug(QStringLiteral("ERRO!!! Abrindo porta ") + porta);
            MensagemFiscal(MsgFiscal(QStringLiteral("ErroPorta")), tpErro);
            return false;
        }
        if (!EnviaComando_Bematech(QStringLiteral("19"), {}, -1, true))
            return false;
        const bool ok = ImpressoraOK(true, true, false);
        if (IdTipoImpFis == 9)
            CancRegistroVenda_Bematech();
        EnviaComando_Bematech(QStringLiteral("12"), {}, -1, false);
        EnviaComando_Bematech(QStringLiteral("21"), {}, -1, false);
        return ok;
    }
    if (!BemaFI())
        return true;
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_AbrePuertaSerial) : CHAMA(Bematech_FI_AbrePortaSerial);
    stImpDebug = Espanhol() ? QStringLiteral("Bematech_FI_AbrePuertaSerial") : QStringLiteral("Bematech_FI_AbrePortaSerial");
    const int codigo = inRetorno;
    if (!AnalisaRetorno(codigo, true, false, false) || codigo == -5 || codigo == 0) {
        ImpFisDebug(QStringLiteral("ERRO!!! Abrindo porta ") + stPorta);
        MensagemFiscal(MsgFiscal(QStringLiteral("ErroPorta")), tpErro);
        return false;
    }
    QString dataHora;
    if (!VerificaData(dataHora, true))
        return false;
    const int ligada = Espanhol() ? CHAMA(Bematech_FI_VerificaImpresoraPrendida) : CHAMA(Bematech_FI_VerificaImpressoraLigada);
    if (ligada == -6) {
        ImpFisDebug(QStringLiteral("ERRO!!! ") + MsgFiscal(QStringLiteral("ImpDeslig")));
        MensagemFiscal(MsgFiscal(QStringLiteral("ImpDeslig")), tpErro);
        return false;
    }
    if (Espanhol()) {
        CHAMA(Bematech_FI_CierraComprobanteNoFiscalVinculado);
        CHAMA(Bematech_FI_CierraInformeGerencial);
    } else {
        CHAMA(Bematech_FI_FechaComprovanteNaoFiscalVinculado);
        CHAMA(Bematech_FI_FechaRelatorioGerencial);
    }
    int ack = 0, st1 = 0, st2 = 0;
    if (Espanhol())
        CHAMA(Bematech_FI_RetornoImpresora, &ack, &st1, &st2);
    else
        CHAMA(Bematech_FI_RetornoImpressora, &ack, &st1, &st2);
    if (st1 == 2) {
        if (Espanhol())
            CHAMA(Bematech_FI_AnulaCupon);
        else
            CHAMA(Bematech_FI_CancelaCupom);
        Atu_TotGeral(QStringLiteral("N"));
    }
    return true;
}

QString DiretorioSistema()
{
    QString d = SystemFolder();
    if (!d.endsWith('/'))
        d += '/';
    return d;
}

namespace {

// Checks the key "Impressora" of the library's configuration file. False
// when the value was wrong: the file is corrected and the program ends.
bool VerificaBemafiIni()
{
    const QString arquivo = MapPath(DiretorioSistema() + QStringLiteral("Bemafi32.ini"));
    QFile f(arquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bruto = f.readAll();
    f.close();
    const bool crlf = bruto.contains("\r\n");
    QStringList linhas = QString::fromLatin1(bruto).split(QRegularExpression(QStringLiteral("\r?\n")));
    int linhaChave = -1;
    QString valor;
    for (int i = 0; i < linhas.size(); ++i) {
        const int igual = linhas[i].indexOf('=');
        if (igual > 0 && linhas[i].left(igual).trimmed().compare(QLatin1String("Impressora"), Qt::CaseInsensitive) == 0) {
            linhaChave = i;
            valor = linhas[i].mid(igual + 1).trimmed();
            break;
        }
    }
    QString certo;
    if (IdTipoImpFis == 20 && valor == QLatin1String("1"))
        certo = QStringLiteral("0");
    else if (IdTipoImpFis != 20 && BemaFI() && valor == QLatin1String("0"))
        certo = QStringLiteral("1");
    if (certo.isEmpty())
        return true;
    MensagemFiscal(MsgFiscal(QStringLiteral("Bemafi_Imp")), tpInformacao);
    linhas[linhaChave] = linhas[linhaChave].left(linhas[linhaChave].indexOf('=') + 1) + certo;
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(linhas.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")).toLatin1());
        f.close();
    } else {
        ImpFisDebug(QStringLiteral("ERRO!!! Nao foi possivel gravar ") + arquivo);
    }
    // The library reads the file only when loaded: the program must restart.
    if (TApplication *app = Application())
        app->Terminate();
    return false;
}

QString LeVariavel(const QString &variavel)
{
    EnviaComando_Bematech(QStringLiteral("35"), {variavel}, 0, false);
    return RetornoImpFiscal_Bematech(QStringLiteral("35") + variavel, true).trimmed();
}

} // namespace

bool IniciaImp_Bematech(bool lerDatas)
{
    if (!VerificaBemafiIni()) {
        ImpFisDebug(QStringLiteral("Bemafi32.ini corrigido; programa encerrado"));
        return false;
    }
    if (Mp20()) {
        if (lerDatas)
            stData = LeVariavel(QStringLiteral("27"));
        if (EmptyString(stData))
            return false;
        if (lerDatas)
            stDataAtu = LeVariavel(QStringLiteral("23"));
        if (EmptyString(stDataAtu))
            return false;
        ECF = LeVariavel(QStringLiteral("14"));
        if (EmptyString(ECF))
            return false;
        SerieECF = LeVariavel(QStringLiteral("00"));
        return true;
    }
    if (!BemaFI())
        return true;
    if (!Espanhol()) {
        inRetorno = CHAMA(Bematech_FI_FinalizaModoTEF);
        stImpDebug = QStringLiteral("Bematech_FI_FinalizaModoTEF");
        AnalisaRetorno(inRetorno, false, false, false);
    }
    if (lerDatas) {
        QByteArray data(6, ' ');
        data.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_FechaMovimiento, data.data()) : CHAMA(Bematech_FI_DataMovimento, data.data());
        stData = LeBuffer(data);
        stImpDebug = QStringLiteral("Bematech_FI_DataMovimento\r\nRetorno da Impressora : ") + stData;
        AnalisaRetorno(inRetorno, false, false, false);
        if (stData == QLatin1String("000000"))
            stData = QDate::currentDate().toString(QStringLiteral("ddMMyy"));
    }
    if (EmptyString(stData))
        return false;
    if (lerDatas) {
        QByteArray data(6, ' '), hora(6, ' ');
        data.append('\0');
        hora.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_FechaHoraImpresora, data.data(), hora.data())
                               : CHAMA(Bematech_FI_DataHoraImpressora, data.data(), hora.data());
        stDataAtu = LeBuffer(data) + LeBuffer(hora);
        stImpDebug = QStringLiteral("Bematech_FI_DataHoraImpressora\r\nRetorno da Impressora : ") + stDataAtu;
        AnalisaRetorno(inRetorno, false, false, false);
    }
    if (EmptyString(stDataAtu))
        return false;
    QByteArray caixa(4, ' ');
    caixa.append('\0');
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_NumeroCaja, caixa.data()) : CHAMA(Bematech_FI_NumeroCaixa, caixa.data());
    ECF = LeBuffer(caixa);
    stImpDebug = QStringLiteral("Bematech_FI_NumeroCaixa\r\nRetorno da Impressora : ") + ECF;
    AnalisaRetorno(inRetorno, false, false, false);
    if (EmptyString(ECF))
        return false;
    const int tam = IdTipoImpFis == 20 ? 15 : 20;
    QByteArray serie(tam, ' ');
    serie.append('\0');
    inRetorno = IdTipoImpFis == 20 ? CHAMA(Bematech_FI_NumeroSerie, serie.data())
                                   : CHAMA(Bematech_FI_NumeroSerieMFD, serie.data());
    SerieECF = LeBuffer(serie);
    stImpDebug = (IdTipoImpFis == 20 ? QStringLiteral("Bematech_FI_NumeroSerie") : QStringLiteral("Bematech_FI_NumeroSerieMFD"))
                 + QStringLiteral("\r\nRetorno da Impressora : ") + SerieECF;
    AnalisaRetorno(inRetorno, false, false, false);
    return true;
}
