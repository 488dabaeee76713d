/*
 * Hands out sequential numbers from named counters kept in the NOVOCODIGO table as 20-digit
 * zero-padded text. Each draw is one upsert that adds the quantity and returns the new value, from
 * which the first number of the reserved run is derived. Counters live on the service's own
 * connections, cached per connection string and on SQLite kept in a separate ".seq" file.
 * withCounters retries SQLite's immediate "locked" errors for up to 15 seconds and drops broken
 * connections. The Prx helpers build counter names from their keys and return fixed-width texts,
 * while the NOVO_CODIGO stored procedure draws on the caller's own connection and transaction.
 */
#include "runtime/Zov_proximocodigo.h"

#include "platform/Database.h"
#include "runtime/Geralzov.h"
#include "runtime/Zov_quorvia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QHash>
#include <memory>

namespace {

// checkedName refuses names longer than this.
constexpr int kMaxCounterName = 100;  // NOVOCODIGO.CDCONTADOR
// Values written by fit are zero-padded to this width.
constexpr int kValueWidth = 20;       // NOVOCODIGO.NRSEQUENCIAL

// One reservation: adds qtde to the counter (creating it at qtde) and answers
// the new value, in one statement, so concurrent draws serialise on the row.
const TSqlText kDraw = TSqlText::PerEngine(
    QStringLiteral("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) "
                   "VALUES (:P_CONTADOR, substr('00000000000000000000' || :P_QTDE, -20, 20)) "
                   "ON CONFLICT (CDCONTADOR) DO UPDATE SET NRSEQUENCIAL = "
                   "substr('00000000000000000000' || (CAST(NOVOCODIGO.NRSEQUENCIAL AS INTEGER) + :P_QTDE), -20, 20) "
                   // SQLite turns an overflowing sum into a float text: refuse instead of writing it
                   "WHERE CAST(NOVOCODIGO.NRSEQUENCIAL AS INTEGER) <= 9223372036854775807 - :P_QTDE "
                   "RETURNING NRSEQUENCIAL"),
    QStringLiteral("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) "
                   "VALUES (:P_CONTADOR, lpad(CAST(:P_QTDE AS TEXT), 20, '0')) "
                   "ON CONFLICT (CDCONTADOR) DO UPDATE SET NRSEQUENCIAL = "
                   "lpad(CAST(CAST(NOVOCODIGO.NRSEQUENCIAL AS BIGINT) + :P_QTDE AS TEXT), 20, '0') "
                   "RETURNING NRSEQUENCIAL"));

// Sets a counter to an exact value, creating it when absent; callers pass the already padded text.
const TSqlText kSet = TSqlText::PerEngine(
    QStringLiteral("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES (:P_CONTADOR, :P_VALOR) "
                   "ON CONFLICT (CDCONTADOR) DO UPDATE SET NRSEQUENCIAL = :P_VALOR"),
    QStringLiteral("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES (:P_CONTADOR, :P_VALOR) "
                   "ON CONFLICT (CDCONTADOR) DO UPDATE SET NRSEQUENCIAL = :P_VALOR"));

// Names are trimmed, so " VENDA" and "VENDA" are the same counter; an empty or over-100-character
// name raises.
QString checkedName(const QString &contador)
{
    const QString name = contador.trimmed();
    if (name.isEmpty())
        throw EADOError(QStringLiteral("Contador sem nome"));
    if (name.size() > kMaxCounterName)
        throw EADOError(QStringLiteral("Nome de contador longo demais (%1 caracteres): %2").arg(name.size()).arg(name));
    return name;
}

// Returns the first number of the run: a counter at 10 drawn with qtde 3 becomes 13 and 11 is
// returned, reserving 11 to 13; a new counter drawn with 3 is created at 3 and 1 is returned.
qint64 drawOn(TADOConnection &connection, const QString &name, int qtde)
{
    if (qtde < 1)
        throw EADOError(QStringLiteral("Quantidade de números inválida: %1").arg(qtde));
    TADOQuery q(&connection, kDraw);
    q.Bind(QStringLiteral("P_CONTADOR"), name).Bind(QStringLiteral("P_QTDE"), qtde);
    q.Open();
    // No returned row means the SQLite guard refused the update because the sum would pass the
    // largest 64-bit value.
    if (q.Eof())
        throw EADOError(QStringLiteral("Numeração esgotada no contador %1").arg(name));
    bool ok = false;
    const qint64 last = q.FieldByName(QStringLiteral("NRSEQUENCIAL")).toString().toLongLong(&ok);
    // An unreadable value, or one below qtde, would give a first number under 1.
    if (!ok || last < qtde)
        throw EADOError(QStringLiteral("Valor inválido no contador %1").arg(name));
    return last - qtde + 1;
}

// The service's own connections, one per database, kept for the process.
QHash<QString, std::shared_ptr<TADOConnection>> &connections()
{
    // Keyed by the full connection string, so two tags with the same string share one connection.
    static QHash<QString, std::shared_ptr<TADOConnection>> c;
    return c;
}

std::shared_ptr<TADOConnection> counterConnection(const QString &tag)
{
    // A blank tag means the host program's own connection.
    const QString mainString = GetStringConexZov(tag.trimmed().isEmpty() ? HostConnectionTag() : tag);
    auto &cache = connections();
    // Registered once, on the first call; the post routine runs while the application object is
    // destroyed.
    static const bool cleanup = [] {
        // close before Qt SQL goes away at program end
        qAddPostRoutine([] { connections().clear(); });
        return true;
    }();
    Q_UNUSED(cleanup);
    auto it = cache.find(mainString);
    // A cached connection is reused only while still connected; otherwise a new one replaces it
    // under the same key.
    if (it != cache.end() && (*it)->Connected())
        return *it;

    TConnectionSettings s = TConnectionSettings::Parse(mainString);
    const bool sqlite = s.Engine == TDbEngine::SQLite;
    // SQLite counters live in a side file named after the database plus ".seq", e.g. "zov.db"
    // gives "zov.db.seq".
    if (sqlite)
        s.File += QStringLiteral(".seq");
    auto adc = std::make_shared<TADOConnection>(QStringLiteral("adcProxCodigo"));
    adc->ConnectionString = s.ToConnectionString();
    adc->AfterConnect = [](TADOConnection &c) { SetADODBSession(c); };
    adc->Open();
    // The side file may be new, so the table is created on every SQLite open.
    if (sqlite)
        adc->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS NOVOCODIGO ("
                                    " CDCONTADOR VARCHAR(100) NOT NULL PRIMARY KEY,"
                                    " NRSEQUENCIAL VARCHAR(20) NOT NULL)"));
    cache.insert(mainString, adc);
    return adc;
}

// SQLite answers "locked" at once, without waiting, in a few cases: while
// another till sets a new counter file up (switch to WAL, table creation) or
// when waiting could deadlock. Nothing was written then, so drawing again is safe.
bool lockedNow(const std::exception &e)
{
    // Recognised only by the text of the error message.
    const QString text = QString::fromUtf8(e.what());
    return text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("database table is locked"));
}

template <class F>
auto withCounters(const QString &tag, const QString &name, F &&body)
{
    constexpr int kLockedWaitMs = 15000;  // as long as the session's busy wait
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        std::shared_ptr<TADOConnection> adc;
        try {
            // Each attempt fetches the connection again, so one removed after a failure is
            // reopened.
            adc = counterConnection(tag);
            return body(*adc);
        } catch (const std::exception &e) {
            // A connection inside a transaction is neither dropped nor retried; the error goes
            // straight to the caller, whose transaction is left as it is.
            const bool inTransaction = adc && adc->InTransaction();
            // A broken connection is not reused; the next draw opens a new one.
            if (adc && !inTransaction)
                connections().remove(connections().key(adc));
            if (!inTransaction && lockedNow(e) && waited.elapsed() < kLockedWaitMs) {
                // Sleeps 5 to 24 ms at random so tills retrying together do not collide again in
                // step.
                QThread::msleep(QRandomGenerator::global()->bounded(5, 25));
                continue;
            }
            // Any other error, or a lock lasting past 15 seconds, is raised with the counter name.
            throw EADOError(QStringLiteral("Não foi possível obter o próximo número (%1): %2")
                                .arg(name, ADOExceptionMessage(e, adc.get())));
        }
    }
}

QString fit(qint64 value, int width, const QString &name)
{
    // Value 123 at width 10 gives "0000000123"; 12345678901 gives 11 characters and is refused.
    const QString text = QString::number(value).rightJustified(width, QLatin1Char('0'));
    if (text.size() > width)
        throw EADOError(QStringLiteral("Numeração esgotada no contador %1").arg(name));
    return text;
}

QString drawText(const QString &name, int width, int qtde = 1, const QString &tag = {})
{
    TdtmZovProxCodigo m;
    // Draws through Proximo, so retries and the service's connection apply.
    const qint64 first = m.Proximo(name, qtde, tag);
    // the whole run must fit the width, not only its first number
    fit(first + qtde - 1, width, name);
    return fit(first, width, name);
}

QString key(const QString &s)
{
    // Only trimmed, and joined without a separator into the counter name.
    return s.trimmed();
}

// NOVO_CODIGO on the caller's connection and transaction.
void novoCodigo(TADOConnection &connection, TParameters &params)
{
    const QString name = checkedName(params.Value(QStringLiteral("P_CONTADOR")).toString());
    // A missing or null P_QTDE draws one number.
    const QVariant q = params.Value(QStringLiteral("P_QTDE"));
    const int qtde = q.isNull() ? 1 : q.toInt();
    // Runs on the caller's connection without withCounters, so there is no retry and the draw
    // commits or rolls back with the caller's transaction.
    const qint64 first = drawOn(connection, name, qtde);
    // Answered as the full 20-digit padded text.
    params.SetValue(QStringLiteral("P_SEQUENCIAL"), fit(first, kValueWidth, name));
}

// Registered during static initialisation, so NOVO_CODIGO can be called by name before any code
// here runs.
[[maybe_unused]] const bool registered = [] {
    RegisterStoredProc(QStringLiteral("NOVO_CODIGO"), novoCodigo);
    return true;
}();

}  // namespace

qint64 TdtmZovProxCodigo::Proximo(const QString &contador, int qtde, const QString &tag)
{
    const QString name = checkedName(contador);
    return withCounters(tag, name, [&](TADOConnection &c) { return drawOn(c, name, qtde); });
}

qint64 TdtmZovProxCodigo::ContadorAtual(const QString &contador, const QString &tag)
{
    const QString name = checkedName(contador);
    return withCounters(tag, name, [&](TADOConnection &c) -> qint64 {
        TADOQuery q(&c, QStringLiteral("SELECT NRSEQUENCIAL FROM NOVOCODIGO WHERE CDCONTADOR = :P_CONTADOR"));
        q.Bind(QStringLiteral("P_CONTADOR"), name).Open();
        // -1 for a counter that does not exist; otherwise the last number handed out.
        if (q.Eof())
            return -1;
        return q.FieldByName(QStringLiteral("NRSEQUENCIAL")).toString().toLongLong();
    });
}

void TdtmZovProxCodigo::DefineContador(const QString &contador, qint64 valor, const QString &tag)
{
    const QString name = checkedName(contador);
    // Negative values are refused; fit pads the rest to 20 digits.
    if (valor < 0)
        throw EADOError(QStringLiteral("Valor de contador inválido: %1").arg(valor));
    withCounters(tag, name, [&](TADOConnection &c) {
        c.Execute(kSet, {{QStringLiteral("P_CONTADOR"), name},
                         {QStringLiteral("P_VALOR"), fit(valor, kValueWidth, name)}});
        // withCounters returns the body's result, so the body must return some value.
        return 0;
    });
}

void TdtmZovProxCodigo::FechaConexoes()
{
    // A connection still held by a running draw stays alive through its shared pointer until that
    // draw ends.
    connections().clear();
}

QString TdtmZovProxCodigo::PrxPedidoVenda(const QString &filial, const QString &caixa, int qtde, const QString &tag)
{
    // Filial "01" and caixa "003" give the counter "VENDA01003" and a 10-digit text.
    return drawText(QStringLiteral("VENDA") + key(filial) + key(caixa), 10, qtde, tag);
}

QString TdtmZovProxCodigo::PrxMovCaixa(const QString &filial, const QString &caixa, const QDateTime &abertura,
                                        int qtde, const QString &tag)
{
    // The opening time is part of the counter name, so without a valid one there is no counter.
    if (!abertura.isValid())
        throw EADOError(QStringLiteral("Abertura do caixa inválida para numerar movimentos"));
    // The opening time to the second makes each opening of the till start its own sequence at 1.
    return drawText(QStringLiteral("MOVCAIXA") + key(filial) + key(caixa) +
                        abertura.toString(QStringLiteral("yyyyMMddHHmmss")),
                    10, qtde, tag);
}

QString TdtmZovProxCodigo::PrxMovClie(const QString &cliente, int qtde, const QString &tag)
{
    return drawText(QStringLiteral("MOVICLIE") + key(cliente), 10, qtde, tag);
}

QString TdtmZovProxCodigo::PrxDocNFiscEcf(const QString &serie)
{
    return drawText(QStringLiteral("DOCNFISCECF") + key(serie), 10);
}

QString TdtmZovProxCodigo::PrxVendaVista(const QString &filial, const QString &caixa)
{
    return drawText(QStringLiteral("VENDAVISTA") + key(filial) + key(caixa), 10);
}

QString TdtmZovProxCodigo::PrxVendaConsumidor(const QString &filial, const QString &caixa)
{
    return drawText(QStringLiteral("VENDACONSUMIDOR") + key(filial) + key(caixa), 10);
}

QString TdtmZovProxCodigo::PrxVendaColombia(const QString &filial, const QString &caixa, const QString &prefixo)
{
    return drawText(QStringLiteral("VENDACOLOMBIA") + key(filial) + key(caixa) + key(prefixo), 10);
}

QString TdtmZovProxCodigo::PrxVendaRest(const QString &filial)
{
    return drawText(QStringLiteral("VENDAREST") + key(filial), 10);
}

QString TdtmZovProxCodigo::PrxComandaVen(const QString &filial)
{
    return drawText(QStringLiteral("COMANDAVEN") + key(filial), 10);
}

QString TdtmZovProxCodigo::PrxItemComanda(const QString &filial, const QString &comanda, int qtde)
{
    // Item numbers are 6 digits wide, so one comanda holds up to 999999 items.
    return drawText(QStringLiteral("ITCOMANDAVEN") + key(filial) + key(comanda), 6, qtde);
}

QString TdtmZovProxCodigo::PrxItComandaVen(const QString &filial)
{
    return drawText(QStringLiteral("NRSEQPRODCUP") + key(filial), 10);
}

QString TdtmZovProxCodigo::PrxJuncaoMesa(const QString &filial, const QString &loja)
{
    return drawText(QStringLiteral("JUNCAOMESA") + key(filial) + key(loja), 10);
}

QString TdtmZovProxCodigo::prxReservaMesa(const QString &filial, const QString &loja, const QString &tag)
{
    // The only single-number helper that passes a connection tag through.
    return drawText(QStringLiteral("RESERVAMESA") + key(filial) + key(loja), 10, 1, tag);
}

QString TdtmZovProxCodigo::PrxRedZNFiscal(const QString &filial, const QString &caixa)
{
    return drawText(QStringLiteral("REDZNFISCAL") + key(filial) + key(caixa), 10);
}

QString TdtmZovProxCodigo::PrxLeiXNFiscal(const QString &filial, const QString &caixa)
{
    return drawText(QStringLiteral("LEIXNFISCAL") + key(filial) + key(caixa), 10);
}

QString TdtmZovProxCodigo::PrxVendaDia(const QString &filial, const QDateTime &dia)
{
    if (!dia.isValid())
        throw EADOError(QStringLiteral("Dia inválido para a senha do pedido"));
    // A counter per filial and day, so numbering restarts at 1 each day; past 9999 a draw is
    // refused.
    return drawText(QStringLiteral("VENDADIA") + key(filial) + dia.toString(QStringLiteral("yyyyMMdd")), 4);
}
