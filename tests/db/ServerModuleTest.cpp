// The server-call pattern on both engines: lending and restoring the live
// connection, one transaction across modules, errors as results, packets.
#include "tests/db/DbFixture.h"

#include "platform/DataPacket.h"
#include "platform/ServerModule.h"
#include "startup/Srv_Zov10000.h"

#include <gmock/gmock.h>

namespace {

// What the instances of the test module saw; reset per test.
struct Trace
{
    // Instances currently alive; it must be back to 0 after every call.
    int alive = 0;
    int created = 0;
    // Connection objects are compared by address only, to show whether the live one was lent and
    // the module's own one put back.
    TDbConnectionObject *ownObject = nullptr;     // at creation
    TDbConnectionObject *objectAtDeath = nullptr;  // in the destructor
    TDbConnectionObject *objectInCall = nullptr;
};
// Global because CallServer, not the test, creates and destroys the module instances;
// ServerModuleTest::SetUp resets it.
Trace g_trace;

class TrdmSalas : public TServerModule
{
public:
    TrdmSalas() : TServerModule(QStringLiteral("Salas"))
    {
        ++g_trace.alive;
        ++g_trace.created;
        // Taken in the constructor, before any connection is lent.
        g_trace.ownObject = Connection().ConnectionObject().get();
    }
    ~TrdmSalas() override
    {
        --g_trace.alive;
        g_trace.objectAtDeath = Connection().ConnectionObject().get();
    }

    TServerResult setSala(const QString &filial, const QString &sala, const QString &nome)
    {
        // Recorded during the call; the tests expect it to be the live connection's object.
        g_trace.objectInCall = Connection().ConnectionObject().get();
        // Guard turns a thrown error into an error result, as setFalhaSql shows; an empty result
        // means success.
        return Guard([&] {
            Exec(QStringLiteral("INSERT INTO SALA (CDFILIAL, CDSALA, NMSALA) VALUES (:P_CDFILIAL, :P_CDSALA, :P_NMSALA)"),
                 {{QStringLiteral("P_CDFILIAL"), filial},
                  {QStringLiteral("P_CDSALA"), sala},
                  {QStringLiteral("P_NMSALA"), nome}});
        });
    }

    TServerResult getSalas(const QString &filial)
    {
        return Guard([&] {
            // The value the lambda returns becomes a packet result.
            return Read(QStringLiteral("SELECT CDSALA, NMSALA FROM SALA WHERE CDFILIAL = :P_CDFILIAL ORDER BY CDSALA"),
                        {{QStringLiteral("P_CDFILIAL"), filial}});
        });
    }

    // Two writes in one transaction; the second fails when sala2 repeats sala1.
    TServerResult setDuasSalas(const QString &filial, const QString &sala1, const QString &sala2)
    {
        // GuardTrans runs both inserts in its own transaction. The repeated key fails the second
        // insert, and the first is rolled back with it.
        return GuardTrans([&] {
            for (const QString &s : {sala1, sala2})
                Exec(QStringLiteral("INSERT INTO SALA (CDFILIAL, CDSALA, NMSALA) VALUES (:P_F, :P_S, 'x')"),
                     {{QStringLiteral("P_F"), filial}, {QStringLiteral("P_S"), s}});
        });
    }

    TServerResult setFalhaSql()
    {
        // The table does not exist, so Exec throws and Guard reports the error.
        return Guard([&] { Exec(QStringLiteral("INSERT INTO TABELA_QUE_NAO_EXISTE (X) VALUES (1)")); });
    }

    // Lets its error out, as a few methods are allowed to.
    TServerResult setLancaErro() { throw Exception(QStringLiteral("falha deixada sair")); }

    // Transaction control seen from the caller, one step per call.
    TServerResult Inicia() { StartTrans(); return {}; }
    // Each step runs in its own instance, so a transaction begun by Inicia outlives that instance
    // on the live connection.
    TServerResult Confirma() { CommitTrans(); return {}; }
    TServerResult Desfaz() { RollbackTrans(); return {}; }
    // Reads the state of the lent connection, which is the live one.
    TServerResult EmTransacao() { return TServerResult::Value(Connection().InTransaction()); }
};

// The exported functions: one line each.
TServerResult setSala(const QString &f, const QString &s, const QString &n) { return CallServer(&TrdmSalas::setSala, f, s, n); }
// CallServer creates a fresh TrdmSalas for every call; three calls give created == 3. It lends the
// live connection, puts the module's own object back before the destructor runs, and frees the
// instance even when an error escapes.
TServerResult getSalas(const QString &f) { return CallServer(&TrdmSalas::getSalas, f); }
TServerResult setDuasSalas(const QString &f, const QString &a, const QString &b) { return CallServer(&TrdmSalas::setDuasSalas, f, a, b); }
TServerResult setFalhaSql() { return CallServer(&TrdmSalas::setFalhaSql); }
TServerResult setLancaErro() { return CallServer(&TrdmSalas::setLancaErro); }
TServerResult Inicia() { return CallServer(&TrdmSalas::Inicia); }
TServerResult Confirma() { return CallServer(&TrdmSalas::Confirma); }
TServerResult Desfaz() { return CallServer(&TrdmSalas::Desfaz); }
// Unwraps the bool from the value result.
bool EmTransacao() { return CallServer(&TrdmSalas::EmTransacao).AsValue().toBool(); }

class ServerModuleTest : public DbFixture
{
protected:
    void SetUp() override
    {
        // Reset before the base SetUp so the counts reflect only this test.
        g_trace = Trace();
        DbFixture::SetUp();
    }
    int Salas() { return Count(QStringLiteral("SALA")); }
};

TEST_P(ServerModuleTest, SuccessfulWriteReturnsEmptyAndRunsOnTheLiveConnection)
{
    const TServerResult r = setSala(QStringLiteral("0001"), QStringLiteral("00001"), QStringLiteral("Salão"));
    EXPECT_TRUE(r.IsEmpty()) << r.ErrorText().toStdString();
    // The call ran on the live connection, not on the module's own.
    EXPECT_EQ(g_trace.objectInCall, LiveConnection().get());
    EXPECT_NE(g_trace.ownObject, LiveConnection().get());
    // The module's own object was put back before the destructor ran, and the instance was freed.
    EXPECT_EQ(g_trace.objectAtDeath, g_trace.ownObject);
    EXPECT_EQ(g_trace.alive, 0);
    EXPECT_EQ(Salas(), 1);
}

TEST_P(ServerModuleTest, ErrorBecomesResultAndModuleIsCleanedUp)
{
    const TServerResult r = setFalhaSql();
    ASSERT_TRUE(r.IsError());
    // Upper-cased because PostgreSQL reports unquoted names in lower case.
    EXPECT_THAT(r.ErrorText().toUpper().toStdString(), ::testing::HasSubstr("TABELA_QUE_NAO_EXISTE"));
    EXPECT_EQ(g_trace.alive, 0);
    EXPECT_EQ(g_trace.objectAtDeath, g_trace.ownObject);
}

TEST_P(ServerModuleTest, ErrorLetOutStillRestoresConnectionAndFreesInstance)
{
    EXPECT_THROW(setLancaErro(), Exception);
    // Only one instance was made, and the escaping exception did not leave it alive.
    EXPECT_EQ(g_trace.created, 1);
    EXPECT_EQ(g_trace.alive, 0);
    EXPECT_EQ(g_trace.objectAtDeath, g_trace.ownObject);
    // the live connection is untouched and still works
    EXPECT_TRUE(setSala(QStringLiteral("0001"), QStringLiteral("00002"), QStringLiteral("x")).IsEmpty());
}

TEST_P(ServerModuleTest, CommitAndRollbackWithoutTransactionDoNothing)
{
    EXPECT_TRUE(Confirma().IsEmpty());
    EXPECT_TRUE(Desfaz().IsEmpty());
    // Neither call may have started a transaction.
    EXPECT_FALSE(EmTransacao());
}

TEST_P(ServerModuleTest, StartInsideTransactionBeginsNoNestedOne)
{
    Inicia();
    ASSERT_TRUE(EmTransacao());
    Inicia();  // an engine would refuse a second BEGIN; this must not reach it
    setSala(QStringLiteral("0001"), QStringLiteral("00001"), QStringLiteral("a"));
    Desfaz();  // one rollback ends the only transaction
    EXPECT_FALSE(EmTransacao());
    EXPECT_EQ(Salas(), 0);
}

TEST_P(ServerModuleTest, OneTransactionSpansTwoModulesAndRollsBackAsOne)
{
    Inicia();
    // two separate instances, each writing through the lent connection
    EXPECT_TRUE(setSala(QStringLiteral("0001"), QStringLiteral("00001"), QStringLiteral("a")).IsEmpty());
    EXPECT_TRUE(setSala(QStringLiteral("0001"), QStringLiteral("00002"), QStringLiteral("b")).IsEmpty());
    EXPECT_EQ(g_trace.created, 3);  // Inicia and the two writes
    Desfaz();
    EXPECT_EQ(Salas(), 0);

    Inicia();
    setSala(QStringLiteral("0001"), QStringLiteral("00003"), QStringLiteral("c"));
    Confirma();
    EXPECT_EQ(Salas(), 1);
}

TEST_P(ServerModuleTest, GroupedWriteRollsBackItsOwnTransactionOnError)
{
    EXPECT_TRUE(setDuasSalas(QStringLiteral("0001"), QStringLiteral("00001"), QStringLiteral("00002")).IsEmpty());
    const TServerResult r = setDuasSalas(QStringLiteral("0001"), QStringLiteral("00003"), QStringLiteral("00003"));
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(EmTransacao());
    EXPECT_EQ(Salas(), 2);  // "00003" written first was rolled back
}

TEST_P(ServerModuleTest, QuotesAndSqlInValuesStayValues)
{
    const QString nasty = QStringLiteral("O'Hara'); DROP TABLE SALA; --");
    ASSERT_TRUE(setSala(QStringLiteral("0001"), QStringLiteral("00001"), nasty).IsEmpty());
    // The quotes and SQL in the name come back as stored text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NMSALA FROM SALA WHERE CDSALA = :P_S"), {{QStringLiteral("P_S"), QStringLiteral("00001")}})
                  .toString(),
              nasty);
    // a classic always-true filter finds nothing
    EXPECT_EQ(Count(QStringLiteral("SALA"), QStringLiteral("CDFILIAL = :P_F"), {{QStringLiteral("P_F"), QStringLiteral("x' OR '1'='1")}}), 0);
}

TEST_P(ServerModuleTest, ReadReturnsPacketOfTheOpenQuery)
{
    // Inserted out of order, so ORDER BY CDSALA must put "00001" (Salão) first.
    setSala(QStringLiteral("0001"), QStringLiteral("00002"), QStringLiteral("Varanda"));
    setSala(QStringLiteral("0001"), QStringLiteral("00001"), QStringLiteral("Salão"));
    const TServerResult r = getSalas(QStringLiteral("0001"));
    ASSERT_TRUE(r.IsPacket()) << r.ErrorText().toStdString();
    const TPacketContent c = DataPacket::Decode(r.AsPacket());
    ASSERT_EQ(c.Fields.size(), 2);
    EXPECT_EQ(c.Fields[0].Name, QStringLiteral("CDSALA"));
    EXPECT_EQ(c.Fields[0].Size, 5);  // the column's declared width
    ASSERT_EQ(c.Rows.size(), 2);
    // Row 0 is CDSALA "00001"; column 1 is NMSALA.
    EXPECT_EQ(c.Rows[0][1].toString(), QStringLiteral("Salão"));
}

TEST_P(ServerModuleTest, DatesAndAmountsComeBackTyped)
{
    const QDateTime abertura(QDate(2024, 3, 15), QTime(18, 30, 5));
    // The datetime column gets a QDateTime, and the date column gets only the QDate.
    Exec(QStringLiteral("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, DTMOVTURCAIX) VALUES ('0001', '001', :P_DT, :P_DIA)"),
         {{QStringLiteral("P_DT"), abertura}, {QStringLiteral("P_DIA"), abertura.date()}});
    Exec(QStringLiteral("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, VRABERCAIX) VALUES ('0001', '001', :P_V)"),
         {{QStringLiteral("P_V"), 123.45}});

    TADOQuery q(&Live(), QStringLiteral("SELECT DTABERCAIX, DTMOVTURCAIX FROM TURCAIXA WHERE DTABERCAIX = :P_DT"));
    // Bind returns the query, so Open chains on it. The equality filter matches only if the
    // seconds were stored and read back exactly.
    q.Bind(QStringLiteral("P_DT"), abertura).Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("DTABERCAIX")).toDateTime(), abertura);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DTMOVTURCAIX")).toDate(), abertura.date());

    TADOQuery v(&Live(), QStringLiteral("SELECT VRABERCAIX FROM CAIXA"));
    v.Open();
    // The amount comes back as a number, not as text.
    EXPECT_DOUBLE_EQ(v.FieldByName(QStringLiteral("VRABERCAIX")).toDouble(), 123.45);

    // The packet of the open query carries the catalogue types: ftDateTime and ftDate.
    const TPacketContent c = DataPacket::Decode(q.Packet());
    EXPECT_EQ(c.Fields[0].DataType, ftDateTime);
    EXPECT_EQ(c.Fields[1].DataType, ftDate);
}

TEST_P(ServerModuleTest, StoredProcedureRunsInsideTheCallersTransaction)
{
    auto draw = [&] {
        TADOStoredProc p(&Live(), QStringLiteral("NOVO_CODIGO;1"));
        // One parameter name has '@' and the other does not, and both must bind.
        p.Bind(QStringLiteral("@P_CONTADOR"), QStringLiteral("ULTIMACOMANDA000120240101"))
            .Bind(QStringLiteral("P_QTDE"), 5);
        p.ExecProc();
        return p.Parameters().Value(QStringLiteral("P_SEQUENCIAL")).toString();
    };
    // Each draw reserves 5. The first draw returns 1 and moves the counter to 5. The draw inside
    // the transaction returns 6 and moves it to 10. The rollback undoes that, so the third draw
    // returns 6 again: the procedure follows the caller's transaction.
    EXPECT_EQ(draw(), QStringLiteral("00000000000000000001"));
    Live().BeginTrans();
    EXPECT_EQ(draw(), QStringLiteral("00000000000000000006"));
    Live().RollbackTrans();
    EXPECT_EQ(draw(), QStringLiteral("00000000000000000006"));

    TADOStoredProc unknown(&Live(), QStringLiteral("NAO_EXISTE"));
    // An unknown procedure name raises EADOError.
    EXPECT_THROW(unknown.ExecProc(), EADOError);
}

TEST_P(ServerModuleTest, CallWithoutMainModuleFailsCleanly)
{
    LiberaRdmPrincipal();
    // With no main module the call throws EADOError, and no module instance is left alive.
    EXPECT_THROW(getSalas(QStringLiteral("0001")), EADOError);
    EXPECT_EQ(g_trace.alive, 0);
    CriaRdmPrincipal();  // TearDown frees it again
}

// Runs every ServerModuleTest on SQLite and on PostgreSQL; PostgreSQL is skipped when it is not
// configured.
INSTANTIATE_TEST_SUITE_P(Engines, ServerModuleTest, DbEngines, DbEngineParamName);

}  // namespace
