// Settings of the till in place of the Windows registry: one INI file
// ("registro.ini") in the configuration folder, one section per key written
// as root + "\" + key path, e.g.
//
//   [HKEY_LOCAL_MACHINE\Software\QUORVIA\Sistemas Integrados Quorvia\WebCli]
//   ImpRegVenda=N
//
// Key and value names are matched regardless of case, as the registry does.
// Every write goes straight to the file, under a lock shared by threads and
// processes, and replaces the file atomically (a power cut leaves the old or
// the new file, never half of one). Values are kept as text; the typed reads
// convert and raise ERegistryException on a missing value or a bad text.
// Comments in the file are not kept when it is rewritten.
#pragma once

#include <utility>

#include "platform/Exceptions.h"

#include <QString>
#include <QStringList>

class QDate;
class QDateTime;

class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

enum class TRootKey { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG };
inline constexpr TRootKey HKEY_CLASSES_ROOT = TRootKey::HKEY_CLASSES_ROOT;
inline constexpr TRootKey HKEY_CURRENT_USER = TRootKey::HKEY_CURRENT_USER;
inline constexpr TRootKey HKEY_LOCAL_MACHINE = TRootKey::HKEY_LOCAL_MACHINE;
inline constexpr TRootKey HKEY_USERS = TRootKey::HKEY_USERS;
inline constexpr TRootKey HKEY_CURRENT_CONFIG = TRootKey::HKEY_CURRENT_CONFIG;

QString RootKeyName(TRootKey root); // "HKEY_LOCAL_MACHINE", ...

// Keys and value names the system uses (under HKEY_LOCAL_MACHINE).
inline constexpr char sWebCliKey[] = "Software\\QUORVIA\\Sistemas Integrados Quorvia\\WebCli";
inline constexpr char sSiteWebSrvKey[] = "Software\\QUORVIA\\Sistemas Integrados Quorvia\\WebSrv";
inline constexpr char sIPServer[] = "IPServer"; // store server "host:port"
inline constexpr char sIPSrvZud[] = "IpSrvZud"; // the same for the "ZUD.EXE" host
inline constexpr char sDBOwner[] = "DBOwner";   // under sSiteWebSrvKey: database name

// Folder of the settings file, with a trailing "/": SetSettingsFolder, else
// POS_CONFIG_DIR, else the program folder.
QString SettingsFolder();
void SetSettingsFolder(const QString &folder); // empty: back to the default
QString SettingsFolderOverride();
QString SettingsFilePath();

// Registry access in the manner of the class library's TRegistry. Unlike it,
// a key name is always taken from the root (a leading "\" is optional), so
// opening a second key without closing the first cannot nest them.
class TRegistry
{
public:
    explicit TRegistry(TRootKey root = HKEY_CURRENT_USER);

    TRootKey RootKey() const { return m_root; }
    void SetRootKey(TRootKey root); // closes the current key
    QString CurrentPath() const { return m_path; }
    bool HasCurrentKey() const { return m_open; }

    // False when the key is missing and may not be created, or the file
    // cannot be written.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();

    bool KeyExists(const QString &key) const; // a key exists when it or a sub-key was created
    bool CreateKey(const QString &key);
    bool DeleteKey(const QString &key); // with its sub-keys and values
    QStringList GetKeyNames() const;    // direct sub-keys of the current key

    // Values of the current key. Writing needs a key opened for writing.
    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const;

    QString ReadString(const QString &name) const; // "" when missing
    void WriteString(const QString &name, const QString &value);
    int ReadInteger(const QString &name) const;
    void WriteInteger(const QString &name, int value);
    bool ReadBool(const QString &name) const; // an integer, not 0 is true ("True"/"False" accepted)
    void WriteBool(const QString &name, bool value);
    double ReadFloat(const QString &name) const;
    void WriteFloat(const QString &name, double value);
    QDate ReadDate(const QString &name) const; // stored "yyyy-MM-dd"
    void WriteDate(const QString &name, const QDate &value);
    QDateTime ReadDateTime(const QString &name) const; // stored "yyyy-MM-ddThh:mm:ss"
    void WriteDateTime(const QString &name, const QDateTime &value);

private:
    QString fullKey(const QString &key) const;
    QString requireValue(const QString &name) const;
    void requireWritable(const QString &name) const;

    TRootKey m_root;
    QString m_path; // key path of the open key, without root
    bool m_open = false;
    bool m_readOnly = false;
};

// One-line helpers for the common reads and writes.
QString RegReadString(TRootKey root, const QString &key, const QString &name, const QString &def = {});
// Several values of one key from a single read; "" for each missing one.
QStringList RegReadStrings(TRootKey root, const QString &key, const QStringList &names);
bool RegValueExists(TRootKey root, const QString &key, const QString &name);
bool RegWriteString(TRootKey root, const QString &key, const QString &name, const QString &value); // false when it fails
// Several values of one key in one write of the file: all of them or none.
bool RegWriteStrings(TRootKey root, const QString &key, const QList<std::pair<QString, QString>> &values);
