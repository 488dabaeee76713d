// Statement texts per database engine (the dialect store). A statement has one
// portable text, or one text per engine where they differ; the connection in
// use picks the text when the statement runs.
#pragma once

#include <QString>

enum class TDbEngine { SQLite, Postgres };

// "SQLITE" or "POSTGRES".
QString DbEngineName(TDbEngine engine);
// Accepts the names above (any case); throws EDatabaseError otherwise.
TDbEngine DbEngineFromName(const QString &name);

class TSqlText
{
public:
    TSqlText() = default;
    TSqlText(const char *both) : m_sqlite(QString::fromUtf8(both)), m_postgres(m_sqlite) {}
    TSqlText(const QString &both) : m_sqlite(both), m_postgres(both) {}
    static TSqlText PerEngine(const QString &sqlite, const QString &postgres)
    {
        TSqlText t;
        t.m_sqlite = sqlite;
        t.m_postgres = postgres;
        return t;
    }

    const QString &For(TDbEngine engine) const
    {
        return engine == TDbEngine::Postgres ? m_postgres : m_sqlite;
    }
    bool IsEmpty() const { return m_sqlite.isEmpty() && m_postgres.isEmpty(); }

private:
    QString m_sqlite;
    QString m_postgres;
};

// The role name of the original component that held the second text.
using TADOSqlStorage = TSqlText;

// Table and column names can't be bound as parameters; where a statement must
// name one chosen at run time, the name passes through here first. Returns the
// name upper-cased; throws EDatabaseError unless it is a plain identifier
// (letters, digits, underscore; not starting with a digit; at most 63 chars).
QString SafeIdentifier(const QString &name);
