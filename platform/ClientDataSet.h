// In-memory client data set: typed fields, a cursor over the rows, named
// indexes, filters (text and predicate), and the binary data packet that
// carries structure and rows between screens, server modules, threads and
// files.
//
// Rows are kept in insertion order; the active index and filter only build
// the view the cursor walks. Data() and SaveToFile() always carry every row,
// whatever the filter.
//
// Errors (misuse, unknown field, bad filter, corrupt packet or file) raise
// EDatabaseError; bad conversions raise EConvertError.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;
class TFilterExpression;

enum TFieldType {
    ftUnknown,
    ftString,      // text of at most Size characters (20 when no size is given)
    ftFixedChar,   // text padded with blanks to Size characters
    ftWideString,  // same as ftString; kept for packets that name it
    ftSmallint,    // 16-bit integer
    ftInteger,     // 32-bit integer
    ftLargeint,    // 64-bit integer
    ftBoolean,
    ftFloat,       // double
    ftCurrency,    // double kept at 4 decimals (the class library's Currency)
    ftBCD,         // decimal with Size decimals (rounded on assignment)
    ftFMTBcd,      // same as ftBCD
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,        // text without a size limit
    ftBlob         // bytes
};

// Short name of a field type ("String", "Integer", ...), for messages.
QString FieldTypeName(TFieldType t);

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;          // texts: characters (0 = 20); BCD: decimals
    bool Required = false;
};

class TFieldDefs
{
public:
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    void Clear() { m_defs.clear(); }
    int Count() const { return int(m_defs.size()); }
    bool IsEmpty() const { return m_defs.isEmpty(); }
    int IndexOf(const QString &name) const;   // case-insensitive; -1 when missing
    const TFieldDef &operator[](int i) const { return m_defs.at(i); }
    TFieldDef &operator[](int i) { return m_defs[i]; }
    const QList<TFieldDef> &Items() const { return m_defs; }
    void Assign(const QList<TFieldDef> &defs) { m_defs = defs; }

private:
    QList<TFieldDef> m_defs;
};

// One column of the open data set; reads and writes the current row (or the
// edit buffer while editing, or the row being tested by a filter).
class TField
{
public:
    const QString &FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    bool Required() const { return m_def.Required; }
    int Index() const { return m_index; }
    TClientDataSet *DataSet() const { return m_ds; }

    bool IsNull() const;
    void Clear();                       // sets null

    // Stored value: QString (texts), int (ftSmallint/ftInteger),
    // qlonglong (ftLargeint), bool, double (floats, currency, BCD), QDate,
    // QTime, QDateTime, QByteArray (blob); a null QVariant when null.
    QVariant Value() const;
    void SetValue(const QVariant &v);   // converted to the field's type

    // Conversions as the class library does them: null reads as "", 0,
    // false or an invalid date; texts and numbers convert with the Brazilian
    // settings (decimal ","); a bad text raises EConvertError.
    QString AsString() const;
    void SetAsString(const QString &s);
    int AsInteger() const;
    void SetAsInteger(int v);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    double AsCurrency() const;
    void SetAsCurrency(double v);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &v);
    QDate AsDate() const { return AsDateTime().date(); }
    void SetAsDate(const QDate &d);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &b);

    // Presentation, for grids and reports.
    QString DisplayLabel;               // empty: the field name
    QString DisplayFormat;              // FormatFloat / FormatDateTime mask
    int DisplayWidth = 0;               // 0: from the size
    bool Visible = true;
    bool ReadOnly = false;
    QString DisplayText() const;        // the value through DisplayFormat

private:
    friend class TClientDataSet;
    TField(TClientDataSet *ds, const TFieldDef &def, int index) : m_ds(ds), m_def(def), m_index(index) {}
    const QVariant &raw() const;
    void store(const QVariant &converted);

    TClientDataSet *m_ds;
    TFieldDef m_def;
    int m_index;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

struct TIndexDef {
    QString Name;
    QString Fields;          // "A;B"
    TIndexOptions Options;
    QString DescFields;      // descending fields; empty with ixDescending = all
    QString CaseInsFields;   // case-insensitive fields; empty with ixCaseInsensitive = all
};

using TBookmark = qint64;   // 0 = none

// What changed, for data-aware screens (grids) that listen.
enum class TDataChange { Structure, Rows, Scroll, Record, State };

class TClientDataSet
{
public:
    explicit TClientDataSet(const QString &name = QString());
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet &) = delete;
    TClientDataSet &operator=(const TClientDataSet &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Structure and activation.
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    const TFieldDefs &FieldDefs() const { return m_fieldDefs; }
    void CreateDataSet();                  // from FieldDefs, empty, open
    void Open();                           // from the provider, if any
    void Close();                          // drops the rows (keeps defs, indexes, filter)
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    // Called by Open() to fetch the packet (the data-set provider's place).
    void SetProvider(std::function<QByteArray()> provider) { m_provider = std::move(provider); }

    int FieldCount() const { return int(m_fields.size()); }
    TField &Fields(int i) const;
    TField &FieldByName(const QString &name) const;   // raises when missing
    TField *FindField(const QString &name) const;     // nullptr when missing
    QStringList FieldNames() const;
    QVariant FieldValues(const QString &name) const { return FieldByName(name).Value(); }
    void SetFieldValues(const QString &name, const QVariant &v) { FieldByName(name).SetValue(v); }

    // Cursor (over the filtered and indexed view).
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);              // rows actually moved
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;                     // 1-based; 0 when empty
    void SetRecNo(int recNo);
    int RecordCount() const;               // rows in the view
    bool IsEmpty() const { return RecordCount() == 0; }

    // Editing. Navigating posts a pending edit (an untouched insert is dropped).
    void Append();
    void Insert();                         // new row before the current one
    void Edit();                           // on an empty set: Insert
    void Post();
    void Cancel();
    void Delete();
    void EmptyDataSet();
    void AppendRecord(const QVariantList &values);
    void InsertRecord(const QVariantList &values);
    void CheckBrowseMode();                // post or cancel a pending edit
    bool Modified() const { return m_modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Packets and files (see docs/PACKET_FORMAT.md). Data() posts a pending
    // edit first and carries every row; SetData() takes structure and rows
    // and opens the set (an empty packet closes it).
    QByteArray Data();
    void SetData(const QByteArray &packet);
    void SaveToFile(const QString &path);  // atomic: temp file, flush, sync, rename
    void LoadFromFile(const QString &path);
    // Copy structure and every row of another set (the class library's
    // Data := Other.Data).
    void CopyFrom(TClientDataSet &other) { SetData(other.Data()); }

    // Search. A failed Locate leaves the cursor where it was.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // Indexes: named (kept across Close/SetData) or ad hoc by field names.
    // Equal keys keep insertion order. Switching index keeps the current row.
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {},
                  const QString &descFields = QString(), const QString &caseInsFields = QString());
    void DeleteIndex(const QString &name);
    QList<TIndexDef> IndexDefs() const { return m_indexes; }
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name);          // "" clears
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fields);  // "" clears

    // Filters: the text and the predicate both apply while Filtered is on.
    // A bad filter text raises and leaves the previous filter in place.
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    // Reads the row under test through the normal field accessors.
    void SetFilterPredicate(std::function<bool(const TClientDataSet &)> predicate);

    // Bookmarks: a row identity that survives index and filter changes.
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark b) const;
    void GotoBookmark(TBookmark b);        // raises when the row is not in the view

    // Data-aware controls.
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    int AddChangeListener(std::function<void(TDataChange)> listener);
    void RemoveChangeListener(int id);

    // Events, as the class library raises them.
    std::function<void(TClientDataSet &)> OnNewRecord;
    std::function<void(TClientDataSet &)> BeforePost;
    std::function<void(TClientDataSet &)> AfterPost;
    std::function<void(TClientDataSet &)> BeforeDelete;
    std::function<void(TClientDataSet &)> AfterDelete;
    std::function<void(TClientDataSet &)> AfterScroll;
    std::function<void(TClientDataSet &)> AfterOpen;
    std::function<void(TClientDataSet &)> AfterClose;

private:
    friend class TField;
    struct Row {
        qint64 id;
        QVector<QVariant> values;
    };

    [[noreturn]] void fail(const QString &text) const;
    void checkActive() const;
    void setStructure(const QList<TFieldDef> &defs);
    void openWith(const QList<TFieldDef> &defs, std::vector<std::unique_ptr<Row>> rows);
    const QVariant &readValue(int field) const;
    void writeValue(int field, const QVariant &v);
    void beginNew(bool append);
    void rebuildView(const Row *keep);
    bool rowPasses(const Row *row) const;
    bool rowLess(const Row *a, const Row *b) const;
    void bindIndex();
    void switchIndex(const QString &name, const QString &fields);
    void bindFilter();
    int viewPos(const Row *row) const;
    const Row *currentRow() const;
    void scrolled();
    void notify(TDataChange change);
    QVector<int> resolveFields(const QString &list) const;

    QString m_name;
    TFieldDefs m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldIndex;        // upper-cased name -> index
    std::function<QByteArray()> m_provider;

    std::vector<std::unique_ptr<Row>> m_rows;   // insertion order
    std::vector<Row *> m_view;                  // filtered, indexed
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    qint64 m_nextId = 1;

    TDataSetState m_state = dsInactive;
    QVector<QVariant> m_buffer;              // edit buffer
    Row *m_editRow = nullptr;                // row being edited (dsEdit)
    bool m_insertAppend = false;             // dsInsert: append or insert before current
    bool m_modified = false;
    bool m_readOnly = false;
    const Row *m_probe = nullptr;            // row under a filter test

    QList<TIndexDef> m_indexes;
    QString m_indexName;
    QString m_indexFieldNames;
    struct KeyPart { int field; bool desc; bool caseIns; };
    QVector<KeyPart> m_key;                  // bound active index

    QString m_filterText;
    std::shared_ptr<TFilterExpression> m_filterExpr;
    std::function<bool(const TClientDataSet &)> m_filterPredicate;
    bool m_filtered = false;

    int m_disableCount = 0;
    bool m_pendingChange = false;
    int m_nextListener = 1;
    QList<QPair<int, std::function<void(TDataChange)>>> m_listeners;
};
