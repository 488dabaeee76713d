// Device vendors' libraries, loaded by their Windows file name at run time.
//
// A Windows name maps to a Linux shared library by one rule: "lib" + the name
// without its extension + ".so", case kept ("BemaFI32.dll" -> "libBemaFI32.so").
// The file is looked for in the device-library folder: SetVendorLibraryFolder,
// else POS_DEVICE_LIB_DIR, else the host's own folder (where the build puts the
// simulators). When the exact name is not there a name differing only in case
// is taken, since the Windows names are written with varying case.
//
// Libraries are keyed by file name and kept loaded for the life of the process,
// as the drivers expect of their handles; a start for another family loads
// that family's own library. A missing library and a missing entry are told
// apart, because the drivers' start results depend on the first missing entry.
#pragma once

#include <QString>
#include <QStringList>

class QLibrary;

enum class TVendorLibraryError { None, LibraryMissing, EntryMissing };

class TVendorLibrary
{
public:
    // The loaded library of `windowsName`, or nullptr with `error` filled
    // ("library missing: ..."). Never throws.
    static TVendorLibrary *Load(const QString &windowsName, QString *error = nullptr);

    // "BemaFI32.dll" -> "libBemaFI32.so".
    static QString FileNameFor(const QString &windowsName);
    // The path Load would use (empty when no such file exists).
    static QString PathFor(const QString &windowsName);

    QString WindowsName() const { return m_windowsName; }
    QString FilePath() const;

    // Address of an entry, nullptr when the library lacks it.
    void *Resolve(const char *entry) const;
    bool Has(const char *entry) const { return Resolve(entry) != nullptr; }

    template <typename F> F Entry(const char *entry) const
    {
        return reinterpret_cast<F>(Resolve(entry));
    }

    // Checks `entries` in order; returns the first missing one (empty when
    // every entry is there).
    QString FirstMissing(const QStringList &entries) const;

private:
    TVendorLibrary(const QString &windowsName, QLibrary *library);
    QString m_windowsName;
    QLibrary *m_library;
};

// Binds a list of entries the way a driver does at start: either every entry
// resolves, or the result names the first one missing.
struct TVendorBinding
{
    TVendorLibraryError error = TVendorLibraryError::None;
    QString message;   // "" when bound
    QString missing;   // the missing entry name (EntryMissing)
    TVendorLibrary *library = nullptr;
    bool Ok() const { return error == TVendorLibraryError::None; }
};
TVendorBinding BindVendorLibrary(const QString &windowsName, const QStringList &entries);

// Folder the libraries are taken from, with a trailing "/".
QString VendorLibraryFolder();
void SetVendorLibraryFolder(const QString &folder); // empty: back to the default
