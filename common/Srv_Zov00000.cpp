/*
 * Writes a finished sale, held in client-dataset packets, into the sale, item, tax, cash-movement,
 * client-movement and consumer-statement tables. It also records cancelled sales, checks consumer
 * balances, credits purchases, keeps till counters and answers till queries. setConcluiFechamento
 * drives a sale: setGeraVendas loads the packets, draws the sale and movement numbers before
 * opening the transaction, writes everything and returns with the transaction still open.
 * setStatusMesa and setLimpaMesaComanda then free the table and tabs inside that transaction,
 * which is only then committed or rolled back. setValidaSaldoCons builds the family-loan packet
 * that setGeraVendas later writes, and TrdmAtualizaCache refreshes cache tables from staging
 * tables, reporting through boAtualiza whether anything changed.
 */
#include "common/Srv_Zov00000.h"

#include "common/SaleMoney.h"
#include "common/SalePackets.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "platform/Formatting.h"
#include "platform/Paths.h"
#include "runtime/Consiste.h"
#include "runtime/Dbgeralzov.h"
#include "runtime/Srv_registro.h"
#include "runtime/Zov_proximocodigo.h"
#include "runtime/Zov_quorvia.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

using TColunas = QList<QPair<QString, QVariant>>;

// Only this exact value of the transacao argument makes setLimpaMesaComanda open and commit a
// transaction of its own. Any other value, "N" included, runs its deletes inside the caller's
// transaction.
const QString kSim = QStringLiteral("S");

// Latin-1 conversion used for every table, field and parameter name below. The names are plain
// ASCII, so they stay as written.
QString S(const char *text) { return QString::fromLatin1(text); }

// Whole seconds: moments are keys (statement rows, consumer movements) and
// both engines must store the same value.
QDateTime agora()
{
    QDateTime t = QDateTime::currentDateTime();
    // Rebuilding the time from hour, minute and second drops the milliseconds and keeps the date,
    // so two calls within the same second return equal moments.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QDateTime semMilissegundos(const QDateTime &t)
{
    // An invalid moment, such as a null packet date, is passed through unchanged, so dataOuNulo
    // can still turn it into a null column.
    if (!t.isValid())
        return t;
    QDateTime r = t;
    r.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return r;
}

// Empty text binds as null, so optional codes such as the default client or cost centre are stored
// as NULL and not as an empty string.
QVariant textoOuNulo(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// An invalid moment binds as null instead of an invalid date-time value.
QVariant dataOuNulo(const QDateTime &t) { return t.isValid() ? QVariant(t) : QVariant(); }

// The same rule for a plain day.
QVariant diaOuNulo(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Binds an exact amount as a double. Any cutting to cents must be done by the caller first,
// because none is done here.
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
        // A null numeric field gives the default value, the same value the running sums start
        // from, so a missing quantity or price adds nothing.
        return f.IsNull() ? TValorExato() : TValorExato::FromDouble(f.AsFloat());
    }
}

// A number read from the database (NUMERIC may come as text or double).
TValorExato numeroDb(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // Drivers return NUMERIC either as text or as a number. Text goes through FromText so its
    // decimal digits are read as written and not through a double.
    if (v.typeId() == QMetaType::QString)
        return TValorExato::FromText(v.toString());
    return TValorExato::FromDouble(v.toDouble());
}

// Sequence keys are stored as fixed-width text through Ajusta. The widths used here are 3 for item
// and statement sequences, 6 for the receipt counter and 10 for cash-movement numbers.
QString seq(qint64 n, int width) { return Ajusta(QString::number(n), width); }

qint64 inteiro(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored. Empty or non-numeric text raises EConvertError, which aborts
    // the calling operation, so callers test for empty text first wherever empty is allowed.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
    return v;
}

// Loads a packet; an empty packet gives an inactive set with no rows.
void carrega(TClientDataSet &cds, const QByteArray &packet)
{
    // Closing leaves the set inactive, which temLinhas and linhas treat as no rows, so an absent
    // packet skips its whole section instead of failing.
    if (packet.isEmpty())
        cds.Close();
    else
        cds.SetData(packet);
}

// Both helpers accept an inactive set: temLinhas gives false and linhas gives 0. The number draws
// and loop guards rely on that.
bool temLinhas(const TClientDataSet &cds) { return cds.Active() && !cds.IsEmpty(); }

int linhas(const TClientDataSet &cds) { return cds.Active() ? cds.RecordCount() : 0; }

QString texto(const TClientDataSet &cds, const char *field)
{
    // FieldByName raises when the packet lacks the field, which ends the operation with that
    // error. campo, campoTexto and campoData further down are the forms that tolerate a missing
    // field.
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
    // Checking the text first means an empty or blank field yields the default value without being
    // parsed.
    if (f.AsString().trimmed().isEmpty())
        return {};
    return numero(f);
}

}  // namespace

// ---------------------------------------------------------------------------
// The state of one sale being written: packets, numbers and parameters.

struct TrdmFuncoesGeral::TVenda
{
    // The sold items. Once loaded, this set is indexed by NRVENDAREST so the items are read
    // account by account.
    TClientDataSet cdsGeraVenda{S("cdsGeraVenda")};
    // A second copy of the same item packet, with its own cursor and a case-insensitive tab index.
    // It is read only to count people once per tab.
    TClientDataSet cdsNrPessoas{S("cdsNrPessoas")};
    // The payments, indexed by change order and inclusion moment as set up in setGeraVendas.
    TClientDataSet cdsMovCaixa{S("cdsMovCaixa")};
    TClientDataSet cdsCancelamento{S("cdsCancelamento")};
    TClientDataSet cdsFamiliaSaldo{S("cdsFamiliaSaldo")};
    TClientDataSet cdsFamiliaEmp{S("cdsFamiliaEmp")};
    // Components of combined products. In the table-and-tab form its rows are deleted as they are
    // written.
    TClientDataSet cdsItPromoComb{S("cdsItPromoComb")};

    QString filial;       // of the first item row
    QString caixa;
    QDateTime abertura;
    // The sale number drawn from the numbering service; it keys every row this sale writes.
    QString nrVenda;
    // The movement number of the first payment in index order. Later payments take the following
    // numbers, one each.
    qint64 nrMovimento = 0;
    // The branch defaults from the first PARAVEND row; they stay empty when the branch has none.
    QString clientePadrao, ccustoPadrao, grupoPdv;
    // The operator who opened the till turn, passed to ATUALIZA_SALDO_CONS for each account
    // payment.
    QString operadorAbertura;
};

namespace {

void insere(TServerModule &m, const QString &tabela, const TColunas &colunas)
{
    // Column names go into the SQL text and values are bound under each column's own name. For
    // example, {{A,1},{B,x}} on table T gives INSERT INTO T (A,B) VALUES (:A,:B), with both lists
    // in the order given.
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
    // A branch without a point-of-sale group gets three nulls, and no query is run.
    if (grupoPdv.trimmed().isEmpty())
        return g;
    // Built once and reused by every call.
    static const TSqlText sql(
        "SELECT CDFILISUBGR, CDGRUPPROD, CDSUBGRPROD FROM PRSUBGRPROD "
        "WHERE CDFILISUBGR = :P_CDFILIAL AND CDGRUPPROD = :P_CDGRUPPROD AND CDPRODUTO = :P_CDPRODUTO "
        "ORDER BY CDSUBGRPROD");
    // The branch's own row is tried first, then the general row "P". Only the first row is read,
    // so within each try the lowest CDSUBGRPROD wins.
    for (const QString &f : {filial, QStringLiteral("P")}) {
        auto q = m.Open(sql, {{S("P_CDFILIAL"), f}, {S("P_CDGRUPPROD"), grupoPdv},
                              {S("P_CDPRODUTO"), produto}});
        if (!q->IsEmpty()) {
            // The group is filled only together with the subgroup, so either all three values are
            // set or all stay null.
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

// Takes the product's first tax row in CDIMPOSTO order. With no row the rate keeps its default and
// the codes stay empty, which gravaImposto stores as the default rate and null codes.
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
    // The rate is read through numeroDb, so a NUMERIC returned as text keeps its exact digits.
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
    // For treatment "A" only the discount share lowers the base; the surcharge share is left out.
    TValorExato base = bruto - d;
    if (a.tratamento != QLatin1String("A"))
        base += s;
    // Example with rate 10 and no shares: a gross of 100 gives 100 / 110 x 10 = 9.0909 when the
    // price includes the tax, and 100 / 100 x 10 = 10 when it does not.
    const TValorExato divisor = incluso ? a.taxa + TValorExato(100) : TValorExato(100);
    // Trunc2 cuts the digits past the cent instead of rounding, so 9.0909 and 9.099 both give
    // 9.09.
    return (base / divisor * a.taxa).Trunc2();
}

void gravaImposto(TServerModule &m, const QString &filial, const QString &caixa,
                  const QString &nrVenda, const QString &item, const TAliquota &a,
                  const TValorExato &valorImposto)
{
    // Each item gets exactly one tax row, with sequence "001". ajustaUltimoItem finds the last
    // item's tax through that fixed sequence.
    insere(m, S("ITVENDAIMPOS"),
           {{S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), nrVenda},
            {S("NRSEQUITVEND"), item}, {S("NRSEQITIMPOS"), S("001")},
            {S("CDIMPOSTO"), textoOuNulo(a.imposto)}, {S("CDIMPOSTOEX"), textoOuNulo(a.impostoEx)},
            {S("VRPEALPRODIT"), a.taxa.ToDouble()}, {S("VRIMPOPRODIT"), dinheiro(valorImposto)}});
}

// A sold line (QTPRODCOMVEN x VRPRECCOMVEN less VRDESCCOMVEN) with its shares
// of the sale discount D and surcharge S over the gross total G, each cut to
// cents; the last line later takes what the cutting left.
struct TLinhaRateada
{
    QString filial, produto;
    // bruto is the uncut quantity times price. d and s are the discount and surcharge shares, left
    // at their default when no spreading is done.
    TValorExato q, preco, desc, bruto, d, s;
};

TLinhaRateada rateiaLinha(const TClientDataSet &it, bool reparte, const TValorExato &D,
                          const TValorExato &Sacr, const TValorExato &G)
{
    TLinhaRateada l;
    l.filial = texto(it, "CDFILIAL");
    l.produto = texto(it, "CDPRODUTO");
    l.q = valor(it, "QTPRODCOMVEN");
    l.preco = valor(it, "VRPRECCOMVEN");
    l.desc = valor(it, "VRDESCCOMVEN");
    l.bruto = l.q * l.preco;
    // The share is the line's net value (gross cut to cents, less its own discount) over the gross
    // total G. Example: G = 30, D = 1 and three lines of net 10 give 10 x 1 / 30 = 0.3333, cut to
    // 0.33 per line, which leaves 0.01 for the last line.
    const TValorExato liquido = l.bruto.Trunc2() - l.desc;
    // Callers pass reparte as false when G is not usable as a divisor, so no division by G is done
    // then.
    if (reparte) {
        l.d = (liquido * D / G).Trunc2();
        l.s = (liquido * Sacr / G).Trunc2();
    }
    return l;
}

// The last item takes what cutting the shares left: its discount and
// surcharge are rewritten, and its tax line with them.
void ajustaUltimoItem(TServerModule &m, const QString &filial, const QString &caixa, const QString &nrVenda,
                      const QString &item, const TValorExato &desconto, const TValorExato &acrescimo,
                      const TValorExato &imposto)
{
    // Both updates use the same four-column key of the item written earlier in this transaction.
    const TParams chave = {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa},
                           {S("P_NRSEQVENDA"), nrVenda}, {S("P_NRSEQUITVEND"), item}};
    m.Exec(TSqlText("UPDATE ITEMVENDA SET VRDESITVEND = :P_VRDESITVEND, VRACRITVEND = :P_VRACRITVEND "
                    "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                    "AND NRSEQVENDA = :P_NRSEQVENDA AND NRSEQUITVEND = :P_NRSEQUITVEND"),
           chave + TParams{{S("P_VRDESITVEND"), dinheiro(desconto)}, {S("P_VRACRITVEND"), dinheiro(acrescimo)}});
    // The tax row is found by its fixed sequence "001", the only one gravaImposto writes.
    m.Exec(TSqlText("UPDATE ITVENDAIMPOS SET VRIMPOPRODIT = :P_VRIMPOPRODIT "
                    "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
                    "AND NRSEQVENDA = :P_NRSEQVENDA AND NRSEQUITVEND = :P_NRSEQUITVEND "
                    "AND NRSEQITIMPOS = '001'"),
           chave + TParams{{S("P_VRIMPOPRODIT"), dinheiro(imposto)}});
}

void lePARAVEND(TServerModule &m, const QString &filial, QString &cliente, QString &ccusto,
                QString &grupoPdv)
{
    // Only the first row in CDPARAVEND order counts, and only three of the selected columns are
    // read. Without a row the outputs keep whatever the caller passed in.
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
    // Finds the earliest statement moment of the consumer, which is where EvoluiSaldo starts
    // recomputing balances.
    const QVariant v = m.ReadValue(
        TSqlText("SELECT MIN(DTMOVEXTCONS) FROM EXTRATOCONS "
                 "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR"),
        {{S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor}});
    // No statement rows give an invalid moment, which EvoluiSaldo binds as null.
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
    // An absent or empty cancelled packet writes nothing.
    if (!temLinhas(cds))
        return;
    // Cancelled lines are numbered from 1 in their own sequence, separate from the item numbers of
    // the same sale.
    int nr = 1;
    for (cds.First(); !cds.Eof(); cds.Next(), ++nr) {
        const QString filial = texto(cds, "CDFILIAL");
        const QString produto = texto(cds, "CDPRODUTO");
        const TGrupo g = grupoProduto(m, grupoPdv, filial, produto);
        // The stored discount is the line's own discount cut to cents. Cancelled lines take no
        // share of the sale discount or surcharge.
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

// Cuts a double to two decimals through Consiste::Trunc2.
double TrdmFuncoesGeral::Trunc2(double value) { return Consiste::Trunc2(value); }

QStringList TrdmFuncoesGeral::SeparaComandas(const QString &lista)
{
    QStringList comandas;
    // Splits a list of tabs joined by underscores, trims each part, and drops empty parts and
    // repeats while keeping the order of first appearance. For example, "12_ 15__12" gives 12 and
    // 15.
    for (const QString &parte : lista.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QString c = parte.trimmed();
        if (!c.isEmpty() && !comandas.contains(c))
            comandas << c;
    }
    return comandas;
}

QString TrdmFuncoesGeral::ErroVenda(const std::exception &e) const
{
    // The platform Exception gives its Message(). Any other exception gives its what() text, read
    // in the local 8-bit encoding.
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

TServerResult TrdmFuncoesGeral::DesfazVenda(const std::exception *e)
{
    // A failing rollback is swallowed, so the error returned is the one that stopped the
    // operation. A null exception pointer gives the generic ErrorResult.
    try { RollbackTrans(); } catch (...) {}
    return e ? TServerResult::Error(ErroVenda(*e)) : ErrorResult();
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
    // setGeraVendas leaves its transaction open both on success and on failure. This method
    // commits or rolls it back, with the table and tab release inside the same transaction.
    try {
        // The folder is kept for the till's logs; this call writes nothing there.
        QDir().mkpath(DsDirCad() + QStringLiteral("Log"));

        const TServerResult venda = setGeraVendas(
            cdsVenda, cdsMovCaixa, cdsVendaCancelada, cdsFamiliaSaldo, cdsEmprestimoFam,
            cdsItPromoComb, caixa, aberturaCaixa, empresa, nrCupom, contCupom, mesa, comanda,
            dsComanda, vendaExt, sistema, pais, contadorGnf, serieEcf, idTipoImpFis);
        // setGeraVendas returns its errors without rolling back, so the rollback is done here
        // before the error is passed on.
        if (venda.IsError()) {
            RollbackTrans();
            return venda;
        }

        // For any system other than CMD, the table is set to state "D" together with every table
        // joined to it. Any result from that call that is not empty is treated as a failure and
        // undoes the whole sale.
        if (!mesa.isEmpty() && sistema != QLatin1String("CMD")) {
            const TServerResult r = setStatusMesa(filial, loja, mesa, QStringLiteral("D"));
            if (!r.IsEmpty()) {
                RollbackTrans();
                return r;
            }
        }
        if (!vendaRest.isEmpty() || !comanda.isEmpty()) {
            // Passing "N" keeps setLimpaMesaComanda from opening or committing its own
            // transaction. Its deletes of tabs and accounts therefore commit or roll back with the
            // sale.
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
        // Any exception, including one from the commit, ends in DesfazVenda, which rolls back and
        // reports the message.
        return DesfazVenda(&e);
    } catch (...) {
        return DesfazVenda(nullptr);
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
    // The sale state lives on the heap for the length of the call and is freed on every return
    // path.
    auto ctx = std::make_unique<TVenda>();
    TVenda &v = *ctx;
    v.caixa = caixa;
    v.abertura = aberturaCaixa;
    try {
        // Reading order: items by account (stable), payments by change order
        // and then latest first; the rest in packet order.
        carrega(v.cdsGeraVenda, cdsVenda);
        // The same bytes are loaded twice so the people count can walk tab order while the item
        // loop keeps its own account order.
        carrega(v.cdsNrPessoas, cdsVenda);
        carrega(v.cdsMovCaixa, cdsMovCaixa);
        carrega(v.cdsCancelamento, cdsVendaCancelada);
        carrega(v.cdsFamiliaSaldo, cdsFamiliaSaldo);
        carrega(v.cdsFamiliaEmp, cdsEmprestimoFam);
        carrega(v.cdsItPromoComb, cdsItPromoComb);
        // Indexes are added only to active sets, so an absent item packet leaves both copies
        // inactive.
        if (v.cdsGeraVenda.Active()) {
            v.cdsGeraVenda.AddIndex(S("idxVendaRest"), S("NRVENDAREST"));
            v.cdsGeraVenda.SetIndexName(S("idxVendaRest"));
            v.cdsGeraVenda.First();
            // The index is case-insensitive to match the people count's comparison, so tabs that
            // differ only in case are adjacent and counted once.
            v.cdsNrPessoas.AddIndex(S("idxNrComanda"), S("NRCOMANDA"), ixCaseInsensitive);
            v.cdsNrPessoas.SetIndexName(S("idxNrComanda"));
        }
        if (v.cdsMovCaixa.Active()) {
            // A named index over change order and then inclusion moment, with DTHRINCMOV as its
            // descending field.
            v.cdsMovCaixa.AddIndex(S("idxNRORDTROCO"), S("NRORDTROCO;DTHRINCMOV"), {},
                                   S("DTHRINCMOV"));
            v.cdsMovCaixa.SetIndexName(S("idxNRORDTROCO"));
        }
    } catch (const std::exception &e) {
        // A packet that fails to load stops the sale before any number is drawn or any transaction
        // is opened.
        return TServerResult::Error(ErroVenda(e));
    }

    const bool temItens = temLinhas(v.cdsGeraVenda);
    if (!temItens) {
        // Nothing to write and nothing to number; the caller still frees
        // the table inside this transaction.
        try {
            StartTrans();
        } catch (const std::exception &e) {
            // If the transaction cannot be opened, the error is returned and the caller rolls
            // back.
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
        // One sale number is drawn for the branch of the first item row.
        v.nrVenda = numeracao.PrxPedidoVenda(v.filial, caixa, 1, QString());
        // The block of movement numbers is drawn only when there are payments, sized to their
        // count. inteiro raises on a non-numeric answer, which stops the sale before the
        // transaction.
        if (nrPagamentos > 0)
            v.nrMovimento =
                inteiro(numeracao.PrxMovCaixa(v.filial, caixa, aberturaCaixa, nrPagamentos, QString()));
    } catch (const std::exception &e) {
        return ErrorResult(e);
    }

    try {
        // Read before the transaction starts: the branch's default client, cost centre and
        // point-of-sale group.
        lePARAVEND(*this, v.filial, v.clientePadrao, v.ccustoPadrao, v.grupoPdv);
        // The opening operator of this till turn; a missing turn gives an empty operator.
        v.operadorAbertura =
            ReadValue(TSqlText("SELECT CDOPERABER FROM TURCAIXA WHERE CDFILIAL = :P_CDFILIAL "
                               "AND CDCAIXA = :P_CDCAIXA AND DTABERCAIX = :P_DTABERCAIX"),
                      {{S("P_CDFILIAL"), v.filial}, {S("P_CDCAIXA"), caixa},
                       {S("P_DTABERCAIX"), aberturaCaixa}})
                .toString();

        // The consumer payment: the first with a client or consumer, else the last.
        TBookmark consumidorBm = 0;
        // In index order, the first payment carrying a client or consumer code wins. A bookmark of
        // 0 means none was found, and then the last payment in index order is taken.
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

        // From here every row is written inside one transaction, which stays open when this method
        // returns.
        StartTrans();

        // People: once per distinct tab, in tab order.
        int pessoas = 0;
        {
            QString anterior;
            TClientDataSet &np = v.cdsNrPessoas;
            for (np.First(); !np.Eof(); np.Next()) {
                const QString c = texto(np, "NRCOMANDA");
                // A new tab starts whenever the tab number changes. With tabs A(2), A(2), B(3) in
                // index order the total is 2 + 3 = 5. An empty people field adds nothing, and
                // non-numeric text raises.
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
        // Sale-wide fields such as seller, operator, store and service charge are read from the
        // first item row.
        it.First();
        QString cliPag, consPag, ccusPag, tipoMovPag;
        QDateTime dtPag;
        QDate dtMovPag;
        // The header's client, consumer, cost centre, movement type and dates come from the chosen
        // consumer payment. With no payments they stay empty and the dates stay invalid, so they
        // bind as null.
        if (consumidorBm) {
            mc.GotoBookmark(consumidorBm);
            cliPag = texto(mc, "CDCLIENTE");
            consPag = texto(mc, "CDCONSUMIDOR");
            ccusPag = texto(mc, "CDCCUSCLIE");
            tipoMovPag = texto(mc, "IDTIPOMOVIVE");
            dtPag = mc.FieldByName(S("DTHRINCMOV")).AsDateTime();
            dtMovPag = mc.FieldByName(S("DTMOVIMCAIXA")).AsDateTime().date();
        }
        // Cost centre: the payment's own when it has one, otherwise the branch default but only
        // when the payment has no client. A client without a cost centre gets null.
        QVariant ccusto;
        if (!ccusPag.isEmpty())
            ccusto = ccusPag;
        else if (cliPag.isEmpty())
            ccusto = textoOuNulo(v.ccustoPadrao);
        // A table passes the list of its tabs; the header holds one tab
        // number, so it keeps the first.
        const QString comandaVenda = SeparaComandas(comanda).value(0);
        // Printer model 16 puts the service charge on the header and treats prices as
        // tax-inclusive.
        const bool modelo16 = idTipoImpFis == 16;
        // The service charge is cut to cents once here and used both on the header and in the
        // surcharge to spread.
        const TValorExato taxaServico = valorTexto(it, "VRTXSERVICO").Trunc2();
        // VRDESCVENDA is 0 because the sale discount is spread over the items. The people count is
        // written only for a table sale (empty text otherwise), and IDVENDEBCONS is "S" only when
        // the consumer payment's movement type is "T".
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
        // The surcharge to spread is the service charge plus the tab surcharge, each cut to cents.
        const TValorExato Sacr = taxaServico + valorTexto(it, "VRACRCOMANDA").Trunc2();
        TValorExato G, C;
        // G and C are sums of uncut quantity x price and uncut quantity x client price over every
        // item line.
        for (it.First(); !it.Eof(); it.Next()) {
            const TValorExato q = valor(it, "QTPRODCOMVEN");
            G += q * valor(it, "VRPRECCOMVEN");
            C += q * valor(it, "VRUNITVENDCL");
        }

        // Cancelled lines are written before the items, using the cancelled layout's tax fields.
        gravaCancelados(*this, v.cdsCancelamento, caixa, v.nrVenda, v.grupoPdv, "VRALIQIMPRIC",
                        "CDORDALIQIMPRIC");

        // Items, with their shares of the sale discount and surcharge.
        const bool mesaComanda = sistema == QLatin1String("CMD") || sistema == QLatin1String("RES");
        const bool incluso = pais == QLatin1String("01") || pais == QLatin1String("02") ||
                             pais == QLatin1String("03") || modelo16;
        // Shares are spread only when the gross total, rounded to cents, is above zero. Otherwise
        // every d and s stays at the default, and the remainder step gives the whole of D and S to
        // the last item.
        const bool reparte = G.Round2() > TValorExato();
        TValorExato somaD, somaS, ultD, ultS, ultDesc, ultBruto;
        TAliquota ultAliq;
        QString ultItem, ultFilial;
        TClientDataSet &est = v.cdsItPromoComb;
        int nrItem = 1;
        for (it.First(); !it.Eof(); it.Next(), ++nrItem) {
            const QString item = seq(nrItem, 3);
            // The names are bound in the field order of TLinhaRateada.
            const auto [filial, produto, q, preco, desc, bruto, d, s] = rateiaLinha(it, reparte, D, Sacr, G);
            const TGrupo g = grupoProduto(*this, v.grupoPdv, filial, produto);
            // VRDESITVEND holds the line's own discount cut to cents plus its share d. On model 16
            // the item surcharge column is written as 0.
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
            // Running sums of the cut shares; their gap from D and S is the remainder handled
            // after the loop.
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
                    // A matching row is deleted, which moves the cursor to the following row, so
                    // Next is called only when the row is kept. Each component is therefore
                    // written for the first item line it matches.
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
                    // Counter-sale components of this line share its NRSEQ. Rows of one product
                    // are merged by summing quantity and discount and keeping the first row's
                    // price, so two rows of product X with quantities 1 and 2 give one row of
                    // quantity 3.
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
            // The tax uses the line's uncut gross and its cut shares.
            gravaImposto(*this, filial, caixa, v.nrVenda, item, a, impostoItem(a, bruto, d, s, incluso));

            // The last line's values are kept for the remainder step.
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
            // Example: D = 1.00 and three shares of 0.33 give somaD = 0.99, so the last share of
            // 0.33 becomes 0.33 - (0.99 - 1.00) = 0.34.
            const TValorExato dFinal = ultD - (somaD - D);
            const TValorExato sFinal = ultS - (somaS - Sacr);
            // The last item's discount and surcharge are overwritten, and its tax is recomputed
            // from its gross with the final shares.
            ajustaUltimoItem(*this, ultFilial, caixa, v.nrVenda, ultItem, (ultDesc + dFinal).Trunc2(),
                             sFinal.Trunc2(), impostoItem(ultAliq, ultBruto, dFinal, sFinal, incluso));
        }

        // Payments. The client share C is taken from the consumer-account
        // ("A") payments only, split evenly; the last one takes what the
        // cutting left, so the movements add up to the payments.
        const TValorExato Ccli = C.Trunc2();
        int nrContas = 0;
        // Account ("A") payments are counted first, because the last of them takes the remainder.
        for (mc.First(); !mc.Eof(); mc.Next())
            if (texto(mc, "IDTIPORECE") == QLatin1String("A"))
                ++nrContas;
        // Example: C = 10.00 over three account payments gives 3.33 each, and the third takes
        // 10.00 - 6.66 = 3.34. With no account payment the share keeps its default and the loop
        // writes no client movement.
        const TValorExato parteCli = nrContas > 0 ? (Ccli / TValorExato(nrContas)).Trunc2() : TValorExato();
        TValorExato parteDada;
        int contaAtual = 0;
        QString movUltimaConta;
        qint64 nrMov = v.nrMovimento;
        // Movement numbers run on from the number drawn before the transaction, one per payment.
        for (mc.First(); !mc.Eof(); mc.Next(), ++nrMov) {
            const QString nrMovTexto = seq(nrMov, 10);
            const QString classe = texto(mc, "IDTIPORECE");
            const QString tipoMov = texto(mc, "IDTIPOMOVIVE");
            const QDate dtMov = mc.FieldByName(S("DTMOVIMCAIXA")).AsDateTime().date();
            QString serieDoc, seqDoc;
            // A payment of class "7" and type "S" on a sale with a receipt number also gets a
            // non-fiscal document. Its sequence is drawn for serieEcf, both values go onto the
            // movement, and the document's COO is the receipt number plus one, six wide.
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
            // The movement's client falls back to the branch default when the payment has none.
            // Series and sequence stay empty unless a document was issued above.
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
                // The last account payment takes whatever the even shares left of Ccli.
                const TValorExato parte = contaAtual == nrContas ? Ccli - parteDada : parteCli;
                parteDada += parte;
                const QString consumidor = texto(mc, "CDCONSUMIDOR");
                // The client movement is the payment less the client's share, because the share is
                // booked separately after the loop.
                const TValorExato movimento = valor(mc, "VRMOVIVEND") - parte;
                TdtmZovProxCodigo numeracao;
                // Each account payment draws its own client-movement number for the payment's
                // client.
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
                // The consumer's balance is then recomputed by ATUALIZA_SALDO_CONS from today's
                // midnight, with the turn's opening operator.
                TParameters p;
                p.SetValue(S("P_CDFILIAL"), v.filial);
                p.SetValue(S("P_CDCLIENTE"), cliente);
                p.SetValue(S("P_CDCONSUMIDOR"), consumidor);
                p.SetValue(S("P_DATA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
                p.SetValue(S("P_OPERADOR"), v.operadorAbertura);
                ExecProc(S("ATUALIZA_SALDO_CONS"), p);
                // Keeps the last account movement number, which the client-share row below reuses.
                movUltimaConta = nrMovTexto;
            }
        }

        // The client's own share, on the first payment when it is an account payment.
        if (Ccli > TValorExato() && nrPagamentos > 0) {
            // The client's share row is written only when the share is positive and the first
            // payment in index order is an account payment. It carries an empty consumer and
            // points at the last account movement.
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
        // Loan rows come from the packet built by setValidaSaldoCons, which leaves the sale number
        // empty, so it is stamped here. The client and consumer of the last row drive the balance
        // recomputation.
        if (temLinhas(emp)) {
            QString cliente, consumidor;
            for (emp.First(); !emp.Eof(); emp.Next()) {
                cliente = texto(emp, "CDCLIENTE");
                consumidor = texto(emp, "CDCONSUMIDOR");
                // The moment is stored without milliseconds so it matches the whole-second moments
                // used as statement keys.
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
        // Spent families are booked against the first payment of class "9", or the first payment
        // when there is none. Without payments, client and consumer stay empty.
        if (temLinhas(fam)) {
            // One moment is used for every family row of this sale, and the sequence is counted
            // per family at that moment.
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
                // The next sequence at moment t; when no row is stored yet this gives 1, written
                // as seq(1, 3).
                const qint64 proxima = (maior.isNull() ? 0 : inteiro(maior.toString())) + 1;
                // The movement carries the amount spent and the statement balance carries its
                // negative, both cut to cents.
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

        // The sale number is returned with the transaction still open.
        return TServerResult::Value(v.nrVenda);
    } catch (const std::exception &e) {
        // Errors are returned without a rollback; setConcluiFechamento undoes them.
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
    // Runs ATUALIZA_SALDO_CONS_FKB once for each family the branch uses, in family-code order,
    // with the start moment bound as null when it is invalid.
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
        // Sets the state of the table and of every table that shares a MESAJUNCAO join group with
        // it. A table in no group is updated alone.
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
    // An empty list issues no statement, since an SQL IN list cannot be empty.
    if (comandas.isEmpty())
        return;
    TParams params{{S("P_CDFILIAL"), filial}};
    QStringList marcas;
    // One bound marker per tab, so tab numbers are matched whole and never as parts of longer
    // numbers.
    for (int i = 0; i < comandas.size(); ++i) {
        const QString nome = QStringLiteral("P_NRCOMANDA%1").arg(i);
        marcas << QLatin1Char(':') + nome;
        params << TParam{nome, comandas[i]};
    }
    const QString onde = QStringLiteral(" WHERE CDFILIAL = :P_CDFILIAL AND NRCOMANDA IN (%1)")
                             .arg(marcas.join(QLatin1Char(',')));
    // The two item tables are cleared before COMANDAVEN, always in this order.
    for (const char *tabela : {"ITCOMANDAEST", "ITCOMANDAVEN", "COMANDAVEN"})
        m.Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabela) + onde, params);
}

void apagaVendaRest(TServerModule &m, const QString &filial, const QString &vendaRest)
{
    // Deletes the branch's restaurant account with that number.
    m.Exec(TSqlText("DELETE FROM VENDAREST WHERE CDFILIAL = :P_CDFILIAL AND NRVENDAREST = :P_NRVENDAREST"),
           {{S("P_CDFILIAL"), filial}, {S("P_NRVENDAREST"), vendaRest}});
}

}  // namespace

TServerResult TrdmFuncoesGeral::setLimpaMesaComanda(const QString &filial, const QString &comanda,
                                                    const QString &loja, const QString &vendaRest,
                                                    const QString &mesa, const QString &sistema,
                                                    const QString &transacao)
{
    // Only "S" makes this call own its transaction; otherwise the caller's transaction holds the
    // deletes.
    const bool propria = transacao == kSim;
    try {
        if (propria)
            StartTrans();
        const QStringList comandas = SeparaComandas(comanda);

        // Tab systems also clear the tabs joined into the given ones. Each distinct non-empty
        // description of the given tabs is looked up as DSCOMANDAPRI, and those tabs are deleted
        // with their restaurant accounts before the given tabs and account.
        if (sistema == QLatin1String("CMD")) {
            // Tabs joined into the given one carry its description as their principal.
            QStringList descricoes;
            // With no tab list, the description query is not run.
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
            // Each joined tab is deleted on its own, through apagaComandas with a one-item list.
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
            // The other open accounts of the table's join groups that have a "RES" tab are read
            // first, before any delete. Then the given tabs and account are deleted, and then
            // those accounts' VENDAREST rows.
            apagaComandas(*this, filial, comandas);
            apagaVendaRest(*this, filial, vendaRest);
            // Only the VENDAREST rows of the other accounts are deleted here, not their tabs.
            for (outras->First(); !outras->Eof(); outras->Next())
                apagaVendaRest(*this, outras->FieldByName(S("CDFILIAL")).toString(),
                               outras->FieldByName(S("NRVENDAREST")).toString());
            // Every group holding the table goes.
            auto grupos = Open(TSqlText("SELECT DISTINCT J.NRJUNMESA FROM JUNCAOMESA J JOIN MESAJUNCAO M "
                                        "ON M.CDFILIAL = J.CDFILIAL AND M.CDLOJA = J.CDLOJA "
                                        "AND M.NRJUNMESA = J.NRJUNMESA WHERE J.CDFILIAL = :P_CDFILIAL "
                                        "AND J.CDLOJA = :P_CDLOJA AND M.NRMESA = :P_NRMESA"),
                               {{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}, {S("P_NRMESA"), mesa}});
            // Each join group containing the table is dissolved: its member rows first, then the
            // group row.
            for (grupos->First(); !grupos->Eof(); grupos->Next()) {
                const TParams p{{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja},
                                {S("P_NRJUNMESA"), grupos->FieldByName(S("NRJUNMESA"))}};
                Exec(TSqlText("DELETE FROM MESAJUNCAO WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA "
                              "AND NRJUNMESA = :P_NRJUNMESA"), p);
                Exec(TSqlText("DELETE FROM JUNCAOMESA WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA "
                              "AND NRJUNMESA = :P_NRJUNMESA"), p);
            }
        }
        // A transaction owned by the caller is left for the caller to commit.
        if (propria)
            CommitTrans();
        return TServerResult::Ok();
    } catch (const std::exception &e) {
        // Only an own transaction is rolled back here; otherwise the error goes back to the
        // caller, which undoes its own transaction.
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
    // Records a cancelled sale (situation "C") from the sold and cancelled packets, with no
    // payments, no tax rows and no spreading.
    TClientDataSet vendidos(S("cdsGeraVenda")), cancelados(S("cdsCancelamento"));
    QString nrVenda;
    try {
        carrega(vendidos, cdsVenda);
        carrega(cancelados, cdsVendaCancelada);
        // Two empty packets record nothing and draw no number.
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
        // The sale number is drawn with the "SRV" argument, before the transaction.
        nrVenda = numeracao.PrxPedidoVenda(filial, caixa, 1, QStringLiteral("SRV"));
    } catch (const std::exception &e) {
        return ErrorResult(e);
    }
    try {
        QString cliente, ccusto, grupoPdv;
        // The branch defaults are read before the transaction opens.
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
                // Sold lines keep their own discount uncut, with no surcharge and no balance
                // family.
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
        return DesfazVenda(&e);
    } catch (...) {
        return DesfazVenda(nullptr);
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
    // The opening moment is stored without milliseconds.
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
        // The number is drawn before the transaction, so a failure returns without leaving one
        // open.
        nrVenda = numeracao.PrxPedidoVenda(filial, caixa, 1, QString());
    } catch (const std::exception &e) {
        return ErrorResult(e);
    }
    try {
        // Unlike setCancelaVendas, the transaction opens before the branch defaults are read.
        StartTrans();
        QString cliente, ccusto, grupoPdv;
        lePARAVEND(*this, filial, cliente, ccusto, grupoPdv);
        const bool soCancelados = !temLinhas(vendidos);
        TClientDataSet &cabeca = soCancelados ? cancelados : vendidos;
        cabeca.First();
        const QDateTime t = agora();
        QDateTime dtVenda = t;
        QDate dtEntrada = QDate::currentDate();
        // With sold lines, the sale moment and entry day come from the first line's DTINCLUSAO.
        // With cancelled lines only, both are the current moment.
        if (!soCancelados) {
            dtVenda = cabeca.FieldByName(S("DTINCLUSAO")).AsDateTime();
            dtEntrada = dtVenda.date();
        }
        // The service charge column is null for a sale of cancelled lines only, and 0 otherwise.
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
            // Here D and S are used as read, without the cut to cents that setGeraVendas applies.
            const TValorExato D = valorTexto(it, "VRDESCOMANDA");
            const TValorExato Sacr = valorTexto(it, "VRTXSERVICO");
            TValorExato G;
            for (it.First(); !it.Eof(); it.Next())
                G += valor(it, "QTPRODCOMVEN") * valor(it, "VRPRECCOMVEN");
            // Spreading runs for any non-zero gross total, negative ones included.
            const bool reparte = !G.IsZero();

            TValorExato somaD, somaS, ultD, ultS, ultDesc, ultBruto;
            TAliquota ultAliq;
            QString ultItem, ultFilial;
            int nr = 1;
            for (it.First(); !it.Eof(); it.Next(), ++nr) {
                const QString item = seq(nr, 3);
                const auto [f, produto, q, preco, desc, bruto, d, s] = rateiaLinha(it, reparte, D, Sacr, G);
                const TGrupo g = grupoProduto(*this, grupoPdv, f, produto);
                // VRUNITVENDCL is stored as null here, and the discount is the line's own discount
                // plus its share, cut to cents.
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
                // This tax is rate x (gross - d + s) / 100, with no tax-inclusive or treatment
                // case. Example: rate 10, gross 50, d 1 and s 2 give 10 x 51 / 100 = 5.10.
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
                // The remainder discount adds the line's own discount before the cut: own 0.50,
                // share 0.33 and a shortfall of 0.01 give 0.84.
                const TValorExato desconto = ultDesc + ultD - (somaD - D);
                const TValorExato acrescimo = ultS - (somaS - Sacr);
                // The last item's tax is recomputed from its gross with the final discount and
                // surcharge.
                ajustaUltimoItem(*this, ultFilial, caixa, nrVenda, ultItem, desconto.Trunc2(), acrescimo.Trunc2(),
                                 (ultAliq.taxa * (ultBruto - (desconto - acrescimo)) / TValorExato(100)).Trunc2());
            }
        }
        CommitTrans();
        return TServerResult::Value(nrVenda);
    } catch (const std::exception &e) {
        return DesfazVenda(&e);
    } catch (...) {
        return DesfazVenda(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Consumer balances: the check of a consumer sale and the loans between
// balance families

namespace {

// Rounds to cents through Consiste::RoundDec; every comparison in the balance checks goes through
// it.
double r2(double v) { return Consiste::RoundDec(v, 2); }

// The database number through numeroDb, as a double.
double numDb(const QVariant &v) { return numeroDb(v).ToDouble(); }

// A packet field that some screens leave out of their packets: null then.
QVariant campo(const TClientDataSet &cds, const char *field)
{
    const TField *f = cds.FindField(QString::fromLatin1(field));
    return (f == nullptr || f->IsNull()) ? QVariant() : f->Value();
}

QString campoTexto(const TClientDataSet &cds, const char *field)
{
    // A field missing from the packet gives empty text.
    const TField *f = cds.FindField(QString::fromLatin1(field));
    return f == nullptr ? QString() : f->AsString();
}

QVariant campoData(const TClientDataSet &cds, const char *field)
{
    const TField *f = cds.FindField(QString::fromLatin1(field));
    // A missing or null date field binds as null.
    if (f == nullptr || f->IsNull())
        return {};
    return dataOuNulo(f->AsDateTime());
}

// Throws the refusal text as an Exception. Nothing in setValidaSaldoCons catches it, so the first
// failed check ends the validation.
[[noreturn]] void recusa(const QString &texto) { throw Exception(texto); }

// Largest statement sequence stored for the consumer, family and moment.
qint64 maiorSequenciaExtrato(TServerModule &m, const QString &cliente, const QString &consumidor,
                             const QString &familia, const QDateTime &quando)
{
    const QVariant maior = m.ReadValue(
        TSqlText("SELECT MAX(NRSEQMOVEXT) FROM EXTRATOCONS WHERE CDCLIENTE = :P_CDCLIENTE "
                 "AND CDCONSUMIDOR = :P_CDCONSUMIDOR AND CDFAMILISALD = :P_CDFAMILISALD "
                 "AND DTMOVEXTCONS = :P_DTMOVEXTCONS"),
        {{S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor},
         {S("P_CDFAMILISALD"), familia}, {S("P_DTMOVEXTCONS"), quando}});
    // No row, or a blank maximum, counts as 0, so the first sequence is 1.
    return maior.isNull() || maior.toString().trimmed().isEmpty() ? 0 : inteiro(maior.toString());
}

}  // namespace

// What one validation reads once and the loans it builds.
struct TrdmFuncoesGeral::TSaldos
{
    struct TFamilia  // FAMSALDOFILI of the branch
    {
        // The family's priority order, as text; families are sorted by it.
        QString ordem;
        QVariant limite;  // VRCONSDIAFAM, null when not set
        // The family's negative-balance flag, trimmed; empty means not set.
        QString negativo;
    };
    struct TRestricao  // RALIMENT of the consumer
    {
        QVariant limite;  // VRCONSDIARAL
        QString negativo;
    };
    struct TEmprestimo
    {
        QString familia;
        QDateTime quando;
        qint64 sequencia = 0;
        QString tipo;  // "D" lender, "C" borrower
        // The amount moved, which is the same for the debit and the credit of one loan.
        double valor = 0;
        // The statement balance after the loan: the family's stored balance less the amount for a
        // debit, or plus it for a credit, rounded to cents.
        double saldo = 0;
    };

    // The credit checks ERRO_4 and ERRO_5 apply only when this is "S". An inactive or missing
    // consumer leaves it empty.
    QString verificaCredito;          // IDVERSALDCON
    QVariant maxCredito, limCredito;  // VRMAXCREDCONS, VRLIMCREDCONS
    QHash<QString, TFamilia> familias;
    QStringList ordem;                // the branch's families by priority order
    QHash<QString, TRestricao> restricoes;
    QHash<QString, double> saldos;    // SALDOCONS rows only
    QHash<QString, QString> nomes;
    QHash<QString, double> gastoHoje; // families with sale rows today
    // This sale's amount per family, summed over repeated rows.
    QHash<QString, double> gastoVenda;
    // The receipt type stamped on every loan row.
    QString tipoReceTransf;
    // The loans of this call in creation order, each a debit followed by its credit.
    std::vector<TEmprestimo> emprestimos;

    QString Rotulo(const QString &familia) const
    {
        // An unknown family gets an empty name after the code.
        return familia + QStringLiteral(" - ") + nomes.value(familia);
    }
    double Saldo(const QString &familia) const { return saldos.value(familia, 0.0); }
    double Gasto(const QString &familia) const
    {
        const double s = gastoHoje.value(familia, 0.0);
        // Net spending today that rounds to zero or below counts as 0: sales of 5 and credits of 8
        // give -3, which counts as 0.
        return r2(s) > 0 ? s : 0.0;
    }
    // The negative-balance permission: the consumer's own row first.
    QString Negativo(const QString &familia) const
    {
        const auto r = restricoes.constFind(familia);
        if (r != restricoes.constEnd() && !r->negativo.isEmpty())
            return r->negativo;
        const auto f = familias.constFind(familia);
        // When no permission is set anywhere, the family may not go negative ("N").
        return f != familias.constEnd() && !f->negativo.isEmpty() ? f->negativo : S("N");
    }
    // The daily limit: the row that sets it (consumer's first), whether that
    // row has the limit set, and its value when above zero.
    bool Limite(const QString &familia, bool &definido, double &limite) const
    {
        QVariant v;
        const auto r = restricoes.constFind(familia);
        // A consumer row wins even when its own limit is null, in which case the family's limit is
        // not used.
        if (r != restricoes.constEnd())
            v = r->limite;
        else if (familias.contains(familia))
            v = familias.value(familia).limite;
        else
            return false;
        definido = !v.isNull();
        // A set limit of zero or below gives 0, which the callers refuse with ERRO_3.
        limite = definido && numDb(v) > 0 ? numDb(v) : 0.0;
        return true;
    }
    QString Erro(const char *codigo, const QString &familia, double limite, double gasto,
                 double terceiro) const
    {
        // The refusal text: code, family label, then limit, spending and a third amount, separated
        // by "@@", "==" and "@@", each number written by FloatToStr.
        return QString::fromLatin1(codigo) + QLatin1Char(' ') + Rotulo(familia) + S("@@") +
               FloatToStr(limite) + S("==") + FloatToStr(gasto) + S("@@") + FloatToStr(terceiro);
    }
    // The next sequence over the stored rows and the loans of this call.
    qint64 ProximaSequencia(TServerModule &m, const QString &cliente, const QString &consumidor,
                            const QString &familia, const QDateTime &quando) const
    {
        qint64 maior = maiorSequenciaExtrato(m, cliente, consumidor, familia, quando);
        // Loans built earlier in this call are not stored yet, so their sequences at the same
        // moment and family are counted too.
        for (const TEmprestimo &e : emprestimos)
            if (e.familia == familia && e.quando == quando)
                maior = std::max(maior, e.sequencia);
        return maior + 1;
    }
};

// Checks a consumer sale against daily limits and balances, and returns the family loans that
// cover it as a packet in the family-loan layout. It writes nothing to the database. The reads
// below are each done once, then every sale row is checked, and any failed check throws.
TServerResult TrdmFuncoesGeral::setValidaSaldoCons(const QString &filial, const QString &caixa,
                                                   const QString &cliente,
                                                   const QString &consumidor,
                                                   const QByteArray &gastos,
                                                   const QDateTime &aberturaCaixa)
{
    TSaldos s;
    const TParams doConsumidor{{S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor}};

    {
        // Only an active consumer (situation "1") is read.
        auto q = Open(TSqlText("SELECT IDVERSALDCON, VRMAXCREDCONS, VRLIMCREDCONS FROM CONSUMIDOR "
                               "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR "
                               "AND IDSITCONSUMI = '1'"),
                      doConsumidor);
        if (!q->IsEmpty()) {
            s.verificaCredito = q->FieldByName(S("IDVERSALDCON")).toString();
            s.maxCredito = q->FieldByName(S("VRMAXCREDCONS"));
            s.limCredito = q->FieldByName(S("VRLIMCREDCONS"));
        }
    }
    {
        // All family names, for the labels in refusal texts.
        auto q = Open(TSqlText("SELECT CDFAMILISALD, NMFAMILISALD FROM FAMILIASALDO"));
        for (q->First(); !q->Eof(); q->Next())
            s.nomes.insert(q->FieldByName(S("CDFAMILISALD")).toString(),
                           q->FieldByName(S("NMFAMILISALD")).toString());
    }
    {
        auto q = Open(TSqlText("SELECT CDFAMILISALD, VRSALDCONFAM FROM SALDOCONS "
                               "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR"),
                      doConsumidor);
        for (q->First(); !q->Eof(); q->Next())
            s.saldos.insert(q->FieldByName(S("CDFAMILISALD")).toString(),
                            numDb(q->FieldByName(S("VRSALDCONFAM"))));
    }
    {
        // The consumer's restrictions at this branch, keyed by family.
        auto q = Open(TSqlText("SELECT CDFAMILISALD, VRCONSDIARAL, IDSALDNEGRAL FROM RALIMENT "
                               "WHERE CDFILIAL = :P_CDFILIAL AND CDCLIENTE = :P_CDCLIENTE "
                               "AND CDCONSUMIDOR = :P_CDCONSUMIDOR"),
                      TParams(doConsumidor) << TParam{S("P_CDFILIAL"), filial});
        for (q->First(); !q->Eof(); q->Next())
            s.restricoes.insert(q->FieldByName(S("CDFAMILISALD")).toString(),
                                {q->FieldByName(S("VRCONSDIARAL")),
                                 q->FieldByName(S("IDSALDNEGRAL")).toString().trimmed()});
    }
    {
        // The branch's families; their priority order decides which family can lend to which.
        auto q = Open(TSqlText("SELECT CDFAMILISALD, NRORDAPRSALD, VRCONSDIAFAM, IDSALDNEGFAM "
                               "FROM FAMSALDOFILI WHERE CDFILIAL = :P_CDFILIAL"),
                      {{S("P_CDFILIAL"), filial}});
        for (q->First(); !q->Eof(); q->Next()) {
            const QString f = q->FieldByName(S("CDFAMILISALD")).toString();
            s.familias.insert(f, {q->FieldByName(S("NRORDAPRSALD")).toString(),
                                  q->FieldByName(S("VRCONSDIAFAM")),
                                  q->FieldByName(S("IDSALDNEGFAM")).toString().trimmed()});
            s.ordem << f;
        }
        // Sorted by the priority text, then by code. Both compare as text, not as numbers.
        std::sort(s.ordem.begin(), s.ordem.end(), [&](const QString &a, const QString &b) {
            const QString &oa = s.familias[a].ordem, &ob = s.familias[b].ordem;
            return oa != ob ? oa < ob : a < b;
        });
    }
    {
        // Today's net spending: sales less the day's internal credits (a
        // credit with a deposit number is a purchase and doesn't count).
        const QDate hoje = QDate::currentDate();
        // Today runs from midnight up to, but not including, the next midnight.
        auto q = Open(TSqlText("SELECT CDFAMILISALD, IDTPMOVEXT, SUM(VRMOVEXTCONS) AS SOMA FROM EXTRATOCONS "
                               "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR "
                               "AND DTMOVEXTCONS >= :P_DE AND DTMOVEXTCONS < :P_ATE "
                               "AND (IDTPMOVEXT = 'V' OR (IDTPMOVEXT = 'C' AND "
                               "(NRDEPOSICONS IS NULL OR NRDEPOSICONS = ''))) "
                               "GROUP BY CDFAMILISALD, IDTPMOVEXT"),
                      TParams(doConsumidor) << TParam{S("P_DE"), QDateTime(hoje, QTime(0, 0))}
                                            << TParam{S("P_ATE"), QDateTime(hoje.addDays(1), QTime(0, 0))});
        QHash<QString, double> vendas, creditos;
        // Each grouped sum goes into either the sales or the credits table, depending on its
        // movement type.
        for (q->First(); !q->Eof(); q->Next()) {
            const QString f = q->FieldByName(S("CDFAMILISALD")).toString();
            const double v = numDb(q->FieldByName(S("SOMA")));
            (q->FieldByName(S("IDTPMOVEXT")).toString() == QLatin1String("V") ? vendas : creditos)[f] += v;
        }
        // Only families with sales today get an entry; credits of a family with no sales today are
        // not kept.
        for (auto it = vendas.cbegin(); it != vendas.cend(); ++it)
            s.gastoHoje.insert(it.key(), it.value() - creditos.value(it.key(), 0.0));
    }
    // The smallest receipt type of class "A"; empty when there is none.
    s.tipoReceTransf = ReadValue(TSqlText("SELECT MIN(CDTIPORECE) FROM TIPORECE WHERE IDTIPORECE = 'A'"))
                           .toString();

    // The sale's amount per family, in packet order.
    QList<QPair<QString, double>> linhasGasto;
    {
        TClientDataSet cds(S("cdsFamiliaSaldo"));
        // An empty gastos packet leaves the set inactive, so nothing is checked and an empty loan
        // packet is returned.
        carrega(cds, gastos);
        if (cds.Active())
            for (cds.First(); !cds.Eof(); cds.Next()) {
                const QString f = texto(cds, "CDFAMILISALD");
                const double a = valor(cds, "VRSALDCONFAM").ToDouble();
                linhasGasto << qMakePair(f, a);
                s.gastoVenda[f] += a;
            }
    }

    // Rows are checked one by one in packet order, each with its own amount, so a family on two
    // rows is checked twice.
    for (const auto &linha : linhasGasto) {
        const QString &familia = linha.first;
        const double valorVenda = linha.second;
        bool definido = false;
        double limite = 0;
        const bool temLinha = s.Limite(familia, definido, limite);
        const double gasto = s.Gasto(familia);
        // With a limit set, a limit of zero or less refuses with ERRO_3. Otherwise the row plus
        // today's spending above the limit refuses with ERRO_1: a limit of 20, 15 spent and a row
        // of 6 give 21 > 20.
        if (temLinha && definido) {
            if (!(r2(limite) > 0))
                recusa(S("ERRO_3 ") + s.Rotulo(familia));
            if (r2(valorVenda + gasto) > r2(limite))
                recusa(s.Erro("ERRO_1", familia, limite, gasto, valorVenda));
        }
        // A family that may not go negative and lacks the balance borrows what is missing. A
        // balance of 4 and a row of 10 borrow 6; a balance of 0 or below borrows the whole 10.
        if (s.Negativo(familia) == QLatin1String("N") && r2(valorVenda) > r2(s.Saldo(familia))) {
            const double saldo = s.Saldo(familia);
            const double falta = r2(saldo) > 0 ? valorVenda - saldo : valorVenda;
            // If no family can lend, the sale is refused with ERRO_2.
            if (!GeraEmprestimoFamilia(s, cliente, r2(falta), familia, consumidor))
                recusa(S("ERRO_2") + s.Rotulo(familia));
        }
    }

    TClientDataSet emp(S("cdsEmprestimo"));
    // The loan packet uses the family-loan layout that setGeraVendas reads as cdsEmprestimoFam.
    // The sale number is left null for setGeraVendas to fill.
    SalePackets::CriaEmprestimoFam(emp);
    for (const TSaldos::TEmprestimo &e : s.emprestimos)
        SalePackets::AddRow(
            emp, {{S("CDCLIENTE"), cliente}, {S("CDCONSUMIDOR"), consumidor},
                  {S("CDFAMILISALD"), e.familia}, {S("DTMOVEXTCONS"), e.quando},
                  {S("NRSEQMOVEXT"), seq(e.sequencia, 3)}, {S("CDTIPORECE"), s.tipoReceTransf},
                  {S("IDTPMOVEXT"), e.tipo},
                  {S("DSOPEEXTCONS"), e.tipo == QLatin1String("D") ? S("ZOV - Debito Oper.Interna")
                                                                    : S("ZOV - Credito Oper.Interna")},
                  {S("VRMOVEXTCONS"), e.valor}, {S("VRSALDCONEXT"), e.saldo},
                  {S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa},
                  {S("DTABERCAIX"), dataOuNulo(aberturaCaixa)}});
    // The packet is returned even when empty, which means no loan was needed.
    return TServerResult::Packet(emp.Data());
}

// Looks for one family to lend the whole amount to the borrowing family and records the debit and
// credit pair in s. It returns false, recording nothing, when no family qualifies.
bool TrdmFuncoesGeral::GeraEmprestimoFamilia(TSaldos &s, const QString &cliente, double valor,
                                             const QString &familia, const QString &consumidor)
{
    // Sequences count the loans already made in this call, so no pause is
    // needed between two loans of the same second.
    const QDateTime quando = agora();
    // Lenders are sought only among families before the borrower in priority order, nearest first.
    const int posicao = s.ordem.indexOf(familia);
    if (posicao < 0)
        return false;  // a family the branch doesn't use has no lenders
    const QString ordemTomador = s.familias.value(familia).ordem;

    for (int i = posicao - 1; i >= 0; --i) {
        const QString &candidata = s.ordem.at(i);
        if (!(s.familias.value(candidata).ordem < ordemTomador))
            continue;  // the same priority never lends
        double reservado = 0;
        for (const TSaldos::TEmprestimo &e : s.emprestimos)
            if (e.familia == candidata && e.tipo == QLatin1String("D"))
                reservado += e.valor;
        // What the lender can give: its stored balance, less this sale's use of it, less what it
        // already lent in this call. A balance of 30, a sale use of 5 and 10 already lent leave
        // 15.
        const double disponivel = s.Saldo(candidata) - s.gastoVenda.value(candidata, 0.0) - reservado;
        // A lender short of the amount is still taken when it may go negative.
        if (!(r2(disponivel) >= r2(valor) || s.Negativo(candidata) == QLatin1String("S")))
            continue;

        bool definido = false;
        double limite = 0;
        const bool temLinha = s.Limite(candidata, definido, limite);
        const double gasto = s.Gasto(candidata);
        // With credit checking on, the loan plus the lender's spending today above the maximum
        // credit refuses with ERRO_4. A lender left below the credit limit refuses with ERRO_5.
        if (s.verificaCredito == QLatin1String("S")) {
            if (!s.maxCredito.isNull() && r2(valor + gasto) > r2(numDb(s.maxCredito)))
                recusa(s.Erro("ERRO_4", candidata, limite, gasto, disponivel));
            if (!s.limCredito.isNull() && r2(disponivel - valor) < r2(numDb(s.limCredito)))
                recusa(s.Erro("ERRO_5", candidata, limite, gasto, disponivel));
        }
        // The lender's own daily limit is checked as it is for a sale, with the loan counted in.
        if (temLinha && definido) {
            if (!(r2(limite) > 0))
                recusa(S("ERRO_3 ") + s.Rotulo(candidata));
            if (r2(gasto + valor) > r2(limite))
                recusa(s.Erro("ERRO_1", candidata, limite, gasto, disponivel));
        }

        TSaldos::TEmprestimo debito;
        debito.familia = candidata;
        debito.quando = quando;
        // Sequences are counted per family at the loan's moment, so the debit and the credit each
        // take the next free number of their own family.
        debito.sequencia = s.ProximaSequencia(*this, cliente, consumidor, candidata, quando);
        debito.tipo = S("D");
        debito.valor = valor;
        debito.saldo = r2(s.Saldo(candidata) - valor);
        s.emprestimos.push_back(debito);

        TSaldos::TEmprestimo credito;
        credito.familia = familia;
        credito.quando = quando;
        credito.sequencia = s.ProximaSequencia(*this, cliente, consumidor, familia, quando);
        credito.tipo = S("C");
        credito.valor = valor;
        credito.saldo = r2(s.Saldo(familia) + valor);
        s.emprestimos.push_back(credito);
        // The first qualifying lender covers the whole amount; no other lenders are tried.
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Credit purchases and the consumer's account

TServerResult TrdmFuncoesGeral::setGravaCompCred(
    const QByteArray &cdsMovCaixa, const QString &filial, const QString &caixa,
    const QString &cliente, const QString &consumidor, const QString &familia,
    const QString &nrDeposito, const QString &coo, const QString &gnf, const QString &serieEcf,
    const QDateTime &aberturaCaixa, const QDateTime &dataMovFiscal)
{
    // Records a credit purchase in one transaction. Each payment gets a cash movement, an optional
    // non-fiscal document and a credit statement row for the family, and the consumer's balances
    // are then recomputed.
    try {
        TClientDataSet mc(S("cdsMovCaixa"));
        carrega(mc, cdsMovCaixa);
        // Without payments nothing is recorded and no number is drawn.
        if (!temLinhas(mc))
            return TServerResult::Ok();
        // A number that can't be drawn stops the purchase before any row:
        // rows without numbers would be worse than no credit.
        qint64 nrMov = inteiro(TdtmZovProxCodigo().PrxMovCaixa(filial, caixa, aberturaCaixa,
                                                                linhas(mc), QString()));
        StartTrans();
        const QString clientePadrao =
            ReadValue(TSqlText("SELECT CDCLIENTE FROM PARAVEND WHERE CDFILIAL = :P_CDFILIAL ORDER BY CDPARAVEND"),
                      {{S("P_CDFILIAL"), filial}})
                .toString();
        const QDateTime quando = agora();
        // All rows share one moment; their sequences start after the largest stored at that moment
        // and rise by one per row.
        qint64 sequencia = maiorSequenciaExtrato(*this, cliente, consumidor, familia, quando) + 1;

        for (mc.First(); !mc.Eof(); mc.Next()) {
            const QString nrMovTexto = seq(nrMov, 10);
            QString nrDocumento;
            // A document is issued for each payment, but only when a COO is given.
            if (!coo.trimmed().isEmpty()) {
                nrDocumento = TdtmZovProxCodigo().PrxDocNFiscEcf(serieEcf);
                insere(*this, S("DOCNFISCECF"),
                       {{S("NRSERIEEFCDOCNF"), serieEcf}, {S("NRSEQECFDOCNF"), nrDocumento},
                        {S("NRCOODOCNFIS"), coo}, {S("NRGNFDOCNFIS"), textoOuNulo(gnf)},
                        {S("NRGRGDOCNFIS"), QVariant()}, {S("NRCDCDOCNFIS"), QVariant()},
                        {S("IDTPDENOMDOCNF"), S("CN")}, {S("DTHRFINEMISEFC"), agora()},
                        {S("DTMOVIDOCNFIS"), dataMovFiscal.isValid() ? QVariant(dataMovFiscal.date()) : QVariant()}});
            }
            // The movement stores the amount as read, while the statement row stores it rounded to
            // cents.
            const TValorExato valorMov = valor(mc, "VRMOVIVEND");
            const QVariant dtMovim = campoData(mc, "DTMOVIMCAIXA");
            insere(*this, S("MOVCAIXA"),
                   {{S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa}, {S("DTABERCAIX"), aberturaCaixa},
                    {S("NRSEQUMOVI"), nrMovTexto},
                    {S("IDTIPOMOVIVE"), textoOuNulo(campoTexto(mc, "IDTIPOMOVIVE"))},
                    {S("DSMOVIVEND"), textoOuNulo(campoTexto(mc, "DSMOVIVEND"))},
                    {S("VRMOVIVEND"), dinheiro(valorMov)},
                    {S("CDTIPORECE"), textoOuNulo(campoTexto(mc, "CDTIPORECE"))},
                    {S("DTHRINCMOV"), campoData(mc, "DTHRINCMOV")},
                    {S("DTMOVIMCAIXA"), dtMovim.isNull() ? QVariant() : QVariant(dtMovim.toDateTime().date())},
                    {S("NRSEQVENDA"), QVariant()},
                    {S("CDCLIENTE"), textoOuNulo(cliente.isEmpty() ? clientePadrao : cliente)},
                    {S("CDAGECHEQVEN"), textoOuNulo(campoTexto(mc, "CDAGECHEQVEN"))},
                    {S("CDBANCHEQVEN"), textoOuNulo(campoTexto(mc, "CDBANCHEQVEN"))},
                    {S("CDCNTCHEQVEN"), textoOuNulo(campoTexto(mc, "CDCNTCHEQVEN"))},
                    {S("NRCHEQUEVEND"), textoOuNulo(campoTexto(mc, "NRCHEQUEVEND"))},
                    {S("NRCARTBANCO"), textoOuNulo(campoTexto(mc, "NRCARTBANCO"))},
                    {S("CDNSUHOSTTEF"), textoOuNulo(campoTexto(mc, "CDNSUHOSTTEF"))},
                    {S("VRMOVIVEOUT"), campo(mc, "VRMOVIVEOUT")},
                    {S("VRCOTINDOUT"), campo(mc, "VRCOTINDOUT")},
                    {S("DTDEPCHEQVEN"), campoData(mc, "DTDEPCHEQVEN")},
                    {S("NRSERCAIXADOCNF"), textoOuNulo(serieEcf)},
                    {S("NRSEQCAIXADOCNF"), textoOuNulo(nrDocumento)}});
            // The credit row links to its movement through NRSEQMOVCAIXA. A non-empty deposit
            // number keeps it out of the day's spending in setValidaSaldoCons.
            insere(*this, S("EXTRATOCONS"),
                   {{S("CDCLIENTE"), cliente}, {S("CDCONSUMIDOR"), consumidor},
                    {S("CDFAMILISALD"), familia}, {S("DTMOVEXTCONS"), quando},
                    {S("NRSEQMOVEXT"), seq(sequencia, 3)},
                    {S("CDTIPORECE"), textoOuNulo(campoTexto(mc, "CDTIPORECE"))},
                    {S("IDTPMOVEXT"), S("C")},
                    {S("DSOPEEXTCONS"), (QStringLiteral("ZOV - Crédito Caixa ") + caixa).left(30)},
                    {S("VRMOVEXTCONS"), dinheiro(valorMov.Round2())},
                    {S("VRSALDCONEXT"), dinheiro(valorMov.Round2())},
                    {S("CDFILIAL"), filial}, {S("CDCAIXA"), caixa}, {S("NRSEQVENDA"), QVariant()},
                    {S("DTABERCAIX"), aberturaCaixa}, {S("NRDEPOSICONS"), textoOuNulo(nrDeposito)},
                    {S("NRSEQMOVCAIXA"), nrMovTexto}});
            ++nrMov;
            ++sequencia;
        }
        // The balances go with the credit: both are stored or neither.
        EvoluiSaldo(cliente, consumidor, filial, menorDataExtrato(*this, cliente, consumidor));
        CommitTrans();
        return TServerResult::Ok();
    } catch (const std::exception &e) {
        return DesfazVenda(&e);
    } catch (...) {
        return DesfazVenda(nullptr);
    }
}

TServerResult TrdmFuncoesGeral::GetCancCompCred(const QString &nsu, const QString &filial,
                                                const QString &caixa)
{
    return Guard([&] {
        // Host numbers are compared as numbers: leading zeros don't count.
        QString numero = nsu.trimmed();
        while (numero.startsWith(QLatin1Char('0')))
            numero.remove(0, 1);
        // A blank host number binds as null, which in SQL matches no row. Each cash movement is
        // joined with the statement row that points at it, and with the family, client and
        // consumer names.
        return Read(TSqlText("SELECT M.*, E.CDCONSUMIDOR, E.CDFAMILISALD, E.DTMOVEXTCONS, E.NRSEQMOVEXT, "
                             "E.IDTPMOVEXT, E.DSOPEEXTCONS, E.VRMOVEXTCONS, E.VRSALDCONEXT, E.NRDEPOSICONS, "
                             "E.NRSEQMOVCAIXA, E.IDIMPEXTCONS, E.DTULTATUEXT, F.NMFAMILISALD, F.DTULTATUFAMS, "
                             "CL.NMFANTCLIE, CO.NMCONSUMIDOR "
                             "FROM MOVCAIXA M "
                             "JOIN EXTRATOCONS E ON E.NRSEQMOVCAIXA = M.NRSEQUMOVI AND E.DTABERCAIX = M.DTABERCAIX "
                             "AND E.CDFILIAL = M.CDFILIAL AND E.CDCAIXA = M.CDCAIXA "
                             "JOIN FAMILIASALDO F ON F.CDFAMILISALD = E.CDFAMILISALD "
                             "JOIN CLIENTE CL ON CL.CDCLIENTE = E.CDCLIENTE "
                             "JOIN CONSUMIDOR CO ON CO.CDCLIENTE = E.CDCLIENTE AND CO.CDCONSUMIDOR = E.CDCONSUMIDOR "
                             "WHERE E.CDFILIAL = :P_CDFILIAL AND E.CDCAIXA = :P_CDCAIXA "
                             "AND LTRIM(TRIM(M.CDNSUHOSTTEF), '0') = :P_NSU "
                             "ORDER BY M.NRSEQUMOVI"),
                    {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa},
                     {S("P_NSU"), nsu.trimmed().isEmpty() ? QVariant() : QVariant(numero)}});
    });
}

TServerResult TrdmFuncoesGeral::setAtualizaDebCons(const QString &filial, const QString &cliente,
                                                   const QString &consumidor, const QString &operador,
                                                   const QDateTime &data)
{
    // Recomputes the consumer's balance, with an invalid date bound as null. Exceptions are not
    // caught here.
    TParameters p;
    p.SetValue(S("P_CDFILIAL"), filial);
    p.SetValue(S("P_CDCLIENTE"), cliente);
    p.SetValue(S("P_CDCONSUMIDOR"), consumidor);
    p.SetValue(S("P_DATA"), dataOuNulo(data));
    p.SetValue(S("P_OPERADOR"), operador);
    ExecProc(S("ATUALIZA_SALDO_CONS"), p);
    return TServerResult::Ok();
}

namespace {

// Open sales (situation "O") of the consumer that were entered today for the service, joined with
// their items.
const char *const kVendasDoDia =
    "FROM VENDA V JOIN ITEMVENDA I ON I.CDFILIAL = V.CDFILIAL AND I.CDCAIXA = V.CDCAIXA "
    "AND I.NRSEQVENDA = V.NRSEQVENDA "
    "WHERE V.CDFILIAL = :P_CDFILIAL AND V.CDCLIENTE = :P_CDCLIENTE AND V.CDCONSUMIDOR = :P_CDCONSUMIDOR "
    "AND V.DTENTRVENDA = :P_HOJE AND V.CDSERVFILI = :P_CDSERVFILI AND V.IDSITUVENDA = 'O'";

}  // namespace

TServerResult TrdmFuncoesGeral::getProdVenDiaServ(const QString &filial, const QString &cliente,
                                                  const QString &consumidor, const QString &produto,
                                                  const QString &servico)
{
    return Guard([&] {
        // The quantity of the product sold today. No sale gives a null sum, which is returned as
        // the value numDb gives for null.
        const QVariant soma = ReadValue(
            TSqlText(S("SELECT SUM(I.QTPRODVEND) ") + S(kVendasDoDia) + S(" AND I.CDPRODUTO = :P_CDPRODUTO")),
            {{S("P_CDFILIAL"), filial}, {S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor},
             {S("P_HOJE"), QDate::currentDate()}, {S("P_CDSERVFILI"), servico},
             {S("P_CDPRODUTO"), produto}});
        return TServerResult::Value(numDb(soma));
    });
}

TServerResult TrdmFuncoesGeral::getGtDiaServ(const QString &filial, const QString &cliente,
                                             const QString &consumidor, const QString &servico)
{
    return Guard([&] {
        // The net value of each line: quantity times unit price, plus surcharge, less discount,
        // with nulls taken as 0.
        const QVariant soma = ReadValue(
            TSqlText(S("SELECT SUM(COALESCE(I.QTPRODVEND, 0) * COALESCE(I.VRUNITVEND, 0) "
                       "+ COALESCE(I.VRACRITVEND, 0) - COALESCE(I.VRDESITVEND, 0)) ") + S(kVendasDoDia)),
            {{S("P_CDFILIAL"), filial}, {S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor},
             {S("P_HOJE"), QDate::currentDate()}, {S("P_CDSERVFILI"), servico}});
        return TServerResult::Value(numDb(soma));
    });
}

// ---------------------------------------------------------------------------
// Till numbering. The counters live with the numbering service (never read
// with SQL: on an embedded till they are kept beside the database).

namespace {

// The platform's short date: the till requires ten characters, day first.
QString dataContador(const QDate &dia) { return DateToStr(dia); }

}  // namespace

TServerResult TrdmFuncoesGeral::setGravaCupomInicial(const QString &filial, const QString &caixa,
                                                     const QString &cupom, const QDateTime &dia)
{
    return Guard([&] {
        // The counter name is built from branch, till and the day's short date. Only the first
        // call of a day defines it; later calls leave it unchanged.
        const QString contador = S("CUPINICIAL") + filial + caixa + dataContador(dia.date());
        // The cupom passes through Ajusta at width 10 before it is read as a number; non-numeric
        // text raises.
        const qint64 primeiro = inteiro(Ajusta(cupom, 10));
        TdtmZovProxCodigo numeracao;
        if (numeracao.ContadorAtual(contador) < 0)
            numeracao.DefineContador(contador, primeiro);
    });
}

TServerResult TrdmFuncoesGeral::getPrxVendaVista(const QString &filial, const QString &caixa)
{
    return TServerResult::Value(TdtmZovProxCodigo().PrxVendaVista(filial, caixa));
}

TServerResult TrdmFuncoesGeral::getPrxVendaConsumidor(const QString &filial, const QString &caixa)
{
    return TServerResult::Value(TdtmZovProxCodigo().PrxVendaConsumidor(filial, caixa));
}

TServerResult TrdmFuncoesGeral::setNrVendaNFisc(const QString &filial, const QString &caixa,
                                                const QString &tipo)
{
    return Guard([&] {
        // Consumer sales ("C") only draw their number. Any other type draws a cash-sale number and
        // records it as the day's first when that day's counter does not exist yet.
        if (tipo == QLatin1String("C"))
            return TServerResult::Value(getPrxVendaConsumidor(filial, caixa).AsString());
        const QString numero = getPrxVendaVista(filial, caixa).AsString();
        const QString contador = S("VENDAVISTAPRIM") + filial + caixa + dataContador(QDate::currentDate());
        TdtmZovProxCodigo numeracao;
        if (numeracao.ContadorAtual(contador) < 0)
            numeracao.DefineContador(contador, inteiro(numero));
        return TServerResult::Value(numero);
    });
}

TServerResult TrdmFuncoesGeral::getPrxVendaColombia(const QString &filial, const QString &caixa,
                                                    const QString &prefixo, const QString &primeiro,
                                                    const QString &ultimo)
{
    // Both range ends are parsed before the counter is touched, and non-numeric text raises.
    const qint64 f = inteiro(primeiro);
    const qint64 l = inteiro(ultimo);
    // The same name the numbering service draws from.
    const QString contador = S("VENDACOLOMBIA") + filial.trimmed() + caixa.trimmed() + prefixo.trimmed();
    TdtmZovProxCodigo numeracao;
    // Example with the range 100 to 199: if no counter exists yet, it is set to 100 and the first
    // number is returned as given, trimmed.
    if (numeracao.ContadorAtual(contador) < 0) {
        numeracao.DefineContador(contador, f);
        return TServerResult::Value(primeiro.trimmed());
    }
    const QString proximo = numeracao.PrxVendaColombia(filial, caixa, prefixo);
    const qint64 n = inteiro(proximo);
    if (n < f) {  // a new range starts above the counter
        numeracao.DefineContador(contador, f);
        return TServerResult::Value(primeiro.trimmed());
    }
    // A drawn number within the range is returned exactly as the service gave it.
    if (n <= l)
        return TServerResult::Value(proximo);
    // Used up: the counter stays at the range's end until a new range comes.
    numeracao.DefineContador(contador, n - 1);
    // Past the end, for example 200 with a last number of 199, the counter is set to 199 and
    // "CUPINV" is returned instead of a number.
    return TServerResult::Value(S("CUPINV"));
}

// ---------------------------------------------------------------------------
// Till queries

TServerResult TrdmFuncoesGeral::getCaixaAberto(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        // Open turns of the till (those with no close moment), oldest first.
        return Read(TSqlText("SELECT TC.CDFILIAL, TC.CDCAIXA, CX.NMCAIXA, TC.DTABERCAIX, TC.CDOPERABER "
                             "FROM TURCAIXA TC JOIN CAIXA CX ON CX.CDFILIAL = TC.CDFILIAL AND CX.CDCAIXA = TC.CDCAIXA "
                             "WHERE TC.CDFILIAL = :P_CDFILIAL AND TC.CDCAIXA = :P_CDCAIXA AND TC.DTFECHCAIX IS NULL "
                             "ORDER BY TC.DTABERCAIX"),
                    {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa}});
    });
}

TServerResult TrdmFuncoesGeral::getCaixaAberMsde(const QString &filial, const QString &caixa,
                                                 const QDateTime &abertura)
{
    return Guard([&] {
        // Open turns of the till other than the given opening.
        return Read(TSqlText("SELECT TC.CDFILIAL, TC.CDCAIXA, CX.NMCAIXA, TC.DTABERCAIX, TC.CDOPERABER "
                             "FROM TURCAIXA TC JOIN CAIXA CX ON CX.CDFILIAL = TC.CDFILIAL AND CX.CDCAIXA = TC.CDCAIXA "
                             "WHERE TC.CDFILIAL = :P_CDFILIAL AND TC.CDCAIXA = :P_CDCAIXA AND TC.DTFECHCAIX IS NULL "
                             "AND TC.DTABERCAIX <> :P_DTABERCAIX ORDER BY TC.DTABERCAIX"),
                    {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa}, {S("P_DTABERCAIX"), abertura}});
    });
}

TServerResult TrdmFuncoesGeral::getCxLoja(const QString &filial, const QString &caixa)
{
    return Guard([&] {
        const QVariant loja = ReadValue(
            TSqlText("SELECT CDLOJA FROM CAIXA WHERE CDCAIXA = :P_CDCAIXA AND CDFILIAL = :P_CDFILIAL"),
            {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa}});
        // No till row gives empty text.
        return TServerResult::Value(loja.isNull() ? QString() : loja.toString());
    });
}

TServerResult TrdmFuncoesGeral::getMesas(const QString &filial, const QString &loja)
{
    return Guard([&] {
        // Tables whose state is not "D".
        return Read(TSqlText("SELECT NRMESA FROM MESA WHERE CDFILIAL = :P_CDFILIAL AND CDLOJA = :P_CDLOJA "
                             "AND IDSTMESAAUX <> 'D' ORDER BY NRMESA"),
                    {{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}});
    });
}

TServerResult TrdmFuncoesGeral::getAcres(const QString &filial, const QString &loja,
                                         const QString &mesas, const QString &todas)
{
    return Guard([&] {
        TParams params{{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}};
        QString filtro;
        // Unless "T" asks for all tables, the list is split into whole numbers at every character
        // that is not a letter or digit.
        if (todas != QLatin1String("T")) {
            // Whole table numbers only: "0102_0103_" must not take table 0010.
            QStringList numeros;
            QString atual;
            // A trailing space is appended so the last number is flushed; repeated numbers are
            // dropped.
            for (const QChar c : mesas + QLatin1Char(' ')) {
                if (c.isLetterOrNumber()) {
                    atual += c;
                } else if (!atual.isEmpty()) {
                    if (!numeros.contains(atual))
                        numeros << atual;
                    atual.clear();
                }
            }
            QStringList marcas;
            for (int i = 0; i < numeros.size(); ++i) {
                marcas << S(":P_MESA%1").arg(i);
                params << TParam{S("P_MESA%1").arg(i), numeros.at(i)};
            }
            // An empty list gives the false condition 1 = 0, so the sum is 0 rather than the whole
            // store's total.
            filtro = marcas.isEmpty() ? S(" AND 1 = 0") : S(" AND V.NRMESA IN (") + marcas.join(QLatin1Char(',')) + S(")");
        }
        // COALESCE makes the query return 0 when no tab matches.
        return Read(TSqlText(S("SELECT COALESCE(SUM(C.VRACRCOMANDA), 0) AS VRACRCOMANDA "
                               "FROM COMANDAVEN C JOIN VENDAREST V ON V.CDFILIAL = C.CDFILIAL "
                               "AND V.CDLOJA = C.CDLOJA AND V.NRVENDAREST = C.NRVENDAREST "
                               "WHERE C.CDFILIAL = :P_CDFILIAL AND C.CDLOJA = :P_CDLOJA") + filtro),
                    params);
    });
}

TServerResult TrdmFuncoesGeral::setGravaConsumidor(
    const QString &cliente, const QString &nome, const QString &consumidor,
    const QString &cdIdentificacao, const QString &centroCusto, const QString &tipoConsumidor,
    const QString &rg, const QString &cpf, const QString &telefone, const QString &telefone2,
    const QString &modoProcessamento, const QString &novo)
{
    return Guard([&] {
        // Only "1" inserts a new, active consumer. Any other value updates only the taxpayer
        // number and the update marks, and the other arguments go unused.
        if (novo == QLatin1String("1")) {
            insere(*this, S("CONSUMIDOR"),
                   {{S("CDCLIENTE"), cliente}, {S("CDCONSUMIDOR"), consumidor},
                    {S("NMCONSUMIDOR"), textoOuNulo(nome)}, {S("IDSITCONSUMI"), S("1")},
                    {S("CDIDCONSUMID"), textoOuNulo(cdIdentificacao)},
                    {S("CDCCUSCLIE"), textoOuNulo(centroCusto)},
                    {S("CDTIPOCONS"), textoOuNulo(tipoConsumidor)},
                    {S("NRTELECONS"), textoOuNulo(telefone)}, {S("NRTELE2CONS"), textoOuNulo(telefone2)},
                    {S("IDCONSUMIDOR"), S("C")}, {S("NRRGCONSUMID"), textoOuNulo(rg)},
                    {S("NRCPFRESPCON"), textoOuNulo(cpf)}, {S("DTULTATUCSUM"), agora()},
                    {S("IDATUCONSUMI"), modoProcessamento == QLatin1String("SERVIDOR") ? S("S") : S("I")}});
        } else {
            const int n = Exec(TSqlText("UPDATE CONSUMIDOR SET NRCPFRESPCON = :P_CPF, DTULTATUCSUM = :P_AGORA, "
                                        "IDATUCONSUMI = 'A' "
                                        "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR"),
                               {{S("P_CPF"), textoOuNulo(cpf)}, {S("P_AGORA"), agora()},
                                {S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor}});
            // A taxpayer number that went nowhere must not pass for stored.
            if (n == 0)
                throw EDatabaseError(S("Consumidor %1 do cliente %2 não encontrado").arg(consumidor, cliente));
        }
        return TServerResult::Value(true);
    });
}

// ---------------------------------------------------------------------------
// Reasons

namespace {

// The columns shared by the three reason queries.
const char *const kCamposOcorrencia = "O.CDGRPOCOR, O.CDOCORR, O.CDTIPRISCO, O.DSOCORR";

}  // namespace

TServerResult TrdmFuncoesGeral::getOcorCanc(const QString &filial, const QString &loja,
                                            const QString &produto, const QString &)
{
    return Guard([&] {
        const TParams params{{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}, {S("P_CDPRODUTO"), produto}};
        auto doProduto = Open(
            TSqlText(S("SELECT DISTINCT ") + S(kCamposOcorrencia) +
                     S(" FROM LOJA L JOIN OCORRENCIA O ON O.CDGRPOCOR = L.CDGRPOCORCAN "
                       "JOIN PRODOCORRE P ON P.CDGRPOCOR = O.CDGRPOCOR AND P.CDOCORR = O.CDOCORR "
                       "WHERE L.CDFILIAL = :P_CDFILIAL AND L.CDLOJA = :P_CDLOJA AND P.CDPRODUTO = :P_CDPRODUTO "
                       "ORDER BY O.CDOCORR")),
            params);
        // Reasons linked to this product within the store's cancellation group take precedence.
        if (!doProduto->IsEmpty())
            return TServerResult::Packet(doProduto->Packet());
        // No reason of its own: the group's reasons linked to any product.
        return Read(TSqlText(S("SELECT DISTINCT ") + S(kCamposOcorrencia) +
                             S(" FROM LOJA L JOIN OCORRENCIA O ON O.CDGRPOCOR = L.CDGRPOCORCAN "
                               "JOIN PRODOCORRE P ON P.CDOCORR = O.CDOCORR "
                               "WHERE L.CDFILIAL = :P_CDFILIAL AND L.CDLOJA = :P_CDLOJA "
                               "ORDER BY O.CDOCORR")),
                    {{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}});
    });
}

TServerResult TrdmFuncoesGeral::getOcorPed(const QString &filial, const QString &loja,
                                           const QString &produto, const QString &)
{
    return Guard([&] {
        // Order reasons come from the store's order group and must be linked to the product; there
        // is no fallback.
        return Read(TSqlText(S("SELECT DISTINCT ") + S(kCamposOcorrencia) +
                             S(" FROM LOJA L JOIN OCORRENCIA O ON O.CDGRPOCOR = L.CDGRPOCORPED "
                               "JOIN PRODOCORRE P ON P.CDGRPOCOR = O.CDGRPOCOR AND P.CDOCORR = O.CDOCORR "
                               "WHERE L.CDFILIAL = :P_CDFILIAL AND L.CDLOJA = :P_CDLOJA "
                               "AND P.CDPRODUTO = :P_CDPRODUTO ORDER BY O.CDOCORR")),
                    {{S("P_CDFILIAL"), filial}, {S("P_CDLOJA"), loja}, {S("P_CDPRODUTO"), produto}});
    });
}

TServerResult TrdmFuncoesGeral::getOcorProduto(const QString &produto, const QString &)
{
    return Guard([&] {
        // Every reason linked to the product, from any group.
        return Read(TSqlText(S("SELECT ") + S(kCamposOcorrencia) +
                             S(" FROM OCORRENCIA O JOIN PRODOCORRE P ON P.CDGRPOCOR = O.CDGRPOCOR "
                               "AND P.CDOCORR = O.CDOCORR WHERE P.CDPRODUTO = :P_CDPRODUTO "
                               "ORDER BY O.CDGRPOCOR, O.CDOCORR")),
                    {{S("P_CDPRODUTO"), produto}});
    });
}

QString TrdmFuncoesGeral::SeparaString(const QString &texto, const QString &tag, const QString &separador)
{
    // The tag is found regardless of case, and only the first character of separador is used.
    // Example: "A=1;B=2" with tag "b=" and ";" gives "2". A missing tag gives empty text, and an
    // empty separator takes the rest of the text.
    const int i = texto.indexOf(tag, 0, Qt::CaseInsensitive);
    if (i < 0)
        return {};
    const int inicio = i + int(tag.size());
    const int fim = separador.isEmpty() ? -1 : int(texto.indexOf(separador.at(0), inicio));
    return fim < 0 ? texto.mid(inicio) : texto.mid(inicio, fim - inicio);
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
    // Each exported function below passes its arguments unchanged to the module method of the same
    // name through CallServer.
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
    // The result of the call is discarded.
    CallServer(&TrdmFuncoesGeral::EvoluiSaldo, cliente, consumidor, filial, dataInicio);
}

TServerResult setValidaSaldoCons(const QString &filial, const QString &caixa, const QString &cliente,
                                 const QString &consumidor, const QByteArray &gastos,
                                 const QDateTime &aberturaCaixa)
{
    return CallServer(&TrdmFuncoesGeral::setValidaSaldoCons, filial, caixa, cliente, consumidor,
                      gastos, aberturaCaixa);
}

TServerResult setGravaCompCred(const QByteArray &cdsMovCaixa, const QString &filial,
                               const QString &caixa, const QString &cliente,
                               const QString &consumidor, const QString &familia,
                               const QString &nrDeposito, const QString &coo, const QString &gnf,
                               const QString &serieEcf, const QDateTime &aberturaCaixa,
                               const QDateTime &dataMovFiscal)
{
    return CallServer(&TrdmFuncoesGeral::setGravaCompCred, cdsMovCaixa, filial, caixa, cliente,
                      consumidor, familia, nrDeposito, coo, gnf, serieEcf, aberturaCaixa,
                      dataMovFiscal);
}

TServerResult GetCancCompCred(const QString &nsu, const QString &filial, const QString &caixa)
{
    return CallServer(&TrdmFuncoesGeral::GetCancCompCred, nsu, filial, caixa);
}

TServerResult setAtualizaDebCons(const QString &filial, const QString &cliente,
                                 const QString &consumidor, const QString &operador,
                                 const QDateTime &data)
{
    return CallServer(&TrdmFuncoesGeral::setAtualizaDebCons, filial, cliente, consumidor, operador,
                      data);
}

TServerResult getProdVenDiaServ(const QString &filial, const QString &cliente,
                                const QString &consumidor, const QString &produto,
                                const QString &servico)
{
    return CallServer(&TrdmFuncoesGeral::getProdVenDiaServ, filial, cliente, consumidor, produto,
                      servico);
}

TServerResult getGtDiaServ(const QString &filial, const QString &cliente, const QString &consumidor,
                           const QString &servico)
{
    return CallServer(&TrdmFuncoesGeral::getGtDiaServ, filial, cliente, consumidor, servico);
}

TServerResult setGravaCupomInicial(const QString &filial, const QString &caixa, const QString &cupom,
                                   const QDateTime &dia)
{
    return CallServer(&TrdmFuncoesGeral::setGravaCupomInicial, filial, caixa, cupom, dia);
}

TServerResult setNrVendaNFisc(const QString &filial, const QString &caixa, const QString &tipo)
{
    return CallServer(&TrdmFuncoesGeral::setNrVendaNFisc, filial, caixa, tipo);
}

TServerResult getPrxVendaColombia(const QString &filial, const QString &caixa,
                                  const QString &prefixo, const QString &primeiro,
                                  const QString &ultimo)
{
    return CallServer(&TrdmFuncoesGeral::getPrxVendaColombia, filial, caixa, prefixo, primeiro,
                      ultimo);
}

TServerResult getCaixaAberto(const QString &filial, const QString &caixa)
{
    return CallServer(&TrdmFuncoesGeral::getCaixaAberto, filial, caixa);
}

TServerResult getCaixaAberMsde(const QString &filial, const QString &caixa, const QDateTime &abertura)
{
    return CallServer(&TrdmFuncoesGeral::getCaixaAberMsde, filial, caixa, abertura);
}

TServerResult getCxLoja(const QString &filial, const QString &caixa)
{
    return CallServer(&TrdmFuncoesGeral::getCxLoja, filial, caixa);
}

TServerResult getMesas(const QString &filial, const QString &loja)
{
    return CallServer(&TrdmFuncoesGeral::getMesas, filial, loja);
}

TServerResult getAcres(const QString &filial, const QString &loja, const QString &mesas,
                       const QString &todas)
{
    return CallServer(&TrdmFuncoesGeral::getAcres, filial, loja, mesas, todas);
}

TServerResult setGravaConsumidor(const QString &cliente, const QString &nome,
                                 const QString &consumidor, const QString &cdIdentificacao,
                                 const QString &centroCusto, const QString &tipoConsumidor,
                                 const QString &rg, const QString &cpf, const QString &telefone,
                                 const QString &telefone2, const QString &modoProcessamento,
                                 const QString &novo)
{
    return CallServer(&TrdmFuncoesGeral::setGravaConsumidor, cliente, nome, consumidor,
                      cdIdentificacao, centroCusto, tipoConsumidor, rg, cpf, telefone, telefone2,
                      modoProcessamento, novo);
}

TServerResult getOcorCanc(const QString &filial, const QString &loja, const QString &produto,
                          const QString &naoUsado)
{
    return CallServer(&TrdmFuncoesGeral::getOcorCanc, filial, loja, produto, naoUsado);
}

TServerResult getOcorPed(const QString &filial, const QString &loja, const QString &produto,
                         const QString &naoUsado)
{
    return CallServer(&TrdmFuncoesGeral::getOcorPed, filial, loja, produto, naoUsado);
}

TServerResult getOcorProduto(const QString &produto, const QString &naoUsado)
{
    return CallServer(&TrdmFuncoesGeral::getOcorProduto, produto, naoUsado);
}

// ---------------------------------------------------------------------------
// Local refresh

bool boAtualiza = false;
// stDadosChave holds the concatenated key values of the last ExisteRegistro lookup made from key
// text. boAtualiza, just above, turns true once any cache table changes.
QString stDadosChave;

namespace {

// MESA is the one target refreshed by its own routine; IDSTMESAAUX is its state column.
const QString kMesa = QStringLiteral("MESA");
const QString kEstadoMesa = QStringLiteral("IDSTMESAAUX");

const TTabelaCache &exigeTabela(const QString &principal)
{
    // Only tables on the cache list can be refreshed; any other name raises.
    const TTabelaCache *t = BuscaTabelaCache(principal);
    if (!t)
        throw EDatabaseError(QStringLiteral("Tabela %1 fora da lista de atualização.").arg(principal));
    return *t;
}

// Date key fields are compared by day, as the store compares them.
bool chaveData(const QString &campo)
{
    // Any field whose name starts with DT is treated as a date key.
    return campo.startsWith(QLatin1String("DT"));
}

QString textoData(const QVariant &v)
{
    // Date and date-time values give their ISO day.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    const QString s = v.toString().trimmed();
    // Text is tried on its first ten characters, first as day-first and then as ISO. Text that
    // parses as neither is returned trimmed.
    for (const char *f : {"dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(s.left(10), QLatin1String(f));
        if (d.isValid())
            return d.toString(Qt::ISODate);
    }
    return s;
}

// "K1 = :K0 AND K2 = :K1 ..." with the values bound one by one.
TSqlText condicaoChave(const QStringList &campos, const QStringList &valores, TParams &params)
{
    QStringList lite, pg;
    for (int i = 0; i < campos.size(); ++i) {
        // Field names go into the SQL text through SafeIdentifier, and values are bound as K0, K1
        // and so on.
        const QString campo = SafeIdentifier(campos[i]);
        const QString nome = QStringLiteral("K%1").arg(i);
        if (chaveData(campo)) {
            // Date keys compare by day: through date() on SQLite and a cast to DATE on Postgres,
            // with the value bound as an ISO day.
            lite << QStringLiteral("date(%1) = :%2").arg(campo, nome);
            pg << QStringLiteral("CAST(%1 AS DATE) = CAST(:%2 AS DATE)").arg(campo, nome);
            params << TParam{nome, textoData(valores.value(i))};
        } else {
            lite << QStringLiteral("%1 = :%2").arg(campo, nome);
            pg << lite.last();
            params << TParam{nome, valores.value(i)};
        }
    }
    return TSqlText::PerEngine(lite.join(QStringLiteral(" AND ")), pg.join(QStringLiteral(" AND ")));
}

}  // namespace

void SeparaString(const QString &texto, const QString &tag, QString &valor, const QString &separador)
{
    // An empty tag gives empty text.
    valor = tag.isEmpty() ? QString() : TrdmFuncoesGeral::SeparaString(texto, tag, separador);
}

TrdmAtualizaCache::TrdmAtualizaCache() : TServerModule(QStringLiteral("FuncoesGerais")) {}

TServerResult TrdmAtualizaCache::AtualizaDB(const QString &)
{
    // The flag starts false on each refresh, and all tables are copied within one transaction.
    boAtualiza = false;
    try {
        StartTrans();
        for (const TTabelaCache &t : TabelasCache())
            TransfereDados(t.Temporaria, t.Principal, t.ExpressaoChave, t.Chaves);
        CommitTrans();
        return TServerResult::Value(boAtualiza);
    } catch (const std::exception &e) {
        try { RollbackTrans(); } catch (...) {}
        boAtualiza = false;  // nothing was kept
        return ErrorResult(e);
    } catch (...) {
        try { RollbackTrans(); } catch (...) {}
        boAtualiza = false;
        return ErrorResult();
    }
}

void TrdmAtualizaCache::TransfereDados(const QString &temporaria, const QString &principal,
                                       const QString &, const QString &)
{
    // The named staging table must be the one listed for the target, compared regardless of case.
    // The last two arguments are not used; the list's own values are.
    const TTabelaCache &t = exigeTabela(principal);
    if (t.Temporaria.compare(temporaria, Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Tabela temporária %1 não corresponde a %2.").arg(temporaria, principal));
    // MESA goes through InsereTabelaMesa, which keeps tables in use; every other table is replaced
    // whole.
    if (t.Principal == kMesa)
        InsereTabelaMesa(t.Temporaria);
    else
        InsereTabela(t.Temporaria, t.Principal);
}

namespace {

// Target and staging column lists for an INSERT ... SELECT: every staging
// column lands in the target column named without its last character; the
// table state is never copied and a new row starts as a free table ("D").
void listasCopia(TADOConnection &c, const QString &temporaria, const QString &principal, QString &destino,
                 QString &origem, const QString &prefixoOrigem = {})
{
    QStringList dst, src;
    bool temEstado = false;
    for (const QString &col : ColunasTabela(c, temporaria)) {
        // Example: a staging column named CDLOJAX lands in CDLOJA.
        const QString alvo = SafeIdentifier(col.chopped(1));
        if (alvo == kEstadoMesa) {
            temEstado = true;
            continue;
        }
        dst << alvo;
        src << prefixoOrigem + SafeIdentifier(col);
    }
    // When either table has the state column, it is added once, with the literal 'D'.
    if (temEstado || ColunasTabela(c, principal).contains(kEstadoMesa)) {
        dst << kEstadoMesa;
        src << QStringLiteral("'D'");
    }
    destino = dst.join(QStringLiteral(", "));
    origem = src.join(QStringLiteral(", "));
}

int contaLinhas(TADOConnection &c, const QString &tabela)
{
    TADOQuery q(&c, TSqlText(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)));
    q.Open();
    // An empty result counts as zero rows.
    return q.IsEmpty() ? 0 : q.Value(0, 0).toInt();
}

}  // namespace

void TrdmAtualizaCache::InsereTabela(const QString &temporaria, const QString &principal)
{
    TADOConnection &c = Connection();
    // An empty staging table means nothing was delivered for this table:
    // the target keeps its rows.
    if (contaLinhas(c, temporaria) == 0)
        return;
    // The target is emptied and refilled from staging, and then staging is emptied; the flag
    // records the change.
    c.Execute(TSqlText(QStringLiteral("DELETE FROM %1").arg(principal)));
    boAtualiza = true;
    QString destino, origem;
    listasCopia(c, temporaria, principal, destino, origem);
    c.Execute(TSqlText(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4").arg(principal, destino, origem, temporaria)));
    c.Execute(TSqlText(QStringLiteral("DELETE FROM %1").arg(temporaria)));
}

void TrdmAtualizaCache::InsereTabelaMesa(const QString &temporaria)
{
    TADOConnection &c = Connection();
    if (contaLinhas(c, temporaria) == 0)
        return;
    // Free tables go; tables in use keep their row and state.
    c.Execute(TSqlText(QStringLiteral("DELETE FROM MESA WHERE IDSTMESAAUX = 'D'")));
    boAtualiza = true;
    QString destino, origem;
    listasCopia(c, temporaria, kMesa, destino, origem, QStringLiteral("S."));
    const QChar s = SufixoTemporaria(kMesa);
    // Rows whose key already exists in MESA (tables in use) are skipped. s is the suffix that the
    // staging key columns carry.
    c.Execute(TSqlText(QStringLiteral("INSERT INTO MESA (%1) SELECT %2 FROM %3 S WHERE NOT EXISTS "
                                      "(SELECT 1 FROM MESA M WHERE M.CDFILIAL = S.CDFILIAL%4 AND "
                                      "M.CDLOJA = S.CDLOJA%4 AND M.NRMESA = S.NRMESA%4)")
                           .arg(destino, origem, temporaria, s)));
    c.Execute(TSqlText(QStringLiteral("DELETE FROM %1").arg(temporaria)));
}

bool TrdmAtualizaCache::ExisteRegistro(const QString &modo, const TADOQuery *origem,
                                       const QString &dsKeyCache, const QString &tabela)
{
    // Tables outside the cache list are never found.
    const TTabelaCache *t = BuscaTabelaCache(tabela);
    if (!t)
        return false;
    const QStringList campos = t->Chaves.split(QLatin1Char(';'));
    QStringList valores;
    // Mode "A" reads the key values from a staging row, with the staging suffix on each field
    // name, and reduces dates to their ISO day.
    if (modo == QLatin1String("A")) {
        if (!origem)
            return false;
        const QChar sufixo = SufixoTemporaria(t->Principal);
        for (const QString &campo : campos) {
            const QVariant v = origem->FieldByName(campo + sufixo);
            valores << (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? textoData(v)
                                                                                              : v.toString());
        }
    } else {
        // Any other mode parses "FIELD=value;" pairs from the key text and keeps their
        // concatenation in stDadosChave.
        stDadosChave.clear();
        for (const QString &campo : campos) {
            QString valor;
            SeparaString(dsKeyCache, campo + QLatin1Char('='), valor, QStringLiteral(";"));
            valores << valor;
            stDadosChave += valor;
        }
    }
    TParams params;
    const TSqlText cond = condicaoChave(campos, valores, params);
    TADOQuery q(&Connection(), TSqlText::PerEngine(
                                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(t->Principal, cond.For(TDbEngine::SQLite)),
                                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(t->Principal, cond.For(TDbEngine::Postgres))));
    q.Parameters().Assign(params);
    q.Open();
    // A count above zero means the row was found.
    return !q.IsEmpty() && q.Value(0, 0).toInt() > 0;
}

void TrdmAtualizaCache::DeletaCache(const QString &tabela)
{
    const TTabelaCache *t = BuscaTabelaCache(tabela);
    if (!t)
        return;
    TADOQuery lista(&Connection(),
                    TSqlText("SELECT NMTABLECACHE, DTULTATUCACH, DSKEYCACHE, IDDELCACHE, CDFILICACHE "
                             "FROM DELETECACHE WHERE NMTABLECACHE = :P_NMTABLECACHE"));
    // The table name is cut to 20 characters, the form stored in DELETECACHE.
    lista.Bind(QStringLiteral("P_NMTABLECACHE"), t->Principal.left(20));
    lista.Open();
    const QStringList campos = t->Chaves.split(QLatin1Char(';'));
    for (lista.First(); !lista.Eof(); lista.Next()) {
        const QString dsKey = lista.FieldByName(QStringLiteral("DSKEYCACHE")).toString();
        // Only keys still present in the table are deleted and mark the refresh as having changed
        // something.
        if (!ExisteRegistro(QStringLiteral("B"), nullptr, dsKey, t->Principal))
            continue;
        boAtualiza = true;
        QStringList valores;
        for (const QString &campo : campos) {
            QString valor;
            SeparaString(dsKey, campo + QLatin1Char('='), valor, QStringLiteral(";"));
            valores << valor;
        }
        TParams params;
        const TSqlText cond = condicaoChave(campos, valores, params);
        Connection().Execute(TSqlText::PerEngine(
                                 QStringLiteral("DELETE FROM %1 WHERE %2").arg(t->Principal, cond.For(TDbEngine::SQLite)),
                                 QStringLiteral("DELETE FROM %1 WHERE %2").arg(t->Principal, cond.For(TDbEngine::Postgres))),
                             params);
    }
}

TServerResult TrdmAtualizaCache::DeletaCacheTodas()
{
    // Every table's pending deletes run through GuardTrans, and the returned flag tells whether
    // any row was deleted.
    return GuardTrans([this] {
        for (const TTabelaCache &t : TabelasCache())
            DeletaCache(t.Principal);
        return TServerResult::Value(boAtualiza);
    });
}

TServerResult AtualizaDB(const QString &unused)
{
    return CallServer(&TrdmAtualizaCache::AtualizaDB, unused);
}

TServerResult DeletaCache()
{
    return CallServer(&TrdmAtualizaCache::DeletaCacheTodas);
}
