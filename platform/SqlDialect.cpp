/*
 * Maps database engine names to the enum and back, and checks names before they are used as
 * identifiers. Unknown engine names and invalid identifiers throw EDatabaseError.
 */
#include "platform/SqlDialect.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

QString DbEngineName(TDbEngine engine)
{
    return engine == TDbEngine::Postgres ? QStringLiteral("POSTGRES") : QStringLiteral("SQLITE");
}

TDbEngine DbEngineFromName(const QString &name)
{
    // Case and surrounding spaces are ignored, and "POSTGRESQL" and "PG" are accepted as well.
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("SQLITE"))
        return TDbEngine::SQLite;
    if (n == QLatin1String("POSTGRES") || n == QLatin1String("POSTGRESQL") || n == QLatin1String("PG"))
        return TDbEngine::Postgres;
    throw EDatabaseError(QStringLiteral("Banco de dados desconhecido: \"%1\"").arg(name));
}

QString SafeIdentifier(const QString &name)
{
    // A letter or underscore followed by up to 62 letters, digits or underscores, so 63 characters
    // at most; the name comes back in upper case, so "pos_db" becomes "POS_DB".
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw EDatabaseError(QStringLiteral("Nome inválido para o banco de dados: \"%1\"").arg(name));
    return name.toUpper();
}
