/*
 * Keeps settings in a registry-like INI file. parse turns the text into a list of sections, each
 * holding name/value pairs, and render writes that list back out. read loads a fresh copy for each
 * lookup, while modify does a read-change-save under a lock. TRegistry and the Reg* helpers build
 * the full section name from the root and the normalised key path, then go through these
 * functions. Nothing from the file is cached: the only state kept is the folder override and each
 * TRegistry's open key.
 */
#include "platform/Settings.h"

#include "platform/Paths.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

#include <functional>

namespace {

// Folder set by SetSettingsFolder; empty means no override. Both functions that touch it lock
// g_folderMutex, so any thread may call them.
QMutex g_folderMutex;
QString g_folder;
QMutex g_fileMutex; // one writer at a time in this process; the lock file covers other processes

// One name=data line; the data is kept as text whatever type was written, and the typed reads
// convert it.
struct TValue
{
    QString name;
    QString data;
};

// Values are kept in file order; parse and setValues keep names unique, ignoring case.
struct TSection
{
    QString key; // full name: root + "\" + path
    QList<TValue> values;
};

using TModel = QList<TSection>;

// ---- file format -----------------------------------------------------------

bool needsQuotes(const QString &s)
{
    // An empty text is written as "name=" and reads back as empty, so it needs no quotes.
    if (s.isEmpty())
        return false;
    // Parse trims each line, so leading or trailing spaces would be lost. A leading quote would be
    // read as a quoted text, and a line break would split the entry. Texts like these are
    // therefore quoted.
    return s.front().isSpace() || s.back().isSpace() || s.front() == QLatin1Char('"')
        || s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

QString quote(const QString &s)
{
    // Backslash and quote get a backslash in front, and line breaks become \n or \r, so the text
    // stays on one line; a"b becomes "a\"b".
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
QString unquote(const QString &s, int &pos)
{
    QString out;
    // Skips the opening quote.
    ++pos;
    while (pos < s.size()) {
        const QChar c = s.at(pos++);
        if (c == QLatin1Char('"'))
            return out;
        // n and r become line breaks, and any other escaped character, including a quote or a
        // backslash, stands for itself. A backslash at the very end is kept as is.
        if (c == QLatin1Char('\\') && pos < s.size()) {
            const QChar e = s.at(pos++);
            out += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e == QLatin1Char('r') ? QChar(QLatin1Char('\r')) : e;
        } else {
            out += c;
        }
    }
    // With no closing quote, the rest of the line is the text.
    return out;
}

QString encodeName(const QString &name)
{
    // Names are also quoted when they contain '=', which would end the name too early. They are
    // quoted as well when they start with '[', ';' or '#', which parse would read as a section or
    // a comment.
    const bool plain = !needsQuotes(name) && !name.contains(QLatin1Char('='))
        && !name.startsWith(QLatin1Char('[')) && !name.startsWith(QLatin1Char(';'))
        && !name.startsWith(QLatin1Char('#'));
    return plain ? name : quote(name);
}

QString encodeData(const QString &data) { return needsQuotes(data) ? quote(data) : data; }

TModel parse(const QString &text)
{
    TModel model;
    TSection *cur = nullptr;
    // trimmed also removes the '\r' of files saved with CRLF line ends.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // A repeated header, in any case, merges into the earlier section, so its values join
        // those already read.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString key = line.mid(1, line.size() - 2).trimmed();
            cur = nullptr;
            for (TSection &s : model)
                if (s.key.compare(key, Qt::CaseInsensitive) == 0)
                    cur = &s;
            if (!cur) {
                model.append({key, {}});
                cur = &model.last();
            }
            continue;
        }
        if (!cur)
            continue; // a value outside any key: ignored
        QString name;
        int pos = 0;
        // A quoted name must be followed, after optional spaces, by '='; otherwise the line is
        // dropped.
        if (line.startsWith(QLatin1Char('"'))) {
            name = unquote(line, pos);
            while (pos < line.size() && line.at(pos).isSpace())
                ++pos;
            if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
                continue;
        } else {
            // An unquoted name ends at the first '=', so the data may itself contain '='.
            pos = line.indexOf(QLatin1Char('='));
            if (pos < 0)
                continue;
            name = line.left(pos).trimmed();
        }
        QString data = line.mid(pos + 1).trimmed();
        // A lone '"' is kept as literal data. Anything after the closing quote is ignored.
        if (data.size() >= 2 && data.startsWith(QLatin1Char('"'))) {
            int p = 0;
            data = unquote(data, p);
        }
        // For duplicate names, ignoring case, the later line's data wins and the first spelling of
        // the name is kept.
        bool replaced = false;
        for (TValue &v : cur->values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                v.data = data;
                replaced = true;
            }
        if (!replaced)
            cur->values.append({name, data});
    }
    return model;
}

QString render(const TModel &model)
{
    // Written on every save; parse drops comment lines, so comments added by hand are lost at the
    // next write.
    QString out = QStringLiteral("; Configurações do caixa. Gravado pelo sistema; comentários não são mantidos.\n");
    for (const TSection &s : model) {
        // Sections are written in model order, each after a blank line.
        out += QLatin1String("\n[") + s.key + QLatin1String("]\n");
        for (const TValue &v : s.values)
            out += encodeName(v.name) + QLatin1Char('=') + encodeData(v.data) + QLatin1Char('\n');
    }
    return out;
}

// ---- file access -------------------------------------------------------------

// A missing file is an empty model. False when the file is there but cannot be
// read: a write must not then replace it with nothing but its own change.
bool load(const QString &path, TModel &model)
{
    // When open fails, the result is true only if the file is absent; an existing file that cannot
    // be opened or fully read gives false.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return !f.exists();
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    model = parse(QString::fromUtf8(bytes));
    return true;
}

bool save(const QString &path, const TModel &model)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
    // short write returns before commit, so the old file stays.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = render(model).toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

// No lock needed: the file is only ever replaced whole. An unreadable file
// reads as empty.
TModel read()
{
    // The model stays empty when load fails, so readers then see every value as missing.
    TModel model;
    (void)load(SettingsFilePath(), model);
    return model;
}

// Read-modify-write under the process mutex and a lock file, so that writers
// in other threads and processes do not lose each other's changes. `change`
// returns false when it changed nothing.
bool modify(const std::function<bool(TModel &)> &change)
{
    const QString path = SettingsFilePath();
    QMutexLocker lock(&g_fileMutex);
    // Creates the folder so the lock file and the settings file can be made on first use.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile fileLock(path + QLatin1String(".lock"));
    // A lock left by a process that died is taken over after 30 s; a live holder is waited for up
    // to 10 s, and then the write fails.
    fileLock.setStaleLockTime(30000);
    if (!fileLock.tryLock(10000))
        return false;
    TModel model;
    // An existing but unreadable file aborts the write, so the file is not replaced by a model
    // holding only this change.
    if (!load(path, model))
        return false;
    // When nothing changed, the call counts as success and the file is not rewritten.
    if (!change(model))
        return true;
    return save(path, model);
}

QString normaliseKey(const QString &key)
{
    QStringList parts;
    for (const QString &p : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QLatin1Char('\\'));
}

const TSection *findSection(const TModel &m, const QString &full)
{
    for (const TSection &s : m)
        if (s.key.compare(full, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Reuses the const search and casts the result back, since the model itself is non-const here.
TSection *findSection(TModel &m, const QString &full)
{
    return const_cast<TSection *>(findSection(std::as_const(m), full));
}

// Requires a backslash right after the parent: "R\A\B\C" is under "R\A\B", but "R\A\BC" is not.
bool isUnder(const QString &key, const QString &parent)
{
    return key.size() > parent.size() && key.startsWith(parent, Qt::CaseInsensitive)
        && key.at(parent.size()) == QLatin1Char('\\');
}

// A key counts as existing when its own section or any section below it exists. So "R\A" exists
// when only "R\A\B" was written.
bool keyExists(const TModel &m, const QString &full)
{
    for (const TSection &s : m)
        if (s.key.compare(full, Qt::CaseInsensitive) == 0 || isUnder(s.key, full))
            return true;
    return false;
}

const TValue *findValue(const TModel &m, const QString &full, const QString &name)
{
    const TSection *s = findSection(m, full);
    if (!s)
        return nullptr;
    for (const TValue &v : s->values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// An empty or all-backslash path gives just the root name, such as "HKEY_LOCAL_MACHINE".
QString fullKeyOf(TRootKey root, const QString &key)
{
    const QString path = normaliseKey(key);
    return path.isEmpty() ? RootKeyName(root) : RootKeyName(root) + QLatin1Char('\\') + path;
}

// Sets the values in the model; false when every one already held its data.
bool setValues(TModel &m, const QString &full, const QList<std::pair<QString, QString>> &values)
{
    // A missing section is appended, so it is written last in the file.
    TSection *s = findSection(m, full);
    if (!s) {
        m.append({full, {}});
        s = &m.last();
    }
    bool changed = false;
    // Each name is matched ignoring case, and an existing entry keeps its spelling. Equal data is
    // not counted as a change, which lets modify skip the rewrite.
    for (const auto &[name, data] : values) {
        auto it = std::find_if(s->values.begin(), s->values.end(), [&](const TValue &v) {
            return v.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == s->values.end()) {
            s->values.append({name, data});
            changed = true;
        } else if (it->data != data) {
            it->data = data;
            changed = true;
        }
    }
    return changed;
}

bool writeValue(const QString &full, const QString &name, const QString &data)
{
    return modify([&](TModel &m) { return setValues(m, full, {{name, data}}); });
}

} // namespace

QString RootKeyName(TRootKey root)
{
    switch (root) {
    case TRootKey::HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case TRootKey::HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case TRootKey::HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case TRootKey::HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case TRootKey::HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    }
    // Reached only for a value outside the enum; it gives an empty name.
    return {};
}

QString SettingsFolder()
{
    QString folder;
    {
        // The override is copied under the mutex, which is released before the environment and
        // file-system calls.
        QMutexLocker lock(&g_folderMutex);
        folder = g_folder;
    }
    if (folder.isEmpty())
        folder = qEnvironmentVariable("POS_CONFIG_DIR").trimmed();
    if (folder.isEmpty())
        return DsDirCad();
    // A relative path is resolved against the current directory. cleanPath drops any trailing '/',
    // so one is added; the check avoids doubling it for "/".
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void SetSettingsFolder(const QString &folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_folder = folder;
}

QString SettingsFolderOverride()
{
    QMutexLocker lock(&g_folderMutex);
    return g_folder;
}

QString SettingsFilePath() { return SettingsFolder() + QLatin1String("registro.ini"); }

// ---- TRegistry ---------------------------------------------------------------

TRegistry::TRegistry(TRootKey root) : m_root(root) {}

void TRegistry::SetRootKey(TRootKey root)
{
    // Closes first, so an open path is never carried over to another root.
    CloseKey();
    m_root = root;
}

QString TRegistry::fullKey(const QString &key) const { return fullKeyOf(m_root, key); }

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    CloseKey();
    const QString full = fullKey(key);
    if (!keyExists(read(), full)) {
        // For an empty key path, CreateKey succeeds without writing anything, so the root can be
        // opened for writing even in an empty file.
        if (!canCreate || !CreateKey(key))
            return false;
    }
    // The normalised path is stored, and every later value call rebuilds the full section name
    // from it.
    m_path = normaliseKey(key);
    m_open = true;
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    CloseKey();
    // The root opens read-only only when some section exists under it.
    if (!keyExists(read(), fullKey(key)))
        return false;
    m_path = normaliseKey(key);
    m_open = true;
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_readOnly = false;
    m_path.clear();
}

bool TRegistry::KeyExists(const QString &key) const { return keyExists(read(), fullKey(key)); }

bool TRegistry::CreateKey(const QString &key)
{
    const QString full = fullKey(key);
    // The root itself always counts as present.
    if (normaliseKey(key).isEmpty())
        return true;
    return modify([&](TModel &m) {
        // An existing key means modify returns true without writing, so CreateKey reports success.
        if (keyExists(m, full))
            return false;
        m.append({full, {}});
        return true;
    });
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString full = fullKey(key);
    if (normaliseKey(key).isEmpty())
        return false; // never the whole root
    bool existed = false;
    const bool ok = modify([&](TModel &m) {
        const qsizetype before = m.size();
        m.removeIf([&](const TSection &s) {
            return s.key.compare(full, Qt::CaseInsensitive) == 0 || isUnder(s.key, full);
        });
        // Reports false when nothing matched and also when the lock, read or save failed.
        existed = m.size() != before;
        return existed;
    });
    return ok && existed;
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    const QString full = fullKey(m_path);
    for (const TSection &s : read()) {
        if (!isUnder(s.key, full))
            continue;
        // Takes the first path part below the current key. With current key "R\A" and sections
        // "R\A\B\C" and "R\A\b", it lists "B" once, under the first spelling met.
        const QString child = s.key.mid(full.size() + 1).section(QLatin1Char('\\'), 0, 0);
        if (!names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

bool TRegistry::ValueExists(const QString &name) const
{
    return m_open && findValue(read(), fullKey(m_path), name) != nullptr;
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!m_open || m_readOnly)
        return false;
    const QString full = fullKey(m_path);
    bool existed = false;
    const bool ok = modify([&](TModel &m) {
        TSection *s = findSection(m, full);
        // With no section there is nothing to delete, so there is no rewrite, and the call returns
        // false.
        if (!s)
            return false;
        const qsizetype before = s->values.size();
        s->values.removeIf([&](const TValue &v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
        existed = s->values.size() != before;
        return existed;
    });
    return ok && existed;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    const TModel m = read();
    if (const TSection *s = findSection(m, fullKey(m_path)))
        for (const TValue &v : s->values)
            names << v.name;
    return names;
}

QString TRegistry::requireValue(const QString &name) const
{
    if (m_open) {
        const TModel m = read();
        if (const TValue *v = findValue(m, fullKey(m_path), name))
            return v->data;
    }
    // Thrown both for a closed key and for a missing value, so the typed reads never fall back to
    // a default.
    throw ERegistryException(QStringLiteral("Falha ao ler o valor '%1' do registro").arg(name));
}

void TRegistry::requireWritable(const QString &name) const
{
    if (!m_open || m_readOnly)
        throw ERegistryException(QStringLiteral("Falha ao gravar o valor '%1' no registro: chave não aberta para gravação").arg(name));
}

QString TRegistry::ReadString(const QString &name) const
{
    if (!m_open)
        return {};
    const TModel m = read();
    const TValue *v = findValue(m, fullKey(m_path), name);
    // Unlike the typed reads, a missing value or a closed key gives an empty string, not an
    // exception.
    return v ? v->data : QString();
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    requireWritable(name);
    // writeValue is false only when locking, reading or saving failed; writing a value already
    // stored counts as success.
    if (!writeValue(fullKey(m_path), name, value))
        throw ERegistryException(QStringLiteral("Falha ao gravar o valor '%1' no registro").arg(name));
}

int TRegistry::ReadInteger(const QString &name) const
{
    bool ok = false;
    // Surrounding spaces are allowed: " 42 " reads as 42, while "4.2" or "" throws.
    const int v = requireValue(name).trimmed().toInt(&ok);
    if (!ok)
        throw ERegistryException(QStringLiteral("Tipo de dado inválido no valor '%1' do registro").arg(name));
    return v;
}

void TRegistry::WriteInteger(const QString &name, int value) { WriteString(name, QString::number(value)); }

bool TRegistry::ReadBool(const QString &name) const
{
    const QString text = requireValue(name).trimmed();
    // Any case of true/false is accepted; otherwise the text must be an integer, so "2" is true
    // and "yes" throws.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        throw ERegistryException(QStringLiteral("Tipo de dado inválido no valor '%1' do registro").arg(name));
    return v != 0;
}

void TRegistry::WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const QString &name) const
{
    bool ok = false;
    const double v = requireValue(name).trimmed().toDouble(&ok); // C locale: "." decimal
    if (!ok)
        throw ERegistryException(QStringLiteral("Tipo de dado inválido no valor '%1' do registro").arg(name));
    return v;
}

// 17 significant digits let the double read back to the same value.
void TRegistry::WriteFloat(const QString &name, double value) { WriteString(name, QString::number(value, 'g', 17)); }

QDate TRegistry::ReadDate(const QString &name) const
{
    const QString text = requireValue(name).trimmed();
    // Only the first 10 characters are parsed, so a value stored by WriteDateTime also reads as
    // its date.
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        throw ERegistryException(QStringLiteral("Tipo de dado inválido no valor '%1' do registro").arg(name));
    return d;
}

void TRegistry::WriteDate(const QString &name, const QDate &value)
{
    WriteString(name, value.toString(Qt::ISODate));
}

QDateTime TRegistry::ReadDateTime(const QString &name) const
{
    const QString text = requireValue(name).trimmed();
    // A plain date is accepted as a fallback and taken as midnight, so a value stored by WriteDate
    // also reads here.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        throw ERegistryException(QStringLiteral("Tipo de dado inválido no valor '%1' do registro").arg(name));
    return dt;
}

void TRegistry::WriteDateTime(const QString &name, const QDateTime &value)
{
    // No time zone or milliseconds are written, so both are lost on a read back.
    WriteString(name, value.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
}

// ---- helpers -----------------------------------------------------------------

// The helpers read the file once per call (the connection settings are read
// on every number drawn).
QString RegReadString(TRootKey root, const QString &key, const QString &name, const QString &def)
{
    // Reads the file directly without a TRegistry: one load, and the default when the value is
    // missing.
    const TModel m = read();
    const TValue *v = findValue(m, fullKeyOf(root, key), name);
    return v ? v->data : def;
}

QStringList RegReadStrings(TRootKey root, const QString &key, const QStringList &names)
{
    const TModel m = read();
    const QString full = fullKeyOf(root, key);
    QStringList values;
    for (const QString &name : names) {
        const TValue *v = findValue(m, full, name);
        values << (v ? v->data : QString());
    }
    return values;
}

bool RegValueExists(TRootKey root, const QString &key, const QString &name)
{
    return findValue(read(), fullKeyOf(root, key), name) != nullptr;
}

bool RegWriteStrings(TRootKey root, const QString &key, const QList<std::pair<QString, QString>> &values)
{
    // The whole batch goes through one locked modify, which creates the section if needed.
    return modify([&](TModel &m) { return setValues(m, fullKeyOf(root, key), values); });
}

bool RegWriteString(TRootKey root, const QString &key, const QString &name, const QString &value)
{
    // OpenKey with canCreate may write the key first, so a new key takes two locked writes; any
    // exception is turned into false.
    TRegistry reg(root);
    if (!reg.OpenKey(key, true))
        return false;
    try {
        reg.WriteString(name, value);
        return true;
    } catch (const ERegistryException &) {
        return false;
    }
}
