// MP-20 command sender and reply reader, the status check, the analysis of
// BemaFI32 return codes, and the small printer queries the frame needs.
#include "fiscal/drivers/bematech/Gpe00100.h"
#include "fiscal/drivers/bematech/Gpe00100_Interno.h"

#include "common/Gpe00005.h"
#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"

#include <QElapsedTimer>

using namespace Bema;

namespace {

const QChar kEsc(27);

// Status-request frame, the same text MontaComando_Bematech("19", {}, -1) builds, ESC|19|ESC.
// Every status read on the MP-20 path in this file is preceded by sending it.
QString ComandoStatus() { return QString(kEsc) + QStringLiteral("|19|") + kEsc; }

// Reply of one MP-20 status read. ret starts at 1, the value the MP-20 readers treat as a failed
// read, so a library entry point that is not loaded reports failure with no extra check.
struct TStatus
{
    int ret = 1, ack = 0, st1 = 0, st2 = 0;
};

// Reads ACK, ST1 and ST2 for the MP-20 family. When the entry point is not loaded it logs through
// NaoLigada and returns the defaults, which callers see as a failed read.
TStatus LeStatusMp20()
{
    TStatus s;
    if (!BemaStatus_Mp20FI) {
        NaoLigada("Status_Mp20FI");
        return s;
    }
    BemaStatus_Mp20FI(&s.ret, &s.ack, &s.st1, &s.st2);
    return s;
}

// Sends one frame as Latin-1 bytes and returns the library's result, or -1 when the entry point is
// not loaded. EnviaComando_Bematech counts only 0 as sent.
int Transmite(const QString &frame)
{
    if (!BemaFormataTX) {
        NaoLigada("FormataTX");
        return -1;
    }
    return BemaFormataTX(frame.toLatin1().constData());
}

// Status bytes of the BemaFI32 family; the returned code is the read's own.
int LeStatusFI(int &ack, int &st1, int &st2)
{
    // Outputs are zeroed first so a call that writes nothing leaves no bits from an earlier read.
    // Espanhol() picks the Spanish-named entry point of the same call.
    ack = st1 = st2 = 0;
    return Espanhol() ? CHAMA(Bematech_FI_RetornoImpresora, &ack, &st1, &st2)
                      : CHAMA(Bematech_FI_RetornoImpressora, &ack, &st1, &st2);
}

void FimModoTef()
{
    // Only the Fi32 library has a TEF mode to end. For every other family this does nothing.
    if (Fi32())
        CHAMA(Bematech_FI_FinalizaModoTEF);
}

// Dialogs of the status check and the analysis: information kind, and the
// library's TEF mode ended first so the operator can read the printer.
void Informa(const QString &texto)
{
    FimModoTef();
    MensagemFiscal(texto, tpInformacao);
}

// Paper out on the MP-20 family: the operator changes the paper and goes on,
// or gives up, which fails the operation.
bool EsperaPapel()
{
    // Logs the paper-out text, then asks with the continue prompt. The dialog's answer is
    // returned: true means try again, false means give up.
    ImpFisDebug(QStringLiteral("ERRO!!! ") + MsgFiscal(QStringLiteral("FimPapel")));
    return MensagemFiscal(MsgFiscal(QStringLiteral("FimPapel_Continua")), tpErro, true);
}

// One status bit: the byte it lives in (1 is ST1, 2 is ST2), its value, the message key, and
// whether a set bit fails the check.
struct TBit
{
    int byte;
    int valor;
    const char *chave;
    bool falha;
};

// Within each byte the values run from 128 down to 1. This order lets ExaminaBits test a bit with
// v >= valor after it has subtracted every higher set bit. Example: ST1 = 130 matches 128
// (FimPapel) and leaves 2, which then matches 2 (CupomAberto). An entry out of order would misread
// the bits.
const TBit kBits[] = {
    {1, 128, "FimPapel", true},       {1, 64, "PoucoPapel", false},    {1, 32, "ErroRelogio", true},
    {1, 16, "ImpErro", true},         {1, 8, "SyntaxErro", true},      {1, 4, "ComandoErro", true},
    {1, 2, "CupomAberto", false},     {1, 1, "ParamErro", true},       {2, 128, "TipoParamErro", true},
    {2, 64, "MemLotada", true},       {2, 32, "MemRAMErro", true},     {2, 16, "AliqNProg", true},
    {2, 8, "AliqLotada", true},       {2, 4, "CancNPermitido", true},  {2, 2, "CGCIENProg", true},
    {2, 1, "ComandoNExec", true},
};

void CancelaCupomAberto()
{
    if (Mp20()) {
        // Refused while a command is being sent: a receipt open during a sale
        // stays open; only a check made outside a command cancels it.
        EnviaComando_Bematech(QStringLiteral("14"), {}, -1, false);
        return;
    }
    // The FI family cancels through the library. The call name goes into stImpDebug for
    // AnalisaRetorno to log and clear. The analysis runs with messages off and cancelling off, so
    // it cannot call back here.
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_AnulaCupon) : CHAMA(Bematech_FI_CancelaCupom);
    stImpDebug = Espanhol() ? QStringLiteral("Bematech_FI_AnulaCupon") : QStringLiteral("Bematech_FI_CancelaCupom");
    AnalisaRetorno(inRetorno, false, false, false);
}

// Examines ST1 and ST2 from the highest bit down. `logaSempre`: every set bit
// is logged (return analysis); otherwise only with messages (status check).
bool ExaminaBits(int st1, int st2, bool mostra, bool cancela, bool poucoPapel, bool logaSempre)
{
    bool ok = true;
    // bytes[0] is filler so that b.byte indexes ST1 and ST2 directly. The copies are used up as
    // bits are matched.
    int bytes[3] = {0, st1, st2};
    for (const TBit &b : kBits) {
        int &v = bytes[b.byte];
        if (v < b.valor)
            continue;
        v -= b.valor;
        const QString texto = MsgFiscal(QString::fromLatin1(b.chave));
        // Paper-out is waited for only on the MP-20 with messages shown. On other families, or in
        // a silent check, bit 128 falls to the generic branch below, which logs it and fails.
        if (b.byte == 1 && b.valor == 128 && Mp20() && mostra) {
            // Wait for paper, reading the status again; the remaining bits are
            // those of the last read.
            TStatus s{0, 0, 128, 0};
            while (s.st1 >= 128) {
                if (!EsperaPapel())
                    return false;
                Transmite(ComandoStatus());
                s = LeStatusMp20();
                if (s.ret == 1)
                    return false;
            }
            // The loop exits only once ST1 is below 128, so the lower ST1 entries go on testing
            // the fresh value. ok stays false even with paper back, so the current operation is
            // still reported as failed.
            bytes[1] = s.st1;
            ok = false;
            continue;
        }
        // Low paper never fails the check. The return analysis always logs it. The status check
        // logs it and shows it only when the caller asked for the low-paper warning.
        if (b.byte == 1 && b.valor == 64) {
            if (logaSempre || (mostra && poucoPapel))
                ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
            if (mostra && poucoPapel)
                Informa(texto);
            continue;
        }
        // An open receipt is always logged and never counts as a failure. It is cancelled only
        // when the caller asked for that.
        if (b.byte == 1 && b.valor == 2) {
            ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
            if (cancela)
                CancelaCupomAberto();
            continue;
        }
        // Only PoucoPapel and CupomAberto are marked non-failing, and both are handled above.
        // Every bit reaching this point therefore fails the check when set.
        if (logaSempre || mostra)
            ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
        if (mostra)
            Informa(texto);
        if (b.falha)
            ok = false;
    }
    return ok;
}

struct TCodigo
{
    int codigo;
    const char *chave;
};

// Return codes that AnalisaRetorno reports by name. Each listed code makes the analysis fail, 0
// included.
const TCodigo kCodigos[] = {
    {0, "ErroComunicacao"}, {-1, "ErroExecucao"}, {-2, "ParamInvalido"}, {-3, "AliqNProg"},
    {-4, "ErroArqIni"},     {-5, "ErroPorta"},    {-6, "ImpDeslig"},     {-7, "BancoNCad"},
    {-8, "ErroGravacao"},   {-18, "ErroAbrirArq"}, {-19, "ParamErro"},   {-20, "TransCanc"},
    {-21, "TransAprov"},    {-22, "ImpNConcl"},   {-23, "OperNConcl"},   {-24, "FormPgtoNProg"},
    {-25, "TotNFisNProg"},  {-26, "TransEfet"},   {-28, "InfNImpre"},
};

// Sets boComando for the guard's lifetime. The destructor clears it on every return path of
// EnviaComando_Bematech, early returns included.
struct TOcupado
{
    TOcupado() { boComando = true; }
    ~TOcupado() { boComando = false; }
};

} // namespace

// Appends the parameters from index 0 up to ultimo, clipped to the list size; ultimo -1 adds none.
// Example: codigo "35", parameters {"23"} and ultimo 0 give ESC|35|23|ESC.
QString MontaComando_Bematech(const QString &codigo, const QStringList &parametros, int ultimo)
{
    QString frame = QString(kEsc) + '|' + codigo;
    for (int i = 0; i <= ultimo && i < parametros.size(); ++i)
        frame += '|' + parametros[i];
    return frame + '|' + kEsc;
}

// Runs one MP-20 command. It refuses to start while another command runs, then reads the status
// and, if errors are shown, waits out a paper-out. It then sends the frame, polls the busy bit,
// and finishes with ImpressoraOK. The trailing bool is not used.
bool EnviaComando_Bematech(const QString &codigo, const QStringList &parametros, int ultimo, bool mostraErros, bool)
{
    CriaDtmCupomFiscal();
    // A command started from inside another one returns false without sending anything. An example
    // is the cancel that ExaminaBits issues during the final ImpressoraOK.
    if (boComando)
        return false;
    TOcupado ocupado;
    Transmite(ComandoStatus());
    TStatus s = LeStatusMp20();
    if (mostraErros) {
        // Without mostraErros a paper-out is not waited for and the command goes out anyway. A
        // failed read (ret 1) skips the wait as well.
        while (s.ret != 1 && s.st1 >= 128) {
            if (!EsperaPapel())
                return false;
            Transmite(ComandoStatus());
            s = LeStatusMp20();
        }
    }
    const QString frame = MontaComando_Bematech(codigo, parametros, ultimo);
    ImpFisDebug(QStringLiteral("Comando : ") + frame);
    const bool enviado = Transmite(frame) == 0;
    if (enviado) {
        // The printer holds ST2 bit 64 while it is busy; give it a bounded time.
        QElapsedTimer relogio;
        relogio.start();
        s = LeStatusMp20();
        // A failed read ends the busy wait as if the printer were free. The busy bit is polled at
        // the pace below until LimiteEsperaComandoMs() runs out.
        while (s.ret != 1 && (s.st2 & 64)) {
            if (relogio.elapsed() >= LimiteEsperaComandoMs()) {
                ImpFisDebug(QStringLiteral("ERRO!!! ") + MsgFiscal(QStringLiteral("ErroComando")));
                if (mostraErros)
                    MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpErro);
                return false;
            }
            WaitProcessingMessages(50);
            Transmite(ComandoStatus());
            s = LeStatusMp20();
        }
    } else if (mostraErros) {
        ImpFisDebug(QStringLiteral("ERRO!!! Comando : ") + frame);
        // The error dialog appears only when the status check found nothing to show, so the
        // operator gets one message, not two. If sending failed with errors hidden, control falls
        // through to the final status check instead.
        if (ImpressoraOK(true, false, false))
            MensagemFiscal(MsgFiscal(QStringLiteral("ErroComando")), tpErro);
        return false;
    }
    // The low-paper warning applies only to these pairs: command "00" on printer types 1 and 2, or
    // "80|52" on type 9.
    const bool poucoPapel = (codigo == QLatin1String("00") && (IdTipoImpFis == 1 || IdTipoImpFis == 2))
                            || (codigo == QLatin1String("80|52") && IdTipoImpFis == 9);
    // Cancelling an open receipt is turned off for command "14", the cancel command itself.
    return ImpressoraOK(mostraErros, codigo != QLatin1String("14"), poucoPapel);
}

QString RetornoImpFiscal_Bematech(const QString &codigo, bool apara)
{
    // 3000 spaces plus a terminator for the library to fill. If the entry point is missing, the
    // buffer stays all spaces.
    QByteArray buffer(3000, ' ');
    buffer.append('\0');
    if (BemaLe_Variaveis)
        BemaLe_Variaveis(buffer.data());
    else
        NaoLigada("Le_Variaveis");
    QString r;
    // For these codes only the first two bytes of the buffer are kept, untrimmed.
    if (codigo == QLatin1String("3529") || codigo == QLatin1String("23"))
        r = QString::fromLatin1(buffer.left(2));
    else
        r = apara ? LeBuffer(buffer).trimmed() : LeBuffer(buffer);
    ImpFisDebug(QStringLiteral("Retorno da Impressora ") + r);
    return r;
}

bool ImpressoraOK(bool mostraMensagens, bool cancelaCupomAberto, bool avisaPoucoPapel)
{
    int ack = 0, st1 = 0, st2 = 0;
    if (Mp20()) {
        CriaDtmCupomFiscal();
        const TStatus s = LeStatusMp20();
        if (s.ret == 1) {
            ImpFisDebug(QStringLiteral("ERRO!!! Ret recebido"));
            if (mostraMensagens)
                MensagemFiscal(MsgFiscal(QStringLiteral("ImpErro")), tpInformacao);
            return false;
        }
        ack = s.ack;
        st1 = s.st1;
        st2 = s.st2;
    } else if (BemaFI()) {
        LeStatusFI(ack, st1, st2);
    } else {
        return true;
    }
    // 21 is ASCII NAK. It fails the check before any bit is examined.
    if (ack == 21) {
        ImpFisDebug(QStringLiteral("ERRO!!! NAK recebido"));
        if (mostraMensagens)
            Informa(MsgFiscal(QStringLiteral("ImpErro")));
        return false;
    }
    return ExaminaBits(st1, st2, mostraMensagens, cancelaCupomAberto, avisaPoucoPapel, false);
}

bool AnalisaRetorno(int codigo, bool mostraMensagens, bool cancelaCupomAberto, bool avisaPoucoPapel)
{
    if (!stImpDebug.isEmpty())
        ImpFisDebug(stImpDebug);
    stImpDebug.clear();
    // Nonzero codes start as success. Any code found in kCodigos, 0 included, turns the result
    // false. The status is still read afterwards, so every set bit gets logged.
    bool resultado = codigo != 0;
    for (const TCodigo &c : kCodigos) {
        if (c.codigo != codigo)
            continue;
        const QString texto = MsgFiscal(QString::fromLatin1(c.chave));
        ImpFisDebug(QStringLiteral("ERRO!!! ") + texto);
        if (mostraMensagens)
            Informa(texto);
        resultado = false;
    }
    int ack = 0, st1 = 0, st2 = 0;
    if (LeStatusFI(ack, st1, st2) != 1) {
        ImpFisDebug(QStringLiteral("ERRO!!! Ret recebido"));
        if (mostraMensagens)
            Informa(MsgFiscal(QStringLiteral("ImpErro")));
        return false;
    }
    if (ack == 21) {
        ImpFisDebug(QStringLiteral("ERRO!!! NAK recebido"));
        if (mostraMensagens)
            Informa(MsgFiscal(QStringLiteral("ImpErro")));
        return false;
    }
    if (!ExaminaBits(st1, st2, mostraMensagens, cancelaCupomAberto, avisaPoucoPapel, true))
        resultado = false;
    return resultado;
}

double GetValue(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    if (t.size() >= 2)
        t.insert(t.size() - 2, FormatSettings.DecimalSeparator);
    return StrToFloat(t);
}

// --- queries the frame and the façade need --------------------------------------

bool Estado_Imp_Bematech(bool mostraErros, bool)
{
    // The second bool is not used. On the MP-20 the check is the status command sent through
    // EnviaComando_Bematech.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("19"), {}, -1, mostraErros);
    if (!BemaFI())
        return false;
    int ack = 0, st1 = 0, st2 = 0;
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaEstadoImpresora, &ack, &st1, &st2)
                           : CHAMA(Bematech_FI_VerificaEstadoImpressora, &ack, &st1, &st2);
    stImpDebug = Espanhol() ? QStringLiteral("Bematech_FI_VerificaEstadoImpresora")
                            : QStringLiteral("Bematech_FI_VerificaEstadoImpressora");
    return AnalisaRetorno(inRetorno, true, false, false);
}

bool Data_Imp_Bematech(QString &dataHora)
{
    if (Mp20()) {
        const bool ok = EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("23")}, 0, true);
        // Reply variable "3523" is read even when the command failed, and the result returned is
        // the command's.
        dataHora = RetornoImpFiscal_Bematech(QStringLiteral("3523"), true).trimmed();
        return ok;
    }
    if (!BemaFI())
        return false;
    QByteArray data(6, ' '), hora(6, ' ');
    data.append('\0');
    hora.append('\0');
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_FechaHoraImpresora, data.data(), hora.data())
                           : CHAMA(Bematech_FI_DataHoraImpressora, data.data(), hora.data());
    // Date then time, each as the library filled its six-character buffer.
    dataHora = LeBuffer(data) + LeBuffer(hora);
    stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_FechaHoraImpresora") : QStringLiteral("Bematech_FI_DataHoraImpressora"))
                 + QStringLiteral("\r\nRetorno da Impressora : ") + LeBuffer(data) + LeBuffer(hora);
    return AnalisaRetorno(inRetorno, true, false, false);
}

bool BuscaTotGer_Bematech(QString &total)
{
    // Returns true whenever a known family is present. On both paths the result of the command or
    // of the analysis is discarded, so a failure shows only in the log and in the text read.
    QString lido;
    if (Mp20()) {
        EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("3")}, 0, true);
        lido = RetornoImpFiscal_Bematech(QStringLiteral("353"), true);
    } else if (BemaFI()) {
        QByteArray buffer(18, ' ');
        buffer.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_GranTotal, buffer.data()) : CHAMA(Bematech_FI_GrandeTotal, buffer.data());
        lido = LeBuffer(buffer);
        stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_GranTotal") : QStringLiteral("Bematech_FI_GrandeTotal"))
                     + QStringLiteral("\r\nRetorno da Impressora : ") + lido;
        AnalisaRetorno(inRetorno, false, false, false);
    } else {
        return false;
    }
    try {
        total = FloatToStr(GetValue(lido));
    } catch (const Exception &) {
        // Nothing readable came back: the caller sees an empty total.
        total.clear();
    }
    return true;
}

bool Versao_SoftwareBasico_Bematech(QString &versao)
{
    // Families without Fi32 have nothing to query and report success, with versao left as it was.
    if (!Fi32())
        return true;
    QByteArray buffer(6, ' ');
    buffer.append('\0');
    inRetorno = CHAMA(Bematech_FI_VersaoFirmwareMFD, buffer.data());
    versao = LeBuffer(buffer);
    stImpDebug = QStringLiteral("Bematech_FI_VersaoFirmwareMFD\r\nRetorno da Impressora : ") + versao;
    return AnalisaRetorno(inRetorno, true, false, false);
}
