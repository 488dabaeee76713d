#include "runtime/Zov_quorvia.h"

#include "platform/Database.h"

#include <QCoreApplication>
#include <QTimeZone>

void TryConnect(TADOConnection &connection)
{
    connection.Open();
}

void SetADODBSession(TADOConnection &connection)
{
    TDbConnectionPtr obj = connection.ConnectionObject();
    if (!obj || !obj->Connected())
        throw EADOError(QStringLiteral("Sessão sem conexão aberta"));
    if (obj->Engine() == TDbEngine::SQLite) {
        // The wait comes first: switching to WAL must wait for other processes too.
        obj->ExecDirect(QStringLiteral("PRAGMA busy_timeout=15000"));
        // WAL lets the till's readers go on while another process writes.
        obj->ExecDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
        obj->ExecDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        obj->ExecDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
        return;
    }
    // Everything below runs only for engines other than SQLite, which returned above.
    obj->ExecDirect(QStringLiteral("SET DateStyle TO ISO, DMY"));
    obj->ExecDirect(QStringLiteral("SET client_min_messages TO WARNING"));
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // An empty zone id sends nothing, so the server's own zone stays in force.
    if (!zone.isEmpty()) {
        try {
            connection.Execute(QStringLiteral("SELECT set_config('TimeZone', :P_TZ, false)"),
                               {{QStringLiteral("P_TZ"), QString::fromLatin1(zone)}});
        } catch (const EADOError &) {
            // a zone the server doesn't know: keep the server's
        }
    }
    // The connection's own Application setting wins; the program name is used only when that is
    // empty.
    QString app = obj->Settings().Application;
    if (app.isEmpty())
        app = QCoreApplication::applicationName();
    // PostgreSQL keeps at most 63 bytes of application_name, so the text is cut to 63 characters
    // before it is sent.
    connection.Execute(QStringLiteral("SELECT set_config('application_name', :P_APP, false)"),
                       {{QStringLiteral("P_APP"), app.left(63)}});
    // With no schema in the settings the server's default search_path is left alone; a given name
    // goes through SafeIdentifier first.
    if (!obj->Settings().Schema.isEmpty())
        connection.Execute(QStringLiteral("SELECT set_config('search_path', :P_SCHEMA, false)"),
                           {{QStringLiteral("P_SCHEMA"), SafeIdentifier(obj->Settings().Schema)}});
}

QString ADOExceptionMessage(const std::exception &error, TADOConnection *connection, const QString &text)
{
    QString message;
    QString engineText;
    if (const auto *ado = dynamic_cast<const EADOError *>(&error)) {
        message = ado->Message();
        engineText = ado->EngineText();
    } else if (const auto *e = dynamic_cast<const Exception *>(&error)) {
        message = e->Message();
    } else {
        message = QString::fromUtf8(error.what());
    }
    message = message.trimmed();
    // Engine text is appended only when the message doesn't already contain it, e.g. "Falha" with
    // engine text "timeout" becomes "Falha [<engine name>: timeout]"; a null connection writes
    // "banco" as the engine.
    if (!engineText.isEmpty() && !message.contains(engineText)) {
        const QString engine = connection ? DbEngineName(connection->Engine()) : QStringLiteral("banco");
        message += QStringLiteral(" [%1: %2]").arg(engine, engineText);
    }
    // A blank message after trimming still yields a readable text.
    if (message.isEmpty())
        message = QStringLiteral("Erro desconhecido no banco de dados");
    // The caller's text is trimmed and put first, joined by a single space.
    if (!text.trimmed().isEmpty())
        message = text.trimmed() + QLatin1Char(' ') + message;
    return message;
}
