/*
 * Loads vendor shared libraries once each and looks up their entries. FileNameFor and
 * VendorLibraryFolder build the file name and the folder, and PathFor joins them, falling back to
 * a case-insensitive match. Load keeps one TVendorLibrary per lower-cased file name in a
 * process-wide table, and g_lock guards both that table and the folder override. BindVendorLibrary
 * runs Load and then FirstMissing, and turns either failure into a TVendorBinding.
 */
#include "platform/VendorLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_lock;
QString g_folder;

// A function-local static, so the table is built on first use; entries are only ever added, which
// keeps each library and its wrapper for the life of the process.
QHash<QString, TVendorLibrary *> &Loaded()
{
    static QHash<QString, TVendorLibrary *> loaded;
    return loaded;
}

} // namespace

QString VendorLibraryFolder()
{
    QString folder;
    {
        QMutexLocker lock(&g_lock);
        folder = g_folder;
    }
    if (folder.isEmpty())
        folder = qEnvironmentVariable("POS_DEVICE_LIB_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // The trailing "/" lets callers append a file name directly, as PathFor and Load's error text
    // do.
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

void SetVendorLibraryFolder(const QString &folder)
{
    QMutexLocker lock(&g_lock);
    g_folder = folder;
}

// Trace: "C:\Drivers\BemaFI32.dll" becomes "C:/Drivers/BemaFI32.dll", then its last section
// "BemaFI32.dll", is cut at the dot at index 8 to "BemaFI32", and gives "libBemaFI32.so". A dot at
// index 0 is kept, so ".dll" gives "lib.dll.so".
QString TVendorLibrary::FileNameFor(const QString &windowsName)
{
    QString base = windowsName;
    base.replace('\\', '/');
    base = base.section('/', -1);
    const int dot = base.lastIndexOf('.');
    if (dot > 0)
        base.truncate(dot);
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}

QString TVendorLibrary::PathFor(const QString &windowsName)
{
    const QString folder = VendorLibraryFolder();
    const QString name = FileNameFor(windowsName);
    if (QFileInfo(folder + name).isFile())
        return folder + name;
    // Reached only when the exact name is absent; the first case-insensitive match in entryList's
    // order wins.
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString &f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return folder + f;
    return QString();
}

TVendorLibrary::TVendorLibrary(const QString &windowsName, QLibrary *library)
    : m_windowsName(windowsName), m_library(library)
{
}

QString TVendorLibrary::FilePath() const
{
    return m_library->fileName();
}

TVendorLibrary *TVendorLibrary::Load(const QString &windowsName, QString *error)
{
    // Lower-casing the key makes "BemaFI32.dll" and "BEMAFI32.DLL" share one loaded instance.
    const QString key = FileNameFor(windowsName).toLower();
    QMutexLocker lock(&g_lock);
    if (TVendorLibrary *lib = Loaded().value(key))
        return lib;
    // The lock is dropped for the file search and the load so a slow load does not hold up other
    // threads; that is why the table is checked again after relocking.
    lock.unlock();

    const QString path = PathFor(windowsName);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("library missing: %1 (%2 not found in %3)")
                         .arg(windowsName, FileNameFor(windowsName), VendorLibraryFolder());
        return nullptr;
    }
    auto *qlib = new QLibrary(path);
    if (!qlib->load()) {
        if (error)
            *error = QStringLiteral("library missing: %1 (%2)").arg(windowsName, qlib->errorString());
        delete qlib;
        return nullptr;
    }
    lock.relock();
    // Another thread may have loaded it meanwhile; keep the first.
    if (TVendorLibrary *lib = Loaded().value(key)) {
        delete qlib; // QLibrary's reference count keeps the code mapped
        return lib;
    }
    auto *lib = new TVendorLibrary(windowsName, qlib);
    Loaded().insert(key, lib);
    return lib;
}

void *TVendorLibrary::Resolve(const char *entry) const
{
    // A null or empty name gives nullptr without asking QLibrary.
    if (!entry || !*entry)
        return nullptr;
    return reinterpret_cast<void *>(m_library->resolve(entry));
}

QString TVendorLibrary::FirstMissing(const QStringList &entries) const
{
    for (const QString &e : entries)
        if (!Resolve(e.toLatin1().constData()))
            return e;
    return QString();
}

TVendorBinding BindVendorLibrary(const QString &windowsName, const QStringList &entries)
{
    TVendorBinding b;
    QString error;
    b.library = TVendorLibrary::Load(windowsName, &error);
    if (!b.library) {
        b.error = TVendorLibraryError::LibraryMissing;
        b.message = error;
        return b;
    }
    // Entries are checked only once the library has loaded; on a missing entry, library stays set
    // and the message names the entry and the Windows name.
    b.missing = b.library->FirstMissing(entries);
    if (!b.missing.isEmpty()) {
        b.error = TVendorLibraryError::EntryMissing;
        b.message = QStringLiteral("entry missing: %1 in %2").arg(b.missing, windowsName);
    }
    return b;
}
