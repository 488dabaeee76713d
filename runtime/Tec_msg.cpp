/*
 * Loads "key|text" message catalogues into hash tables held through shared pointers to const. A
 * named catalogue comes from the resource ":/msg/<name>.msg" and is parsed once, then cached under
 * a mutex, so every TMessages built with that name points at the same table. FromFile loads any
 * path without caching. Parsing and lookups fold keys the same way, so case and surrounding blanks
 * never matter. AddText copies the table before adding to it.
 */
#include "runtime/Tec_msg.h"

#include <QFile>
#include <QMutex>
#include <QStringList>

namespace Tec_msg {

namespace {

// Used both when storing and when looking up, so " Senha_NCad" and "senha_ncad" reach the same
// entry.
QString foldKey(const QString &key) { return key.trimmed().toCaseFolded(); }

void parseInto(QHash<QString, QString> &table, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Drops a UTF-8 byte-order mark so the first key of a file does not carry it.
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const int bar = int(line.indexOf(QLatin1Char('|')));
        if (bar < 0)
            continue;
        const QString key = foldKey(line.left(bar));
        if (key.isEmpty() || table.contains(key))
            continue;
        // Only the first bar splits, so later bars belong to the text: "a|b|c" gives key "a" and
        // text "b|c".
        table.insert(key, line.mid(bar + 1));
    }
}

std::shared_ptr<const QHash<QString, QString>> loadFile(const QString &path)
{
    auto table = std::make_shared<QHash<QString, QString>>();
    QFile f(path);
    // A file that cannot be opened gives an empty table and a warning, not an error, so every
    // lookup then answers empty text.
    if (f.open(QIODevice::ReadOnly))
        parseInto(*table, QString::fromUtf8(f.readAll()));
    else
        qWarning("Message catalogue not found: %s", qPrintable(path));
    return table;
}

std::shared_ptr<const QHash<QString, QString>> cachedCatalogue(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const QHash<QString, QString>>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    // A catalogue that failed to load is cached as well, so its warning appears once per name.
    auto table = loadFile(QStringLiteral(":/msg/%1.msg").arg(name));
    cache.insert(name, table);
    return table;
}

}  // namespace

TMessages::TMessages() : m_table(std::make_shared<const Table>()) {}

TMessages::TMessages(const QString &name) : m_name(name), m_table(cachedCatalogue(name)) {}

TMessages TMessages::FromText(const QString &text)
{
    TMessages m;
    m.AddText(text);
    return m;
}

TMessages TMessages::FromFile(const QString &path)
{
    TMessages m;
    m.m_name = path;
    m.m_table = loadFile(path);
    return m;
}

QString TMessages::Msg(const QString &key) const
{
    return m_table->value(foldKey(key));
}

bool TMessages::Contains(const QString &key) const { return m_table->contains(foldKey(key)); }

int TMessages::Count() const { return int(m_table->size()); }

void TMessages::AddText(const QString &text)
{
    // Copy on write: a shared named catalogue is never changed under others.
    auto table = std::make_shared<Table>(*m_table);
    parseInto(*table, text);
    m_table = std::move(table);
}

}  // namespace Tec_msg
