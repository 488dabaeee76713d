/*
 * Builds the connection string for a database tag from values stored under a per-tag key in
 * HKEY_LOCAL_MACHINE. A process-wide override map is checked first. ReadConnectionSettings and
 * WriteConnectionSettings convert between those stored values and TConnectionSettings.
 * GetStringConexZov returns the override set for the trimmed tag, if there is one. Otherwise it
 * renders the read settings with ToConnectionString.
 */
#include "runtime/Geralzov.h"

#include "platform/Database.h"
#include "platform/HostName.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

namespace {

const char kBaseKey[] = "Software\\QUORVIA\\Sistemas Integrados Quorvia\\Database";

// The tag is trimmed and appended with no separator, so "" gives the base key itself, and " 212 "
// and "212" share one key.
QString keyFor(const QString &tag)
{
    return QLatin1String(kBaseKey) + tag.trimmed();
}

// Function-local static, created on first use and keyed by the trimmed tag. It is shared by
// SetStringConexZovOverride and GetStringConexZov.
QHash<QString, QString> &overrides()
{
    static QHash<QString, QString> o;
    return o;
}

}  // namespace

QString HostConnectionTag(const QString &programFileName)
{
    // Exact, case-sensitive comparison with the two upper-case names. Any other name, including an
    // empty one, gives "", the main tag.
    const QString name = HostFileName(programFileName);
    return (name == QLatin1String("ZUD.EXE") || name == QLatin1String("WYV.EXE")) ? QStringLiteral("212")
                                                                                  : QString();
}

QString HostConnectionTag()
{
    const QString name = HostProgramName();
    return (name == QLatin1String("ZUD.EXE") || name == QLatin1String("WYV.EXE")) ? QStringLiteral("212")
                                                                                  : QString();
}

TConnectionSettings ReadConnectionSettings(const QString &tag)
{
    // These indices follow the order of the eight value names passed below, so the enum and the
    // list must change together.
    enum { Engine, File, Host, Port, Database, User, Password, Schema };
    const QStringList v = RegReadStrings(HKEY_LOCAL_MACHINE, keyFor(tag),
                                         {QStringLiteral("Engine"), QStringLiteral("File"), QStringLiteral("Host"),
                                          QStringLiteral("Port"), QStringLiteral("Database"), QStringLiteral("User"),
                                          QStringLiteral("Password"), QStringLiteral("Schema")});
    TConnectionSettings s;
    // A missing Engine value means SQLite. Any stored text goes through DbEngineFromName.
    s.Engine = v[Engine].isEmpty() ? TDbEngine::SQLite : DbEngineFromName(v[Engine]);
    s.File = v[File];
    // An SQLite engine with no File gets a default in DsDirCad(): tag "" gives "pdv.db" and tag "
    // 212" gives "pdv212.db".
    if (s.Engine == TDbEngine::SQLite && s.File.isEmpty())
        s.File = DsDirCad() + (tag.trimmed().isEmpty() ? QStringLiteral("pdv.db")
                                                       : QStringLiteral("pdv%1.db").arg(tag.trimmed()));
    s.Host = v[Host];
    // With no stored Port, the struct's own default stays. Non-numeric text becomes 0 through
    // toInt.
    if (!v[Port].isEmpty())
        s.Port = v[Port].toInt();
    s.Database = v[Database];
    s.User = v[User];
    s.Password = v[Password];
    s.Schema = v[Schema];
    return s;
}

void WriteConnectionSettings(const TConnectionSettings &s, const QString &tag)
{
    // One write, so a crash never leaves old and new settings mixed.
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("Engine"), DbEngineName(s.Engine)}, {QStringLiteral("File"), s.File},
        {QStringLiteral("Host"), s.Host},                   {QStringLiteral("Port"), QString::number(s.Port)},
        {QStringLiteral("Database"), s.Database},           {QStringLiteral("User"), s.User},
        {QStringLiteral("Password"), s.Password},           {QStringLiteral("Schema"), s.Schema}};
    if (!RegWriteStrings(HKEY_LOCAL_MACHINE, keyFor(tag), values))
        throw Exception(QStringLiteral("Não foi possível gravar a configuração do banco de dados"));
}

void SetStringConexZovOverride(const QString &connectionString, const QString &tag)
{
    if (connectionString.isEmpty())
        overrides().remove(tag.trimmed());
    else
        overrides().insert(tag.trimmed(), connectionString);
}

QString GetStringConexZov(const QString &tag)
{
    const auto it = overrides().constFind(tag.trimmed());
    if (it != overrides().constEnd())
        return *it;
    TConnectionSettings s = ReadConnectionSettings(tag);
    // ReadConnectionSettings never assigns Application, so unless the struct's default fills it,
    // the running application's name is used.
    if (s.Application.isEmpty())
        s.Application = QCoreApplication::applicationName();
    return s.ToConnectionString();
}
