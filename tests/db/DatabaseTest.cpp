// Parameter binding, connection strings and identifiers: engine-free rules.
#include "platform/Database.h"
#include "runtime/Geralzov.h"
#include "runtime/Zov_quorvia.h"

#include <gtest/gtest.h>

namespace {

// Wraps a name/value list in a TParameters, so each call to BindNamedParams can take its
// parameters inline.
TParameters params(const TParams &list)
{
    TParameters p;
    p.Assign(list);
    return p;
}

TEST(BindNamedParams, RewritesNamesAndRepeatsTheOneValue)
{
    // Each case gives the input SQL, the text expected after binding, and how many values should
    // be bound; every bound value must be the single parameter's 7.
    struct Case
    {
        const char *sql;
        const char *expected;
        int values;
    };
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :P_A AND B = :p_a", "SELECT * FROM T WHERE A = ? AND B = ?", 2},
        {"SELECT ':P_A', \":P_A\" FROM T", "SELECT ':P_A', \":P_A\" FROM T", 0},
        {"SELECT 'it''s :P_A' FROM T", "SELECT 'it''s :P_A' FROM T", 0},
        {"SELECT CAST(X AS TEXT)::int, :P_A::int FROM T", "SELECT CAST(X AS TEXT)::int, ?::int FROM T", 1},
        {"SELECT 1 -- :P_A\n, :P_A /* :P_A */", "SELECT 1 -- :P_A\n, ? /* :P_A */", 1},
        {"SELECT '10:30' FROM T WHERE H=:P_A", "SELECT '10:30' FROM T WHERE H=?", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const TBoundStatement b = BindNamedParams(c.sql, params({{"P_A", 7}}), TDbEngine::Postgres);
        EXPECT_EQ(b.Sql, QString::fromUtf8(c.expected));
        // ASSERT ends the test at the first case whose count is wrong, so the value loop never
        // runs against a miscounted list.
        ASSERT_EQ(b.Values.size(), c.values);
        for (const QVariant &v : b.Values)
            EXPECT_EQ(v.toInt(), 7);
    }
}

// A name that has no value, and a bare positional "?", both make BindNamedParams throw EADOError
// instead of passing the statement on.
TEST(BindNamedParams, RefusesMissingValuesAndBarePlaceholders)
{
    EXPECT_THROW(BindNamedParams("SELECT :P_X", params({{"P_A", 1}}), TDbEngine::SQLite), EADOError);
    EXPECT_THROW(BindNamedParams("SELECT ?", params({}), TDbEngine::SQLite), EADOError);
}

TEST(BindNamedParams, DatesBindAsSortableTextAndNullTextAsEmpty)
{
    // The values are bound in placeholder order, so Values[i] belongs to the i-th name.
    const TBoundStatement b = BindNamedParams(
        "VALUES (:D, :T, :S, :N)",
        params({{"D", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}, {"T", QDate(2024, 1, 2)}, {"S", QString()}, {"N", QVariant()}}),
        TDbEngine::SQLite);
    // A QDateTime becomes "yyyy-MM-dd hh:mm:ss.zzz" text with milliseconds, and a QDate becomes
    // "yyyy-MM-dd".
    EXPECT_EQ(b.Values[0].toString(), "2024-01-02 03:04:05.000");
    EXPECT_EQ(b.Values[1].toString(), "2024-01-02");
    // A null QString is bound as a non-null string, while an invalid QVariant stays invalid.
    EXPECT_FALSE(b.Values[2].toString().isNull());
    EXPECT_FALSE(b.Values[3].isValid());
}

TEST(ConnectionSettings, RoundTripKeepsAwkwardValues)
{
    TConnectionSettings s;
    s.Engine = TDbEngine::Postgres;
    s.Host = "db.loja";
    s.Port = 6543;
    s.Database = "pdv";
    s.User = "caixa";
    // The ';', the '"' and the trailing space must survive the quoting in ToConnectionString and
    // come back unchanged from Parse.
    s.Password = "a;b\"c ";
    const TConnectionSettings r = TConnectionSettings::Parse(s.ToConnectionString());
    EXPECT_EQ(r.Engine, TDbEngine::Postgres);
    EXPECT_EQ(r.Host, s.Host);
    EXPECT_EQ(r.Port, 6543);
    EXPECT_EQ(r.Password, s.Password);
    EXPECT_EQ(r.User, "caixa");
}

TEST(ConnectionSettings, RejectsBadText)
{
    // Each of these must be refused: an unknown engine, a port that is not a number, an
    // unterminated quote, and a key with no '='.
    for (const char *bad : {"Engine=ORACLE", "Engine=POSTGRES;Port=abc", "Password=\"open", "Host"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TConnectionSettings::Parse(bad), EDatabaseError);
    }
}

TEST(SafeIdentifier, AcceptsPlainNamesOnly)
{
    // Accepted names come back upper-cased; an empty name, a leading digit, a space, ';', '"' and
    // '-' are all refused.
    EXPECT_EQ(SafeIdentifier("venda"), "VENDA");
    for (const char *bad : {"", "1ABC", "A B", "VENDA;DROP", "A\"B", "A-B"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SafeIdentifier(bad), EDatabaseError);
    }
}

TEST(HostConnectionTag, SecondDatabaseForTheTwoHosts)
{
    // The tag depends on the executable path: both the Windows and the Linux host map to "212",
    // and any other program gets an empty tag.
    EXPECT_EQ(HostConnectionTag("C:\\Quorvia\\ZUD.EXE"), "212");
    EXPECT_EQ(HostConnectionTag("/opt/pdv/wyv"), "212");
    EXPECT_EQ(HostConnectionTag("/opt/pdv/qix"), "");
}

TEST(ConnectionString, OverrideWinsPerTag)
{
    // A default override and a per-tag override live side by side, and each lookup reads only its
    // own.
    SetStringConexZovOverride("Engine=SQLITE;File=/tmp/a.db");
    SetStringConexZovOverride("Engine=SQLITE;File=/tmp/b.db", "212");
    EXPECT_EQ(TConnectionSettings::Parse(GetStringConexZov()).File, "/tmp/a.db");
    EXPECT_EQ(TConnectionSettings::Parse(GetStringConexZov("212")).File, "/tmp/b.db");
    // Both overrides are cleared so that later tests in the same process do not inherit them.
    SetStringConexZovOverride({});
    SetStringConexZovOverride({}, "212");
}

TEST(ADOExceptionMessage, KeepsTheEnginesOwnText)
{
    const EADOError e("Falha ao gravar a venda", "duplicate key value violates unique constraint", "23505");
    // The message must keep the caller's text and the engine's own text, even with a null second
    // argument.
    const QString text = ADOExceptionMessage(e, nullptr);
    EXPECT_TRUE(text.contains("Falha ao gravar a venda"));
    EXPECT_TRUE(text.contains("duplicate key value"));
    // Even an exception with an empty what() must produce a non-empty message.
    EXPECT_FALSE(ADOExceptionMessage(std::runtime_error(""), nullptr).isEmpty());
}

}  // namespace
