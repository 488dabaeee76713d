// Schema creation and upgrade under a version, and the demo store, on both engines.
#include "tests/db/DbFixture.h"

#include "platform/DatabaseSchema.h"
#include "runtime/Criptografa.h"
#include "startup/Srv_Zov10000.h"

namespace {

// An empty subclass gives the suite its own name, so it can be instantiated on both engines.
class SchemaTest : public DbFixture
{
};

TEST_P(SchemaTest, UpgradeAppliesEachFileOnce)
{
    // Upgrade returns what it applied, so an empty list means no file was applied a second time.
    EXPECT_TRUE(DbSchema::Upgrade(Live()).isEmpty());  // the fixture already ran it
    const QString last = DbSchema::Files().last();
    // The version is the number before the first '_' in the last file's name.
    EXPECT_EQ(DbSchema::Version(Live()), last.left(last.indexOf('_')).toInt());
    EXPECT_GE(DbSchema::Version(Live()), 150);
    // Exactly one row in QIX_SCHEMA for each schema file.
    EXPECT_EQ(Count("QIX_SCHEMA"), DbSchema::Files().size());
}

TEST_P(SchemaTest, ColumnCatalogueKnowsTypesAndWidths)
{
    // Column lookup ignores case, and an unknown column gives UnknownType.
    EXPECT_EQ(DbSchema::ColumnType("DTABERCAIX"), QMetaType::QDateTime);
    EXPECT_EQ(DbSchema::ColumnType("dtmovturcaix"), QMetaType::QDate);
    EXPECT_EQ(DbSchema::ColumnInfo("NRSEQVENDA").Size, 10);
    EXPECT_EQ(DbSchema::ColumnType("NAO_EXISTE"), QMetaType::UnknownType);
}

TEST_P(SchemaTest, BadRowsLoadNothing)
{
    // The SALA row is valid but the MESA row names an unknown column. The whole load must fail,
    // and the SALA row must be gone too.
    EXPECT_THROW(DbSchema::LoadRows(Live(), R"({"SALA": [{"CDFILIAL": "0001", "CDSALA": "00001"}],
                                                "MESA": [{"CDFILIAL": "0001", "NAO_EXISTE": 1}]})"),
                 EADOError);
    EXPECT_EQ(Count("SALA"), 0);
    // The table name goes through the identifier check, so this fails with EDatabaseError rather
    // than reaching the engine.
    EXPECT_THROW(DbSchema::LoadRows(Live(), R"({"SALA; DROP TABLE MESA": []})"), EDatabaseError);
}

class DemoStoreTest : public DbFixture
{
protected:
    // Makes DbFixture::SetUp load the demo store after the schema.
    bool WithDemoStore() const override { return true; }
};

TEST_P(DemoStoreTest, StoreIsComplete)
{
    EXPECT_EQ(Count("CAIXA"), 2);
    EXPECT_EQ(Count("PRODUTO"), 40);
    EXPECT_EQ(Count("ITEMPRECO"), 40);
    EXPECT_EQ(Count("ALIQIMPFIS"), 40);
    EXPECT_EQ(Count("MESA"), 20);
    EXPECT_GE(Count("TIPORECE"), 5);
    // Each TIPORECE row must have exactly one menu button with IDTPBUTTON '5'.
    EXPECT_EQ(Count("ITMENUCONFTE", "IDTPBUTTON = '5'"), Count("TIPORECE"));
    EXPECT_EQ(Count("SALDOCONS"), 2);
    const QString stored = Scalar("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = '000000000001'").toString();
    // SenhaOK accepts "1234" against the stored value, and the plain text does not appear in what
    // is stored.
    EXPECT_TRUE(SenhaOK("1234", stored));
    EXPECT_FALSE(stored.contains("1234"));
    const QDateTime dt = Scalar("SELECT MIN(DTINIVGPREC) AS DTINIVGPREC FROM ITEMPRECO").toDateTime();
    EXPECT_EQ(dt, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, DbEngines, DbEngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, DemoStoreTest, DbEngines, DbEngineParamName);

}  // namespace
