// The main module's own operations and the procedures the till relies on,
// on both engines.
#include "platform/ClientDataSet.h"
#include "platform/Database.h"
#include "runtime/Geralzov.h"
#include "startup/Srv_Zov10000.h"
#include "tests/db/DbFixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

namespace P = Srv_Zov10000;

// Exercises the main server module's operations and the stored procedures the till calls, once for
// each database engine. The fixture's helpers seed the tables those calls read (tills, shifts,
// reductions, consumer movements, family statements, code counters) with plain SQL. They run each
// procedure through a TADOStoredProc on the live connection and read single columns back with
// Scalar. Each test seeds rows, makes one or more calls, then checks the returned packets or the
// stored columns. Seeding and reading must therefore share the helpers' fixed keys: branch 0001,
// till 001, client CLI, consumer C1 and family 001.
QString S(const char *t) { return QString::fromUtf8(t); }

// Builds a moment in January 2024 from the day, at 10:00 unless told otherwise. Dia(3) is
// 2024-01-03 10:00 and Dia(11, 0) is midnight starting 11 January, so tests order rows simply by
// day number.
QDateTime Dia(int d, int h = 10, int m = 0) { return QDateTime(QDate(2024, 1, d), QTime(h, m)); }

// Loads a server result into the dataset and returns it for chaining, as in Carrega(cds,
// ...).First(). A result that is not a packet only fails the expectation, and SetData still runs
// on it.
TClientDataSet &Carrega(TClientDataSet &cds, const TServerResult &r)
{
    EXPECT_TRUE(r.IsPacket()) << r.ErrorText().toStdString();
    cds.SetData(r.AsPacket());
    return cds;
}

class MainServerTest : public DbFixture
{
protected:
    void Caixa(const QString &caixa, const QString &nome, const QString &caixaVen = {}, const QString &filial = S("0001"))
    {
        // An empty list of gathered tills is stored as NULL rather than as an empty string, and
        // the store code is always '01'.
        Exec(S("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, NMCAIXA, CDLOJA, DSCAIXAVEN) VALUES (:F, :C, :N, '01', :V)"),
             {{S("F"), filial}, {S("C"), caixa}, {S("N"), nome}, {S("V"), caixaVen.isEmpty() ? QVariant() : caixaVen}});
    }
    void Turno(const QDateTime &abertura, const QVariant &fechamento, const QString &enviado)
    {
        // Every shift belongs to branch 0001, till 001. A null closing time leaves the shift open,
        // and the sent flag is stored in IDIMPTCAIXA.
        Exec(S("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, DTFECHCAIX, IDIMPTCAIXA) "
               "VALUES ('0001', '001', :A, :F, :E)"),
             {{S("A"), abertura}, {S("F"), fechamento}, {S("E"), enviado}});
    }
    void Reducao(const QString &nr, const QString &enviada)
    {
        // The reduction number is always '001' and nr only picks the day, so Reducao("3", ...) is
        // dated Dia(3) and two reductions differ only by date.
        Exec(S("INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ, IDIMPREDUCAO) "
               "VALUES ('0001', '001', '001', :D, :E)"),
             {{S("D"), Dia(nr.toInt())}, {S("E"), enviada}});
    }
    // Stored balances default to 999, so a row the procedure recomputes visibly changes. A test
    // that passes its own balances is marking the row it expects to stay untouched.
    void Movimento(const QString &nr, const QDateTime &quando, const QString &tipo, double valor, double pessoal,
                   double saldo = 999, double saldoPes = 999, const QString &consumidor = S("C1"))
    {
        Exec(S("INSERT INTO MOVICLIE (CDCLIENTE, NRSEQMOVCLI, CDCONSUMIDOR, VRMOVCLI, DTMOVCLI, IDTIPMOCVLI, "
               "VRSALDOCONS, VRMOVPESCONS, VRSALDPECONS) VALUES ('CLI', :N, :K, :V, :D, :T, :S, :P, :SP)"),
             {{S("N"), nr}, {S("K"), consumidor}, {S("V"), valor}, {S("D"), quando}, {S("T"), tipo},
              {S("S"), saldo}, {S("P"), pessoal}, {S("SP"), saldoPes}});
    }
    // (balance, personal balance, recomputed-by) of a movement.
    std::tuple<double, double, QString> Saldos(const QString &nr)
    {
        // The three look-ups go by sequence number alone, so tests keep that number unique across
        // consumers.
        const TParams k{{S("N"), nr}};
        return {Scalar(S("SELECT VRSALDOCONS FROM MOVICLIE WHERE NRSEQMOVCLI = :N"), k).toDouble(),
                Scalar(S("SELECT VRSALDPECONS FROM MOVICLIE WHERE NRSEQMOVCLI = :N"), k).toDouble(),
                Scalar(S("SELECT CDOPERECSALD FROM MOVICLIE WHERE NRSEQMOVCLI = :N"), k).toString()};
    }
    void AtualizaSaldoCons(const QDateTime &desde, const QString &consumidor = S("C1"))
    {
        // Recomputes from the given moment on for branch 0001 and client CLI. Operator OPX is what
        // the tests later find in CDOPERECSALD on every recomputed row.
        TADOStoredProc p(&Live(), S("ATUALIZA_SALDO_CONS"));
        p.Bind(S("P_CDFILIAL"), S("0001")).Bind(S("P_CDCLIENTE"), S("CLI")).Bind(S("P_CDCONSUMIDOR"), consumidor);
        p.Bind(S("P_DATA"), desde).Bind(S("P_OPERADOR"), S("OPX"));
        p.ExecProc();
    }
    void Extrato(const QDateTime &quando, const QString &seq, const QString &tipo, double valor, double saldo,
                 const QString &familia = S("001"))
    {
        Exec(S("INSERT INTO EXTRATOCONS (CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD, DTMOVEXTCONS, NRSEQMOVEXT, "
               "IDTPMOVEXT, VRMOVEXTCONS, VRSALDCONEXT) VALUES ('CLI', 'C1', :F, :D, :Q, :T, :V, :S)"),
             {{S("F"), familia}, {S("D"), quando}, {S("Q"), seq}, {S("T"), tipo}, {S("V"), valor}, {S("S"), saldo}});
    }
    double SaldoExtrato(const QDateTime &quando, const QString &seq, const QString &familia = S("001"))
    {
        // A statement row is identified by family, moment and sequence, because the same sequence
        // recurs on different days.
        return Scalar(S("SELECT VRSALDCONEXT FROM EXTRATOCONS WHERE CDFAMILISALD = :F AND DTMOVEXTCONS = :D "
                        "AND NRSEQMOVEXT = :Q"),
                      {{S("F"), familia}, {S("D"), quando}, {S("Q"), seq}})
            .toDouble();
    }
    // Returned as a QVariant so that a missing SALDOCONS row reads as null, which is distinct from
    // a zero balance.
    QVariant SaldoFamilia(const QString &familia = S("001"))
    {
        return Scalar(S("SELECT VRSALDCONFAM FROM SALDOCONS WHERE CDCLIENTE = 'CLI' AND CDCONSUMIDOR = 'C1' "
                        "AND CDFAMILISALD = :F"),
                      {{S("F"), familia}});
    }
    void Evolui(const QVariant &desde)
    {
        TADOStoredProc p(&Live(), S("ATUALIZA_SALDO_CONS_FKB"));
        p.Bind(S("P_CDCLIENTE"), S("CLI")).Bind(S("P_CDCONSUMIDOR"), S("C1")).Bind(S("P_CDFAMILISALD"), S("001"));
        // desde may be a null QVariant; the last statement test uses that to mean starting from
        // the first row.
        p.Bind(S("P_DTINIEVOLUCAO"), desde);
        p.ExecProc();
    }
    QString NovoCodigo(const QString &contador, const QVariant &qtde = {})
    {
        TADOStoredProc p(&Live(), S("NOVO_CODIGO"));
        p.Bind(S("P_CONTADOR"), contador);
        // P_QTDE is bound only when a quantity is given, so NovoCodigo(c) leaves the quantity to
        // the procedure. A quantity of 0 is not null and is still bound.
        if (!qtde.isNull())
            p.Bind(S("P_QTDE"), qtde);
        p.ExecProc();
        // Gives the first code of the drawn block from the output parameter. Contador reads what
        // the table kept afterwards.
        return p.Parameters().Value(S("P_SEQUENCIAL")).toString();
    }
    QString Contador(const QString &contador)
    {
        return Scalar(S("SELECT NRSEQUENCIAL FROM NOVOCODIGO WHERE CDCONTADOR = :C"), {{S("C"), contador}}).toString();
    }
};

TEST_P(MainServerTest, AccessLogTakesTheResponsibleOperatorOnlyWhenKnown)
{
    Exec(S("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR) VALUES ('000000000009', 'SUPERVISORA ANA')"));
    struct Caso
    {
        const char *responsavel, *cdEsperado, *nmEsperado;
    };
    // Each case lists the responsible code passed, then the code and name expected in the log. An
    // unknown code or an empty one falls back to the acting operator.
    const Caso casos[] = {{"000000000009", "000000000009", "SUPERVISORA ANA"},
                          {"000000000777", "000000000001", "CAIXA JOAO"},  // not in OPERADOR
                          {"", "000000000001", "CAIXA JOAO"}};
    for (const Caso &c : casos) {
        // Emptied for each case, so the one-row count shows each call adds exactly one row and the
        // scalar reads hit that row.
        Exec(S("DELETE FROM LOGOPERZOV"));
        const TServerResult r = P::GravaLogAcesso(S("0001"), S("001"), S("ABR_GAV"), S("000000000001"),
                                                  S("CAIXA JOAO"), S(c.responsavel), S("motivo"), S("livre"));
        ASSERT_TRUE(r.IsEmpty()) << c.responsavel;
        EXPECT_EQ(Count(S("LOGOPERZOV")), 1);
        EXPECT_EQ(Scalar(S("SELECT CDOPERRESPOP FROM LOGOPERZOV")).toString(), S(c.cdEsperado));
        EXPECT_EQ(Scalar(S("SELECT NMOPERRESPOP FROM LOGOPERZOV")).toString(), S(c.nmEsperado));
        EXPECT_EQ(Scalar(S("SELECT IDOPERZOV FROM LOGOPERZOV")).toString(), S("ABR_GAV"));
        EXPECT_FALSE(Scalar(S("SELECT DTHROPERZOV FROM LOGOPERZOV")).isNull());
    }
}

TEST_P(MainServerTest, AccessLogLetsDatabaseErrorsOut)
{
    // The caller decides what a failed record means: the error reaches it.
    Exec(S("DROP TABLE LOGOPERZOV"));
    EXPECT_ANY_THROW(P::GravaLogAcesso(S("0001"), S("001"), S("ABR_GAV"), S("1"), S("A"), S(""), S(""), S("")));
}

TEST_P(MainServerTest, TableCountAndEmptyBaseComeFromTheCatalogue)
{
    TClientDataSet cds;
    // A single-row packet whose CONTAB column holds the table count the catalogue reports.
    Carrega(cds, P::getBuscaProcess()).First();
    EXPECT_GT(cds.FieldByName(S("CONTAB")).AsInteger(), 20);
    EXPECT_LT(cds.FieldByName(S("CONTAB")).AsInteger(), 500);  // the till's base: "LOCAL"

    // On the freshly built schema the check answers true. After one expected table is dropped it
    // answers false.
    TServerResult r = P::VerificaBaseVazia();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_TRUE(r.AsValue().toBool());

    Exec(S("DROP TABLE CAIXA"));
    r = P::VerificaBaseVazia();
    ASSERT_TRUE(r.IsValue());
    EXPECT_FALSE(r.AsValue().toBool());
}

TEST_P(MainServerTest, LostConnectionIsAnErrorNotABaseWithTables)
{
    // The connection drops and the database can't be reached again.
    Live().Close();
    // Nothing is expected to answer on port 1 of the loopback, so the reconnect fails. The
    // override is restored right after the call so the rest of the run reaches the real database.
    SetStringConexZovOverride(S("Engine=POSTGRES;Host=127.0.0.1;Port=1;Database=nada;User=ninguem"));
    const TServerResult r = P::VerificaBaseVazia();
    SetStringConexZovOverride(ConnectionString());
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(r.ErrorText().isEmpty());
}

TEST_P(MainServerTest, GatheredTillsAreTheTillAndThoseItNames)
{
    // Till 001 names 003 and 005 in a semicolon list. The 003 of branch 0002 must not appear, nor
    // till 002, which nobody names.
    Caixa(S("001"), S("CAIXA UM"), S("003;005"));
    Caixa(S("002"), S("CAIXA DOIS"));
    Caixa(S("003"), S("CAIXA TRES"));
    Caixa(S("005"), S("CAIXA CINCO"));
    Caixa(S("003"), S("OUTRA FILIAL"), {}, S("0002"));
    TClientDataSet cds;
    Carrega(cds, P::getBuscaCaixaVen(S("0001"), S("001")));
    QStringList caixas;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        caixas << cds.FieldByName(S("CDCAIXA")).AsString();
        EXPECT_EQ(cds.FieldByName(S("CDFILIAL")).AsString(), S("0001"));
        EXPECT_EQ(cds.FieldByName(S("NMLOJA")).AsString(), S(" "));
    }
    // The till itself comes first, then the tills it names, all from branch 0001, each with a
    // single-space store name.
    EXPECT_EQ(caixas, (QStringList{S("001"), S("003"), S("005")}));

    // A till with no list still returns one row: itself.
    Carrega(cds, P::getBuscaCaixaVen(S("0001"), S("002")));
    EXPECT_EQ(cds.RecordCount(), 1);  // names nobody
}

TEST_P(MainServerTest, UnsentSalesListShiftsAndReductions)
{
    // The shifts of days 1 and 2 and reduction 3 are sent; reduction 4 is not.
    Turno(Dia(1), Dia(1, 22), S("S"));
    Turno(Dia(2), Dia(2, 22), S("S"));
    Reducao(S("3"), S("S"));
    Reducao(S("4"), S("N"));
    TClientDataSet cds;
    // Every shift sent: the unsent reduction alone is listed.
    Carrega(cds, P::VerificaVendas(S("0001"), S("001")));
    ASSERT_EQ(cds.RecordCount(), 1);

    Turno(Dia(5), Dia(5, 22), S("N"));
    Turno(Dia(6), Dia(6, 22), QString());  // never marked
    Turno(Dia(7), QVariant(), S("N"));      // still open
    Carrega(cds, P::VerificaVendas(S("0001"), S("001")));
    // Days 5 and 6 count as unsent whether marked N or never marked, while the still-open shift of
    // day 7 is left out. Shifts come first in opening order, then the reduction.
    ASSERT_EQ(cds.RecordCount(), 3);
    cds.First();
    EXPECT_EQ(cds.FieldByName(S("DTABERCAIX")).AsDateTime(), Dia(5));
    cds.Next();
    EXPECT_EQ(cds.FieldByName(S("DTABERCAIX")).AsDateTime(), Dia(6));
    cds.Next();  // the reduction, stamped now
    // The reduction row carries the current time, so only a lower bound two minutes back is
    // checked.
    EXPECT_GE(cds.FieldByName(S("DTABERCAIX")).AsDateTime(), QDateTime::currentDateTime().addSecs(-120));
}

TEST_P(MainServerTest, ProceduresAreInstalledAndTheRunRefusesAnUnknownOne)
{
    // A true value reports success, and the three procedures the tests call must then exist.
    const TServerResult r = P::aplicaProcedures();
    ASSERT_TRUE(r.IsValue()) << r.ErrorText().toStdString();
    EXPECT_TRUE(r.AsValue().toBool());
    for (const char *nome : {"ATUALIZA_SALDO_CONS", "NOVO_CODIGO", "ATUALIZA_SALDO_CONS_FKB"})
        EXPECT_TRUE(StoredProcExists(S(nome))) << nome;
    TADOStoredProc p(&Live(), S("NAO_EXISTE"));
    // An unknown procedure surfaces as EADOError when it is executed, not when the object is
    // built.
    EXPECT_THROW(p.ExecProc(), EADOError);
}

TEST_P(MainServerTest, NewCodeCountsInTwentyDigits)
{
    // A counter that does not exist yet starts at 1, zero-padded to twenty digits.
    EXPECT_EQ(NovoCodigo(S("CNT")), S("00000000000000000001"));
    EXPECT_EQ(Contador(S("CNT")), S("00000000000000000001"));
    EXPECT_EQ(NovoCodigo(S("CNT"), 1), S("00000000000000000002"));
    EXPECT_EQ(Contador(S("CNT")), S("00000000000000000002"));
    // A quantity of 5 reserves a block: the call returns its first code, 3, and the table keeps
    // its last, 3 + 5 - 1 = 7. Likewise a new counter drawn with 3 returns 1 and keeps 3.
    EXPECT_EQ(NovoCodigo(S("CNT"), 5), S("00000000000000000003"));
    EXPECT_EQ(Contador(S("CNT")), S("00000000000000000007"));
    EXPECT_EQ(NovoCodigo(S("OUTRO"), 3), S("00000000000000000001"));
    EXPECT_EQ(Contador(S("OUTRO")), S("00000000000000000003"));
    // Past 32 bits.
    Exec(S("UPDATE NOVOCODIGO SET NRSEQUENCIAL = '00000000004294967295' WHERE CDCONTADOR = 'CNT'"));
    // 4294967295 is 2^32 - 1, so the next draw must give 4294967296 and not wrap at 32 bits.
    EXPECT_EQ(NovoCodigo(S("CNT")), S("00000000004294967296"));
}

TEST_P(MainServerTest, NewCodeFailsOnOverflowAndLeavesTheCounter)
{
    // The largest signed 64-bit value, padded to twenty digits. One more cannot be represented, so
    // the draw must fail.
    const QString limite = S("09223372036854775807");
    Exec(S("INSERT INTO NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL) VALUES ('CHEIO', :V)"), {{S("V"), limite}});
    Live().BeginTrans();
    EXPECT_ANY_THROW(NovoCodigo(S("CHEIO")));
    // Rolled back so the connection leaves the transaction before the counter is read.
    Live().RollbackTrans();
    EXPECT_EQ(Contador(S("CHEIO")), limite);
    // Outside a transaction the failed draw must not have written either.
    EXPECT_ANY_THROW(NovoCodigo(S("CHEIO")));
    EXPECT_EQ(Contador(S("CHEIO")), limite);
}

TEST_P(MainServerTest, BalancesAreRecomputedFromTheDateOn)
{
    Movimento(S("1"), Dia(10), S("C"), 100, 10, 100, 10);  // correct already
    Movimento(S("2"), Dia(11), S("D"), 30, 5);
    Movimento(S("3"), Dia(12), S("A"), 0, 0);              // account reset, personal kept
    Movimento(S("4"), Dia(13), S("C"), 50, 0);
    Movimento(S("5"), Dia(14), S("X"), 99, 99);             // counts nothing
    Movimento(S("9"), Dia(12), S("C"), 1, 1, 7, 7, S("OUTRO"));

    // Trace from Dia(11, 0): movement 1 stays at 100/10. D subtracts 30 and 5, giving 70/5. A
    // resets the account to 0 and keeps personal at 5. C adds 50 and 0, giving 50/5. X leaves
    // 50/5.
    AtualizaSaldoCons(Dia(11, 0));
    using T = std::tuple<double, double, QString>;
    EXPECT_EQ(Saldos(S("1")), T(100, 10, QString()));  // before the date: untouched
    EXPECT_EQ(Saldos(S("2")), T(70, 5, S("OPX")));
    EXPECT_EQ(Saldos(S("3")), T(0, 5, S("OPX")));
    EXPECT_EQ(Saldos(S("4")), T(50, 5, S("OPX")));
    EXPECT_EQ(Saldos(S("5")), T(50, 5, S("OPX")));
    EXPECT_EQ(Saldos(S("9")), T(7, 7, QString()));     // another consumer
    // Recomputed rows also receive a recompute time.
    EXPECT_FALSE(Scalar(S("SELECT DTRECMOVCLIE FROM MOVICLIE WHERE NRSEQMOVCLI = '2'")).isNull());

    // From the first movement on, that one is recomputed from zero too.
    Exec(S("UPDATE MOVICLIE SET VRSALDOCONS = 1, VRSALDPECONS = 1 WHERE NRSEQMOVCLI = '1'"));
    // From Dia(1), movement 1 is included and starts from zero, so the planted 1/1 becomes 100/10
    // and the later rows come out as before.
    AtualizaSaldoCons(Dia(1));
    EXPECT_EQ(Saldos(S("1")), T(100, 10, S("OPX")));
    EXPECT_EQ(Saldos(S("5")), T(50, 5, S("OPX")));
}

TEST_P(MainServerTest, BalanceEdgeCases)
{
    using T = std::tuple<double, double, QString>;
    // A date after the last movement changes nothing.
    Movimento(S("1"), Dia(10), S("C"), 100, 10, 1, 2);
    AtualizaSaldoCons(Dia(11));
    // Balances left at 1/2 with no operator show that no row was rewritten.
    EXPECT_EQ(Saldos(S("1")), T(1, 2, QString()));

    // The consumer's only movement.
    struct Caso
    {
        const char *tipo;
        double saldo, pessoal;
    };
    // Each type is applied to value 20 and personal 4, starting from zero: D gives -20/-4, C gives
    // 20/4, A resets to 0/0 and X adds nothing.
    for (const Caso &c : {Caso{"D", -20, -4}, Caso{"A", 0, 0}, Caso{"C", 20, 4}, Caso{"X", 0, 0}}) {
        Exec(S("DELETE FROM MOVICLIE"));
        Movimento(S("1"), Dia(10), S(c.tipo), 20, 4);
        AtualizaSaldoCons(Dia(1));
        EXPECT_EQ(Saldos(S("1")), T(c.saldo, c.pessoal, S("OPX"))) << c.tipo;
    }

    // Two movements of the same moment both count.
    Exec(S("DELETE FROM MOVICLIE"));
    Movimento(S("1"), Dia(10), S("C"), 10, 0);
    Movimento(S("2"), Dia(10), S("C"), 5, 0);
    AtualizaSaldoCons(Dia(1));
    // The second movement's balance includes the first, 10 + 5 = 15, so neither is skipped for
    // sharing the same moment.
    EXPECT_EQ(std::get<0>(Saldos(S("2"))), 15);
}

TEST_P(MainServerTest, FamilyStatementEvolvesFromItsStartRow)
{
    Extrato(Dia(1), S("001"), S("C"), 100, 100);
    Extrato(Dia(2), S("001"), S("V"), 30, 999);
    Extrato(Dia(2), S("002"), S("C"), 10.5, 999);
    Extrato(Dia(3), S("001"), S("D"), 5, 999);
    Extrato(Dia(3), S("001"), S("C"), 1, 42, S("002"));  // another family

    // Trace: the first row keeps 100, V subtracts 30 to reach 70, the next C adds 10.5 to reach
    // 80.5, and D subtracts 5 to reach 75.5, which also becomes the family balance. Family 002
    // keeps 42 and gets no SALDOCONS row.
    Evolui(Dia(1, 0));
    EXPECT_DOUBLE_EQ(SaldoExtrato(Dia(1), S("001")), 100);
    EXPECT_DOUBLE_EQ(SaldoExtrato(Dia(2), S("001")), 70);
    EXPECT_DOUBLE_EQ(SaldoExtrato(Dia(2), S("002")), 80.5);
    EXPECT_DOUBLE_EQ(SaldoExtrato(Dia(3), S("001")), 75.5);
    EXPECT_DOUBLE_EQ(SaldoFamilia().toDouble(), 75.5);            // inserted
    EXPECT_DOUBLE_EQ(SaldoExtrato(Dia(3), S("001"), S("002")), 42);
    EXPECT_TRUE(SaldoFamilia(S("002")).isNull());

    // One row at or after the date: its balance becomes the family's (updated).
    Exec(S("UPDATE EXTRATOCONS SET VRSALDCONEXT = 60 WHERE DTMOVEXTCONS = :D AND CDFAMILISALD = '001'"),
         {{S("D"), Dia(3)}});
    // Starting at the changed row takes its 60 as the family balance. The existing SALDOCONS row
    // is updated, so the count stays at 1.
    Evolui(Dia(3, 0));
    EXPECT_DOUBLE_EQ(SaldoFamilia().toDouble(), 60);
    EXPECT_EQ(Count(S("SALDOCONS")), 1);

    // After the last row: nothing changes.
    Evolui(Dia(20));
    EXPECT_DOUBLE_EQ(SaldoFamilia().toDouble(), 60);

    // No date: from the first row.
    Evolui(QVariant());
    // A null date starts from the first row and undoes the planted 60, bringing the balance back
    // to 75.5.
    EXPECT_DOUBLE_EQ(SaldoFamilia().toDouble(), 75.5);
}

// Runs every test once for each engine listed in DbEngines, naming each run with
// DbEngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, MainServerTest, DbEngines, DbEngineParamName);

}  // namespace
