#include "common/Srv_Zov00000.h"

#include "common/SaleMoney.h"
#include "platform/ClientDataSet.h"
#include "platform/Paths.h"
#include "runtime/Consiste.h"
#include "runtime/Srv_registro.h"
#include "runtime/Zov_proximocodigo.h"
#include "runtime/Zov_quorvia.h"

#include <QDir>
#include <memory>
#include <vector>

namespace {

using TColunas = QList<QPair<QString, QVariant>>;

const QString kSim = QStringLiteral("S");

QString S(const char *text) { return QString::fromLatin1(text); }

// Whole seconds: moments are keys (statement rows, consumer movements) and
// both engines must store the same value.
QDateTime agora()
{
    QDateTime t = QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QDateTime semMilissegundos(const QDateTime &t)
{
    if (!t.isValid())
        return t;
    QDateTime r = t;
    r.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return r;
}

QVariant textoOuNulo(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

QVariant dataOuNulo(const QDateTime &t) { return t.isValid() ? QVariant(t) : QVariant(); }

QVariant diaOuNulo(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

QVariant dinheiro(const TValorExato &v) { return v.ToDouble(); }

// A number read from a packet field: the text of a text field (either decimal
// separator; empty is 0), the double of a numeric one.
TValorExato numero(const TField &f)
{
    switch (f.DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
        return TValorExato::FromText(f.AsString());
    default:
        return f.IsNull() ? TValorExato() : TValorExato::FromDouble(f.AsFloat());
    }
}

// A number read from the database (NUMERIC may come as text or double).
TValorExato numeroDb(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QString)
        return TValorExato::FromText(v.toString());
    return TValorExato::FromDouble(v.toDouble());
}

QString seq(qint64 n, int width) { return Ajusta(QString::number(n), width); }

qint64 inteiro(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
    return v;
}

// Loads a packet; an empty packet gives an inactive set with no rows.
void carrega(TClientDataSet &cds, const QByteArray &packet)
{
    if (packet.isEmpty())
        cds.Close();
    else
        cds.SetData(packet);
}

bool temLinhas(const TClientDataSet &cds) { return cds.Active() && !cds.IsEmpty(); }

int linhas(const TClientDataSet &cds) { return cds.Active() ? cds.RecordCount() : 0; }

QString texto(const TClientDataSet &cds, const char *field)
{
    return cds.FieldByName(QString::fromLatin1(field)).AsString();
}

TValorExato valor(const TClientDataSet &cds, const char *field)
{
    return numero(cds.FieldByName(QString::fromLatin1(field)));
}

// Sale-wide values are read as text first and count only when not empty.
TValorExato valorTexto(const TClientDataSet &cds, const char *field)
{
    const TField &f = cds.FieldByName(QString::fromLatin1(field));
    if (f.AsString().trimmed().isEmpty())
        return {};
    return numero(f);
}

}  // namespace

// ---------------------------------------------------------------------------
// The state of one sale being written: packets, numbers and parameters.

struct TrdmFuncoesGeral::TVenda
{
    TClientDataSet cdsGeraVenda{S("cdsGeraVenda")};
    TClientDataSet cdsNrPessoas{S("cdsNrPessoas")};
    TClientDataSet cdsMovCaixa{S("cdsMovCaixa")};
    TClientDataSet cdsCancelamento{S("cdsCancelamento")};
    TClientDataSet cdsFamiliaSaldo{S("cdsFamiliaSaldo")};
    TClientDataSet cdsFamiliaEmp{S("cdsFamiliaEmp")};
    TClientDataSet cdsItPromoComb{S("cdsItPromoComb")};

    QString filial;       // of the first item row
    QString caixa;
    QDateTime abertura;
    QString nrVenda;
    qint64 nrMovimento = 0;
    QString clientePadrao, ccustoPadrao, grupoPdv;
    QString operadorAbertura;
};

namespace {

void insere(TServerModule &m, const QString &tabela, const TColunas &colunas)
{
    QStringList nomes, marcas;
    TParams params;
    for (const auto &c : colunas) {
        nomes << c.first;
        marcas << QLatin1Char(':') + c.first;
        params << TParam{c.first, c.second};
    }
    m.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
           params);
}

struct TGrupo
{
    QVariant grupo, subgrupo, filialSubgrupo;  // null when not found
};

// Group and subgroup of a product: the branch's own row first, then the
// general one ("P"); nothing when the branch has no point-of-sale group.
TGrupo grupoProduto(TServerModule &m, const QString &grupoPdv, const QString &filial,
                    const QString &produto)
{
    TGrupo g;
    if (grupoPdv.trimmed().isEmpty())
        return g;
    static const TSqlText sql(
        "SELECT CDFILISUBGR, CDGRUPPROD, CDSUBGRPROD FROM PRSUBGRPROD "
        "WHERE CDFILISUBGR = :P_CDFILIAL AND CDGRUPPROD = :P_CDGRUPPROD AND CDPRODUTO = :P_CDPRODUTO "
        "ORDER BY CDSUBGRPROD");
    for (const QString &f : {filial, QStringLiteral("P")}) {
        auto q = m.Open(sql, {{S("P_CDFILIAL"), f}, {S("P_CDGRUPPROD"), grupoPdv},
                              {S("P_CDPRODUTO"), produto}});
        if (!q->IsEmpty()) {
            g.grupo = grupoPdv;
            g.subgrupo = q->FieldByName(S("CDSUBGRPROD"));
            g.filialSubgrupo = q->FieldByName(S("CDFILISUBGR"));
            return g;
        }
    }
    return g;
}

struct TAliquota
{
    TValorExato taxa;        // percent
    QString imposto, impostoEx, tratamento;
};

TAliquota aliquota(TServerModule &m, const QString &filial, const QString &produto)
{
    static const TSqlText sql(
        "SELECT A.VRPEALIMPFIS, A.CDIMPOSTO, A.IDTPIMPOSFIS, I.CDINTIMPOSTO, I.IDTRATIMPO "
        "FROM ALIQIMPFIS A JOIN IMPOSTO I ON I.CDIMPOSTO = A.CDIMPOSTO "
        "WHERE A.CDFILIAL = :P_CDFILIAL AND A.CDPRODUTO = :P_CDPRODUTO ORDER BY A.CDIMPOSTO");
    auto q = m.Open(sql, {{S("P_CDFILIAL"), filial}, {S("P_CDPRODUTO"), produto}});
    TAliquota a;
    if (q->IsEmpty())
        return a;
    a.taxa = numeroDb(q->FieldByName(S("VRPEALIMPFIS")));
    a.imposto = q->FieldByName(S("CDIMPOSTO")).toString();
    a.impostoEx = q->FieldByName(S("CDINTIMPOSTO")).toString();
    a.tratamento = q->FieldByName(S("IDTRATIMPO")).toString();
    return a;
}

// Tax of an item line: the rate on the line's gross value less its share of
// the sale discount plus its share of the surcharge (without the surcharge
// for treatment "A"); prices include the tax in countries "01" to "03" and
// on printer model 16.
TValorExato impostoItem(const TAliquota &a, const TValorExato &bruto, const TValorExato &d,
                        const TValorExato &s, bool incluso)
{
    TValorExato base = bruto - d;
    if (a.tratamento != QLatin1String("A"))
        base += s;
    const TValorExato divisor = incluso ? a.taxa + TValorExato(100) : TValorExato(100);
    return (base / divisor * a.taxa).Trunc2();
}

void gravaImposto(TServerModule &m, const QString &filial, const QString &caixa,
                  const QString &nrVenda, const QString &item, const TAliquota &a,
                  const TValorExato &valorImposto)
{
    insere(m, S("ITVENDAIMPOS"),
           {{S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), nrVenda},
            {S("NRSEQUITVEND"), item}, {S("NRSEQITIMPOS"), S("001")},
            {S("CDIMPOSTO"), textoOuNulo(a.imposto)}, {S("CDIMPOSTOEX"), textoOuNulo(a.impostoEx)},
            {S("VRPEALPRODIT"), a.taxa.ToDouble()}, {S("VRIMPOPRODIT"), dinheiro(valorImposto)}});
}

void lePARAVEND(TServerModule &m, const QString &filial, QString &cliente, QString &ccusto,
                QString &grupoPdv)
{
    auto q = m.Open(TSqlText("SELECT IDORIGVENDA, CDTABEPREC, IDALTPRECO, CDGRPRODPDV, IDUTSUBTCONS, "
                             "CDCLIENTE, CDCCUSCLIE FROM PARAVEND WHERE CDFILIAL = :P_CDFILIAL "
                             "ORDER BY CDPARAVEND"),
                    {{S("P_CDFILIAL"), filial}});
    if (q->IsEmpty())
        return;
    cliente = q->FieldByName(S("CDCLIENTE")).toString();
    ccusto = q->FieldByName(S("CDCCUSCLIE")).toString();
    grupoPdv = q->FieldByName(S("CDGRPRODPDV")).toString();
}

QDateTime menorDataExtrato(TServerModule &m, const QString &cliente, const QString &consumidor)
{
    const QVariant v = m.ReadValue(
        TSqlText("SELECT MIN(DTMOVEXTCONS) FROM EXTRATOCONS "
                 "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR"),
        {{S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor}});
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return QDateTime::fromString(v.toString().left(19), Qt::ISODate);
    return v.toDateTime();
}

// ITVENDACAN rows of the cancelled lines; `rateField`/`slotField` name the
// printer tax fields of the layout in use.
void gravaCancelados(TServerModule &m, TClientDataSet &cds, const QString &caixa,
                     const QString &nrVenda, const QString &grupoPdv, const char *rateField,
                     const char *slotField)
{
    if (!temLinhas(cds))
        return;
    int nr = 1;
    for (cds.First(); !cds.Eof(); cds.Next(), ++nr) {
        const QString filial = texto(cds, "CDFILIAL");
        const QString produto = texto(cds, "CDPRODUTO");
        const TGrupo g = grupoProduto(m, grupoPdv, filial, produto);
        insere(m, S("ITVENDACAN"),
               {{S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), nrVenda},
                {S("NRSEQITVENDC"), seq(nr, 3)},
                {S("QTPRODVENDC"), valor(cds, "QTPRODCOMVEN").ToDouble()},
                {S("VRUNITVENDC"), valor(cds, "VRPRECCOMVEN").ToDouble()},
                {S("VRDESITVENDC"), dinheiro(valor(cds, "VRDESCCOMVEN").Trunc2())},
                {S("CDPRODUTO"), produto}, {S("CDGRUPPROD"), g.grupo},
                {S("CDSUBGRPROD"), g.subgrupo}, {S("CDFISUBGRVNC"), g.filialSubgrupo},
                {S("VRUNITVENCLC"), valor(cds, "VRUNITVENCLC").ToDouble()},
                {S("CDORDALIQIMPRIC"), texto(cds, slotField)},
                {S("VRALIQIMPRIC"), valor(cds, rateField).Trunc2().ToDouble()}});
    }
}

}  // namespace

// ---------------------------------------------------------------------------

TrdmFuncoesGeral::TrdmFuncoesGeral() : TServerModule(QStringLiteral("FuncoesGerais")) {}

TrdmFuncoesGeral::~TrdmFuncoesGeral() = default;

double TrdmFuncoesGeral::Trunc2(double value) { return Consiste::Trunc2(value); }

QStringList TrdmFuncoesGeral::SeparaComandas(const QString &lista)
{
    QStringList comandas;
    for (const QString &parte : lista.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QString c = parte.trimmed();
        if (!c.isEmpty() && !comandas.contains(c))
            comandas << c;
    }
    return comandas;
}

QString TrdmFuncoesGeral::ErroVenda(const std::exception &e) const
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

// ---------------------------------------------------------------------------
// End of a sale

TServerResult TrdmFuncoesGeral::setConcluiFechamento(
    const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa, const QByteArray &cdsVendaCancelada,
    const QByteArray &cdsFamiliaSaldo, const QByteArray &cdsEmprestimoFam,
    const QByteArray &cdsItPromoComb, const QString &caixa, const QDateTime &aberturaCaixa,
    const QString &empresa, const QString &nrCupom, const QString &contCupom, const QString &filial,
    const QString &comanda, const QString &dsComanda, const QString &loja, const QString &mesa,
    const QString &vendaRest, const QString &sistema, const QString &vendaExt, const QString &pais,
    const QString &contadorGnf, const QString &serieEcf, int idTipoImpFis)
{
    try {
        // The folder is kept for the till's logs; this call writes nothing there.
        QDir().mkpath(DsDirCad() + QStringLiteral("Log"));

        const TServerResult venda = setGeraVendas(
            cdsVenda, cdsMovCaixa, cdsVendaCancelada, cdsFamiliaSaldo, cdsEmprestimoFam,
            cdsItPromoComb, caixa, aberturaCaixa, empresa, nrCupom, contCupom, mesa, comanda,
            dsComanda, vendaExt, sistema, pais, contadorGnf, serieEcf, idTipoImpFis);
        if (venda.IsError()) {
            RollbackTrans();
            return venda;
        }

        if (!mesa.isEmpty() && sistema != QLatin1String("CMD")) {
            const TServerResult r = setStatusMesa(filial, loja, mesa, QStringLiteral("D"));
            if (!r.IsEmpty()) {
                RollbackTrans();
                return r;
            }
        }
        if (!vendaRest.isEmpty() || !comanda.isEmpty()) {
            const TServerResult r = setLimpaMesaComanda(filial, comanda, loja, vendaRest, mesa,
                                                        sistema, QStringLiteral("N"));
            if (!r.IsEmpty()) {
                RollbackTrans();
                return r;
            }
        }
        // An empty item packet still frees the table: the transaction may
        // not have begun, and the release statements then ran on their own.
        CommitTrans();
        return venda;
    } catch (const std::exception &e) {
        try { RollbackTrans(); } catch (...) {}
        return TServerResult::Error(ErroVenda(e));
    } catch (...) {
        try { RollbackTrans(); } catch (...) {}
        return ErrorResult();
    }
}

TServerResult TrdmFuncoesGeral::setGeraVendas(
    const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa, const QByteArray &cdsVendaCancelada,
    const QByteArray &cdsFamiliaSaldo, const QByteArray &cdsEmprestimoFam,
    const QByteArray &cdsItPromoComb, const QString &caixa, const QDateTime &aberturaCaixa,
    const QString &empresa, const QString &nrCupom, const QString &contCupom, const QString &mesa,
    const QString &comanda, const QString &dsComanda, const QString &vendaExt,
    const QString &sistema, const QString &pais, const QString &contadorGnf,
    const QString &serieEcf, int idTipoImpFis)
{
    auto ctx = std::make_unique<TVenda>();
    TVenda &v = *ctx;
    v.caixa = caixa;
    v.abertura = aberturaCaixa;
    try {
        // Reading order: items by account (stable), payments by change order
        // and then latest first; the rest in packet order.
        carrega(v.cdsGeraVenda, cdsVenda);
        carrega(v.cdsNrPessoas, cdsVenda);
        carrega(v.cdsMovCaixa, cdsMovCaixa);
        carrega(v.cdsCancelamento, cdsVendaCancelada);
        carrega(v.cdsFamiliaSaldo, cdsFamiliaSaldo);
        carrega(v.cdsFamiliaEmp, cdsEmprestimoFam);
        carrega(v.cdsItPromoComb, cdsItPromoComb);
        if (v.cdsGeraVenda.Active()) {
            v.cdsGeraVenda.AddIndex(S("idxVendaRest"), S("NRVENDAREST"));
            v.cdsGeraVenda.SetIndexName(S("idxVendaRest"));
            v.cdsGeraVenda.First();
            v.cdsNrPessoas.AddIndex(S("idxNrComanda"), S("NRCOMANDA"), ixCaseInsensitive);
            v.cdsNrPessoas.SetIndexName(S("idxNrComanda"));
        }
        if (v.cdsMovCaixa.Active()) {
            v.cdsMovCaixa.AddIndex(S("idxNRORDTROCO"), S("NRORDTROCO;DTHRINCMOV"), {},
                                   S("DTHRINCMOV"));
            v.cdsMovCaixa.SetIndexName(S("idxNRORDTROCO"));
        }
    } catch (const std::exception &e) {
        return TServerResult::Error(ErroVenda(e));
    }

    const bool temItens = temLinhas(v.cdsGeraVenda);
    if (!temItens) {
        // Nothing to write and nothing to number; the caller still frees
        // the table inside this transaction.
        try {
            StartTrans();
        } catch (const std::exception &e) {
            return ErrorResult(e);
        }
        return TServerResult::Ok();
    }

    // Numbers are drawn on the numbering service's own connection, before
    // the transaction: a rolled-back sale doesn't give them back. A failed
    // draw stops the sale.
    const int nrPagamentos = linhas(v.cdsMovCaixa);
    try {
        v.filial = texto(v.cdsGeraVenda, "CDFILIAL");
        TdtmZovProxCodigo numeracao;
        v.nrVenda = numeracao.PrxPedidoVenda(v.filial, caixa, 1, QString());
        if (nrPagamentos > 0)
            v.nrMovimento =
                inteiro(numeracao.PrxMovCaixa(v.filial, caixa, aberturaCaixa, nrPagamentos, QString()));
    } catch (const std::exception &e) {
        return ErrorResult(e);
    }

    try {
        lePARAVEND(*this, v.filial, v.clientePadrao, v.ccustoPadrao, v.grupoPdv);
        v.operadorAbertura =
            ReadValue(TSqlText("SELECT CDOPERABER FROM TURCAIXA WHERE CDFILIAL = :P_CDFILIAL "
                               "AND CDCAIXA = :P_CDCAIXA AND DTABERCAIX = :P_DTABERCAIX"),
                      {{S("P_CDFILIAL"), v.filial}, {S("P_CDCAIXA"), caixa},
                       {S("P_DTABERCAIX"), aberturaCaixa}})
                .toString();

        // The consumer payment: the first with a client or consumer, else the last.
        TBookmark consumidorBm = 0;
        if (nrPagamentos > 0) {
            for (v.cdsMovCaixa.First(); !v.cdsMovCaixa.Eof(); v.cdsMovCaixa.Next()) {
                if (!texto(v.cdsMovCaixa, "CDCLIENTE").isEmpty() ||
                    !texto(v.cdsMovCaixa, "CDCONSUMIDOR").isEmpty()) {
                    consumidorBm = v.cdsMovCaixa.GetBookmark();
                    break;
                }
            }
            if (!consumidorBm) {
                v.cdsMovCaixa.Last();
                consumidorBm = v.cdsMovCaixa.GetBookmark();
            }
        }

        StartTrans();

        // People: once per distinct tab, in tab order.
        int pessoas = 0;
        {
            QString anterior;
            TClientDataSet &np = v.cdsNrPessoas;
            for (np.First(); !np.Eof(); np.Next()) {
                const QString c = texto(np, "NRCOMANDA");
                if (c.compare(anterior, Qt::CaseInsensitive) != 0) {
                    const QString p = texto(np, "NRPESMESAVEN").trimmed();
                    pessoas += p.isEmpty() ? 0 : int(inteiro(p));
                }
                anterior = c;
            }
        }

        // Header.
        TClientDataSet &it = v.cdsGeraVenda;
        TClientDataSet &mc = v.cdsMovCaixa;
        it.First();
        QString cliPag, consPag, ccusPag, tipoMovPag;
        QDateTime dtPag;
        QDate dtMovPag;
        if (consumidorBm) {
            mc.GotoBookmark(consumidorBm);
            cliPag = texto(mc, "CDCLIENTE");
            consPag = texto(mc, "CDCONSUMIDOR");
            ccusPag = texto(mc, "CDCCUSCLIE");
            tipoMovPag = texto(mc, "IDTIPOMOVIVE");
            dtPag = mc.FieldByName(S("DTHRINCMOV")).AsDateTime();
            dtMovPag = mc.FieldByName(S("DTMOVIMCAIXA")).AsDateTime().date();
        }
        QVariant ccusto;
        if (!ccusPag.isEmpty())
            ccusto = ccusPag;
        else if (cliPag.isEmpty())
            ccusto = textoOuNulo(v.ccustoPadrao);
        // A table passes the list of its tabs; the header holds one tab
        // number, so it keeps the first.
        const QString comandaVenda = SeparaComandas(comanda).value(0);
        const bool modelo16 = idTipoImpFis == 16;
        const TValorExato taxaServico = valorTexto(it, "VRTXSERVICO").Trunc2();
        insere(*this, S("VENDA"),
               {{S("CDFILIAL"), v.filial}, {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), v.nrVenda},
                {S("CDCLIENTE"), cliPag.isEmpty() ? textoOuNulo(v.clientePadrao) : QVariant(cliPag)},
                {S("CDEMPRESA"), empresa}, {S("CDVENDEDOR"), texto(it, "CDVENDEDOR")},
                {S("DTVENDA"), dataOuNulo(dtPag)}, {S("DTENTRVENDA"), diaOuNulo(dtMovPag)},
                {S("IDSITUVENDA"), S("O")}, {S("VRDESCVENDA"), 0.0},
                {S("CDFILIALTUR"), v.filial}, {S("CDCAIXATUR"), caixa},
                {S("DTABERTUR"), aberturaCaixa}, {S("DTFECHAVENDA"), agora()},
                {S("NRCUPOMFIS"), nrCupom}, {S("CDOPERADOR"), texto(it, "CDOPERADOR")},
                {S("CDLOJA"), texto(it, "CDLOJA")}, {S("IDTIPOVENDA"), S("D")},
                {S("IDTPFORPGVEN"), S("V")},
                {S("IDVENDEBCONS"), tipoMovPag == QLatin1String("T") ? S("S") : S("N")},
                {S("NRMESA"), mesa}, {S("CDCONSUMIDOR"), textoOuNulo(consPag)},
                {S("CDCCUSCLIE"), ccusto}, {S("NRCOMANDAVND"), comandaVenda},
                {S("DSCOMANDAVND"), dsComanda}, {S("CDSERVFILI"), texto(it, "CDSERVFILI")},
                {S("NMCONSVEND"), texto(it, "NMCONSVEND")},
                {S("NRINSCRCONS"), texto(it, "NRINSCRCONS")}, {S("NRVENDAEXT"), vendaExt},
                {S("VRTXSEVENDA"), modelo16 ? dinheiro(taxaServico) : QVariant(0.0)},
                {S("NRCONTCUPOMFISC"), contCupom}, {S("DSENDEVENDA"), texto(it, "DSENDEVENDA")},
                {S("NRORDEMVND"), texto(it, "NRORDEMVND")},
                {S("NRSERIEVND"), texto(it, "NRSERIEVND")},
                {S("NRSUBSERIEVND"), texto(it, "NRSUBSERIEVND")},
                {S("NRPESMESAVENDA"), mesa.isEmpty() ? QString() : QString::number(pessoas)}});

        // Sale totals: discount D and surcharge S to spread, gross G, client share C.
        const TValorExato D = valorTexto(it, "VRDESCOMANDA").Trunc2();
        const TValorExato Sacr = taxaServico + valorTexto(it, "VRACRCOMANDA").Trunc2();
        TValorExato G, C;
        for (it.First(); !it.Eof(); it.Next()) {
            const TValorExato q = valor(it, "QTPRODCOMVEN");
            G += q * valor(it, "VRPRECCOMVEN");
            C += q * valor(it, "VRUNITVENDCL");
        }

        gravaCancelados(*this, v.cdsCancelamento, caixa, v.nrVenda, v.grupoPdv, "VRALIQIMPRIC",
                        "CDORDALIQIMPRIC");

        // Items, with their shares of the sale discount and surcharge.
        const bool mesaComanda = sistema == QLatin1String("CMD") || sistema == QLatin1String("RES");
        const bool incluso = pais == QLatin1String("01") || pais == QLatin1String("02") ||
                             pais == QLatin1String("03") || modelo16;
        const bool reparte = G.Round2() > TValorExato();
        TValorExato somaD, somaS, ultD, ultS, ultDesc, ultBruto;
        TAliquota ultAliq;
        QString ultItem, ultFilial;
        TClientDataSet &est = v.cdsItPromoComb;
        int nrItem = 1;
        for (it.First(); !it.Eof(); it.Next(), ++nrItem) {
            const QString item = seq(nrItem, 3);
            const QString filial = texto(it, "CDFILIAL");
            const QString produto = texto(it, "CDPRODUTO");
            const TValorExato q = valor(it, "QTPRODCOMVEN");
            const TValorExato preco = valor(it, "VRPRECCOMVEN");
            const TValorExato desc = valor(it, "VRDESCCOMVEN");
            const TValorExato bruto = q * preco;
            const TValorExato liquido = bruto.Trunc2() - desc;
            TValorExato d, s;
            if (reparte) {
                d = (liquido * D / G).Trunc2();
                s = (liquido * Sacr / G).Trunc2();
            }
            const TGrupo g = grupoProduto(*this, v.grupoPdv, filial, produto);
            insere(*this, S("ITEMVENDA"),
                   {{S("CDFILIAL"), filial}, {S("CDLOJA"), texto(it, "CDLOJAIT")},
                    {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), v.nrVenda}, {S("NRSEQUITVEND"), item},
                    {S("QTPRODVEND"), q.ToDouble()}, {S("VRUNITVEND"), preco.ToDouble()},
                    {S("CDPRODUTO"), produto}, {S("VRDESITVEND"), dinheiro(desc.Trunc2() + d)},
                    {S("VRUNITVENDCL"), valor(it, "VRUNITVENDCL").ToDouble()},
                    {S("VRACRITVEND"), modelo16 ? 0.0 : s.ToDouble()},
                    {S("CDGRUPPROD"), g.grupo}, {S("CDSUBGRPROD"), g.subgrupo},
                    {S("CDFISUBGRVND"), g.filialSubgrupo},
                    {S("CDFAMILISALD"), texto(it, "CDFAMILISALD")},
                    {S("CDPRODPROMOCAO"), texto(it, "CDPRODPROMOCAO")},
                    {S("CDORDALIQIMPR"), texto(it, "CDORDALIQIMPR")},
                    {S("VRALIQIMPR"), valor(it, "VRALIQIMPR").Trunc2().ToDouble()}});
            somaD += d;
            somaS += s;

            // Components.
            if (temLinhas(est)) {
                const TColunas chave = {{S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa},
                                        {S("NRSEQVENDA"), v.nrVenda}, {S("NRSEQUITVEND"), item}};
                if (mesaComanda) {
                    const QString nrProd = texto(it, "NRPRODCOMVEN");
                    const QString nrCom = texto(it, "NRCOMANDA");
                    est.First();
                    while (!est.Eof()) {
                        if (texto(est, "NRPRODCOMVEN") == nrProd && texto(est, "NRCOMANDA") == nrCom) {
                            insere(*this, S("ITEMVENDAEST"),
                                   chave + TColunas{
                                       {S("CDPRODUTO"), texto(est, "CDPRODUTO")},
                                       {S("QTITVENDAEST"), valor(est, "QTPROCOMEST").ToDouble()},
                                       {S("VRUNVENDAEST"), valor(est, "VRPRECCOMEST").ToDouble()},
                                       {S("VRDESITVENDAEST"), valor(est, "VRDESITCOMEST").ToDouble()}});
                            est.Delete();  // written once only
                        } else {
                            est.Next();
                        }
                    }
                } else {
                    struct TComp { QString produto; TValorExato qt, preco, desc; };
                    std::vector<TComp> comps;
                    const QString nrSeq = texto(it, "NRSEQ");
                    for (est.First(); !est.Eof(); est.Next()) {
                        if (texto(est, "NRSEQ") != nrSeq)
                            continue;
                        const QString p = texto(est, "CDPRODUTO");
                        auto c = std::find_if(comps.begin(), comps.end(),
                                              [&](const TComp &x) { return x.produto == p; });
                        if (c == comps.end()) {
                            comps.push_back({p, {}, valor(est, "VRUNVENDAEST"), {}});
                            c = comps.end() - 1;
                        }
                        c->qt += valor(est, "QTPRODVEND");
                        c->desc += valor(est, "VRDESITVENDAEST");
                    }
                    for (const TComp &c : comps)
                        insere(*this, S("ITEMVENDAEST"),
                               chave + TColunas{{S("CDPRODUTO"), c.produto},
                                                {S("QTITVENDAEST"), c.qt.ToDouble()},
                                                {S("VRUNVENDAEST"), c.preco.ToDouble()},
                                                {S("VRDESITVENDAEST"), c.desc.ToDouble()}});
                }
            }

            // Tax line.
            const TAliquota a = aliquota(*this, filial, produto);
            gravaImposto(*this, filial, caixa, v.nrVenda, item, a, impostoItem(a, bruto, d, s, incluso));

            ultItem = item;
            ultFilial = filial;
            ultD = d;
            ultS = s;
            ultDesc = desc;
            ultBruto = bruto;
            ultAliq = a;
        }

        // What the cutting left of the discount and surcharge goes to the
        // last item, and its tax follows.
        if (somaD != D || somaS != Sacr) {
            const TValorExato dFinal = ultD - (somaD - D);
            const TValorExato sFinal = ultS - (somaS - Sacr);
            const TParams chave = {{S("P_CDFILIAL"), ultFilial}, {S("P_CDCAIXA"), caixa},
                                   {S("P_NRSEQVENDA"), v.nrVenda}, {S("P_NRSEQUITVEND"), ultItem}};
            Exec(TSqlText("UPDATE ITEMVENDA SET VRDESITVEND = :P_VRDESITVEND, VRACRITVEND = :P_VRACRITVEND "
                          "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                          "AND NRSEQVENDA = :P_NRSEQVENDA AND NRSEQUITVEND = :P_NRSEQUITVEND"),
                 chave + TParams{{S("P_VRDESITVEND"), dinheiro((ultDesc + dFinal).Trunc2())},
                                 {S("P_VRACRITVEND"), dinheiro(sFinal.Trunc2())}});
            Exec(TSqlText("UPDATE ITVENDAIMPOS SET VRIMPOPRODIT = :P_VRIMPOPRODIT "
                          "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                          "AND NRSEQVENDA = :P_NRSEQVENDA AND NRSEQUITVEND = :P_NRSEQUITVEND "
                          "AND NRSEQITIMPOS = '001'"),
                 chave + TParams{{S("P_VRIMPOPRODIT"),
                                  dinheiro(impostoItem(ultAliq, ultBruto, dFinal, sFinal, incluso))}});
        }

        // Payments. The client share C is taken from the consumer-account
        // ("A") payments only, split evenly; the last one takes what the
        // cutting left, so the movements add up to the payments.
        const TValorExato Ccli = C.Trunc2();
        int nrContas = 0;
        for (mc.First(); !mc.Eof(); mc.Next())
            if (texto(mc, "IDTIPORECE") == QLatin1String("A"))
                ++nrContas;
        const TValorExato parteCli = nrContas > 0 ? (Ccli / TValorExato(nrContas)).Trunc2() : TValorExato();
        TValorExato parteDada;
        int contaAtual = 0;
        QString movUltimaConta;
        qint64 nrMov = v.nrMovimento;
        for (mc.First(); !mc.Eof(); mc.Next(), ++nrMov) {
            const QString nrMovTexto = seq(nrMov, 10);
            const QString classe = texto(mc, "IDTIPORECE");
            const QString tipoMov = texto(mc, "IDTIPOMOVIVE");
            const QDate dtMov = mc.FieldByName(S("DTMOVIMCAIXA")).AsDateTime().date();
            QString serieDoc, seqDoc;
            if (classe == QLatin1String("7") && tipoMov == QLatin1String("S") && !nrCupom.isEmpty()) {
                TdtmZovProxCodigo numeracao;
                seqDoc = numeracao.PrxDocNFiscEcf(serieEcf);
                serieDoc = serieEcf;
                insere(*this, S("DOCNFISCECF"),
                       {{S("NRSERIEEFCDOCNF"), serieEcf}, {S("NRSEQECFDOCNF"), seqDoc},
                        {S("NRCOODOCNFIS"), seq(inteiro(nrCupom) + 1, 6)},
                        {S("NRGNFDOCNFIS"), contadorGnf}, {S("NRGRGDOCNFIS"), QString()},
                        {S("NRCDCDOCNFIS"), QString()}, {S("IDTPDENOMDOCNF"), S("CN")},
                        {S("DTHRFINEMISEFC"), agora()}, {S("DTMOVIDOCNFIS"), diaOuNulo(dtMov)}});
            }
            const QString cliente = texto(mc, "CDCLIENTE");
            const QDateTime deposito = mc.FieldByName(S("DTDEPCHEQVEN")).AsDateTime();
            insere(*this, S("MOVCAIXA"),
                   {{S("CDFILIAL"), v.filial}, {S("CDCAIXA"), caixa}, {S("DTABERCAIX"), aberturaCaixa},
                    {S("NRSEQUMOVI"), nrMovTexto}, {S("IDTIPOMOVIVE"), tipoMov},
                    {S("DSMOVIVEND"), texto(mc, "DSMOVIVEND")},
                    {S("VRMOVIVEND"), valor(mc, "VRMOVIVEND").ToDouble()},
                    {S("CDTIPORECE"), texto(mc, "CDTIPORECE")},
                    {S("DTHRINCMOV"), dataOuNulo(mc.FieldByName(S("DTHRINCMOV")).AsDateTime())},
                    {S("DTMOVIMCAIXA"), diaOuNulo(dtMov)},
                    {S("CDAGECHEQVEN"), texto(mc, "CDAGECHEQVEN")},
                    {S("CDBANCHEQVEN"), texto(mc, "CDBANCHEQVEN")},
                    {S("CDCNTCHEQVEN"), texto(mc, "CDCNTCHEQVEN")},
                    {S("NRCHEQUEVEND"), texto(mc, "NRCHEQUEVEND")},
                    {S("NRCARTBANCO"), texto(mc, "NRCARTBANCO")},
                    {S("CDNSUHOSTTEF"), texto(mc, "CDNSUHOSTTEF")},
                    {S("VRMOVIVEOUT"), valor(mc, "VRMOVIVEOUT").ToDouble()},
                    {S("VRCOTINDOUT"), valor(mc, "VRCOTINDOUT").ToDouble()},
                    {S("NRSEQVENDA"), v.nrVenda},
                    {S("CDCLIENTE"), cliente.isEmpty() ? textoOuNulo(v.clientePadrao) : QVariant(cliente)},
                    {S("DTDEPCHEQVEN"), dataOuNulo(deposito)},
                    {S("NRSERCAIXADOCNF"), serieDoc}, {S("NRSEQCAIXADOCNF"), seqDoc}});

            if (classe == QLatin1String("A")) {
                ++contaAtual;
                const TValorExato parte = contaAtual == nrContas ? Ccli - parteDada : parteCli;
                parteDada += parte;
                const QString consumidor = texto(mc, "CDCONSUMIDOR");
                const TValorExato movimento = valor(mc, "VRMOVIVEND") - parte;
                TdtmZovProxCodigo numeracao;
                const QString nrMovCli = numeracao.PrxMovClie(cliente, 1, QString());
                insere(*this, S("MOVICLIE"),
                       {{S("CDCLIENTE"), cliente}, {S("NRSEQMOVCLI"), nrMovCli},
                        {S("CDCONSUMIDOR"), consumidor}, {S("VRMOVCLI"), dinheiro(movimento)},
                        {S("DTMOVCLI"), agora()}, {S("IDTIPMOCVLI"), S("D")},
                        {S("CDFILIAL"), v.filial}, {S("CDCAIXA"), caixa},
                        {S("NRSEQVENDA"), v.nrVenda}, {S("DTABERCAIX"), aberturaCaixa},
                        {S("NRSEQUMOVI"), nrMovTexto}, {S("CDTIPORECE"), texto(mc, "CDTIPORECE")},
                        {S("VRSALDOCONS"), dinheiro(movimento)},
                        {S("CDOPERADOR"), texto(it, "CDOPERADOR")},
                        {S("DTMOVIMCLIE"), QDate::currentDate()}, {S("VRMOVPESCONS"), 0.0},
                        {S("VRSALDPECONS"), 0.0}});
                TParameters p;
                p.SetValue(S("P_CDFILIAL"), v.filial);
                p.SetValue(S("P_CDCLIENTE"), cliente);
                p.SetValue(S("P_CDCONSUMIDOR"), consumidor);
                p.SetValue(S("P_DATA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
                p.SetValue(S("P_OPERADOR"), v.operadorAbertura);
                ExecProc(S("ATUALIZA_SALDO_CONS"), p);
                movUltimaConta = nrMovTexto;
            }
        }

        // The client's own share, on the first payment when it is an account payment.
        if (Ccli > TValorExato() && nrPagamentos > 0) {
            mc.First();
            if (texto(mc, "IDTIPORECE") == QLatin1String("A")) {
                const QString cliente = texto(mc, "CDCLIENTE");
                TdtmZovProxCodigo numeracao;
                const QString nrMovCli = numeracao.PrxMovClie(cliente, 1, QString());
                insere(*this, S("MOVICLIE"),
                       {{S("CDCLIENTE"), cliente}, {S("NRSEQMOVCLI"), nrMovCli},
                        {S("CDCONSUMIDOR"), QString()}, {S("VRMOVCLI"), dinheiro(Ccli)},
                        {S("DTMOVCLI"), agora()}, {S("IDTIPMOCVLI"), S("D")},
                        {S("CDFILIAL"), v.filial}, {S("CDCAIXA"), caixa},
                        {S("NRSEQVENDA"), v.nrVenda}, {S("DTABERCAIX"), aberturaCaixa},
                        {S("NRSEQUMOVI"), movUltimaConta}, {S("CDTIPORECE"), texto(mc, "CDTIPORECE")},
                        {S("VRSALDOCONS"), dinheiro(Ccli)}, {S("CDOPERADOR"), texto(it, "CDOPERADOR")},
                        {S("DTMOVIMCLIE"), QDate::currentDate()}, {S("VRMOVPESCONS"), 0.0},
                        {S("VRSALDPECONS"), 0.0}});
            }
        }

        // Loans between the consumer's balance families.
        TClientDataSet &emp = v.cdsFamiliaEmp;
        if (temLinhas(emp)) {
            QString cliente, consumidor;
            for (emp.First(); !emp.Eof(); emp.Next()) {
                cliente = texto(emp, "CDCLIENTE");
                consumidor = texto(emp, "CDCONSUMIDOR");
                insere(*this, S("EXTRATOCONS"),
                       {{S("CDCLIENTE"), cliente}, {S("CDCONSUMIDOR"), consumidor},
                        {S("CDFAMILISALD"), texto(emp, "CDFAMILISALD")},
                        {S("DTMOVEXTCONS"), semMilissegundos(emp.FieldByName(S("DTMOVEXTCONS")).AsDateTime())},
                        {S("NRSEQMOVEXT"), texto(emp, "NRSEQMOVEXT")},
                        {S("CDTIPORECE"), texto(emp, "CDTIPORECE")},
                        {S("IDTPMOVEXT"), texto(emp, "IDTPMOVEXT")},
                        {S("DSOPEEXTCONS"), texto(emp, "DSOPEEXTCONS")},
                        {S("VRMOVEXTCONS"), dinheiro(valor(emp, "VRMOVEXTCONS").Trunc2())},
                        {S("VRSALDCONEXT"), dinheiro(valor(emp, "VRSALDCONEXT").Trunc2())},
                        {S("CDFILIAL"), texto(emp, "CDFILIAL")}, {S("CDCAIXA"), texto(emp, "CDCAIXA")},
                        {S("NRSEQVENDA"), v.nrVenda},
                        {S("DTABERCAIX"), dataOuNulo(emp.FieldByName(S("DTABERCAIX")).AsDateTime())},
                        {S("NRDEPOSICONS"), QVariant()}, {S("NRSEQMOVCAIXA"), QVariant()}});
            }
            EvoluiSaldo(cliente, consumidor, v.filial, menorDataExtrato(*this, cliente, consumidor));
        }

        // The balance families the sale spent.
        TClientDataSet &fam = v.cdsFamiliaSaldo;
        if (temLinhas(fam)) {
            const QDateTime t = agora();
            QString cliente, consumidor, tipoRece;
            if (nrPagamentos > 0) {
                mc.First();
                const TBookmark primeiro = mc.GetBookmark();
                bool achou = false;
                for (; !mc.Eof(); mc.Next())
                    if (texto(mc, "IDTIPORECE") == QLatin1String("9")) {
                        achou = true;
                        break;
                    }
                if (!achou)
                    mc.GotoBookmark(primeiro);
                cliente = texto(mc, "CDCLIENTE");
                consumidor = texto(mc, "CDCONSUMIDOR");
                tipoRece = texto(mc, "CDTIPORECE");
            }
            for (fam.First(); !fam.Eof(); fam.Next()) {
                const QString familia = texto(fam, "CDFAMILISALD");
                const QVariant maior = ReadValue(
                    TSqlText("SELECT MAX(NRSEQMOVEXT) FROM EXTRATOCONS WHERE CDCLIENTE = :P_CDCLIENTE "
                             "AND CDCONSUMIDOR = :P_CDCONSUMIDOR AND CDFAMILISALD = :P_CDFAMILISALD "
                             "AND DTMOVEXTCONS = :P_DTMOVEXTCONS"),
                    {{S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor},
                     {S("P_CDFAMILISALD"), familia}, {S("P_DTMOVEXTCONS"), t}});
                const qint64 proxima = (maior.isNull() ? 0 : inteiro(maior.toString())) + 1;
                const TValorExato gasto = valor(fam, "VRSALDCONFAM").Trunc2();
                insere(*this, S("EXTRATOCONS"),
                       {{S("CDCLIENTE"), cliente}, {S("CDCONSUMIDOR"), consumidor},
                        {S("CDFAMILISALD"), familia}, {S("DTMOVEXTCONS"), t},
                        {S("NRSEQMOVEXT"), seq(proxima, 3)}, {S("CDTIPORECE"), tipoRece},
                        {S("IDTPMOVEXT"), S("V")},
                        {S("DSOPEEXTCONS"), (QStringLiteral("ZOV - Venda Caixa ") + caixa).left(30)},
                        {S("VRMOVEXTCONS"), dinheiro(gasto)}, {S("VRSALDCONEXT"), dinheiro(-gasto)},
                        {S("CDFILIAL"), v.filial}, {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), v.nrVenda},
                        {S("DTABERCAIX"), aberturaCaixa}, {S("NRDEPOSICONS"), QVariant()},
                        {S("NRSEQMOVCAIXA"), QVariant()}});
            }
            EvoluiSaldo(cliente, consumidor, v.filial, menorDataExtrato(*this, cliente, consumidor));
        }

        return TServerResult::Value(v.nrVenda);
    } catch (const std::exception &e) {
        return TServerResult::Error(ErroVenda(e));
    } catch (...) {
        return ErrorResult();
    }
}

// ---------------------------------------------------------------------------
// Consumer balances

void TrdmFuncoesGeral::EvoluiSaldo(const QString &cliente, const QString &consumidor,
                                   const QString &filial, const QDateTime &dataInicio)
{
    auto q = Open(TSqlText("SELECT CDFAMILISALD FROM FAMSALDOFILI WHERE CDFILIAL = :P_CDFILIAL "
                           "ORDER BY CDFAMILISALD"),
                  {{S("P_CDFILIAL"), filial}});
    for (q->First(); !q->Eof(); q->Next()) {
        TParameters p;
        p.SetValue(S("P_CDCLIENTE"), cliente);
        p.SetValue(S("P_CDCONSUMIDOR"), consumidor);
        p.SetValue(S("P_CDFAMILISALD"), q->FieldByName(S("CDFAMILISALD")));
        p.SetValue(S("P_DTINIEVOLUCAO"), dataOuNulo(dataInicio));
        ExecProc(S("ATUALIZA_SALDO_CONS_FKB"), p);
    }
}

// ---------------------------------------------------------------------------
// Release of tables and tabs

TServerResult TrdmFuncoesGeral::setStatusMesa(const QString &filial, const QString &loja,
                                              const QString &mesa, const QString &status)
{
    return Guard([&] {
        Exec(TSqlText("UPDATE MESA SET IDSTMESAAUX = :P_IDSTMESAAUX "
                      "WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA AND "
                      "(NRMESA = :P_NRMESA OR NRMESA IN (SELECT M.NRMESA FROM MESAJUNCAO M "
                      "WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDLOJA = :P_CDLOJA AND M.NRJUNMESA IN "
                      "(SELECT J.NRJUNMESA FROM MESAJUNCAO J WHERE J.CDFILIAL = :P_CDFILIAL "
                      "AND J.CDLOJA = :P_CDLOJA AND J.NRMESA = :P_NRMESA)))"),
             {{S("P_IDSTMESAAUX"), status}, {S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja},
              {S("P_NRMESA"), mesa}});
    });
}

namespace {

// The three tab deletes, matching whole tab numbers of the list.
void apagaComandas(TServerModule &m, const QString &filial, const QStringList &comandas)
{
    if (comandas.isEmpty())
        return;
    TParams params{{S("P_CDFILIAL"), filial}};
    QStringList marcas;
    for (int i = 0; i < comandas.size(); ++i) {
        const QString nome = QStringLiteral("P_NRCOMANDA%1").arg(i);
        marcas << QLatin1Char(':') + nome;
        params << TParam{nome, comandas[i]};
    }
    const QString onde = QStringLiteral(" WHERE CDFILIAL = :P_CDFILIAL AND NRCOMANDA IN (%1)")
                             .arg(marcas.join(QLatin1Char(',')));
    for (const char *tabela : {"ITCOMANDAEST", "ITCOMANDAVEN", "COMANDAVEN"})
        m.Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabela) + onde, params);
}

void apagaVendaRest(TServerModule &m, const QString &filial, const QString &vendaRest)
{
    m.Exec(TSqlText("DELETE FROM VENDAREST WHERE CDFILIAL = :P_CDFILIAL AND NRVENDAREST = :P_NRVENDAREST"),
           {{S("P_CDFILIAL"), filial}, {S("P_NRVENDAREST"), vendaRest}});
}

}  // namespace

TServerResult TrdmFuncoesGeral::setLimpaMesaComanda(const QString &filial, const QString &comanda,
                                                    const QString &loja, const QString &vendaRest,
                                                    const QString &mesa, const QString &sistema,
                                                    const QString &transacao)
{
    const bool propria = transacao == kSim;
    try {
        if (propria)
            StartTrans();
        const QStringList comandas = SeparaComandas(comanda);

        if (sistema == QLatin1String("CMD")) {
            // Tabs joined into the given one carry its description as their principal.
            QStringList descricoes;
            if (!comandas.isEmpty()) {
                TParams p{{S("P_CDFILIAL"), filial}};
                QStringList marcas;
                for (int i = 0; i < comandas.size(); ++i) {
                    marcas << QStringLiteral(":P_C%1").arg(i);
                    p << TParam{QStringLiteral("P_C%1").arg(i), comandas[i]};
                }
                auto q = Open(QStringLiteral("SELECT DISTINCT DSCOMANDA FROM COMANDAVEN WHERE "
                                             "CDFILIAL = :P_CDFILIAL AND NRCOMANDA IN (%1)")
                                  .arg(marcas.join(QLatin1Char(','))),
                              p);
                for (q->First(); !q->Eof(); q->Next())
                    if (!q->FieldByName(S("DSCOMANDA")).toString().isEmpty())
                        descricoes << q->FieldByName(S("DSCOMANDA")).toString();
            }
            for (const QString &ds : descricoes) {
                auto juntas = Open(TSqlText("SELECT NRCOMANDA, NRVENDAREST FROM COMANDAVEN "
                                            "WHERE CDFILIAL = :P_CDFILIAL AND DSCOMANDAPRI = :P_DSCOMANDA "
                                            "ORDER BY NRCOMANDA"),
                                   {{S("P_CDFILIAL"), filial}, {S("P_DSCOMANDA"), ds}});
                for (juntas->First(); !juntas->Eof(); juntas->Next()) {
                    const QString nr = juntas->FieldByName(S("NRCOMANDA")).toString();
                    apagaComandas(*this, filial, {nr});
                    apagaVendaRest(*this, filial, juntas->FieldByName(S("NRVENDAREST")).toString());
                }
            }
            apagaComandas(*this, filial, comandas);
            apagaVendaRest(*this, filial, vendaRest);
        } else if (sistema == QLatin1String("RES")) {
            // Open accounts of the other tables of the group, on "RES" tabs.
            auto outras = Open(
                TSqlText("SELECT V.CDFILIAL, V.CDLOJA, V.NRVENDAREST, V.NRMESA FROM VENDAREST V "
                         "WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDLOJA = :P_CDLOJA "
                         "AND V.DTHRFECHMESA IS NULL "
                         "AND EXISTS (SELECT 1 FROM COMANDAVEN C WHERE C.CDFILIAL = V.CDFILIAL "
                         "AND C.NRVENDAREST = V.NRVENDAREST AND C.DSCOMANDA LIKE 'RES%') "
                         "AND V.NRMESA IN (SELECT M.NRMESA FROM MESAJUNCAO M "
                         "WHERE M.CDFILIAL = :P_CDFILIAL AND M.CDLOJA = :P_CDLOJA AND M.NRJUNMESA IN "
                         "(SELECT J.NRJUNMESA FROM MESAJUNCAO J WHERE J.CDFILIAL = :P_CDFILIAL "
                         "AND J.CDLOJA = :P_CDLOJA AND J.NRMESA = :P_NRMESA))"),
                {{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}, {S("P_NRMESA"), mesa}});
            apagaComandas(*this, filial, comandas);
            apagaVendaRest(*this, filial, vendaRest);
            for (outras->First(); !outras->Eof(); outras->Next())
                apagaVendaRest(*this, outras->FieldByName(S("CDFILIAL")).toString(),
                               outras->FieldByName(S("NRVENDAREST")).toString());
            // Every group holding the table goes.
            auto grupos = Open(TSqlText("SELECT DISTINCT J.NRJUNMESA FROM JUNCAOMESA J JOIN MESAJUNCAO M "
                                        "ON M.CDFILIAL = J.CDFILIAL AND M.CDLOJA = J.CDLOJA "
                                        "AND M.NRJUNMESA = J.NRJUNMESA WHERE J.CDFILIAL = :P_CDFILIAL "
                                        "AND J.CDLOJA = :P_CDLOJA AND M.NRMESA = :P_NRMESA"),
                               {{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}, {S("P_NRMESA"), mesa}});
            for (grupos->First(); !grupos->Eof(); grupos->Next()) {
                const TParams p{{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja},
                                {S("P_NRJUNMESA"), grupos->FieldByName(S("NRJUNMESA"))}};
                Exec(TSqlText("DELETE FROM MESAJUNCAO WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA "
                              "AND NRJUNMESA = :P_NRJUNMESA"), p);
                Exec(TSqlText("DELETE FROM JUNCAOMESA WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA "
                              "AND NRJUNMESA = :P_NRJUNMESA"), p);
            }
        }
        if (propria)
            CommitTrans();
        return TServerResult::Ok();
    } catch (const std::exception &e) {
        if (propria) {
            try { RollbackTrans(); } catch (...) {}
        }
        return ErrorResult(e);
    } catch (...) {
        if (propria) {
            try { RollbackTrans(); } catch (...) {}
        }
        return ErrorResult();
    }
}

// ---------------------------------------------------------------------------
// Cancellations

TServerResult TrdmFuncoesGeral::setCancelaVendas(const QByteArray &cdsVenda,
                                                 const QByteArray &cdsVendaCancelada,
                                                 const QString &caixa, const QDateTime &aberturaCaixa,
                                                 const QString &empresa, const QString &nrCupom,
                                                 const QString &contCupom, const QString &mesa,
                                                 const QString &vendaExt)
{
    TClientDataSet vendidos(S("cdsGeraVenda")), cancelados(S("cdsCancelamento"));
    QString nrVenda;
    try {
        carrega(vendidos, cdsVenda);
        carrega(cancelados, cdsVendaCancelada);
        if (!temLinhas(vendidos) && !temLinhas(cancelados))
            return TServerResult::Ok();
    } catch (const std::exception &e) {
        return TServerResult::Error(ErroVenda(e));
    }
    // A sale of cancelled lines only is still recorded, so the receipt stays
    // in the books; its header comes from the first cancelled line.
    TClientDataSet &cabeca = temLinhas(vendidos) ? vendidos : cancelados;
    QString filial;
    try {
        cabeca.First();
        filial = texto(cabeca, "CDFILIAL");
        TdtmZovProxCodigo numeracao;
        nrVenda = numeracao.PrxPedidoVenda(filial, caixa, 1, QStringLiteral("SRV"));
    } catch (const std::exception &e) {
        return ErrorResult(e);
    }
    try {
        QString cliente, ccusto, grupoPdv;
        lePARAVEND(*this, filial, cliente, ccusto, grupoPdv);
        StartTrans();
        const QDateTime t = agora();
        insere(*this, S("VENDA"),
               {{S("CDFILIAL"), filial}, {S("CDFILIALTUR"), filial},
                {S("CDVENDEDOR"), texto(cabeca, "CDVENDEDOR")},
                {S("CDOPERADOR"), texto(cabeca, "CDOPERADOR")}, {S("CDLOJA"), texto(cabeca, "CDLOJA")},
                {S("CDCAIXA"), caixa}, {S("CDCAIXATUR"), caixa}, {S("NRSEQVENDA"), nrVenda},
                {S("CDCLIENTE"), textoOuNulo(cliente)}, {S("CDCCUSCLIE"), textoOuNulo(ccusto)},
                {S("CDEMPRESA"), empresa}, {S("NRCUPOMFIS"), nrCupom},
                {S("NRCONTCUPOMFISC"), contCupom}, {S("NRMESA"), mesa}, {S("NRVENDAEXT"), vendaExt},
                {S("DTABERTUR"), aberturaCaixa}, {S("DTVENDA"), t}, {S("DTFECHAVENDA"), t},
                {S("DTENTRVENDA"), QDate::currentDate()}, {S("IDSITUVENDA"), S("C")},
                {S("IDTIPOVENDA"), S("D")}, {S("IDTPFORPGVEN"), S("V")},
                {S("IDVENDEBCONS"), S("N")}, {S("VRDESCVENDA"), 0.0}, {S("VRTXSEVENDA"), 0.0},
                {S("CDCONSUMIDOR"), QVariant()}});
        gravaCancelados(*this, cancelados, caixa, nrVenda, grupoPdv, "VRALIQIMPRIC",
                        "CDORDALIQIMPRIC");
        if (temLinhas(vendidos)) {
            int nr = 1;
            for (vendidos.First(); !vendidos.Eof(); vendidos.Next(), ++nr) {
                const QString f = texto(vendidos, "CDFILIAL");
                const QString produto = texto(vendidos, "CDPRODUTO");
                const TGrupo g = grupoProduto(*this, grupoPdv, f, produto);
                insere(*this, S("ITEMVENDA"),
                       {{S("CDFILIAL"), f}, {S("CDLOJA"), texto(vendidos, "CDLOJAIT")},
                        {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), nrVenda}, {S("NRSEQUITVEND"), seq(nr, 3)},
                        {S("QTPRODVEND"), valor(vendidos, "QTPRODCOMVEN").ToDouble()},
                        {S("VRUNITVEND"), valor(vendidos, "VRPRECCOMVEN").ToDouble()},
                        {S("VRUNITVENDCL"), valor(vendidos, "VRUNITVENDCL").ToDouble()},
                        {S("CDPRODUTO"), produto},
                        {S("CDPRODPROMOCAO"), texto(vendidos, "CDPRODPROMOCAO")},
                        {S("VRDESITVEND"), valor(vendidos, "VRDESCCOMVEN").ToDouble()},
                        {S("VRACRITVEND"), 0.0},
                        {S("CDORDALIQIMPR"), texto(vendidos, "CDORDALIQIMPR")},
                        {S("VRALIQIMPR"), valor(vendidos, "VRALIQIMPR").Trunc2().ToDouble()},
                        {S("CDGRUPPROD"), g.grupo}, {S("CDSUBGRPROD"), g.subgrupo},
                        {S("CDFISUBGRVND"), g.filialSubgrupo}, {S("CDFAMILISALD"), QVariant()}});
            }
        }
        CommitTrans();
        return TServerResult::Value(nrVenda);
    } catch (const std::exception &e) {
        try { RollbackTrans(); } catch (...) {}
        return TServerResult::Error(ErroVenda(e));
    } catch (...) {
        try { RollbackTrans(); } catch (...) {}
        return ErrorResult();
    }
}

TServerResult TrdmFuncoesGeral::setCancelaCupom(const QByteArray &cdsVenda,
                                                const QByteArray &cdsVendaCancelada,
                                                const QString &caixa, const QDateTime &aberturaCaixa,
                                                const QString &empresa, const QString &nrCupom,
                                                const QString &contCupom, const QString &mesa)
{
    TClientDataSet vendidos(S("cdsGeraVenda")), cancelados(S("cdsCancelamento"));
    QString nrVenda, filial;
    const QDateTime abertura = semMilissegundos(aberturaCaixa);
    try {
        carrega(vendidos, cdsVenda);
        carrega(cancelados, cdsVendaCancelada);
        if (!temLinhas(vendidos) && !temLinhas(cancelados))
            return TServerResult::Ok();  // nothing to record; no transaction left open
        TClientDataSet &cabeca = temLinhas(vendidos) ? vendidos : cancelados;
        cabeca.First();
        filial = texto(cabeca, "CDFILIAL");
    } catch (const std::exception &e) {
        return TServerResult::Error(ErroVenda(e));
    }
    try {
        TdtmZovProxCodigo numeracao;
        nrVenda = numeracao.PrxPedidoVenda(filial, caixa, 1, QString());
    } catch (const std::exception &e) {
        return ErrorResult(e);
    }
    try {
        StartTrans();
        QString cliente, ccusto, grupoPdv;
        lePARAVEND(*this, filial, cliente, ccusto, grupoPdv);
        const bool soCancelados = !temLinhas(vendidos);
        TClientDataSet &cabeca = soCancelados ? cancelados : vendidos;
        cabeca.First();
        const QDateTime t = agora();
        QDateTime dtVenda = t;
        QDate dtEntrada = QDate::currentDate();
        if (!soCancelados) {
            dtVenda = cabeca.FieldByName(S("DTINCLUSAO")).AsDateTime();
            dtEntrada = dtVenda.date();
        }
        insere(*this, S("VENDA"),
               {{S("CDFILIAL"), filial}, {S("CDFILIALTUR"), filial},
                {S("CDVENDEDOR"), texto(cabeca, "CDVENDEDOR")},
                {S("CDOPERADOR"), texto(cabeca, "CDOPERADOR")}, {S("CDLOJA"), texto(cabeca, "CDLOJA")},
                {S("CDCAIXA"), caixa}, {S("CDCAIXATUR"), caixa}, {S("NRSEQVENDA"), nrVenda},
                {S("CDCLIENTE"), textoOuNulo(cliente)}, {S("CDEMPRESA"), empresa},
                {S("NRCUPOMFIS"), nrCupom}, {S("NRCONTCUPOMFISC"), contCupom}, {S("NRMESA"), mesa},
                {S("DTABERTUR"), dataOuNulo(abertura)}, {S("DTVENDA"), dataOuNulo(dtVenda)},
                {S("DTFECHAVENDA"), t}, {S("DTENTRVENDA"), diaOuNulo(dtEntrada)},
                {S("IDSITUVENDA"), S("C")}, {S("IDTIPOVENDA"), S("D")}, {S("IDTPFORPGVEN"), S("V")},
                {S("IDVENDEBCONS"), S("N")}, {S("VRDESCVENDA"), 0.0},
                {S("VRTXSEVENDA"), soCancelados ? QVariant() : QVariant(0.0)},
                {S("CDCONSUMIDOR"), QVariant()}});
        // The recovered cancelled lines carry the sale layout's tax fields.
        gravaCancelados(*this, cancelados, caixa, nrVenda, grupoPdv, "VRALIQIMPR", "CDORDALIQIMPR");

        if (!soCancelados) {
            // Discount D is the tab discount; surcharge S the service charge.
            TClientDataSet &it = vendidos;
            it.First();
            const TValorExato D = valorTexto(it, "VRDESCOMANDA");
            const TValorExato Sacr = valorTexto(it, "VRTXSERVICO");
            TValorExato G;
            for (it.First(); !it.Eof(); it.Next())
                G += valor(it, "QTPRODCOMVEN") * valor(it, "VRPRECCOMVEN");
            const bool reparte = !G.IsZero();

            TValorExato somaD, somaS, ultD, ultS, ultDesc, ultBruto;
            TAliquota ultAliq;
            QString ultItem, ultFilial;
            int nr = 1;
            for (it.First(); !it.Eof(); it.Next(), ++nr) {
                const QString item = seq(nr, 3);
                const QString f = texto(it, "CDFILIAL");
                const QString produto = texto(it, "CDPRODUTO");
                const TValorExato q = valor(it, "QTPRODCOMVEN");
                const TValorExato preco = valor(it, "VRPRECCOMVEN");
                const TValorExato desc = valor(it, "VRDESCCOMVEN");
                const TValorExato bruto = q * preco;
                const TValorExato liquido = bruto.Trunc2() - desc;
                TValorExato d, s;
                if (reparte) {
                    d = (liquido * D / G).Trunc2();
                    s = (liquido * Sacr / G).Trunc2();
                }
                const TGrupo g = grupoProduto(*this, grupoPdv, f, produto);
                insere(*this, S("ITEMVENDA"),
                       {{S("CDFILIAL"), f}, {S("CDLOJA"), texto(it, "CDLOJAIT")},
                        {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), nrVenda}, {S("NRSEQUITVEND"), item},
                        {S("QTPRODVEND"), q.ToDouble()}, {S("VRUNITVEND"), preco.ToDouble()},
                        {S("VRUNITVENDCL"), QVariant()}, {S("CDPRODUTO"), produto},
                        {S("CDPRODPROMOCAO"), texto(it, "CDPRODPROMOCAO")},
                        {S("VRDESITVEND"), dinheiro((desc + d).Trunc2())}, {S("VRACRITVEND"), dinheiro(s)},
                        {S("CDORDALIQIMPR"), texto(it, "CDORDALIQIMPR")},
                        {S("VRALIQIMPR"), valor(it, "VRALIQIMPR").Trunc2().ToDouble()},
                        {S("CDGRUPPROD"), g.grupo}, {S("CDSUBGRPROD"), g.subgrupo},
                        {S("CDFISUBGRVND"), g.filialSubgrupo}, {S("CDFAMILISALD"), QVariant()}});
                somaD += d;
                somaS += s;
                const TAliquota a = aliquota(*this, f, produto);
                gravaImposto(*this, f, caixa, nrVenda, item, a,
                             (a.taxa * (bruto - (d - s)) / TValorExato(100)).Trunc2());
                ultItem = item;
                ultFilial = f;
                ultD = d;
                ultS = s;
                ultDesc = desc;
                ultBruto = bruto;
                ultAliq = a;
            }
            if (somaD != D || somaS != Sacr) {
                const TValorExato desconto = ultDesc + ultD - (somaD - D);
                const TValorExato acrescimo = ultS - (somaS - Sacr);
                const TParams chave = {{S("P_CDFILIAL"), ultFilial}, {S("P_CDCAIXA"), caixa},
                                       {S("P_NRSEQVENDA"), nrVenda}, {S("P_NRSEQUITVEND"), ultItem}};
                Exec(TSqlText("UPDATE ITEMVENDA SET VRDESITVEND = :P_VRDESITVEND, VRACRITVEND = :P_VRACRITVEND "
                              "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                              "AND NRSEQVENDA = :P_NRSEQVENDA AND NRSEQUITVEND = :P_NRSEQUITVEND"),
                     chave + TParams{{S("P_VRDESITVEND"), dinheiro(desconto.Trunc2())},
                                     {S("P_VRACRITVEND"), dinheiro(acrescimo.Trunc2())}});
                Exec(TSqlText("UPDATE ITVENDAIMPOS SET VRIMPOPRODIT = :P_VRIMPOPRODIT "
                              "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                              "AND NRSEQVENDA = :P_NRSEQVENDA AND NRSEQUITVEND = :P_NRSEQUITVEND "
                              "AND NRSEQITIMPOS = '001'"),
                     chave + TParams{{S("P_VRIMPOPRODIT"),
                                      dinheiro((ultAliq.taxa * (ultBruto - (desconto - acrescimo)) /
                                                TValorExato(100)).Trunc2())}});
            }
        }
        CommitTrans();
        return TServerResult::Value(nrVenda);
    } catch (const std::exception &e) {
        try { RollbackTrans(); } catch (...) {}
        return TServerResult::Error(ErroVenda(e));
    } catch (...) {
        try { RollbackTrans(); } catch (...) {}
        return ErrorResult();
    }
}

// ---------------------------------------------------------------------------
// Exported functions

TServerResult setConcluiFechamento(
    const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa, const QByteArray &cdsVendaCancelada,
    const QByteArray &cdsFamiliaSaldo, const QByteArray &cdsEmprestimoFam,
    const QByteArray &cdsItPromoComb, const QString &caixa, const QDateTime &aberturaCaixa,
    const QString &empresa, const QString &nrCupom, const QString &contCupom, const QString &filial,
    const QString &comanda, const QString &dsComanda, const QString &loja, const QString &mesa,
    const QString &vendaRest, const QString &sistema, const QString &vendaExt, const QString &pais,
    const QString &contadorGnf, const QString &serieEcf, int idTipoImpFis)
{
    return CallServer(&TrdmFuncoesGeral::setConcluiFechamento, cdsVenda, cdsMovCaixa,
                      cdsVendaCancelada, cdsFamiliaSaldo, cdsEmprestimoFam, cdsItPromoComb, caixa,
                      aberturaCaixa, empresa, nrCupom, contCupom, filial, comanda, dsComanda, loja,
                      mesa, vendaRest, sistema, vendaExt, pais, contadorGnf, serieEcf, idTipoImpFis);
}

TServerResult setGeraVendas(
    const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa, const QByteArray &cdsVendaCancelada,
    const QByteArray &cdsFamiliaSaldo, const QByteArray &cdsEmprestimoFam,
    const QByteArray &cdsItPromoComb, const QString &caixa, const QDateTime &aberturaCaixa,
    const QString &empresa, const QString &nrCupom, const QString &contCupom, const QString &mesa,
    const QString &comanda, const QString &dsComanda, const QString &vendaExt,
    const QString &sistema, const QString &pais, const QString &contadorGnf,
    const QString &serieEcf, int idTipoImpFis)
{
    return CallServer(&TrdmFuncoesGeral::setGeraVendas, cdsVenda, cdsMovCaixa, cdsVendaCancelada,
                      cdsFamiliaSaldo, cdsEmprestimoFam, cdsItPromoComb, caixa, aberturaCaixa,
                      empresa, nrCupom, contCupom, mesa, comanda, dsComanda, vendaExt, sistema, pais,
                      contadorGnf, serieEcf, idTipoImpFis);
}

TServerResult setStatusMesa(const QString &filial, const QString &loja, const QString &mesa,
                            const QString &status)
{
    return CallServer(&TrdmFuncoesGeral::setStatusMesa, filial, loja, mesa, status);
}

TServerResult setLimpaMesaComanda(const QString &filial, const QString &comanda,
                                  const QString &loja, const QString &vendaRest,
                                  const QString &mesa, const QString &sistema,
                                  const QString &transacao)
{
    return CallServer(&TrdmFuncoesGeral::setLimpaMesaComanda, filial, comanda, loja, vendaRest,
                      mesa, sistema, transacao);
}

TServerResult setCancelaVendas(const QByteArray &cdsVenda, const QByteArray &cdsVendaCancelada,
                               const QString &caixa, const QDateTime &aberturaCaixa,
                               const QString &empresa, const QString &nrCupom,
                               const QString &contCupom, const QString &mesa,
                               const QString &vendaExt)
{
    return CallServer(&TrdmFuncoesGeral::setCancelaVendas, cdsVenda, cdsVendaCancelada, caixa,
                      aberturaCaixa, empresa, nrCupom, contCupom, mesa, vendaExt);
}

TServerResult setCancelaCupom(const QByteArray &cdsVenda, const QByteArray &cdsVendaCancelada,
                              const QString &caixa, const QDateTime &aberturaCaixa,
                              const QString &empresa, const QString &nrCupom,
                              const QString &contCupom, const QString &mesa)
{
    return CallServer(&TrdmFuncoesGeral::setCancelaCupom, cdsVenda, cdsVendaCancelada, caixa,
                      aberturaCaixa, empresa, nrCupom, contCupom, mesa);
}

void EvoluiSaldo(const QString &cliente, const QString &consumidor, const QString &filial,
                 const QDateTime &dataInicio)
{
    CallServer(&TrdmFuncoesGeral::EvoluiSaldo, cliente, consumidor, filial, dataInicio);
}
