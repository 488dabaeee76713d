// Printer register loading, the grand-total control and the printer
// identification of the fiscal façade.
#include "fiscal/Gpe00000.h"

#include "common/Gpe00005.h"
#include "fiscal/drivers/bematech/Gpe00100.h"
#include "fiscal/drivers/daruma/Gpe00300.h"
#include "fiscal/drivers/dataregis/Gpe01600.h"
#include "fiscal/drivers/elgin/Gpe01100.h"
#include "fiscal/drivers/sweda/Gpe00200.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"
#include "platform/Paths.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"

#include <QFile>
#include <QSet>
#include <array>
#include <memory>

// A grand total can never be negative, so -1 marks a register whose total the
// till has not recorded yet.
const QString kTotGeralNaoGravado = QStringLiteral("-1");

// Hashes the two stored fields as one UTF-8 byte string, so the check covers the scrambled text
// and not the readable serial. Changing the scrambling level or the field order changes every
// checksum, and every existing register then fails the ArqConfig_Inv3 test in Carrega.
qint32 ChecksumEcf(const QString &nrEcfCripto, const QString &nrSerieCripto)
{
    // The 256-entry lookup table of the reflected CRC-32 is built once, on first call, by the
    // lambda; each entry is the byte value shifted through eight rounds of the polynomial.
    static const std::array<quint32, 256> tabela = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Standard CRC-32 framing: start from all ones, process byte by byte through the table, and
    // invert at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : (nrEcfCripto + nrSerieCripto).toUtf8())
        crc = tabela[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    // The cast keeps the 32 bits but reads them as signed, so a CRC at or above 0x80000000 becomes
    // negative; that is the form stored in the ftInteger CHECKSUM field and compared in Carrega.
    return qint32(crc ^ 0xFFFFFFFFu);
}

QString ArquivoRegistroEcf(const QString &caixa, const QString &filial)
{
    // Till code comes before branch code, so till "001" of branch "0002" gives "vqx0010002.cds";
    // the parameter order is caixa, filial, which is the reverse of the loaders.
    return DsDirCad() + QStringLiteral("vqx") + caixa + filial + QStringLiteral(".cds");
}

QString ArquivoVendral()
{
    return DsDirCad() + QStringLiteral("Vendral.cds");
}

// The register file keeps IDTIPOIMPFIS as an integer and has IDSITECFIMPF, the "A" active mark
// that Carrega and LocalizaLinha filter on. Field widths here differ from the Vendral layout, e.g.
// NRSERIEECF is 30 here and 20 there.
void DefineCamposRegistroEcf(TClientDataSet &ds)
{
    TFieldDefs &f = ds.FieldDefs();
    f.Clear();
    f.Add(QStringLiteral("CDCAIXA"), ftString, 3);
    f.Add(QStringLiteral("CDFILIAL"), ftString, 4);
    f.Add(QStringLiteral("IDTIPOIMPFIS"), ftInteger);
    f.Add(QStringLiteral("NRECFCAIXA"), ftString, 10);
    f.Add(QStringLiteral("NRSERIEECF"), ftString, 30);
    f.Add(QStringLiteral("IDSITECFIMPF"), ftString, 1);
    f.Add(QStringLiteral("CHECKSUM"), ftInteger);
    f.Add(QStringLiteral("PORTAFISCAL"), ftString, 5);
    f.Add(QStringLiteral("IDSISCXAIMPF"), ftString, 3);
    f.Add(QStringLiteral("CAMPO01"), ftString, 1);
    f.Add(QStringLiteral("CAMPO02"), ftString, 30);
}

// The Vendral layout has no IDSITECFIMPF field, which is why its rows are never filtered by
// situation, and it stores IDTIPOIMPFIS as a two-character string.
void DefineCamposVendral(TClientDataSet &ds)
{
    TFieldDefs &f = ds.FieldDefs();
    f.Clear();
    f.Add(QStringLiteral("CDFILIAL"), ftString, 4);
    f.Add(QStringLiteral("CDCAIXA"), ftString, 3);
    f.Add(QStringLiteral("IDTIPOIMPFIS"), ftString, 2);
    f.Add(QStringLiteral("NRECFCAIXA"), ftString, 10);
    f.Add(QStringLiteral("NRSERIEECF"), ftString, 20);
    f.Add(QStringLiteral("CHECKSUM"), ftInteger);
    f.Add(QStringLiteral("PORTAFISCAL"), ftString, 10);
    f.Add(QStringLiteral("CAMPO01"), ftString, 1);
    f.Add(QStringLiteral("CAMPO02"), ftString, 20);
    // Adds the reserved fields CAMPO03 through CAMPO20, zero-padded to two digits; each is 20 wide
    // except CAMPO08, which is 15.
    for (int i = 3; i <= 20; ++i)
        f.Add(QStringLiteral("CAMPO%1").arg(i, 2, 10, QLatin1Char('0')), ftString, i == 8 ? 15 : 20);
}

// Only eight named fields and CHECKSUM are copied. In an existing file, the reserved
// CAMPO03..CAMPO20 and any rows after the first keep their values.
void GravaVendral(TClientDataSet &registro)
{
    const QString arquivo = ArquivoVendral();
    TClientDataSet ini(QStringLiteral("cdsZovImpIni"));
    // When the file exists, its own stored layout is used as loaded, and the first row is
    // overwritten in place rather than a row being appended.
    if (QFile::exists(arquivo)) {
        ini.LoadFromFile(arquivo);
        ini.First();
        ini.Edit();
    } else {
        DefineCamposVendral(ini);
        ini.CreateDataSet();
        ini.Append();
    }
    // Every field is copied as text, so IDTIPOIMPFIS, an integer in the register layout, is
    // written into Vendral's string field.
    for (const char *campo : {"CDFILIAL", "CDCAIXA", "IDTIPOIMPFIS", "NRECFCAIXA", "NRSERIEECF", "PORTAFISCAL",
                              "CAMPO01", "CAMPO02"}) {
        const QString nome = QString::fromLatin1(campo);
        ini.FieldByName(nome).SetAsString(registro.FieldByName(nome).AsString());
    }
    // CHECKSUM goes across as an integer, keeping the signed value produced by ChecksumEcf.
    ini.FieldByName(QStringLiteral("CHECKSUM")).SetAsInteger(registro.FieldByName(QStringLiteral("CHECKSUM")).AsInteger());
    ini.Post();
    ini.SaveToFile(arquivo);
}

// --- loaders -----------------------------------------------------------------

namespace {

QString Texto(TClientDataSet &ds, const char *campo)
{
    return ds.FieldByName(QString::fromLatin1(campo)).AsString();
}

// Serial and ECF number as the till compares them, by model and loader.
void AjustaIdentificacao(int modelo, bool vendral, QString &serie, QString &ecf)
{
    // These are the models whose serial is cut to 20 characters and whose ECF number goes through
    // Ajusta. The Vendral loader also treats models 22 and 24 this way.
    static const QSet<int> registro20 = {14, 18, 19, 21, 27};
    static const QSet<int> vendral20 = {14, 18, 19, 21, 22, 24, 27};
    // Model 20 is checked first, so it always gets the 15-character serial whatever the loader.
    if (modelo == 20) {
        serie = serie.left(15);
        ecf = Ajusta(ecf, 4);
    } else if (vendral ? vendral20.contains(modelo) : registro20.contains(modelo)) {
        serie = serie.left(20);
        ecf = Ajusta(ecf, 4);
    } else if (vendral && modelo == 23) {
        serie = serie.left(20);
    }
}

// Fills cdsECFCaixa with the readable identification of each valid row and sets the global printer
// model, port and scrambled serial. The result is a message on the first bad row or on any
// exception, the data packet after the last good row, or null when no row qualified.
QVariant Carrega(const QString &filial, const QString &caixa, bool vendral)
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    stAtuFili = filial;
    stAtuCaixa = caixa;
    const QString arquivo = vendral ? ArquivoVendral() : ArquivoRegistroEcf(caixa, filial);
    // A missing file gives a message text, not a null variant, so callers can tell "no file" from
    // "no active row".
    if (!QFile::exists(arquivo))
        return MsgFiscal(QStringLiteral("Arq_ECF"));
    TClientDataSet &chk = *dm->cdsCheckECF;
    TClientDataSet &cx = *dm->cdsECFCaixa;
    QVariant resultado;
    try {
        chk.LoadFromFile(arquivo);
        cx.EmptyDataSet();
        for (chk.First(); !chk.Eof(); chk.Next()) {
            // Only the register file carries the situation field; inactive rows are skipped, and
            // every Vendral row is checked.
            if (!vendral && Texto(chk, "IDSITECFIMPF") != QLatin1String("A"))
                continue;
            if (Texto(chk, "CDFILIAL") != filial) {
                resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv1")).replace(QLatin1String("%s"), arquivo);
                break;
            }
            if (Texto(chk, "CDCAIXA") != caixa) {
                resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv2")).replace(QLatin1String("%s"), arquivo);
                break;
            }
            const QString ecfCripto = Texto(chk, "NRECFCAIXA");
            const QString serieCripto = Texto(chk, "NRSERIEECF");
            // The stored CHECKSUM must equal the CRC of the still-scrambled fields read from this
            // row; a mismatch stops the loop with a message, and rows already appended to
            // cdsECFCaixa stay there.
            if (chk.FieldByName(QStringLiteral("CHECKSUM")).AsInteger() != ChecksumEcf(ecfCripto, serieCripto)) {
                resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv3")).replace(QLatin1String("%s"), arquivo);
                break;
            }
            IdTipoImpFis = chk.FieldByName(QStringLiteral("IDTIPOIMPFIS")).AsInteger();
            stCdPortaImpFis = Texto(chk, "PORTAFISCAL");
            // An empty port field falls back to COM1.
            if (stCdPortaImpFis.isEmpty())
                stCdPortaImpFis = QStringLiteral("COM1");
            // Unscrambling happens only after the checksum passes.
            QString serie = Uncripto(serieCripto, Criptografa::NivelRegistroEcf);
            QString ecf = Uncripto(ecfCripto, Criptografa::NivelRegistroEcf);
            AjustaIdentificacao(IdTipoImpFis, vendral, serie, ecf);
            cx.Append();
            cx.FieldByName(QStringLiteral("NRECFCAIXA")).SetAsString(ecf);
            cx.FieldByName(QStringLiteral("NRSERIEECF")).SetAsString(serie);
            cx.Post();
            // The scrambled serial is kept because LocalizaLinha later compares it against the
            // stored, also scrambled, NRSERIEECF.
            stSerieAtu = serieCripto;
            // Reassigned on every good row, so with several active rows the result holds all rows
            // appended so far, and the globals hold the last row's values.
            resultado = cx.Data();
        }
    } catch (const std::exception &) {
        // Any load or field error becomes the generic invalid-file message for this path,
        // replacing whatever result was already set.
        resultado = MsgFiscal(QStringLiteral("ArqConfig_Inv")).replace(QLatin1String("%s"), arquivo);
    }
    // Reached on every path except the missing-file return, so cdsCheckECF does not stay open.
    chk.Close();
    return resultado;
}

} // namespace

QVariant CarregandoECF(const QString &filial, const QString &caixa, const QString &)
{
    return Carrega(filial, caixa, false);
}

QVariant CarregandoPERSECF(const QString &filial, const QString &caixa, const QString &)
{
    return Carrega(filial, caixa, true);
}

// A missing DadosVendral.cds returns silently and leaves stNrLaudo as it was; an empty file does
// the same.
void CarregandoDadosVendral()
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    const QString arquivo = DsDirCad() + QStringLiteral("DadosVendral.cds");
    if (!QFile::exists(arquivo))
        return;
    try {
        dm->cdsDadosVendral->LoadFromFile(arquivo);
        if (!dm->cdsDadosVendral->IsEmpty()) {
            dm->cdsDadosVendral->First();
            stNrLaudo = Uncripto(dm->cdsDadosVendral->FieldByName(QStringLiteral("NRLAUDO")).AsString(),
                                 Criptografa::NivelIdentificacao);
        }
    } catch (const std::exception &e) {
        // The certification number only labels the fiscal-authority files;
        // a damaged file must not stop the printer from starting.
        ImpFisDebug(QStringLiteral("ERRO!!! DadosVendral.cds: ") + QString::fromUtf8(e.what()));
    }
}

// --- grand total ---------------------------------------------------------------

bool BuscaTotGer(QString &total)
{
    // Only the routed family is used; the fixo flag is not consulted. Families without a case
    // here, and Nenhuma, get false.
    switch (RotaEcf(TOperacaoEcf::BuscaTotGer, IdTipoImpFis).familia) {
    case TFamiliaEcf::Bematech: return BuscaTotGer_Bematech(total);
    case TFamiliaEcf::Sweda: return BuscaTotGer_Sweda(total);
    case TFamiliaEcf::Daruma: return BuscaTotGer_Daruma(total);
    case TFamiliaEcf::Elgin: return BuscaTotGer_Elgin(total);
    case TFamiliaEcf::DataRegis: return BuscaTotGer_DataRegis(total);
    default: break;
    }
    return false;
}

namespace {

// Values are rounded to two decimals before comparing, so "1500.004" and "1500.00" count as equal
// totals.
double Total2(const QString &texto)
{
    return RoundDec(StrToFloat(texto.trimmed()), 2);
}

// The row of the loaded set that belongs to this till and printer, found by
// comparing fields (the stored serial is scrambled text and may hold quotes).
bool LocalizaLinha(TClientDataSet &ds, bool registro)
{
    // Stops on the first match and leaves the cursor on it; the later Texto reads and GravaTotal's
    // Edit depend on that position.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (Texto(ds, "CDFILIAL") == stAtuFili && Texto(ds, "CDCAIXA") == stAtuCaixa
            && Texto(ds, "NRSERIEECF") == stSerieAtu
            && (!registro || Texto(ds, "IDSITECFIMPF") == QLatin1String("A")))
            return true;
    }
    return false;
}

// For a register-file row, the edit is made only in memory and then copied into Vendral.cds by
// GravaVendral; the register file on disk is not rewritten.
void GravaTotal(TClientDataSet &ds, bool deVendral, const QString &total)
{
    ds.Edit();
    ds.FieldByName(QStringLiteral("CAMPO02")).SetAsString(Cripto(total, Criptografa::NivelRegistroEcf));
    ds.Post();
    if (deVendral)
        ds.SaveToFile(ArquivoVendral());
    else
        GravaVendral(ds);
}

} // namespace

// Mode "S" compares the recorded total with the printer's; any other mode records the printer's
// total. It returns false only on a mismatch, an empty recorded total or an error. A till without
// a matching row, or with CAMPO01 other than "S", passes.
bool Atu_TotGeral(const QString &modo)
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TClientDataSet &ds = *dm->cdsCheckECF;
    const bool comparar = modo == QLatin1String("S");
    const QString vendral = ArquivoVendral();
    bool resultado = true;
    try {
        // Vendral.cds is tried first; only if loading it throws is the till's register file used,
        // and then the row must also be active.
        bool deVendral = true;
        try {
            ds.LoadFromFile(vendral);
        } catch (const std::exception &) {
            deVendral = false;
            ds.LoadFromFile(ArquivoRegistroEcf(stAtuCaixa, stAtuFili));
        }
        if (!LocalizaLinha(ds, !deVendral) || Texto(ds, "CAMPO01") != QLatin1String("S")) {
            ds.Close();
            return true;
        }
        const QString gravado = Uncripto(Texto(ds, "CAMPO02"), Criptografa::NivelRegistroEcf);
        QString impressora;
        // A failed or blank printer read is turned into an exception, so the outer handler shows
        // the message and the control fails.
        if (!BuscaTotGer(impressora) || impressora.trimmed().isEmpty())
            throw Exception(MsgFiscal(QStringLiteral("ErroComando")));
        const QString erroTotal = MsgFiscal(QStringLiteral("ArqConfig_Inv4")).replace(QLatin1String("%s"), vendral);
        // Recording mode stores the printer's total unconditionally once it parses; parsing it
        // first lets a non-numeric total throw before anything is written.
        if (!comparar) {
            Total2(impressora); // a total that does not read as a number is not recorded
            GravaTotal(ds, deVendral, impressora);
        } else if (gravado.trimmed().isEmpty()) {
            MensagemFiscal(erroTotal, tpErro);
            resultado = false;
        } else if (Total2(gravado) == Total2(kTotGeralNaoGravado)) {
            Total2(impressora);
            GravaTotal(ds, deVendral, impressora);
        } else if (Total2(gravado) != Total2(impressora)) {
            MensagemFiscal(erroTotal, tpErro);
            resultado = false;
        }
    } catch (const std::exception &e) {
        // An unreadable register or total must not pass the control.
        const Exception *ex = dynamic_cast<const Exception *>(&e);
        MensagemFiscal(ex ? ex->Message() : QString::fromUtf8(e.what()), tpErro);
        resultado = false;
    }
    ds.Close();
    return resultado;
}

// Checks that the connected printer's serial (SerieECF, set by IniciaImp) equals the unscrambled
// serial in Vendral.cds.
bool Valida_Ecf(bool verificar)
{
    // No check is made when not asked for, or for model 16.
    if (!verificar || IdTipoImpFis == 16)
        return true;
    if (!IniciaImp(false)) {
        MensagemFiscal(MsgFiscal(QStringLiteral("ERRO_COM_ECF")), tpErro);
        return false;
    }
    TClientDataSet ds(QStringLiteral("cdsVendral"));
    QString serieArquivo;
    // If Vendral.cds cannot be read, the message is shown and the comparison below runs against an
    // empty serial.
    try {
        ds.LoadFromFile(ArquivoVendral());
        ds.First();
        serieArquivo = Uncripto(Texto(ds, "NRSERIEECF"), Criptografa::NivelRegistroEcf);
    } catch (const std::exception &) {
        MensagemFiscal(MsgFiscal(QStringLiteral("VENDRAL_N_ENC")), tpErro);
    }
    // Only SerieECF is trimmed; the unscrambled file serial is compared as stored.
    if (SerieECF.trimmed() != serieArquivo) {
        MensagemFiscal(MsgFiscal(QStringLiteral("ECFERRADO2")), tpErro);
        return false;
    }
    return true;
}

// --- national identification code ------------------------------------------------

QString Codigo_Nacional_ECF()
{
    // Each row maps a set of printer models to a default code and a list of exact software-version
    // strings with their codes.
    struct TCodigo
    {
        QList<int> modelos;
        const char *primeiro;
        QList<QPair<const char *, const char *>> versoes;
    };
    static const QList<TCodigo> tabela = {
        {{1, 2, 20},
         "030509",
         {{"0305", "030502"}, {"0310", "030503"}, {"VER0300", "030501"}, {"VER0315", "030504"},
          {"VER0322", "030505"}, {"VER0325", "030506"}, {"VER0326", "030507"}, {"VER0331", "030508"},
          {"VER0330", "030509"}}},
        {{3},
         "380703",
         {{"10", "380704"}, {"15", "380705"}, {"16", "380706"}, {"V02", "380701"}, {"V03", "380702"},
          {"V04", "380703"}}},
        {{9}, "030603", {{"0300", "030601"}, {"0310", "030602"}, {"VER0320", "030603"}}},
        {{14}, "031004", {{"010000", "031001"}, {"010101", "031002"}, {"010202", "031003"}, {"010302", "031004"}}},
        {{17}, "381703", {{"010003", "381701"}, {"010004", "381702"}, {"020000", "381703"}}},
        {{18},
         "030806",
         {{"010000", "030801"}, {"010001", "030802"}, {"010101", "030803"}, {"010202", "030804"},
          {"010302", "030805"}, {"010303", "030806"}}},
        {{19}, "030902", {{"010000", "030901"}, {"010100", "030902"}}},
        {{22}, "140702", {{"010000", "140701"}, {"010008", "140702"}}},
        {{23}, "091604", {{"010000", "091601"}, {"010001", "091602"}, {"010015", "091603"}, {"010016", "091604"}}},
        {{24}, "080804", {{"010100", "080801"}, {"010200", "080802"}, {"010300", "080803"}, {"010400", "080804"}}},
        {{25}, "382001", {}},
    };
    // Uses the version text last read into stVersaoSoftwareBasico, trimmed, so
    // Versao_Software_Basico must have filled it.
    const QString versao = stVersaoSoftwareBasico.trimmed();
    // The first row listing the model wins. For example, model 2 with version "0310" gives
    // "030503", and with an unlisted version it gives that row's default "030509".
    for (const TCodigo &c : tabela) {
        if (!c.modelos.contains(IdTipoImpFis))
            continue;
        for (const auto &[v, codigo] : c.versoes)
            if (versao == QLatin1String(v))
                return QString::fromLatin1(codigo);
        // A listed model with no matching version, or with an empty list like model 25, gets the
        // row's default code.
        return QString::fromLatin1(c.primeiro);
    }
    // Models absent from every row get "000000".
    return QStringLiteral("000000");
}
