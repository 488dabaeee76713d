// Start-of-day loads of the Bematech driver: non-fiscal totalizers, tax rates
// and payment forms, found on the printer or programmed into it.
#include "fiscal/drivers/bematech/Gpe00100.h"
#include "fiscal/drivers/bematech/Gpe00100_Interno.h"

#include "fiscal/Gpe00000.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"
#include "runtime/Consiste.h"

using namespace Bema;

namespace {

// Turns a slot number into its text code through AjustaZero with width 2. The same form is used as
// a totalizer index and as a tax-rate code next to NN, II and FF.
QString Indice(int n) { return AjustaZero(QString::number(n), 2); }

// Each value indexes both chaves and the callers' idx arrays, and kTotais sizes them, so the order
// here must match the order of chaves.
enum { tCV, tVCons, tRelat, tCompCred, tCancCred, kTotais };

QString NomeTotalizador(int t)
{
    // These are keys, not printed names. MsgFiscal turns each one into the text the printer
    // stores, and every comparison and naming uses that result.
    static const char *chaves[kTotais] = {"CV-EMITIDO", "VENDA-CONS", "RELATORIO", "Compra-Cred", "Canc-Cred"};
    return MsgFiscal(QString::fromLatin1(chaves[t]));
}

// Walks a list of names in slots of `passo` characters (19 names plus a
// separator on the BemaFI32 family), comparing each with the five names cut
// to `corte` characters. Returns the number of slots.
int ProcuraTotalizadores(QString lista, int passo, int corte, QString (&indices)[kTotais])
{
    // Blank slots after the last name are the unused rest of the buffer.
    lista = TrimRight(lista);
    // n counts every slot walked, matched or not, so a name found in the third slot gets Indice(3)
    // whatever came before it.
    int n = 0;
    while (!lista.isEmpty()) {
        ++n;
        // Only the first 19 characters form the name. With a step of 20 the last character is the
        // separator and is never compared.
        const QString nome = lista.left(19).trimmed();
        // A blank slot matches nothing. If two slots hold the same name the later one wins, since
        // each match overwrites indices[t].
        for (int t = 0; t < kTotais; ++t)
            if (!nome.isEmpty() && nome == NomeTotalizador(t).left(19).left(corte).trimmed())
                indices[t] = Indice(n);
        // Dropping a whole step keeps the next name at position 0. A last slot shorter than the
        // step is removed entirely, which ends the loop.
        lista.remove(0, passo);
    }
    // Callers add 1 to this count to get the first free slot.
    return n;
}

QString Texto(TClientDataSet &ds, const char *campo) { return ds.FieldByName(QString::fromLatin1(campo)).AsString(); }

// Edits the current row, so the caller must place the cursor first, as the Localiza functions do.
void Grava(TClientDataSet &ds, std::initializer_list<std::pair<const char *, QString>> valores)
{
    ds.Edit();
    for (const auto &[campo, valor] : valores)
        ds.FieldByName(QString::fromLatin1(campo)).SetAsString(valor);
    ds.Post();
}

// A row of the copy whose printer form is already known, by description.
bool LocalizaComForma(TClientDataSet &receb, const QString &dsImpFiscal)
{
    // On a match the cursor stays on that row for Texto and Grava. Otherwise it ends at Eof, and
    // callers write nothing.
    for (receb.First(); !receb.Eof(); receb.Next())
        if (!Texto(receb, "CDFPIMPFIS").trimmed().isEmpty() && Texto(receb, "DSIMPFISCAL") == dsImpFiscal)
            return true;
    return false;
}

bool LocalizaTipo(TClientDataSet &receb, const QString &cdTipoRece)
{
    for (receb.First(); !receb.Eof(); receb.Next())
        if (Texto(receb, "CDTIPORECE") == cdTipoRece)
            return true;
    return false;
}

// The caller's data set is filtered while the forms are matched; its own
// filter comes back afterwards.
class TFiltroTemporario
{
public:
    // The caller's filter text and on/off flag are saved before anything changes. Filtering is
    // switched off while the text is replaced and on again afterwards.
    TFiltroTemporario(TClientDataSet &ds, const QString &filtro) : m_ds(ds), m_texto(ds.Filter()), m_ligado(ds.Filtered())
    {
        m_ds.SetFiltered(false);
        m_ds.SetFilter(filtro);
        m_ds.SetFiltered(true);
    }
    ~TFiltroTemporario()
    {
        try {
            // Ends any edit still open before the filter is swapped back. The catch keeps a
            // failure here from leaving the destructor.
            m_ds.CheckBrowseMode();
            m_ds.SetFiltered(false);
            m_ds.SetFilter(m_texto);
            m_ds.SetFiltered(m_ligado);
        } catch (...) {
        }
    }

private:
    // Borrowed reference: the data set must outlive this object, which CarregaRec_Bematech keeps
    // by holding it as a local.
    TClientDataSet &m_ds;
    QString m_texto;
    bool m_ligado;
};

bool ProgramaFormaFI(const QString &nome16, bool mostra, bool cancela)
{
    // The form name and "1" are passed. inRetorno and stImpDebug are left set for the caller, and
    // the result is AnalisaRetorno's verdict with mostra and cancela passed through.
    inRetorno = CHAMA(Bematech_FI_ProgramaFormaPagamentoMFD, nome16.toLatin1().constData(), "1");
    stImpDebug = QStringLiteral("Bematech_FI_ProgramaFormaPagamentoMFD : ") + nome16 + QStringLiteral("1");
    return AnalisaRetorno(inRetorno, mostra, cancela, false);
}

} // namespace

void CarregaTot_Bematech()
{
    CriaDtmCupomFiscal();
    QString idx[kTotais];
    if (Mp20()) {
        // Command 35 with parameter 25 asks for the totalizer names. The reply is read under
        // "3525".
        EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("25")}, 0, false);
        stRetorno = RetornoImpFiscal_Bematech(QStringLiteral("3525"), false);
        // Cleared first, so a totalizer neither found nor created stays empty.
        IdTotRelatorio.clear();
        IdTotParcCV.clear();
        IdTotParcVCons.clear();
        IdTotCompCred.clear();
        IdTotCancCred.clear();
        // On this model names sit in 19-character slots with no separator. Example: three slots
        // listed gives proximo 4.
        int proximo = ProcuraTotalizadores(stRetorno, 19, 19, idx) + 1;
        IdTotRelatorio = idx[tRelat];
        // Missing totalizers take consecutive slots in this order. tCompCred is not created here.
        // Example: with three slots and CV and Relat found, VCons gets "04" and CancCred "05".
        for (int t : {tCV, tRelat, tVCons, tCancCred}) {
            if (!idx[t].isEmpty())
                continue;
            // The slot is recorded whatever command 40 answers.
            idx[t] = Indice(proximo++);
            EnviaComando_Bematech(QStringLiteral("40"), {idx[t], NomeTotalizador(t)}, 1, false);
        }
        // Read again, since the earlier copy was taken before a missing report totalizer got its
        // slot.
        IdTotRelatorio = idx[tRelat];
    } else if (BemaFI()) {
        IdTotRelatorio.clear();
        // 179 spaces plus a NUL. The library writes the list into this buffer, and LeBuffer reads
        // it up to the first NUL.
        QByteArray buffer(179, ' ');
        buffer.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaTotalizadoresNoFiscales, buffer.data())
                               : CHAMA(Bematech_FI_VerificaTotalizadoresNaoFiscais, buffer.data());
        const QString lista = LeBuffer(buffer);
        stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_VerificaTotalizadoresNoFiscales")
                                 : QStringLiteral("Bematech_FI_VerificaTotalizadoresNaoFiscais"))
                     + QStringLiteral("\r\nRetorno da Impressora : ") + lista;
        AnalisaRetorno(inRetorno, false, false, false);
        IdTotParcCV.clear();
        IdTotParcVCons.clear();
        IdTotCompCred.clear();
        IdTotCancCred.clear();
        // Models 19 and 27 compare against the first 15 characters of each expected name; other
        // models use 19.
        const int corte = (IdTipoImpFis == 19 || IdTipoImpFis == 27) ? 15 : 19;
        int proximo = ProcuraTotalizadores(lista, 20, corte, idx) + 1;
        // Unlike the Mp20 branch, tCompCred is also named when missing, so every entry of idx is
        // set after this loop.
        for (int t : {tCV, tCompCred, tRelat, tVCons, tCancCred}) {
            if (!idx[t].isEmpty())
                continue;
            const int n = proximo++;
            const QString nome = NomeTotalizador(t);
            inRetorno = CHAMA(Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms, n, nome.toLatin1().constData());
            stImpDebug = QStringLiteral("Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms : ") + QString::number(n)
                         + QStringLiteral(" - ") + nome;
            AnalisaRetorno(inRetorno, false, false, false);
            idx[t] = Indice(n);
        }
        IdTotRelatorio = idx[tRelat];
    } else {
        // Other models return before any global is cleared, so they keep what an earlier call
        // left.
        return;
    }
    IdTotParcCV = idx[tCV];
    IdTotParcVCons = idx[tVCons];
    IdTotCompCred = idx[tCompCred];
    IdTotCancCred = idx[tCancCred];
}

void CarregaAliq_Bematech()
{
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TClientDataSet &aliq = *dm->cdsAliqImpFis;
    auto insere = [&](const QString &codigo, double valor, const QString &id) {
        aliq.Append();
        aliq.FieldByName(QStringLiteral("CDALIQIMPFIS")).SetAsString(codigo);
        aliq.FieldByName(QStringLiteral("VRALIQIMPFIS")).SetAsFloat(valor);
        aliq.FieldByName(QStringLiteral("IDALIQIMPFIS")).SetAsString(id);
        aliq.Post();
    };
    auto taxa = [](const QString &quatro) {
        // "1800" -> 18,00; a bad text raises and the row is dropped.
        if (quatro.size() < 4)
            throw EConvertError(quatro);
        // The separator comes from FormatSettings, so StrToFloat reads "18" + separator + "00"
        // under the current locale.
        return StrToFloat(quatro.left(2) + FormatSettings.DecimalSeparator + quatro.mid(2, 2));
    };
    if (Mp20()) {
        EnviaComando_Bematech(QStringLiteral("35"), {QStringLiteral("29")}, 0, true);
        const QString flags = RetornoImpFiscal_Bematech(QStringLiteral("3529"), false);
        // The first two reply characters form a 16-bit word, with the first as the high byte.
        const quint16 palavra = quint16((flags.size() > 0 ? flags.at(0).unicode() & 0xFF : 0) << 8
                                        | (flags.size() > 1 ? flags.at(1).unicode() & 0xFF : 0));
        // The reply holds a two-digit count, then four digits per rate. A count that is not a
        // number gives 0, and no rate row is added.
        EnviaComando_Bematech(QStringLiteral("26"), {}, -1, true);
        stRetorno = RetornoImpFiscal_Bematech(QStringLiteral("26"), true);
        const int n = stRetorno.left(2).toInt();
        stRetorno.remove(0, 2);
        // Close and CreateDataSet empty the table before it is refilled.
        aliq.Close();
        aliq.CreateDataSet();
        for (int i = 1; i <= n; ++i) {
            try {
                const double v = taxa(stRetorno.left(4));
                // Rate i reads bit 16−i: rate 1 is the top bit of the first character and rate 9
                // the top bit of the second. A set bit gives "S", a clear one "T".
                insere(Indice(i), v, (palavra & (1u << (16 - i))) ? QStringLiteral("S") : QStringLiteral("T"));
            } catch (const Exception &) {
                // Cancel drops a row that Append left open. When taxa raised, nothing had been
                // appended.
                aliq.Cancel();
            }
            // Advancing by 4 even after a failure keeps later rates aligned, so each code stays
            // equal to the printer position.
            stRetorno.remove(0, 4);
        }
    } else if (BemaFI()) {
        QByteArray lista(79, ' '), iss(79, ' ');
        lista.append('\0');
        iss.append('\0');
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_RetornoAlicuotas, lista.data())
                               : CHAMA(Bematech_FI_RetornoAliquotas, lista.data());
        stRetorno = LeBuffer(lista);
        stImpDebug = QStringLiteral("Bematech_FI_RetornoAliquotas\r\nRetorno da Impressora : ") + stRetorno;
        AnalisaRetorno(inRetorno, false, false, false);
        inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaAlicuotasIss, iss.data())
                               : CHAMA(Bematech_FI_VerificaAliquotasIss, iss.data());
        stAliquotaIss = LeBuffer(iss);
        stImpDebug = QStringLiteral("Bematech_FI_VerificaAliquotasIss\r\nRetorno da Impressora : ") + stAliquotaIss;
        AnalisaRetorno(inRetorno, false, false, false);
        // A rate is a service-tax rate when its four digits are a whole
        // element of the ISS list.
        QStringList issLista;
        // Trimmed elements other than "0000" and blanks; a rate is "S" only if its four digits
        // equal one of them exactly.
        for (const QString &e : stAliquotaIss.split(','))
            if (e.trimmed() != QLatin1String("0000") && !e.trimmed().isEmpty())
                issLista << e.trimmed();
        stRetorno = stRetorno.trimmed();
        aliq.Close();
        aliq.CreateDataSet();
        int i = 1;
        // Each rate is four digits plus a separator, hence the step of 5.
        while (!stRetorno.isEmpty()) {
            const QString quatro = stRetorno.left(4);
            try {
                const double v = taxa(quatro);
                // A zero rate gets no row but still uses a number. Example: "1800,0000,0500" gives
                // 01 at 18,00 and 03 at 5,00, and with an ISS list of "0500" the 03 row is "S".
                if (v != 0)
                    insere(Indice(i), v, issLista.contains(quatro) ? QStringLiteral("S") : QStringLiteral("T"));
            } catch (const Exception &) {
                aliq.Cancel();
            }
            ++i;
            stRetorno.remove(0, 5);
        }
    } else {
        return;
    }
    // Three zero-rate rows follow the printer's rates on both branches; other models returned
    // without rebuilding the table.
    insere(QStringLiteral("NN"), 0, QStringLiteral("N"));
    insere(QStringLiteral("II"), 0, QStringLiteral("I"));
    insere(QStringLiteral("FF"), 0, QStringLiteral("F"));
}

void CarregaRec_Bematech(TClientDataSet *tipos)
{
    // Returns before cdsReceb is replaced when there is no data set or the model is neither
    // family.
    if (!tipos || (!Mp20() && !BemaFI()))
        return;
    TdtmCupomFiscal *dm = CriaDtmCupomFiscal();
    TClientDataSet &receb = *dm->cdsReceb;
    TClientDataSet &ds = *tipos;
    // The copy is taken before the temporary filter, and the Localiza searches run on it.
    receb.CopyFrom(ds);
    TFiltroTemporario filtro(ds, QStringLiteral("IDTPBUTTON = '5'"));
    // Names already handled, each followed by '@'. Searches look for a name plus '@'.
    QString tratadas;
    const QString relGer16 = MsgFiscal(QStringLiteral("RelGerencial")).left(16);
    // Skips type B rows and rows whose IDMOSTRARECE is neither "S" nor empty.
    auto pula = [&]() {
        const QString mostra = Texto(ds, "IDMOSTRARECE");
        return Texto(ds, "IDTIPORECE") == QLatin1String("B")
               || (mostra != QLatin1String("S") && !mostra.isEmpty());
    };
    auto vale = [&]() { return Texto(ds, "IDTIPORECE") == QLatin1String("4") ? QStringLiteral("N") : QStringLiteral("S"); };

    if (Mp20()) {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (!pula()) {
                const QString dsImp = Texto(ds, "DSIMPFISCAL");
                const QString nome16 = dsImp.left(16);
                // A repeated name is not sent again. Its code comes from a copy row with the same
                // description that already holds one.
                if (tratadas.contains(nome16 + '@')) {
                    if (LocalizaComForma(receb, dsImp))
                        Grava(ds, {{"CDFPIMPFIS", Texto(receb, "CDFPIMPFIS")}, {"IDEMIVALE", vale()}});
                } else {
                    EnviaComando_Bematech(QStringLiteral("71"), {nome16}, 0, false);
                    const QString codigo = RetornoImpFiscal_Bematech(QStringLiteral("71"), true);
                    // The name is marked even when the reply is empty, so later rows with that
                    // name only search the copy.
                    tratadas += nome16 + '@';
                    if (!codigo.isEmpty()) {
                        const QString v = vale();
                        Grava(ds, {{"CDFPIMPFIS", codigo}, {"IDEMIVALE", v}});
                        if (LocalizaTipo(receb, Texto(ds, "CDTIPORECE")))
                            Grava(receb, {{"CDFPIMPFIS", codigo}, {"IDEMIVALE", v}});
                    }
                }
            }
            ProcessMessages();
        }
        // The management-report name is sent last through command 71, and its result is not
        // checked.
        EnviaComando_Bematech(QStringLiteral("71"), {relGer16}, 0, false);
        return;
    }

    QByteArray buffer(3016, ' ');
    buffer.append('\0');
    inRetorno = Espanhol() ? CHAMA(Bematech_FI_VerificaFormasPago, buffer.data())
                           : CHAMA(Bematech_FI_VerificaFormasPagamento, buffer.data());
    const QString formas = LeBuffer(buffer);
    const QString formasMai = formas.toUpper();
    stImpDebug = (Espanhol() ? QStringLiteral("Bematech_FI_VerificaFormasPago") : QStringLiteral("Bematech_FI_VerificaFormasPagamento"))
                 + QStringLiteral("\r\nRetorno da Impressora : ") + formas;
    AnalisaRetorno(inRetorno, false, false, false);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString dsImp = Texto(ds, "DSIMPFISCAL");
        const QString nome16 = dsImp.left(16);
        // -1 when the name is blank or the printer's list lacks it. Text is cut from formas at the
        // position found in the upper-case copy.
        const int p = nome16.isEmpty() ? -1 : formasMai.indexOf(nome16.toUpper());
        if (!pula()) {
            const QString v = vale();
            // A name is programmed only when it is neither handled nor listed. On failure it is
            // not marked, so a later row with the same name tries again.
            if (!tratadas.toUpper().contains(nome16.toUpper() + '@') && p < 0) {
                if (ProgramaFormaFI(nome16, false, false)) {
                    tratadas += nome16 + '@';
                    Grava(ds, {{"CDFPIMPFIS", QStringLiteral("S")}, {"IDEMIVALE", v}});
                    // The copy says the same as the caller's row: the form exists now.
                    if (LocalizaTipo(receb, Texto(ds, "CDTIPORECE")))
                        Grava(receb, {{"CDFPIMPFIS", QStringLiteral("S")}, {"IDEMIVALE", v}});
                }
            } else {
                // Takes the printer's spelling: 16 characters from p, right-trimmed. With p < 0
                // the row keeps its own name.
                const QString nome = p >= 0 ? TrimRight(formas.mid(p, 16)) : Texto(ds, "NMTIPORECE");
                if (LocalizaComForma(receb, dsImp)) {
                    Grava(ds, {{"NMTIPORECE", nome}, {"CDFPIMPFIS", Texto(receb, "CDFPIMPFIS")}, {"IDEMIVALE", v}});
                } else {
                    Grava(ds, {{"NMTIPORECE", nome}, {"CDFPIMPFIS", QStringLiteral("S")}, {"IDEMIVALE", v}});
                    if (LocalizaTipo(receb, Texto(ds, "CDTIPORECE")))
                        Grava(receb, {{"NMTIPORECE", nome}, {"IDEMIVALE", v}});
                }
            }
        }
        // Checked for skipped rows too; the last type 9 row the printer lists wins. DsFormPagCPess
        // keeps the 16 characters untrimmed.
        if (Texto(ds, "IDTIPORECE") == QLatin1String("9") && p >= 0) {
            CdFormPagCPess = Texto(ds, "CDTIPORECE");
            IdFormPagCPess = Texto(ds, "CDFPIMPFIS");
            DsFormPagCPess = formas.mid(p, 16);
        }
        // The test uses NMTIPORECE, which may have just been rewritten, but the text is cut at p
        // from DSIMPFISCAL. It stays empty when that description is not listed.
        if (Texto(ds, "IDTIPORECE") == QLatin1String("A") && !Texto(ds, "NMTIPORECE").left(16).isEmpty()
            && formasMai.contains(Texto(ds, "NMTIPORECE").left(16).toUpper())) {
            CdFormPagVCons = Texto(ds, "CDTIPORECE");
            DsFormPagVCons = p >= 0 ? formas.mid(p, 16) : QString();
        }
        ProcessMessages();
    }
    // Programs the management-report form only when the printer's list lacks it.
    if (!formasMai.contains(relGer16.toUpper()))
        ProgramaFormaFI(relGer16, false, false);
}

bool Config_FormaPg_Bematech(const QString &nome, bool mostraMensagens, bool cancelaCupomAberto)
{
    // Mp20 sends the full name; BemaFI cuts it to 16 and passes cancelaCupomAberto on. Other
    // models get false.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("71"), {nome}, 0, mostraMensagens);
    if (BemaFI())
        return ProgramaFormaFI(nome.left(16), mostraMensagens, cancelaCupomAberto);
    return false;
}

bool Nomeia_TotParcial_Bematech(const QString &a, const QString &b, const QString &c, const QString &d,
                                bool mostraErros, bool)
{
    // Only Mp20 sends the four texts through command 40. The last flag is ignored, and other
    // models get false.
    if (Mp20())
        return EnviaComando_Bematech(QStringLiteral("40"), {a, b, c, d}, 3, mostraErros);
    return false;
}

bool VerificaTotalizador_Bematech()
{
    // On the BemaFI branch this is true after any CarregaTot_Bematech run. On Mp20 it is true only
    // when the printer already listed that totalizer.
    return !IdTotCompCred.isEmpty();
}
