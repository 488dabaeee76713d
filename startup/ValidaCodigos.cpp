/*
 * Resolves the codes typed or scanned on the sale screen against the lists the main window loaded,
 * and keeps per-family totals. ValidaProduto_Codigo tries a scale-label piece first, then each
 * code column of cdsProdutos in turn, and finally a product found through an extra bar code in the
 * database. ValidaGarcom checks that a waiter exists and, in mode "1", checks the branch, till and
 * operator links. Failures go through Erro, and the outputs are read from whatever row Locate left
 * current in the shared data sets.
 */
#include "startup/ValidaCodigos.h"

#include "common/Gpe00005.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "platform/Formatting.h"
#include "runtime/Consiste.h"
#include "runtime/Tec_msg.h"
#include "startup/Srv_Zov10000.h"

#include <exception>

namespace {

const TMessages &catalogo()
{
    // Built on first use and shared by every TValidaCodigos, so the catalogue is constructed once.
    static const TMessages msg{"ValidaCodigos"};
    return msg;
}

// Reads a column of the data set's current row, so it must follow the Locate that positioned it.
QString campo(const TClientDataSet &cds, const char *nome)
{
    return cds.FieldByName(QLatin1String(nome)).AsString();
}

}  // namespace

TValidaCodigos::TValidaCodigos() = default;

QString TValidaCodigos::Msg(const QString &key) const
{
    return catalogo().Msg(key);
}

void TValidaCodigos::Erro(const QString &texto) const
{
    // The callback lets the owner redirect errors; when it is empty the standard dialog is shown
    // in the configured colour scheme.
    if (MostraErro)
        MostraErro(texto);
    else
        Mensagem(texto, QString(), QStringLiteral("N"), QStringLiteral("N"), tpErro, QString(), stEsquema);
}

// The product of an extra bar code (CDBARRAPROD), or empty. A query error is
// shown and counts as not found.
QString TValidaCodigos::BuscaCodBarra(const QString &codigo)
{
    try {
        // The till's own connection comes first; with neither it nor rdmPrincipal there is nothing
        // to query, and the code counts as not found.
        TADOConnection *adc = adcFrenteCaixa;
        if (!adc) {
            if (!rdmPrincipal)
                return QString();
            adc = &rdmPrincipal->adcPrincipal;
        }
        TADOQuery adqBarraProd(adc, QStringLiteral("SELECT CDPRODUTO FROM CDBARRAPROD"
                                                   " WHERE CDBARRAPROD = :P_CDBARRAPROD"));
        adqBarraProd.Bind(QStringLiteral("P_CDBARRAPROD"), codigo);
        adqBarraProd.Open();
        if (adqBarraProd.IsEmpty())
            return QString();
        return adqBarraProd.FieldByName(QStringLiteral("CDPRODUTO")).toString();
    } catch (const Exception &e) {
        Erro(e.Message());
    } catch (const std::exception &e) {
        Erro(QString::fromLocal8Bit(e.what()));
    }
    return QString();
}

bool TValidaCodigos::ValidaProduto_Codigo(QString &cdProduto, QString &nmProduto, QString &cdArvProd,
                                          QString &cdFamiliSald, QString &idPesaProd,
                                          QString &sgUnidade, QString &qtTaraProd,
                                          QString &idImpProduto, QString &idTipoCompProd,
                                          QString &dtFinVgPromoc, QString &dtIniVgPromoc,
                                          const QString &codigo, bool &achou)
{
    achou = false;
    if (!cdsProdutos || !cdsProdutos->Active() || cdsProdutos->IsEmpty()) {
        Erro(Msg(QStringLiteral("TAB_VAZIA_PROD")));
        return false;
    }
    TClientDataSet &p = *cdsProdutos;

    // Copies the current row of cdsProdutos into the outputs; it is called only right after a
    // successful Locate, so it reads the matched product.
    auto preenche = [&] {
        cdProduto = campo(p, "CDPRODUTO");
        nmProduto = campo(p, "NMPRODUTO");
        cdArvProd = campo(p, "CDARVPROD");
        cdFamiliSald = campo(p, "CDFAMILISALD");
        idPesaProd = campo(p, "IDPESAPROD");
        sgUnidade = campo(p, "SGUNIDADE");
        qtTaraProd = campo(p, "QTTARAPROD");
        // A blank tare is returned as "0" rather than empty.
        if (qtTaraProd.trimmed().isEmpty())
            qtTaraProd = QStringLiteral("0");
        idImpProduto = campo(p, "IDIMPPRODUTO");
        idTipoCompProd = campo(p, "IDTIPOCOMPPROD");
        dtFinVgPromoc = campo(p, "DTFINVGPROMOC");
        dtIniVgPromoc = campo(p, "DTINIVGPROMOC");
        achou = true;
    };

    QString produtoBarra;
    if (stIdLCdBarBalaTol == QLatin1String("S")) {
        // Positions count from 1. Example: start 2, end 7 and code "2123456000127" give mid(1, 6)
        // = "123456". A start of 0, or an end before the start, leaves the piece empty and skips
        // the label step.
        const int ini = StrToIntDef(stNrPosIniCodBarr.trimmed(), 0);
        const int fim = StrToIntDef(stNrPosFinCodBarr.trimmed(), 0);
        const QString pedaco = ini > 0 && fim >= ini ? codigo.mid(ini - 1, fim - ini + 1) : QString();
        if (!pedaco.isEmpty()) {
            // The extra bar code found for the piece is kept even when the piece matches no
            // product, and it then serves as the fallback at the end.
            produtoBarra = BuscaCodBarra(pedaco);
            if (p.Locate(QStringLiteral("CDBARPRODUTO"), pedaco)) {
                preenche();
                return true;
            }
        }
    }
    // The full code is looked up as an extra bar code only when the label step found nothing.
    if (produtoBarra.isEmpty() && !codigo.isEmpty())
        produtoBarra = BuscaCodBarra(codigo);

    // An empty code would match every product whose code of that kind is empty.
    bool localizado = false;
    if (!codigo.isEmpty()) {
        QStringList ordem;
        // The keyboard-terminal layout tries the key code first; the other columns follow in a
        // fixed order, and the first column that matches wins.
        if (stIdTpTelaVe == QLatin1String("2"))
            ordem << QStringLiteral("CDPROTECLADO");
        ordem << QStringLiteral("CDBARPRODUTO") << QStringLiteral("CDARVPROD")
              << QStringLiteral("CDPRODUTO") << QStringLiteral("CDPRODINTE");
        for (const QString &f : ordem) {
            if (p.FindField(f) && p.Locate(f, codigo)) {
                localizado = true;
                break;
            }
        }
    }
    // Last resort: the product code that the extra bar-code table returned.
    if (!localizado && !produtoBarra.isEmpty())
        localizado = p.Locate(QStringLiteral("CDPRODUTO"), produtoBarra);
    if (!localizado) {
        Erro(Msg(QStringLiteral("PROD_N_CAD")));
        return false;
    }
    preenche();
    return true;
}

bool TValidaCodigos::ValidaGarcom(QString &nmGarcom, const QString &codigo, const QString &modo)
{
    // An empty code means no waiter was given, and it is accepted without touching the lists.
    if (codigo.isEmpty())
        return true;
    try {
        // An empty or closed waiter list fails without showing a message.
        if (!cdsGarcom || !cdsGarcom->Active() || cdsGarcom->IsEmpty())
            return false;
        TClientDataSet &g = *cdsGarcom;
        if (!g.Locate(QStringLiteral("CDVENDEDOR"), codigo)) {
            Erro(Msg(QStringLiteral("GAR_N_CAD")));
            return false;
        }
        // Outside mode "1", finding the waiter is enough.
        if (modo != QLatin1String("1")) {
            nmGarcom = campo(g, "NMFANVEN");
            return true;
        }
        const QString filial = campo(g, "CDFILIAL");
        const QString caixa = campo(g, "CDCAIXA");
        if (!filial.isEmpty() && filial != stFilialLogin) {
            Erro(Msg(QStringLiteral("Vend_N_Filial")));
            return false;
        }
        if (!caixa.isEmpty() && caixa != stCaixaAber) {
            Erro(Msg(QStringLiteral("Vend_N_Caixa")));
            return false;
        }
        // A waiter tied to no branch must have an operator that exists and is linked to the login
        // branch in cdsFiliOper.
        if (filial.isEmpty()) {
            const QString operador = campo(g, "CDOPERADOR");
            if (!cdsOperador || !cdsOperador->Active()
                || !cdsOperador->Locate(QStringLiteral("CDOPERADOR"), operador)) {
                Erro(Msg(QStringLiteral("Gar_N_Assoc")));
                return false;
            }
            if (!cdsFiliOper || !cdsFiliOper->Active()
                || !cdsFiliOper->Locate(QStringLiteral("CDOPERADOR;CDFILIAL"),
                                        QVariantList{operador, stFilialLogin})) {
                Erro(Msg(QStringLiteral("Ope_N_Assoc")));
                return false;
            }
        }
        nmGarcom = campo(g, "NMFANVEN");
        return true;
    } catch (const Exception &e) {
        Erro(e.Message());
    } catch (const std::exception &e) {
        Erro(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// Example: adding 4 to family "A" at 10 gives 14. Subtracting 4 from 10 leaves 6, while
// subtracting 10 from 10 deletes the row.
void addFamiliaSaldo(TClientDataSet &cds, const QString &familia, double valor, bool soma)
{
    // The set is rebuilt with its two columns only when it is inactive, so an active set keeps its
    // rows between calls.
    if (!cds.Active()) {
        cds.Close();
        cds.FieldDefs().Clear();
        cds.FieldDefs().Add(QStringLiteral("CDFAMILISALD"), ftString, 3);
        cds.FieldDefs().Add(QStringLiteral("VRSALDCONFAM"), ftFloat);
        cds.CreateDataSet();
    }
    const bool existe = cds.Locate(QStringLiteral("CDFAMILISALD"), familia);
    TField &vr = cds.FieldByName(QStringLiteral("VRSALDCONFAM"));
    if (soma) {
        if (existe) {
            cds.Edit();
            vr.SetAsFloat(vr.AsFloat() + valor);
        } else {
            cds.Append();
            cds.FieldByName(QStringLiteral("CDFAMILISALD")).SetAsString(familia);
            vr.SetAsFloat(valor);
        }
        cds.Post();
        return;
    }
    // Only the family's own row may change; an unknown family changes nothing.
    if (!existe)
        return;
    const double resto = vr.AsFloat() - valor;
    if (Consiste::RoundDec(resto, 2) <= 0) {
        cds.Delete();
        return;
    }
    cds.Edit();
    vr.SetAsFloat(resto);
    cds.Post();
}
