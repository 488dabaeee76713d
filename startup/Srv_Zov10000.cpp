/*
 * Holds the process-wide main module rdmPrincipal and its database connection, and serves start-up
 * checks and the consumer balance procedures. CriaRdmPrincipal must run before LiveConnection,
 * getBuscaCaixaVen, VerificaVendas or VerificaBaseVazia, which reach the module through
 * rdmPrincipal; LiveConnection throws while it is missing and the other three return an error
 * result. LiberaRdmPrincipal ends the module. The remaining namespace functions go through
 * CallServer. AtualizaSaldoCons and AtualizaSaldoConsFkb are registered as stored procedures when
 * this file's globals are initialised and again by aplicaProcedures; both rebuild running balances
 * in integer cents over rows ordered by date and sequence number.
 */
#include "startup/Srv_Zov10000.h"

#include "runtime/Zov_quorvia.h"

// Null until CriaRdmPrincipal runs and again after LiberaRdmPrincipal; every lookup below tests it
// before use.
TrdmPrincipal *rdmPrincipal = nullptr;

// The module is named "Principal"; adcPrincipal refers to its own connection object, and the
// connection is attempted as soon as the module is built.
TrdmPrincipal::TrdmPrincipal() : TServerModule(QStringLiteral("Principal")), adcPrincipal(Connection())
{
    TryConnect(adcPrincipal);
}

TrdmPrincipal::~TrdmPrincipal()
{
    // Only the own connection object: a lent one belongs to rdmPrincipal.
    adcPrincipal.Close();
}

// Hands out the underlying connection object of the main module; without CriaRdmPrincipal it
// throws EADOError instead of returning null.
TDbConnectionPtr LiveConnection()
{
    if (!rdmPrincipal)
        throw EADOError(QStringLiteral("Conexão principal com o banco de dados não criada"));
    return rdmPrincipal->adcPrincipal.ConnectionObject();
}

// A second call keeps the existing module and its connection.
void CriaRdmPrincipal()
{
    if (!rdmPrincipal)
        rdmPrincipal = new TrdmPrincipal();
}

void LiberaRdmPrincipal()
{
    // Deleting a null pointer does nothing, so a second call has no effect; resetting to null
    // makes later lookups throw instead of touching freed memory.
    delete rdmPrincipal;
    rdmPrincipal = nullptr;
}

// ---------------------------------------------------------------------------
// Operations of the main module

#include <QDateTime>
#include <cmath>
#include <optional>

namespace {

// Builds QStrings from Latin-1 byte literals; every SQL text and parameter name below is made
// through it.
QString S(const char *text) { return QString::fromLatin1(text); }

QString ownMessage(const std::exception &e)
{
    // Prefers the message of the platform Exception type and falls back to what(), decoded with
    // the local 8-bit codec, for other standard exceptions.
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

TrdmPrincipal &principal()
{
    // Uses the same test as LiveConnection but yields the module itself, for the wrappers that
    // call rdmPrincipal directly instead of going through CallServer.
    if (!rdmPrincipal)
        throw EADOError(S("Conexão principal com o banco de dados não criada"));
    return *rdmPrincipal;
}

// Counts user tables as CONTAB. The SQLite text leaves out the engine's own sqlite_ tables; the
// information_schema text counts only the base tables of the current schema.
const TSqlText kContaTabelas = TSqlText::PerEngine(
    S("SELECT COUNT(*) AS CONTAB FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
    S("SELECT COUNT(*) AS CONTAB FROM information_schema.tables "
      "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"));

// Looks only for a table named CAIXA, compared in upper case, so a table created as caixa counts
// too.
const TSqlText kTemCaixa = TSqlText::PerEngine(
    S("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND upper(name) = 'CAIXA'"),
    S("SELECT COUNT(*) FROM information_schema.tables "
      "WHERE table_schema = current_schema() AND upper(table_name) = 'CAIXA'"));

// Lists the till itself plus every till of the same branch whose code occurs as text inside the
// till's DSCAIXAVEN, tested by instr or strpos. NMLOJA and DSSTRINGCON are blank placeholder
// columns.
const TSqlText kCaixaVen = TSqlText::PerEngine(
    S("SELECT DISTINCT C.CDFILIAL, C.CDCAIXA, C.NMCAIXA, C.CDLOJA, ' ' AS NMLOJA, ' ' AS DSSTRINGCON "
      "FROM CAIXA P, CAIXA C WHERE P.CDFILIAL = :P_CDFILIAL AND P.CDCAIXA = :P_CDCAIXA "
      "AND C.CDFILIAL = P.CDFILIAL "
      "AND (C.CDCAIXA = P.CDCAIXA OR instr(P.DSCAIXAVEN, C.CDCAIXA) > 0) ORDER BY C.CDCAIXA"),
    S("SELECT DISTINCT C.CDFILIAL, C.CDCAIXA, C.NMCAIXA, C.CDLOJA, ' ' AS NMLOJA, ' ' AS DSSTRINGCON "
      "FROM CAIXA P, CAIXA C WHERE P.CDFILIAL = :P_CDFILIAL AND P.CDCAIXA = :P_CDCAIXA "
      "AND C.CDFILIAL = P.CDFILIAL "
      "AND (C.CDCAIXA = P.CDCAIXA OR strpos(P.DSCAIXAVEN, C.CDCAIXA) > 0) ORDER BY C.CDCAIXA"));

// A shift or reduction whose flag was never set has not been sent either.
const QString kVendasNaoEnviadas = S(
    "SELECT CDFILIAL, CDCAIXA, DTABERCAIX, DTFECHCAIX FROM TURCAIXA "
    "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
    "AND (IDIMPTCAIXA IS NULL OR IDIMPTCAIXA <> 'S') AND DTFECHCAIX IS NOT NULL "
    "UNION ALL "
    "SELECT CDFILIAL, CDCAIXA, %1 AS DTABERCAIX, %1 AS DTFECHCAIX FROM REDUCAOZ "
    "WHERE CDFILIAL = :P_CDFILIAL AND CDCAIXA = :P_CDCAIXA "
    "AND (IDIMPREDUCAO IS NULL OR IDIMPREDUCAO <> 'S') "
    "ORDER BY DTABERCAIX");
// The %1 placeholder gives each reduction the current local time as both dates, so in the ordered
// union it sorts at the moment of the query, after every shift opened before then.
const TSqlText kVerificaVendas = TSqlText::PerEngine(
    kVendasNaoEnviadas.arg(S("datetime('now', 'localtime')")),
    kVendasNaoEnviadas.arg(S("LOCALTIMESTAMP(0)")));

// Money columns are NUMERIC(15,2): the balances are summed in cents.
qint64 cents(const QVariant &v)
{
    // Rounds to the nearest cent instead of truncating: 19.99 * 100.0 comes out just under 1999 in
    // floating point, and llround still gives 1999. A null value counts as 0.
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 100.0));
}
double money(qint64 c)
{
    // Turns cents back into a double, e.g. 6500 becomes 65.0; sums leave integer arithmetic only
    // here.
    return double(c) / 100.0;
}

}  // namespace

TServerResult TrdmPrincipal::GravaLogAcesso(const QString &filial, const QString &caixa,
                                            const QString &operacao, const QString &operador,
                                            const QString &nmOperador, const QString &responsavel,
                                            const QString &motivo, const QString &livre)
{
    // The responsible person defaults to the till operator. A code in responsavel replaces both
    // code and name only when OPERADOR has that code; otherwise the till operator is logged as
    // responsible too.
    QString cdResp = operador;
    QString nmResp = nmOperador;
    if (!responsavel.trimmed().isEmpty()) {
        auto q = Open(TSqlText("SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = :P_CDOPERADOR"),
                      {{S("P_CDOPERADOR"), responsavel}});
        if (!q->Eof()) {
            cdResp = responsavel;
            nmResp = q->FieldByName(S("NMOPERADOR")).toString();
        }
    }
    // The moment comes from the local clock of this process, not from the database; motivo and
    // livre are stored as given.
    Exec(TSqlText("INSERT INTO LOGOPERZOV (CDFILIAL, CDCAIXA, IDOPERZOV, CDOPERCAIXA, NMOPERCAIXA, "
                  "CDOPERRESPOP, NMOPERRESPOP, DTHROPERZOV, DSMOTIVOZOV, DSLIVREZOV) VALUES "
                  "(:P_CDFILIAL, :P_CDCAIXA, :P_IDOPERZOV, :P_CDOPERCAIXA, :P_NMOPERCAIXA, "
                  ":P_CDOPERRESPOP, :P_NMOPERRESPOP, :P_DTHROPERZOV, :P_DSMOTIVOZOV, :P_DSLIVREZOV)"),
         {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa}, {S("P_IDOPERZOV"), operacao},
          {S("P_CDOPERCAIXA"), operador}, {S("P_NMOPERCAIXA"), nmOperador},
          {S("P_CDOPERRESPOP"), cdResp}, {S("P_NMOPERRESPOP"), nmResp},
          {S("P_DTHROPERZOV"), QDateTime::currentDateTime()}, {S("P_DSMOTIVOZOV"), motivo},
          {S("P_DSLIVREZOV"), livre}});
    // Reached only when the insert did not throw; any exception leaves this member and goes to the
    // caller.
    return TServerResult::Ok();
}

TServerResult TrdmPrincipal::getBuscaProcess()
{
    // Gives a packet with the single CONTAB count of the connected database.
    return Guard([&] { return Read(kContaTabelas); });
}

TServerResult TrdmPrincipal::getBuscaCaixaVen(const QString &filial, const QString &caixa)
{
    // Every standard exception is caught and its message returned as an error result, so a query
    // failure never leaves this member as an exception.
    try {
        return Read(kCaixaVen, {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa}});
    } catch (const std::exception &e) {
        return TServerResult::Error(ownMessage(e));
    }
}

TServerResult TrdmPrincipal::VerificaVendas(const QString &filial, const QString &caixa)
{
    try {
        // The rows are the shifts and reductions of this till still to be sent; a query with no
        // rows means nothing is pending.
        return Read(kVerificaVendas, {{S("P_CDFILIAL"), filial}, {S("P_CDCAIXA"), caixa}});
    } catch (const std::exception &e) {
        return TServerResult::Error(ownMessage(e));
    }
}

TServerResult TrdmPrincipal::VerificaBaseVazia()
{
    // Decided from the catalogue: a lost connection must not pass for a
    // base that has its tables.
    try {
        // The value is true when a CAIXA table exists, so true means the base already has its
        // tables.
        return TServerResult::Value(ReadValue(kTemCaixa).toLongLong() > 0);
    } catch (const std::exception &e) {
        return TServerResult::Error(ownMessage(e));
    }
}

TServerResult TrdmPrincipal::aplicaProcedures()
{
    // The procedures are routines of the program (platform/Database.h);
    // registering one replaces the earlier one in a single step, so a till
    // never runs without a procedure it had before.
    struct Proc
    {
        const char *name;
        TStoredProcedure routine;  // none: provided by the numbering service
    };
    // The order decides what is reported: the first failing entry ends the loop, entries before it
    // stay registered, and entries after it are not tried.
    const Proc procs[] = {
        {"ATUALIZA_SALDO_CONS", Srv_Zov10000::AtualizaSaldoCons},
        {"NOVO_CODIGO", {}},
        {"ATUALIZA_SALDO_CONS_FKB", Srv_Zov10000::AtualizaSaldoConsFkb},
    };
    for (const Proc &p : procs) {
        const QString name = S(p.name);
        try {
            // NOVO_CODIGO has no routine, so for that entry the loop only checks that the
            // procedure exists.
            if (p.routine)
                RegisterStoredProc(name, p.routine);
            if (!StoredProcExists(name))
                throw EADOError(S("procedimento não disponível"));
        } catch (const std::exception &e) {
            return TServerResult::Error(S("Falha ao instalar o procedimento %1: %2").arg(name, ownMessage(e)));
        }
    }
    // Reached only after all three procedures passed both steps.
    return TServerResult::Value(true);
}

TServerResult TrdmPrincipal::getVersion(const QString &)
{
    // The request text is ignored, and the answer is always an empty success.
    return TServerResult::Ok();
}

namespace Srv_Zov10000 {

TServerResult GravaLogAcesso(const QString &filial, const QString &caixa, const QString &operacao,
                             const QString &operador, const QString &nmOperador,
                             const QString &responsavel, const QString &motivo, const QString &livre)
{
    return CallServer(&TrdmPrincipal::GravaLogAcesso, filial, caixa, operacao, operador, nmOperador,
                      responsavel, motivo, livre);
}

TServerResult getBuscaProcess()
{
    return CallServer(&TrdmPrincipal::getBuscaProcess);
}

TServerResult getBuscaCaixaVen(const QString &filial, const QString &caixa)
{
    try {
        // These three wrappers call rdmPrincipal directly rather than through CallServer; a
        // missing module is caught here and returned as an error result, like any query failure.
        return principal().getBuscaCaixaVen(filial, caixa);
    } catch (const std::exception &e) {
        return TServerResult::Error(ownMessage(e));
    }
}

TServerResult VerificaVendas(const QString &filial, const QString &caixa)
{
    try {
        return principal().VerificaVendas(filial, caixa);
    } catch (const std::exception &e) {
        return TServerResult::Error(ownMessage(e));
    }
}

TServerResult VerificaBaseVazia()
{
    try {
        return principal().VerificaBaseVazia();
    } catch (const std::exception &e) {
        return TServerResult::Error(ownMessage(e));
    }
}

TServerResult aplicaProcedures()
{
    return CallServer(&TrdmPrincipal::aplicaProcedures);
}

TServerResult getVersion(const QString &pedido)
{
    return CallServer(&TrdmPrincipal::getVersion, pedido);
}

// Running balances of a consumer's account movements from a date on. Rows of
// the same moment are chained in number order, so none drops out of the sum.
void AtualizaSaldoCons(TADOConnection &connection, TParameters &params)
{
    // Parameters are read by name: the client, the consumer, the date from which balances are
    // rebuilt, and the operator recorded on every updated row.
    const QVariant cliente = params.Value(S("P_CDCLIENTE"));
    const QVariant consumidor = params.Value(S("P_CDCONSUMIDOR"));
    const QVariant data = params.Value(S("P_DATA"));
    const QVariant operador = params.Value(S("P_OPERADOR"));
    const TParams chave{{S("P_CDCLIENTE"), cliente}, {S("P_CDCONSUMIDOR"), consumidor}};

    // Rebuilding starts at the earliest movement at or after P_DATA; MIN over no rows gives NULL,
    // which ends the procedure just below.
    TADOQuery inicio(&connection, S("SELECT MIN(DTMOVCLI) AS INICIO FROM MOVICLIE "
                                    "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR "
                                    "AND DTMOVCLI >= :P_DATA"));
    inicio.Parameters().Assign(chave);
    inicio.Bind(S("P_DATA"), data).Open();
    const QVariant start = inicio.Eof() ? QVariant() : inicio.FieldByName(S("INICIO"));
    if (start.isNull())
        return;  // nothing at or after the date

    // The last row before the start, by date and then sequence number, supplies the opening
    // balances; without such a row both balances start from 0.
    TADOQuery anterior(&connection, S("SELECT VRSALDOCONS, VRSALDPECONS FROM MOVICLIE "
                                      "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR "
                                      "AND DTMOVCLI < :P_INICIO ORDER BY DTMOVCLI DESC, NRSEQMOVCLI DESC LIMIT 1"));
    anterior.Parameters().Assign(chave);
    anterior.Bind(S("P_INICIO"), start).Open();

    // Sequence numbers order rows of the same moment, the same order used to pick the row before
    // the start.
    TADOQuery movs(&connection, S("SELECT NRSEQMOVCLI, VRMOVCLI, VRMOVPESCONS, IDTIPMOCVLI FROM MOVICLIE "
                                  "WHERE CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR "
                                  "AND DTMOVCLI >= :P_INICIO ORDER BY DTMOVCLI, NRSEQMOVCLI"));
    movs.Parameters().Assign(chave);
    movs.Bind(S("P_INICIO"), start).Open();

    qint64 saldo = 0, pessoal = 0;
    if (!anterior.Eof()) {
        saldo = cents(anterior.FieldByName(S("VRSALDOCONS")));
        pessoal = cents(anterior.FieldByName(S("VRSALDPECONS")));
    }
    // The consumer's only movement: an opening ("A") starts both balances at 0.
    const bool unico = anterior.Eof() && movs.RecordCount() == 1;

    // One timestamp serves the whole run, so every updated row shows the same recalculation
    // moment.
    const QDateTime agora = QDateTime::currentDateTime();
    for (movs.First(); !movs.Eof(); movs.Next()) {
        // Types are compared trimmed and in upper case: "D" subtracts, "X" adds nothing, "A"
        // resets, and any other type adds its value.
        const QString tipo = movs.FieldByName(S("IDTIPMOCVLI")).toString().trimmed().toUpper();
        qint64 valor = cents(movs.FieldByName(S("VRMOVCLI")));
        qint64 valorPes = cents(movs.FieldByName(S("VRMOVPESCONS")));
        if (tipo == QLatin1String("D")) {
            valor = -valor;
            valorPes = -valorPes;
        } else if (tipo == QLatin1String("X")) {
            valor = valorPes = 0;
        }
        // Worked example: an opening balance of 50.00 is 5000 cents; a row of another type worth
        // 20.00 gives 7000, then a "D" of 5.00 gives 6500, written as 65.0. An "A" row sets
        // VRSALDOCONS to 0 whatever its value, and later rows build on that.
        saldo = tipo == QLatin1String("A") ? 0 : saldo + valor;
        // The personal balance resets on "A" only when that row is the consumer's single movement;
        // otherwise an "A" row adds its personal value to the running total.
        pessoal = (unico && tipo == QLatin1String("A")) ? 0 : pessoal + valorPes;
        // The update is keyed on client and sequence number only; each row gets both balances, the
        // operator and the run's timestamp.
        connection.Execute(TSqlText("UPDATE MOVICLIE SET VRSALDOCONS = :P_SALDO, VRSALDPECONS = :P_PESSOAL, "
                                    "CDOPERECSALD = :P_OPERADOR, DTRECMOVCLIE = :P_AGORA "
                                    "WHERE CDCLIENTE = :P_CDCLIENTE AND NRSEQMOVCLI = :P_NRSEQ"),
                           {{S("P_SALDO"), money(saldo)}, {S("P_PESSOAL"), money(pessoal)},
                            {S("P_OPERADOR"), operador}, {S("P_AGORA"), agora},
                            {S("P_CDCLIENTE"), cliente},
                            {S("P_NRSEQ"), movs.FieldByName(S("NRSEQMOVCLI"))}});
    }
}

// Running balance of one balance family of a consumer's statement from a date
// on, and the family balance in SALDOCONS. No date: from the first row.
void AtualizaSaldoConsFkb(TADOConnection &connection, TParameters &params)
{
    // Client, consumer and balance family form the key, and doConsumidor applies it to every query
    // and update below.
    const TParams chave{{S("P_CDCLIENTE"), params.Value(S("P_CDCLIENTE"))},
                        {S("P_CDCONSUMIDOR"), params.Value(S("P_CDCONSUMIDOR"))},
                        {S("P_CDFAMILISALD"), params.Value(S("P_CDFAMILISALD"))}};
    const QString doConsumidor = S("CDCLIENTE = :P_CDCLIENTE AND CDCONSUMIDOR = :P_CDCONSUMIDOR "
                                   "AND CDFAMILISALD = :P_CDFAMILISALD");
    const QVariant desde = params.Value(S("P_DTINIEVOLUCAO"));

    // The date filter is appended to the text only when a date is given, so a null date is never
    // bound.
    TADOQuery inicio(&connection, S("SELECT MIN(DTMOVEXTCONS) AS INICIO FROM EXTRATOCONS WHERE ") + doConsumidor +
                                      (desde.isNull() ? QString() : S(" AND DTMOVEXTCONS >= :P_DESDE")));
    inicio.Parameters().Assign(chave);
    if (!desde.isNull())
        inicio.Bind(S("P_DESDE"), desde);
    inicio.Open();
    const QVariant start = inicio.Eof() ? QVariant() : inicio.FieldByName(S("INICIO"));
    if (start.isNull())
        return;

    TADOQuery linhas(&connection, S("SELECT DTMOVEXTCONS, NRSEQMOVEXT, IDTPMOVEXT, VRMOVEXTCONS, VRSALDCONEXT "
                                    "FROM EXTRATOCONS WHERE ") + doConsumidor +
                                      S(" AND DTMOVEXTCONS >= :P_INICIO ORDER BY DTMOVEXTCONS, NRSEQMOVEXT"));
    linhas.Parameters().Assign(chave);
    linhas.Bind(S("P_INICIO"), start).Open();
    // An empty range leaves both EXTRATOCONS and SALDOCONS untouched.
    if (linhas.IsEmpty())
        return;

    linhas.First();
    // The first row of the range is not recomputed: its stored VRSALDCONEXT is the base, and only
    // the rows after it are rewritten.
    qint64 saldo = cents(linhas.FieldByName(S("VRSALDCONEXT")));
    for (linhas.Next(); !linhas.Eof(); linhas.Next()) {
        const QString tipo = linhas.FieldByName(S("IDTPMOVEXT")).toString().trimmed().toUpper();
        qint64 valor = cents(linhas.FieldByName(S("VRMOVEXTCONS")));
        // Types "V" and "D" subtract and any other type adds. Example: a base of 100.00, then a
        // "V" of 30.00 gives 7000 cents, then another type of 10.00 gives 8000, so SALDOCONS
        // receives 80.0.
        if (tipo == QLatin1String("V") || tipo == QLatin1String("D"))
            valor = -valor;
        saldo += valor;
        TParams p = chave;
        p << TParam{S("P_SALDO"), money(saldo)}
          << TParam{S("P_DT"), linhas.FieldByName(S("DTMOVEXTCONS"))}
          << TParam{S("P_SEQ"), linhas.FieldByName(S("NRSEQMOVEXT"))};
        // Each row is found by date plus sequence number within the key, the same pair that orders
        // the walk.
        connection.Execute(TSqlText(S("UPDATE EXTRATOCONS SET VRSALDCONEXT = :P_SALDO WHERE ") + doConsumidor +
                                    S(" AND DTMOVEXTCONS = :P_DT AND NRSEQMOVEXT = :P_SEQ")),
                           p);
    }

    // The family balance: the last running balance (the row at the start
    // when it is the only one).
    TParams p = chave;
    p << TParam{S("P_SALDO"), money(saldo)};
    // Execute returns the number of rows changed; zero means the family has no SALDOCONS row yet,
    // so one is inserted with the same parameters.
    if (connection.Execute(TSqlText(S("UPDATE SALDOCONS SET VRSALDCONFAM = :P_SALDO WHERE ") + doConsumidor), p) == 0)
        connection.Execute(TSqlText("INSERT INTO SALDOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, VRSALDCONFAM) "
                                    "VALUES (:P_CDCLIENTE, :P_CDCONSUMIDOR, :P_CDFAMILISALD, :P_SALDO)"),
                           p);
}

}  // namespace Srv_Zov10000

namespace {
// The balance procedures are there from the start: the sale writer calls
// them whether or not the table import has installed them again.
[[maybe_unused]] const bool procsRegistered = [] {
    // Runs while this file's globals are initialised, before any call into the module, and the
    // flag exists only to trigger it; NOVO_CODIGO is not registered here.
    RegisterStoredProc(QStringLiteral("ATUALIZA_SALDO_CONS"), Srv_Zov10000::AtualizaSaldoCons);
    RegisterStoredProc(QStringLiteral("ATUALIZA_SALDO_CONS_FKB"), Srv_Zov10000::AtualizaSaldoConsFkb);
    return true;
}();
}  // namespace
