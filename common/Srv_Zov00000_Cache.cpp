/*
 * Moves rows from staging tables into their target tables and replays the deletions listed in
 * DELETECACHE against the tables of the fixed list. AtualizaDB walks TabelasCache in order inside
 * one transaction and calls TransfereDados for each entry. TransfereDados checks the pair against
 * the list, then sends MESA to InsereTabelaMesa and every other table to InsereTabela; both empty
 * the staging table after copying. DeletaCacheTodas runs DeletaCache for each table, which uses
 * ExisteRegistro to test each listed key before deleting it. The unit-wide boAtualiza gathers
 * whether anything changed across these calls.
 */
#include "common/Srv_Zov00000_Cache.h"

#include "platform/Database.h"
#include "runtime/Dbgeralzov.h"

#include <QDate>
#include <QDateTime>

bool boAtualiza = false;
QString stDadosChave;

namespace {

const QString kMesa = QStringLiteral("MESA");
const QString kEstadoMesa = QStringLiteral("IDSTMESAAUX");

// Finds the list entry for a target name and throws EDatabaseError when it is absent, so only
// names from the fixed list are ever spliced into SQL text.
const TTabelaCache &exigeTabela(const QString &principal)
{
    const TTabelaCache *t = BuscaTabelaCache(principal);
    if (!t)
        throw EDatabaseError(QStringLiteral("Tabela %1 fora da lista de atualização.").arg(principal));
    return *t;
}

// Date key fields are compared by day, as the store compares them.
bool chaveData(const QString &campo)
{
    // This is a name test only: any field starting with DT gets the by-day comparison, whatever
    // its stored type.
    return campo.startsWith(QLatin1String("DT"));
}

// Reduces a key value to ISO day text. A string is cut to its first ten characters, which drops
// any time part, and then parsed. Text that fits neither format is returned trimmed and unchanged.
QString textoData(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    const QString s = v.toString().trimmed();
    // The order decides ambiguous input: day/month/year is tried before the ISO form.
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
    // Two parallel term lists are built, one per engine. A non-date term is identical in both.
    QStringList lite, pg;
    for (int i = 0; i < campos.size(); ++i) {
        const QString campo = SafeIdentifier(campos[i]);
        // Parameter names follow position, so K0 binds the first field and K1 the second. A value
        // list shorter than the field list binds an empty QVariant through value(i).
        const QString nome = QStringLiteral("K%1").arg(i);
        if (chaveData(campo)) {
            lite << QStringLiteral("date(%1) = :%2").arg(campo, nome);
            pg << QStringLiteral("CAST(%1 AS DATE) = CAST(:%2 AS DATE)").arg(campo, nome);
            // The bound value is day text, so SQLite's date() and Postgres's CAST both compare the
            // day only.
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
    valor.clear();
    const int p = texto.indexOf(tag, 0, Qt::CaseInsensitive);
    // An empty tag would otherwise match at position 0, so it is rejected here.
    if (p < 0 || tag.isEmpty())
        return;
    const int inicio = p + tag.size();
    // The tag is found in any case, but the separator is matched exactly. Example: in
    // "CDFILIAL=001;NRMESA=12;" with tag "NRMESA=", p is 13, inicio is 20 and fim is 22, so valor
    // is "12".
    const int fim = separador.isEmpty() ? -1 : texto.indexOf(separador, inicio);
    valor = fim < 0 ? texto.mid(inicio) : texto.mid(inicio, fim - inicio);
}

TrdmAtualizaCache::TrdmAtualizaCache() : TServerModule(QStringLiteral("FuncoesGerais")) {}

TServerResult TrdmAtualizaCache::AtualizaDB(const QString &)
{
    // The flag is cleared first so the result reports only this run.
    boAtualiza = false;
    try {
        StartTrans();
        for (const TTabelaCache &t : TabelasCache())
            TransfereDados(t.Temporaria, t.Principal, t.ExpressaoChave, t.Chaves);
        CommitTrans();
        return TServerResult::Value(boAtualiza);
    } catch (const std::exception &e) {
        // A failing rollback is swallowed so that the error returned is the one that stopped the
        // refresh.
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
    // The table names used in SQL come from the list entry, not from the arguments. The caller's
    // staging name only has to match it, ignoring case.
    const TTabelaCache &t = exigeTabela(principal);
    if (t.Temporaria.compare(temporaria, Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Tabela temporária %1 não corresponde a %2.").arg(temporaria, principal));
    // MESA is merged so that rows in use survive; every other table is replaced whole.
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
        // A staging column is the target column plus one trailing character. Dropping that
        // character gives the target name.
        const QString alvo = SafeIdentifier(col.chopped(1));
        if (alvo == kEstadoMesa) {
            temEstado = true;
            continue;
        }
        dst << alvo;
        // InsereTabelaMesa passes "S." so the source columns resolve against its S alias.
        src << prefixoOrigem + SafeIdentifier(col);
    }
    // The state column is added when either table has it, and it is filled with the literal 'D'
    // rather than copied.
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
    // A query with no rows counts as zero.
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
    // The target is cleared before the copy. Inside AtualizaDB's transaction, a later failure
    // brings these rows back through the rollback.
    c.Execute(TSqlText(QStringLiteral("DELETE FROM %1").arg(principal)));
    boAtualiza = true;
    QString destino, origem;
    listasCopia(c, temporaria, principal, destino, origem);
    c.Execute(TSqlText(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4").arg(principal, destino, origem, temporaria)));
    // The staging table is emptied so that a later run leaves the target alone unless new rows
    // arrive.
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
    // NOT EXISTS skips each staging row whose CDFILIAL, CDLOJA and NRMESA match a row still
    // present. After the delete above, those can only be tables in use. Staging columns carry the
    // suffix s.
    c.Execute(TSqlText(QStringLiteral("INSERT INTO MESA (%1) SELECT %2 FROM %3 S WHERE NOT EXISTS "
                                      "(SELECT 1 FROM MESA M WHERE M.CDFILIAL = S.CDFILIAL%4 AND "
                                      "M.CDLOJA = S.CDLOJA%4 AND M.NRMESA = S.NRMESA%4)")
                           .arg(destino, origem, temporaria, s)));
    c.Execute(TSqlText(QStringLiteral("DELETE FROM %1").arg(temporaria)));
}

bool TrdmAtualizaCache::ExisteRegistro(const QString &modo, const TADOQuery *origem,
                                       const QString &dsKeyCache, const QString &tabela)
{
    const TTabelaCache *t = BuscaTabelaCache(tabela);
    if (!t)
        return false;
    // Chaves lists the key field names separated by ';'. The same order drives both the value list
    // and the parameters.
    const QStringList campos = t->Chaves.split(QLatin1Char(';'));
    QStringList valores;
    if (modo == QLatin1String("A")) {
        if (!origem)
            return false;
        const QChar sufixo = SufixoTemporaria(t->Principal);
        for (const QString &campo : campos) {
            const QVariant v = origem->FieldByName(campo + sufixo);
            // Date values are reduced to day text so they match condicaoChave's by-day terms;
            // other values go in as text.
            valores << (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? textoData(v)
                                                                                              : v.toString());
        }
    } else {
        // Values are appended with no separator. For keys "001" and "12" the result is "00112".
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
    // The row exists only when the count is above zero; an empty result counts as absent.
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
    // Entries are matched against the first 20 characters of the table name.
    lista.Bind(QStringLiteral("P_NMTABLECACHE"), t->Principal.left(20));
    lista.Open();
    const QStringList campos = t->Chaves.split(QLatin1Char(';'));
    for (lista.First(); !lista.Eof(); lista.Next()) {
        const QString dsKey = lista.FieldByName(QStringLiteral("DSKEYCACHE")).toString();
        // Keys with no matching row are skipped, so boAtualiza is set only when a delete will hit
        // a row. Mode "B" also refreshes stDadosChave.
        if (!ExisteRegistro(QStringLiteral("B"), nullptr, dsKey, t->Principal))
            continue;
        boAtualiza = true;
        QStringList valores;
        // The key is parsed again in the same way as in ExisteRegistro, so the DELETE targets
        // exactly the row just found.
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
    return GuardTrans([this] {
        // Tables are processed in list order. The returned flag also reflects any change made
        // earlier through this unit's shared state.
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
