/*
 * Tests TRegistry and the Reg* helpers, which keep registry-style keys and values in a text file,
 * registro.ini, in the config folder. Each key is a section headed by its root and backslash path,
 * holding name=value lines. Key and value names match in any case, while the spelling first
 * written is kept. A value written through one object is seen by another already open. Writes keep
 * the values they do not touch, and they fail rather than lose data when the file cannot be read
 * or written.
 */
#include "platform/Database.h"
#include "platform/Settings.h"
#include "runtime/Geralzov.h"
#include "support/TestFixture.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QThread>

#include <vector>

namespace {

class Settings : public TillFixture
{
protected:
    // Gives an empty string when the file cannot be opened, so whole texts can be compared before
    // and after.
    QString fileText() const
    {
        QFile f(SettingsFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Replaces the whole file with raw bytes to simulate hand editing. An ASSERT failing here
    // returns only from this helper.
    void writeFile(const QByteArray &bytes) const
    {
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(Settings, LivesInTheConfigFolderWithTheRegistryNames)
{
    EXPECT_EQ(SettingsFilePath(), ConfigDir() + "registro.ini");
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Opening with create set to true makes the key, and its parents, if missing.
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));
    reg.WriteString("ImpRegVenda", "N");

    const QString text = fileText();
    // The section header is the root name and the full key path. The value sits on its own line
    // with no spaces around the equals sign.
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\Software\\QUORVIA\\Sistemas Integrados Quorvia\\WebCli]\n"
                              "ImpRegVenda=N\n"))
        << text.toStdString();

    // Another object reads it back from the file, names in any case.
    TRegistry other(HKEY_LOCAL_MACHINE);
    // Leading and trailing backslashes and any letter case still open the same key. An absent
    // value reads as an empty string rather than throwing, unlike the typed reads tested below.
    ASSERT_TRUE(other.OpenKeyReadOnly("\\SOFTWARE\\quorvia\\Sistemas Integrados Quorvia\\webcli\\"));
    EXPECT_TRUE(other.ValueExists("impregvenda"));
    EXPECT_EQ(other.ReadString("IMPREGVENDA"), "N");
    EXPECT_FALSE(other.ValueExists("Desenvolvimento"));
    EXPECT_EQ(other.ReadString("Desenvolvimento"), "");

    // Writing a name in another case replaces the value instead of adding one.
    reg.WriteString("IMPREGVENDA", "S");
    // A single name remains, in its first spelling, so the second write replaced the value instead
    // of adding one.
    EXPECT_EQ(other.GetValueNames(), QStringList{"ImpRegVenda"});
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, sWebCliKey, "ImpRegVenda"), "S");
}

TEST_F(Settings, KeysAreOpenedCreatedAndKeptApartByRoot)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Without create, a missing key fails to open either for writing or read-only, and the attempt
    // does not create the file.
    EXPECT_FALSE(reg.OpenKey(sWebCliKey, false));
    EXPECT_FALSE(reg.OpenKeyReadOnly(sWebCliKey));
    EXPECT_FALSE(QFile::exists(SettingsFilePath())); // looking creates nothing

    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));
    // Once a key exists its parents exist too, but a partial folder name is no key. The same path
    // under another root is a separate key.
    EXPECT_TRUE(reg.KeyExists("Software\\QUORVIA")); // parents exist with the key
    EXPECT_FALSE(reg.KeyExists("Software\\QUORV"));
    EXPECT_FALSE(TRegistry(HKEY_CURRENT_USER).KeyExists(sWebCliKey));

    // Opening again without closing does not nest the keys.
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));
    // After a second OpenKey, CurrentPath is the key path alone, not that path appended to itself.
    EXPECT_EQ(reg.CurrentPath(), QString(sWebCliKey));
    reg.WriteString("LOGZOV", "x");
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, sWebCliKey, "LOGZOV"));

    TRegistry parent(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(parent.OpenKey("Software\\QUORVIA\\Sistemas Integrados Quorvia", false));
    // GetKeyNames lists only direct child keys, in their written case.
    EXPECT_EQ(parent.GetKeyNames(), QStringList{"WebCli"});
}

TEST_F(Settings, TypedValuesRoundTripAndBadDataRaises)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(sSiteWebSrvKey, true));
    // Each typed writer round-trips through the text file: a negative integer, both bools, a
    // double that reads back equal, a date and a date-time. ReadDate on a date-time value yields
    // its date part.
    reg.WriteInteger("Porta", -211);
    reg.WriteBool("CtrlImp_COZINHA", true);
    reg.WriteBool("CtrlImp_BAR", false);
    reg.WriteFloat("Taxa", 0.1);
    reg.WriteDate("LOGZOV", QDate(2024, 7, 31));
    reg.WriteDateTime("Ultima", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));

    TRegistry r(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKeyReadOnly(sSiteWebSrvKey));
    EXPECT_EQ(r.ReadInteger("Porta"), -211);
    EXPECT_TRUE(r.ReadBool("CtrlImp_COZINHA"));
    EXPECT_FALSE(r.ReadBool("ctrlimp_bar"));
    EXPECT_DOUBLE_EQ(r.ReadFloat("Taxa"), 0.1);
    EXPECT_EQ(r.ReadDate("LOGZOV"), QDate(2024, 7, 31));
    EXPECT_EQ(r.ReadDateTime("Ultima"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_EQ(r.ReadDate("Ultima"), QDate(2024, 2, 29));

    // Typed reads throw ERegistryException both for a missing value and for text that does not
    // parse as that type.
    EXPECT_THROW(r.ReadInteger("Falta"), ERegistryException);
    EXPECT_THROW(r.ReadBool("Falta"), ERegistryException);
    EXPECT_THROW(r.ReadDate("Falta"), ERegistryException);
    reg.WriteString("Texto", "S");
    EXPECT_THROW(r.ReadInteger("Texto"), ERegistryException);
    EXPECT_THROW(r.ReadBool("Texto"), ERegistryException);
    EXPECT_THROW(r.ReadDate("Texto"), ERegistryException);
    EXPECT_THROW(r.ReadFloat("Texto"), ERegistryException);
}

TEST_F(Settings, AwkwardTextsSurviveTheFile)
{
    // These texts could clash with the file syntax: equals signs, backslashes, line breaks,
    // quotes, brackets, comment markers, edge spaces and non-ASCII letters. Each is stored as a
    // value and also used as a value name, and both must read back unchanged. The empty text is
    // replaced by "vazio" when used as a name.
    const QString texts[] = {
        "", " lead", "trail ", "a=b=c", "C:\\new\\tab", "linha1\nlinha2\r\n", "\"aspas\"", "[seção]",
        "; não é comentário", "ção ñ €", "\\", "\"",
    };
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));
    int i = 0;
    for (const QString &t : texts) {
        reg.WriteString(QString("v%1").arg(i), t);
        reg.WriteString(t.isEmpty() ? QString("vazio") : t, QString::number(i)); // the text as a value name
        ++i;
    }
    TRegistry r(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKeyReadOnly(sWebCliKey));
    i = 0;
    for (const QString &t : texts) {
        EXPECT_EQ(r.ReadString(QString("v%1").arg(i)), t) << i;
        EXPECT_EQ(r.ReadString(t.isEmpty() ? QString("vazio") : t), QString::number(i)) << i;
        ++i;
    }
}

TEST_F(Settings, ReadsAFileEditedByHand)
{
    // The hand-edited file uses CRLF line ends, ";" and "#" comments, and a value before any
    // section. It also has a line without "=" and spaces around a name and its value. The reader
    // skips the orphan value, the bare line and the comments, trims names and values, and keeps
    // backslashes literal.
    writeFile("; configurado pelo suporte\r\n"
              "orfao=ignorado\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUORVIA\\Sistemas Integrados Quorvia\\WebCli]\r\n"
              "  Desenvolvimento = S  \r\n"
              "IPServer=10.0.0.5:3050\r\n"
              "linha sem igual\r\n"
              "# outro comentário\r\n"
              "Path=C:\\new\\dir\r\n");
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, false));
    EXPECT_TRUE(reg.ValueExists("Desenvolvimento"));
    EXPECT_EQ(reg.ReadString("Desenvolvimento"), "S");
    EXPECT_EQ(reg.ReadString(sIPServer), "10.0.0.5:3050");
    EXPECT_EQ(reg.ReadString("Path"), "C:\\new\\dir");
    // Value names come back in file order.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"Desenvolvimento", "IPServer", "Path"}));

    // Rewriting keeps every value.
    reg.WriteString("IdiomaArq", "ESP");
    // A write to a hand-made file keeps the values already there and adds the new one at the end.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"Desenvolvimento", "IPServer", "Path", "IdiomaArq"}));
}

TEST_F(Settings, DeletingValuesAndKeys)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));
    reg.WriteString("Desenvolvimento", "S");
    // DeleteValue ignores case and returns false when there was nothing to delete.
    EXPECT_TRUE(reg.DeleteValue("DESENVOLVIMENTO"));
    EXPECT_FALSE(reg.ValueExists("Desenvolvimento"));
    EXPECT_FALSE(reg.DeleteValue("Desenvolvimento"));

    ASSERT_TRUE(reg.OpenKey(sSiteWebSrvKey, true));
    reg.WriteBool("CtrlImp_X", true);
    ASSERT_TRUE(reg.OpenKey("Software\\Outro", true));
    reg.CloseKey();

    // An empty path names the root and is refused. Deleting a key removes all its sub-keys but
    // leaves keys under other parents. Deleting it again fails once it is gone.
    EXPECT_FALSE(reg.DeleteKey(""));                // never the whole root
    EXPECT_TRUE(reg.DeleteKey("software\\quorvia")); // with every sub-key
    EXPECT_FALSE(reg.KeyExists(sWebCliKey));
    EXPECT_FALSE(reg.KeyExists(sSiteWebSrvKey));
    EXPECT_TRUE(reg.KeyExists("Software\\Outro"));
    EXPECT_FALSE(reg.DeleteKey("Software\\QUORVIA"));
}

TEST_F(Settings, WritingNeedsAKeyOpenForWriting)
{
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Writing throws when no key is open, and also after OpenKeyReadOnly, even when the same key
    // was just opened for writing. DeleteValue on a read-only key returns false instead of
    // throwing.
    EXPECT_THROW(reg.WriteString("X", "1"), ERegistryException);
    ASSERT_TRUE(reg.OpenKey(sWebCliKey, true));
    ASSERT_TRUE(reg.OpenKeyReadOnly(sWebCliKey));
    EXPECT_THROW(reg.WriteString("X", "1"), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("X"));
    reg.SetRootKey(HKEY_CURRENT_USER); // closes the key
    EXPECT_FALSE(reg.HasCurrentKey());
}

TEST_F(Settings, AFileThatCannotBeWrittenIsReportedNotIgnored)
{
    QFile blocker(ConfigDir() + "arquivo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The config folder cannot then be created, so OpenKey with create and RegWriteString both
    // return false rather than appear to succeed.
    SetSettingsFolder(ConfigDir() + "arquivo/sub"); // a folder below a file cannot exist

    TRegistry reg(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey(sWebCliKey, true));
    EXPECT_FALSE(RegWriteString(HKEY_LOCAL_MACHINE, sWebCliKey, "LOGZOV", "2024-01-01"));
}

TEST_F(Settings, EnvironmentGivesTheFolderWhenNoSetter)
{
    // The setter is cleared so that POS_CONFIG_DIR decides. With the variable unset as well, the
    // file falls back to the program folder. Setter and variable are restored at the end.
    const QString saved = SettingsFolderOverride();
    SetSettingsFolder({});
    const QByteArray before = qgetenv("POS_CONFIG_DIR");
    qputenv("POS_CONFIG_DIR", (Sandbox().Root() + "etc").toUtf8());
    EXPECT_EQ(SettingsFilePath(), Sandbox().Root() + "etc/registro.ini");
    qunsetenv("POS_CONFIG_DIR");
    EXPECT_EQ(SettingsFilePath(), ProgramDir() + "registro.ini");
    if (!before.isNull())
        qputenv("POS_CONFIG_DIR", before);
    SetSettingsFolder(saved);
}

// Four threads each open their own TRegistry on one key and write 25 distinct names. All 100 must
// be present afterwards, so no thread's rewrite may drop another's values.
TEST_F(Settings, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<QThread *> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.push_back(QThread::create([t] {
            TRegistry reg(HKEY_LOCAL_MACHINE);
            if (!reg.OpenKey(sSiteWebSrvKey, true))
                return;
            for (int i = 0; i < kWrites; ++i)
                reg.WriteInteger(QString("T%1_%2").arg(t).arg(i), i);
        }));
    for (QThread *th : threads)
        th->start();
    for (QThread *th : threads) {
        th->wait();
        delete th;
    }
    TRegistry r(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKeyReadOnly(sSiteWebSrvKey));
    EXPECT_EQ(r.GetValueNames().size(), kThreads * kWrites);
    EXPECT_EQ(r.ReadInteger("T3_24"), 24);
}

TEST_F(Settings, ConnectionSettingsRoundTripPerTag)
{
    // The password holds a semicolon and a quote to check that they survive storage under the tag
    // "212".
    TConnectionSettings pg;
    pg.Engine = TDbEngine::Postgres;
    pg.Host = "loja";
    pg.Port = 5433;
    pg.Database = "pdv";
    pg.User = "caixa";
    pg.Password = "a;b\"c";
    pg.Schema = "zov";
    WriteConnectionSettings(pg, "212");

    const TConnectionSettings r = ReadConnectionSettings("212");
    EXPECT_EQ(r.Engine, TDbEngine::Postgres);
    EXPECT_EQ(r.Host, "loja");
    EXPECT_EQ(r.Port, 5433);
    EXPECT_EQ(r.Database, "pdv");
    EXPECT_EQ(r.User, "caixa");
    EXPECT_EQ(r.Password, "a;b\"c");
    EXPECT_EQ(r.Schema, "zov");

    // The main database is untouched: an SQLite file in the program folder.
    const TConnectionSettings main = ReadConnectionSettings();
    EXPECT_EQ(main.Engine, TDbEngine::SQLite);
    EXPECT_EQ(main.File, ProgramDir() + "pdv.db");
    EXPECT_TRUE(main.Host.isEmpty());
}

TEST_F(Settings, UnreadableFileIsNotOverwritten)
{
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, sWebCliKey, "IPServer", "loja:211"));
    const QString before = fileText();
    QFile f(SettingsFilePath());
    ASSERT_TRUE(f.setPermissions(QFileDevice::WriteOwner));
    // Permissions are cut to write-only. If the file can still be read, as for users the
    // permissions do not bind, the permissions are restored and the test is skipped.
    if (f.open(QIODevice::ReadOnly)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }

    // A write that cannot see the other values fails instead of dropping them.
    EXPECT_FALSE(RegWriteString(HKEY_LOCAL_MACHINE, sWebCliKey, "LOGZOV", "x"));
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The file text must be exactly what it was before the failed write.
    EXPECT_EQ(fileText(), before);
}

} // namespace

// This test sits outside the anonymous namespace but still uses the Settings fixture, which is
// visible within this file.
TEST_F(Settings, SeveralValuesGoInOneWrite)
{
    const QString key = QStringLiteral("Software\\QUORVIA\\Teste");
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("host"), QStringLiteral("antigo")));
    // RegWriteStrings writes several pairs at once. "Host" matches the existing "host" ignoring
    // case, so that entry is updated rather than duplicated, leaving two names. RegReadStrings
    // returns values in the order the names were asked.
    ASSERT_TRUE(RegWriteStrings(HKEY_LOCAL_MACHINE, key,
                                {{QStringLiteral("Host"), QStringLiteral("db")}, {QStringLiteral("Port"), QStringLiteral("5432")}}));
    // The existing value keeps its entry (names ignore case); the new one joins it.
    EXPECT_EQ(RegReadStrings(HKEY_LOCAL_MACHINE, key, {QStringLiteral("HOST"), QStringLiteral("port")}),
              (QStringList{QStringLiteral("db"), QStringLiteral("5432")}));
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_EQ(reg.GetValueNames().size(), 2);
}
