/*
 * Implements an in-memory table: field definitions, typed field accessors and a dataset that owns
 * its rows. Rows stay in m_rows in insertion order; m_view holds pointers to the rows that pass
 * the filter, sorted by the key built in bindIndex, and m_cur indexes that view. TField reads and
 * writes through readValue and writeValue. These go to a probe row while a filter runs, to the
 * edit buffer in edit or insert state, and to the current view row otherwise. Cursor moves,
 * searches and order changes first call CheckBrowseMode, which posts a modified buffer or discards
 * an unmodified one. Changes go out to listeners, and while controls are disabled they are held
 * back and merged.
 */
#include "platform/ClientDataSet.h"

#include "platform/ClientDataSetConvert.h"
#include "platform/DataPacket.h"
#include "platform/DataSetFilter.h"
#include "platform/Exceptions.h"
#include "platform/Formatting.h"

#include <algorithm>
#include <cmath>

using namespace CdsConvert;

// ftUnknown, and any value not listed, falls through to "Unknown".
QString FieldTypeName(TFieldType t)
{
    switch (t) {
    case ftString: return QStringLiteral("String");
    case ftFixedChar: return QStringLiteral("FixedChar");
    case ftWideString: return QStringLiteral("WideString");
    case ftSmallint: return QStringLiteral("Smallint");
    case ftInteger: return QStringLiteral("Integer");
    case ftLargeint: return QStringLiteral("Largeint");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftFloat: return QStringLiteral("Float");
    case ftCurrency: return QStringLiteral("Currency");
    case ftBCD: return QStringLiteral("BCD");
    case ftFMTBcd: return QStringLiteral("FMTBcd");
    case ftDate: return QStringLiteral("Date");
    case ftTime: return QStringLiteral("Time");
    case ftDateTime: return QStringLiteral("DateTime");
    case ftMemo: return QStringLiteral("Memo");
    case ftBlob: return QStringLiteral("Blob");
    case ftUnknown: break;
    }
    return QStringLiteral("Unknown");
}

// ---------------------------------------------------------------- TFieldDefs

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    // Checks run in order: blank name, duplicate (case-insensitive, so "Preco" and "PRECO"
    // collide), missing type, then negative size; the first failure throws and nothing is added.
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    if (type == ftUnknown)
        throw EDatabaseError(QStringLiteral("Field '%1' has no data type").arg(name));
    if (size < 0)
        throw EDatabaseError(QStringLiteral("Invalid size of field '%1'").arg(name));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    // Only the three text types get the default width of 20 when the size is 0; other types keep
    // 0.
    if (size == 0 && (type == ftString || type == ftFixedChar || type == ftWideString))
        d.Size = 20;
    d.Required = required;
    m_defs.append(d);
    return m_defs.last();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- TField

const QVariant &TField::raw() const
{
    // Going through the dataset means one TField object reads the edit buffer, the probe row or
    // the current row, depending on the dataset's state.
    return m_ds->readValue(m_index);
}

void TField::store(const QVariant &converted)
{
    m_ds->writeValue(m_index, converted);
}

bool TField::IsNull() const
{
    const QVariant &v = raw();
    // An invalid QVariant and a null one both count as null.
    return !v.isValid() || v.isNull();
}

void TField::Clear()
{
    store(QVariant());
}

QVariant TField::Value() const
{
    return raw();
}

void TField::SetValue(const QVariant &v)
{
    // The value is converted to the field's type by DataPacket::ToStored before it is stored;
    // writeValue then throws outside edit or insert state.
    store(DataPacket::ToStored(m_def, v));
}

QString TField::AsString() const
{
    return ValueText(m_def.DataType, raw());
}

void TField::SetAsString(const QString &s)
{
    SetValue(s);
}

int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // Guards the narrowing: a largeint of 3000000000 throws instead of wrapping to a negative int.
    if (v > 2147483647LL || v < -2147483648LL)
        throw EConvertError(QStringLiteral("Value %1 of field '%2' is out of the integer range").arg(v).arg(FieldName()));
    return int(v);
}

void TField::SetAsInteger(int v)
{
    SetValue(v);
}

qint64 TField::AsLargeInt() const
{
    const QVariant &v = raw();
    if (IsNull())
        return 0;
    switch (m_def.DataType) {
    case ftSmallint: case ftInteger: case ftLargeint:
        return v.toLongLong();
    case ftBoolean:
        return v.toBool() ? 1 : 0;
    default:
        // Blank text reads as 0; other text goes through ParseInteger.
        if (IsText(m_def.DataType)) {
            const QString s = v.toString();
            if (s.trimmed().isEmpty())
                return 0;
            return ParseInteger(s);
        }
        {
            const double d = ValueFloat(m_def.DataType, v);
            // Anything beyond about ±9.2e18 would overflow qint64, so it throws; smaller values
            // round with nearbyint in the default to-nearest-even mode, so 2.5 gives 2 and 3.5
            // gives 4.
            if (std::fabs(d) > 9.2e18)
                throw EConvertError(QStringLiteral("Value of field '%1' is out of the integer range").arg(FieldName()));
            return qint64(std::nearbyint(d));
        }
    }
}

void TField::SetAsLargeInt(qint64 v)
{
    SetValue(qlonglong(v));
}

double TField::AsFloat() const
{
    const QVariant &v = raw();
    if (IsNull())
        return 0;
    // Blank text returns 0 instead of reaching ValueFloat.
    if (IsText(m_def.DataType) && v.toString().trimmed().isEmpty())
        return 0;
    return ValueFloat(m_def.DataType, v);
}

void TField::SetAsFloat(double v)
{
    SetValue(v);
}

double TField::AsCurrency() const
{
    // Reads through AsFloat and then rounds with RoundDecimal to 4 places, so null and blank text
    // still give 0.
    return RoundDecimal(AsFloat(), 4);
}

void TField::SetAsCurrency(double v)
{
    SetValue(RoundDecimal(v, 4));
}

QDateTime TField::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    if (IsText(m_def.DataType) && raw().toString().trimmed().isEmpty())
        return QDateTime();
    return ValueDateTime(m_def.DataType, raw());
}

void TField::SetAsDateTime(const QDateTime &v)
{
    // An invalid QDateTime is stored as null rather than as an invalid value.
    SetValue(v.isValid() ? QVariant(v) : QVariant());
}

void TField::SetAsDate(const QDate &d)
{
    SetValue(d.isValid() ? QVariant(d) : QVariant());
}

bool TField::AsBoolean() const
{
    const QVariant &v = raw();
    if (IsNull())
        return false;
    // Booleans read directly, text goes through ParseBoolean, numbers are true when non-zero, and
    // every other type (dates, blobs) throws.
    if (m_def.DataType == ftBoolean)
        return v.toBool();
    if (IsText(m_def.DataType))
        return ParseBoolean(v.toString());
    if (IsNumeric(m_def.DataType))
        return v.toDouble() != 0;
    throw EConvertError(QStringLiteral("Field '%1' cannot be read as a boolean").arg(FieldName()));
}

void TField::SetAsBoolean(bool v)
{
    SetValue(v);
}

QByteArray TField::AsBytes() const
{
    const QVariant &v = raw();
    if (IsNull())
        return QByteArray();
    // Only blobs return their stored bytes; every other type returns the UTF-8 of AsString.
    if (m_def.DataType == ftBlob)
        return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetAsBytes(const QByteArray &b)
{
    SetValue(b);
}

QString TField::DisplayText() const
{
    // A null value or an empty DisplayFormat falls back to AsString. Numeric types, integers
    // included, are formatted from AsFloat.
    if (IsNull() || DisplayFormat.isEmpty())
        return AsString();
    switch (m_def.DataType) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftFloat:
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return FormatFloat(DisplayFormat, AsFloat());
    case ftDate: case ftTime: case ftDateTime:
        return FormatDateTime(DisplayFormat, AsDateTime());
    default:
        return AsString();
    }
}

// ---------------------------------------------------------------- TClientDataSet

TClientDataSet::TClientDataSet(const QString &name) : m_name(name) {}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::fail(const QString &text) const
{
    // The dataset's name, when set, prefixes the text, as in "Itens: Field 'X' not found".
    throw EDatabaseError(m_name.isEmpty() ? text : m_name + QStringLiteral(": ") + text);
}

void TClientDataSet::checkActive() const
{
    if (m_state == dsInactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TClientDataSet::setStructure(const QList<TFieldDef> &defs)
{
    // Keep the TField objects of names that survive, so pointers that
    // screens hold stay good across a new packet of the same shape.
    std::vector<std::unique_ptr<TField>> old;
    // The old fields are swapped out, so a TField whose name no longer appears is destroyed when
    // old goes out of scope at the end.
    old.swap(m_fields);
    m_fieldIndex.clear();
    for (int i = 0; i < defs.size(); ++i) {
        std::unique_ptr<TField> f;
        for (auto &o : old) {
            if (o && o->m_def.Name.compare(defs[i].Name, Qt::CaseInsensitive) == 0) {
                f = std::move(o);
                break;
            }
        }
        if (f) {
            f->m_def = defs[i];
            f->m_index = i;
        } else {
            f.reset(new TField(this, defs[i], i));
        }
        // Lookup keys are upper-case, which makes FindField case-insensitive.
        m_fieldIndex.insert(defs[i].Name.toUpper(), i);
        m_fields.push_back(std::move(f));
    }
    m_fieldDefs.Assign(defs);
}

void TClientDataSet::openWith(const QList<TFieldDef> &defs, std::vector<std::unique_ptr<Row>> rows)
{
    // bind index and filter against the new structure before committing
    // anything, so a failure leaves the set as it was
    QHash<QString, int> names;
    for (int i = 0; i < defs.size(); ++i)
        names.insert(defs[i].Name.toUpper(), i);
    auto check = [&](const QString &list) {
        for (const QString &n : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!names.contains(n.trimmed().toUpper()))
                fail(QStringLiteral("Field '%1' not found").arg(n.trimmed()));
    };
    if (!m_indexFieldNames.isEmpty())
        check(m_indexFieldNames);
    for (const TIndexDef &ix : m_indexes)
        if (ix.Name.compare(m_indexName, Qt::CaseInsensitive) == 0)
            check(ix.Fields);
    if (m_filterExpr)
        m_filterExpr->Bind([&](const QString &n) { return names.value(n.toUpper(), -1); });

    // The state goes inactive while the structure and rows are swapped, and any edit in progress
    // is dropped without posting.
    m_state = dsInactive;
    m_editRow = nullptr;
    m_buffer.clear();
    m_modified = false;
    setStructure(defs);
    m_rows = std::move(rows);
    // The key is built after the rows are in place and before the view is filtered and sorted.
    bindIndex();
    m_state = dsBrowse;
    rebuildView(nullptr);
    // The cursor starts on the first visible row, or at -1 when nothing passes; bof is always true
    // here.
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    // Listeners hear of the structure change before AfterOpen runs; AfterScroll comes last through
    // scrolled.
    notify(TDataChange::Structure);
    if (AfterOpen)
        AfterOpen(*this);
    scrolled();
}

void TClientDataSet::CreateDataSet()
{
    // An open set is closed and reopened empty with the current definitions.
    if (m_fieldDefs.IsEmpty())
        fail(QStringLiteral("Field definitions required to create a dataset"));
    if (Active())
        Close();
    openWith(m_fieldDefs.Items(), {});
}

void TClientDataSet::Open()
{
    // Opening an active set does nothing. Otherwise the provider's packet goes through SetData, so
    // an empty packet leaves the set closed.
    if (Active())
        return;
    if (!m_provider)
        fail(QStringLiteral("Missing data provider or data packet"));
    SetData(m_provider());
}

void TClientDataSet::Close()
{
    if (!Active())
        return;
    // Rows go, but the field definitions and TField objects stay, so field pointers remain usable
    // and read null while closed.
    m_state = dsInactive;
    m_editRow = nullptr;
    m_buffer.clear();
    m_modified = false;
    m_rows.clear();
    m_view.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    notify(TDataChange::Structure);
    if (AfterClose)
        AfterClose(*this);
}

TField &TClientDataSet::Fields(int i) const
{
    // Out-of-range indexes throw instead of touching the vector.
    if (i < 0 || i >= int(m_fields.size()))
        fail(QStringLiteral("Field index %1 out of range").arg(i));
    return *m_fields[size_t(i)];
}

TField *TClientDataSet::FindField(const QString &name) const
{
    // The name is trimmed and upper-cased, so " preco " finds PRECO; a miss gives nullptr rather
    // than an exception.
    const auto it = m_fieldIndex.constFind(name.trimmed().toUpper());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

TField &TClientDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

QStringList TClientDataSet::FieldNames() const
{
    QStringList l;
    for (const auto &f : m_fields)
        l << f->FieldName();
    return l;
}

QVector<int> TClientDataSet::resolveFields(const QString &list) const
{
    QVector<int> out;
    // The list is split on ';' and each name trimmed; an unknown name throws through FieldByName,
    // and a list with no names throws.
    for (const QString &n : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (n.trimmed().isEmpty())
            continue;
        out.append(FieldByName(n.trimmed()).Index());
    }
    if (out.isEmpty())
        fail(QStringLiteral("No fields given"));
    return out;
}

// ---- values

const QVariant &TClientDataSet::readValue(int field) const
{
    // Priority: probe row during a filter test, then the edit buffer, then the current view row,
    // then a shared static null when there is no row.
    static const QVariant null;
    if (m_probe)
        return m_probe->values[field];
    if (m_state == dsEdit || m_state == dsInsert)
        return m_buffer[field];
    const Row *r = currentRow();
    return r ? r->values[field] : null;
}

void TClientDataSet::writeValue(int field, const QVariant &v)
{
    // Writes are allowed only on the edit buffer; setting m_modified here is what makes
    // CheckBrowseMode post rather than cancel.
    if (m_state != dsEdit && m_state != dsInsert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_fields[size_t(field)]->ReadOnly)
        fail(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[size_t(field)]->FieldName()));
    m_buffer[field] = v;
    m_modified = true;
    notify(TDataChange::Record);
}

const TClientDataSet::Row *TClientDataSet::currentRow() const
{
    if (m_cur < 0 || m_cur >= int(m_view.size()))
        return nullptr;
    return m_view[size_t(m_cur)];
}

// ---- view

bool TClientDataSet::rowPasses(const Row *row) const
{
    // With Filtered off, or with neither an expression nor a predicate set, every row passes.
    if (!m_filtered || (!m_filterExpr && !m_filterPredicate))
        return true;
    // the accessors read this row while it is tested
    const Row *saved = m_probe;
    auto *self = const_cast<TClientDataSet *>(this);
    self->m_probe = row;
    // The guard puts the previous probe back even if the expression or predicate throws.
    struct Restore {
        TClientDataSet *ds;
        const Row *saved;
        ~Restore() { ds->m_probe = saved; }
    } restore{self, saved};
    // The expression is tested first and the predicate second; a row must pass both. The predicate
    // reads the row through the dataset's fields, thanks to the probe.
    if (m_filterExpr) {
        const bool ok = m_filterExpr->Matches(
            [row](int i) { return row->values[i]; },
            [this](int i) { return int(m_fields[size_t(i)]->DataType()); });
        if (!ok)
            return false;
    }
    if (m_filterPredicate && !m_filterPredicate(*this))
        return false;
    return true;
}

namespace {

int compareValues(TFieldType t, const QVariant &a, const QVariant &b, bool caseIns)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // Null sorts before any value, and two nulls are equal; for example, null against 5 gives -1.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);   // nulls first
    switch (t) {
    case ftSmallint: case ftInteger: case ftLargeint: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ftBoolean:
        // false sorts before true.
        return int(a.toBool()) - int(b.toBool());
    case ftDate: {
        const qint64 x = a.toDate().toJulianDay(), y = b.toDate().toJulianDay();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ftTime: {
        const int x = a.toTime().msecsSinceStartOfDay(), y = b.toTime().msecsSinceStartOfDay();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ftDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case ftBlob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Text and any other type compare as strings, case-insensitively only when the key part asks
    // for it.
    default: {
        const int c = a.toString().compare(b.toString(), caseIns ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

}  // namespace

bool TClientDataSet::rowLess(const Row *a, const Row *b) const
{
    // Key parts are compared in order, and the first one that differs decides; a descending part
    // inverts the result.
    for (const KeyPart &k : m_key) {
        int c = compareValues(m_fields[size_t(k.field)]->DataType(), a->values[k.field], b->values[k.field], k.caseIns);
        if (c != 0)
            return k.desc ? c > 0 : c < 0;
    }
    // Equal keys are not less, so stable_sort keeps equal rows in m_rows order.
    return false;
}

void TClientDataSet::bindIndex()
{
    m_key.clear();
    // A field list takes precedence over a named index; its parts are all ascending and
    // case-sensitive.
    if (!m_indexFieldNames.isEmpty()) {
        for (int f : resolveFields(m_indexFieldNames))
            m_key.append({f, false, false});
        return;
    }
    if (m_indexName.isEmpty())
        return;
    // An index name that matches no definition leaves the key empty, so rows stay in insertion
    // order.
    for (const TIndexDef &ix : m_indexes) {
        if (ix.Name.compare(m_indexName, Qt::CaseInsensitive) != 0)
            continue;
        const QVector<int> fields = resolveFields(ix.Fields);
        auto listed = [&](const QString &list, int f) {
            for (const QString &n : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (n.trimmed().compare(m_fields[size_t(f)]->FieldName(), Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        for (int f : fields) {
            // When DescFields is empty, ixDescending applies to every field; otherwise only the
            // listed ones descend. For example, Fields "A;B" with DescFields "B" sorts A ascending
            // and B descending.
            const bool desc = ix.DescFields.isEmpty() ? bool(ix.Options & ixDescending) : listed(ix.DescFields, f);
            const bool ci = ix.CaseInsFields.isEmpty() ? bool(ix.Options & ixCaseInsensitive)
                                                       : listed(ix.CaseInsFields, f);
            m_key.append({f, desc, ci});
        }
        return;
    }
}

void TClientDataSet::rebuildView(const Row *keep)
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (const auto &r : m_rows)
        if (rowPasses(r.get()))
            m_view.push_back(r.get());
    if (!m_key.isEmpty())
        std::stable_sort(m_view.begin(), m_view.end(),
                         [this](const Row *a, const Row *b) { return rowLess(a, b); });
    // The cursor follows keep if it is still visible; otherwise the old index is clamped, so 7 in
    // a five-row view becomes 4, and it becomes 0 once rows appear.
    if (keep) {
        const int p = viewPos(keep);
        if (p >= 0)
            m_cur = p;
    }
    if (m_cur >= int(m_view.size()))
        m_cur = int(m_view.size()) - 1;
    if (m_cur < 0 && !m_view.empty())
        m_cur = 0;
    notify(TDataChange::Rows);
}

// Linear search by pointer; -1 means the row is filtered out or gone.
int TClientDataSet::viewPos(const Row *row) const
{
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i] == row)
            return int(i);
    return -1;
}

void TClientDataSet::scrolled()
{
    notify(TDataChange::Scroll);
    if (AfterScroll)
        AfterScroll(*this);
}

// ---- cursor

void TClientDataSet::First()
{
    checkActive();
    // A pending edit is posted or discarded before the cursor moves.
    CheckBrowseMode();
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    scrolled();
}

void TClientDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    // On an empty view m_cur becomes -1 and both bof and eof are true.
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    scrolled();
}

void TClientDataSet::Next()
{
    MoveBy(1);
}

void TClientDataSet::Prior()
{
    MoveBy(-1);
}

int TClientDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    const int n = int(m_view.size());
    // An empty view sets both flags and returns 0 without a scroll event.
    if (n == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    // A zero distance returns before the flags are reset, so bof and eof keep their values.
    if (distance == 0)
        return 0;
    const int from = m_cur < 0 ? 0 : m_cur;
    int to = from + distance;
    m_bof = m_eof = false;
    // The move is clamped, and the return value is the distance actually moved: with 3 rows and
    // the cursor on the second, MoveBy(5) stops on the third, sets eof and returns 1.
    if (to >= n) {
        to = n - 1;
        m_eof = true;
    } else if (to < 0) {
        to = 0;
        m_bof = true;
    }
    m_cur = to;
    if (to != from)
        scrolled();
    return to - from;
}

int TClientDataSet::RecNo() const
{
    // One-based; 0 means there is no current row.
    return m_cur < 0 ? 0 : m_cur + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    if (recNo < 1 || recNo > int(m_view.size()))
        fail(QStringLiteral("Record %1 out of range").arg(recNo));
    m_cur = recNo - 1;
    m_bof = m_eof = false;
    scrolled();
}

int TClientDataSet::RecordCount() const
{
    // Counts the view, so rows hidden by the filter are not included.
    return Active() ? int(m_view.size()) : 0;
}

// ---- editing

void TClientDataSet::beginNew(bool append)
{
    checkActive();
    if (m_readOnly)
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    CheckBrowseMode();
    // The buffer starts with one null value per field.
    m_buffer = QVector<QVariant>(qsizetype(m_fields.size()));
    m_state = dsInsert;
    m_insertAppend = append;
    m_editRow = nullptr;
    m_modified = false;
    notify(TDataChange::State);
    if (OnNewRecord)
        OnNewRecord(*this);
    // defaults from OnNewRecord do not count as the user's change
    m_modified = false;
}

void TClientDataSet::Append()
{
    beginNew(true);
}

void TClientDataSet::Insert()
{
    beginNew(false);
}

void TClientDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (m_readOnly)
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    // Editing an empty view starts an insert instead.
    if (m_view.empty()) {
        Insert();
        return;
    }
    // m_editRow points at the row owned by m_rows; the buffer is a copy, so Cancel leaves the row
    // untouched.
    m_editRow = const_cast<Row *>(currentRow());
    m_buffer = m_editRow->values;
    m_state = dsEdit;
    m_modified = false;
    notify(TDataChange::State);
}

void TClientDataSet::Post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // BeforePost runs before the Required check; an exception from it leaves the set in edit or
    // insert state.
    if (BeforePost)
        BeforePost(*this);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QVariant &v = m_buffer[int(i)];
        // A missing required value throws before any row changes, so the buffer stays for
        // correction.
        if (m_fields[i]->Required() && (!v.isValid() || v.isNull()))
            fail(QStringLiteral("Field '%1' must have a value").arg(m_fields[i]->FieldName()));
    }
    Row *row;
    if (m_state == dsInsert) {
        auto owned = std::make_unique<Row>();
        owned->id = m_nextId++;
        owned->values = m_buffer;
        row = owned.get();
        // Insert places the new row before the current one in m_rows; Append, or an empty view,
        // puts it at the end.
        const Row *before = m_insertAppend ? nullptr : currentRow();
        auto pos = m_rows.end();
        if (before)
            pos = std::find_if(m_rows.begin(), m_rows.end(), [before](const auto &r) { return r.get() == before; });
        m_rows.insert(pos, std::move(owned));
        m_state = dsBrowse;
        // With no key or active filter the view can be patched in place; otherwise the row has to
        // be placed by the key or tested against the filter.
        if (!m_key.isEmpty() || (m_filtered && (m_filterExpr || m_filterPredicate))) {
            // Appending with a filter but no key: the row joins the end only if it passes.
            if (m_insertAppend && m_key.isEmpty()) {
                if (rowPasses(row))
                    m_view.push_back(row);
            } else if (m_insertAppend && !(m_filtered && (m_filterExpr || m_filterPredicate))) {
                // appended rows are last in insertion order: after their equals
                auto it = std::upper_bound(m_view.begin(), m_view.end(), row,
                                           [this](const Row *a, const Row *b) { return rowLess(a, b); });
                m_view.insert(it, row);
            } else {
                // Inserts under a key, and appends under both a key and a filter, rebuild the
                // whole view.
                rebuildView(nullptr);
            }
        } else if (m_insertAppend || m_cur < 0) {
            // With no order or filter, an appended row goes last; an insert takes the cursor's
            // slot and pushes the old current row down.
            m_view.push_back(row);
        } else {
            m_view.insert(m_view.begin() + m_cur, row);
        }
        // The cursor moves to the new row when it is visible; otherwise it is clamped into the
        // view.
        const int p = viewPos(row);
        if (p >= 0)
            m_cur = p;
        else if (m_cur >= int(m_view.size()))
            m_cur = int(m_view.size()) - 1;
        if (m_cur < 0 && !m_view.empty())
            m_cur = 0;
    } else {
        row = m_editRow;
        // Values are replaced in place, so the row keeps its id and bookmarks to it stay good.
        row->values = m_buffer;
        m_state = dsBrowse;
        if (!m_key.isEmpty() || (m_filtered && (m_filterExpr || m_filterPredicate))) {
            // The key or filter may move or hide the edited row, so the view is rebuilt.
            const int oldCur = m_cur;
            rebuildView(nullptr);
            const int p = viewPos(row);
            // a row that left the filter hands the cursor to its successor
            m_cur = p >= 0 ? p : std::min(oldCur, int(m_view.size()) - 1);
        }
    }
    m_editRow = nullptr;
    m_buffer.clear();
    m_modified = false;
    m_bof = m_eof = false;
    // An empty view after posting, as when an inserted row fails the filter, sets both flags.
    if (m_view.empty())
        m_bof = m_eof = true;
    notify(TDataChange::Rows);
    if (AfterPost)
        AfterPost(*this);
}

void TClientDataSet::Cancel()
{
    // Nothing happens in browse state; an insert that is cancelled adds no row.
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    m_state = dsBrowse;
    m_editRow = nullptr;
    m_buffer.clear();
    m_modified = false;
    notify(TDataChange::State);
}

void TClientDataSet::CheckBrowseMode()
{
    checkActive();
    // A buffer with user changes is posted, which may throw on a failed Required check; an
    // untouched one is discarded.
    if (m_state == dsEdit || m_state == dsInsert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TClientDataSet::Delete()
{
    checkActive();
    if (m_readOnly)
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    // In insert state Delete only drops the new record; in edit state the changes are discarded
    // and the edited row itself is deleted.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_state == dsEdit)
        Cancel();
    const Row *row = currentRow();
    if (!row)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (BeforeDelete)
        BeforeDelete(*this);
    // The cursor keeps its index, so it lands on the next row, or on the previous one when the
    // last row was deleted.
    m_view.erase(m_view.begin() + m_cur);
    m_rows.erase(std::find_if(m_rows.begin(), m_rows.end(), [row](const auto &r) { return r.get() == row; }));
    if (m_cur >= int(m_view.size()))
        m_cur = int(m_view.size()) - 1;
    m_bof = m_eof = m_view.empty();
    notify(TDataChange::Rows);
    if (AfterDelete)
        AfterDelete(*this);
    scrolled();
}

void TClientDataSet::EmptyDataSet()
{
    // Rows are dropped but the set stays open with its structure; a pending edit is discarded, and
    // no scroll event fires.
    checkActive();
    Cancel();
    m_rows.clear();
    m_view.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    notify(TDataChange::Rows);
}

void TClientDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    // Values are positional; extra values are ignored and missing fields stay null, which Post
    // rejects for required fields.
    for (int i = 0; i < values.size() && i < int(m_fields.size()); ++i)
        m_fields[size_t(i)]->SetValue(values[i]);
    m_modified = true;
    Post();
}

void TClientDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    for (int i = 0; i < values.size() && i < int(m_fields.size()); ++i)
        m_fields[size_t(i)]->SetValue(values[i]);
    m_modified = true;
    Post();
}

// ---- packets and files

QByteArray TClientDataSet::Data()
{
    if (!Active())
        return QByteArray();
    // A pending edit is posted or discarded before encoding.
    CheckBrowseMode();
    QList<QVector<QVariant>> rows;
    rows.reserve(qsizetype(m_rows.size()));
    // Every row goes into the packet in insertion order, whatever the filter or sort.
    for (const auto &r : m_rows)
        rows.append(r->values);
    return DataPacket::Encode(m_fieldDefs.Items(), rows);
}

void TClientDataSet::SetData(const QByteArray &packet)
{
    // An empty packet closes the set instead of failing.
    if (packet.isEmpty()) {
        Close();
        return;
    }
    TPacketContent content;
    try {
        content = DataPacket::Decode(packet);
    } catch (const EDatabaseError &e) {
        // Decode errors are thrown again through fail so that they carry the dataset name.
        fail(e.Message());
    }
    if (content.Fields.isEmpty())
        fail(QStringLiteral("Data packet has no fields"));
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(size_t(content.Rows.size()));
    for (auto &values : content.Rows) {
        auto r = std::make_unique<Row>();
        // Ids keep counting from m_nextId, so a bookmark taken before a reload never matches a new
        // row.
        r->id = m_nextId++;
        r->values = std::move(values);
        rows.push_back(std::move(r));
    }
    openWith(content.Fields, std::move(rows));
}

void TClientDataSet::SaveToFile(const QString &path)
{
    checkActive();
    // Requires an open set, so a closed one throws instead of writing an empty file.
    DataPacket::WriteFileAtomically(path, Data());
}

void TClientDataSet::LoadFromFile(const QString &path)
{
    const QByteArray bytes = DataPacket::ReadFile(path);
    // Errors get the path as a prefix.
    try {
        SetData(bytes);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
    // An empty file first closes the set through SetData and then fails.
    if (bytes.isEmpty())
        fail(QStringLiteral("File %1 is empty").arg(path));
}

// ---- search

namespace {

bool keyMatches(const TField &f, const QVariant &stored, const QVariant &key, TLocateOptions opt)
{
    const bool sn = !stored.isValid() || stored.isNull();
    const bool kn = !key.isValid() || key.isNull();
    // Null matches only null.
    if (sn || kn)
        return sn && kn;
    const TFieldType t = f.DataType();
    if (IsText(t)) {
        QString a = stored.toString();
        QString b = ValueText(ftUnknown, key);
        switch (key.typeId()) {
        case QMetaType::Double: case QMetaType::Float:
            b = FloatText(key.toDouble());
            break;
        default:
            b = key.toString();
        }
        // FixedChar values are compared without trailing spaces on either side.
        if (t == ftFixedChar) {
            while (a.endsWith(QLatin1Char(' ')))
                a.chop(1);
            while (b.endsWith(QLatin1Char(' ')))
                b.chop(1);
        }
        const Qt::CaseSensitivity cs = (opt & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // loPartialKey compares as a prefix, so "Ca" matches "Casa".
        if (opt & loPartialKey)
            return a.startsWith(b, cs);
        return a.compare(b, cs) == 0;
    }
    QVariant k;
    // Non-text keys are converted to the field's type first; a key that cannot convert is a
    // non-match rather than an error.
    try {
        k = DataPacket::ToStored(TFieldDef{f.FieldName(), t, f.Size(), false}, key);
    } catch (const EConvertError &) {
        return false;
    }
    return compareValues(t, stored, k, false) == 0;
}

}  // namespace

bool TClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QVector<int> fields = resolveFields(keyFields);
    QVariantList keys;
    // One field takes the whole value; several fields expect a list of the same length, as in
    // Locate("A;B", QVariantList{1, "x"}).
    if (fields.size() == 1)
        keys << keyValues;
    else
        keys = keyValues.toList();
    if (keys.size() != fields.size())
        fail(QStringLiteral("Locate: %1 fields but %2 values").arg(fields.size()).arg(keys.size()));
    // Searches in view order and the first match wins; rows hidden by the filter are never found,
    // and a miss leaves the cursor where it was.
    for (size_t i = 0; i < m_view.size(); ++i) {
        const Row *r = m_view[i];
        bool all = true;
        for (int k = 0; k < fields.size() && all; ++k)
            all = keyMatches(*m_fields[size_t(fields[k])], r->values[fields[k]], keys[k], options);
        if (all) {
            m_cur = int(i);
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

QVariant TClientDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive();
    const QVector<int> result = resolveFields(resultFields);
    const int saved = m_cur;
    const bool bof = m_bof, eof = m_eof;
    QVariant out;
    // Locate posts any pending edit and fires AfterScroll on a hit; the cursor and flags are then
    // put back. A miss returns an invalid QVariant.
    if (Locate(keyFields, keyValues)) {
        if (result.size() == 1) {
            out = currentRow()->values[result[0]];
        } else {
            QVariantList l;
            for (int f : result)
                l << currentRow()->values[f];
            out = l;
        }
    }
    m_cur = saved;
    m_bof = bof;
    m_eof = eof;
    return out;
}

// ---- indexes

void TClientDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options,
                              const QString &descFields, const QString &caseInsFields)
{
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("Index name missing"));
    for (const TIndexDef &ix : m_indexes)
        if (ix.Name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Duplicate index name '%1'").arg(name));
    // On an open set every field list is checked now; on a closed one only a blank list is
    // rejected, and openWith checks the names at the next open if the index is active.
    if (Active()) {
        resolveFields(fields);
        if (!descFields.isEmpty())
            resolveFields(descFields);
        if (!caseInsFields.isEmpty())
            resolveFields(caseInsFields);
    } else if (fields.trimmed().isEmpty()) {
        fail(QStringLiteral("No fields given"));
    }
    m_indexes.append(TIndexDef{name, fields, options, descFields, caseInsFields});
}

void TClientDataSet::DeleteIndex(const QString &name)
{
    for (int i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            // Deleting the active index first drops back to insertion order.
            if (m_indexName.compare(name, Qt::CaseInsensitive) == 0)
                SetIndexName(QString());
            m_indexes.removeAt(i);
            return;
        }
    }
    fail(QStringLiteral("Index '%1' not found").arg(name));
}

void TClientDataSet::SetIndexName(const QString &name)
{
    // An empty name clears the named order; an unknown name throws before anything changes.
    if (!name.isEmpty()) {
        bool found = false;
        for (const TIndexDef &ix : m_indexes)
            found = found || ix.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            fail(QStringLiteral("Index '%1' not found").arg(name));
    }
    switchIndex(name, QString());
}

void TClientDataSet::SetIndexFieldNames(const QString &fields)
{
    switchIndex(QString(), fields.trimmed());
}

// A named index and a field list exclude each other; an order that cannot be
// built leaves the old one in place.
void TClientDataSet::switchIndex(const QString &name, const QString &fields)
{
    const QString oldName = m_indexName, oldFields = m_indexFieldNames;
    // A pending edit is posted or discarded before the order changes.
    if (Active())
        CheckBrowseMode();
    m_indexName = name;
    m_indexFieldNames = fields;
    if (!Active())
        return;
    try {
        bindIndex();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        bindIndex();
        throw;
    }
    // The current row keeps the cursor under the new order.
    rebuildView(currentRow());
    scrolled();
}

// ---- filters

void TClientDataSet::bindFilter()
{
    // Names that match no field bind to -1.
    if (m_filterExpr && Active())
        m_filterExpr->Bind([this](const QString &n) {
            const TField *f = FindField(n);
            return f ? f->Index() : -1;
        });
}

void TClientDataSet::SetFilter(const QString &text)
{
    std::shared_ptr<TFilterExpression> expr;
    // The text is parsed and bound before any state changes, so a parse error keeps the old
    // filter; blank text clears the expression.
    if (!text.trimmed().isEmpty()) {
        try {
            expr = TFilterExpression::Parse(text);
            if (Active())
                expr->Bind([this](const QString &n) {
                    const TField *f = FindField(n);
                    return f ? f->Index() : -1;
                });
        } catch (const EDatabaseError &e) {
            fail(e.Message());
        }
    }
    if (Active())
        CheckBrowseMode();
    m_filterText = text;
    m_filterExpr = expr;
    // The new filter applies only while Filtered is on, and the cursor then goes to the first row.
    if (Active() && m_filtered) {
        rebuildView(nullptr);
        First();
    }
}

void TClientDataSet::SetFiltered(bool on)
{
    // Setting the same value does nothing, so no rebuild or scroll happens.
    if (on == m_filtered)
        return;
    if (Active())
        CheckBrowseMode();
    m_filtered = on;
    if (Active()) {
        rebuildView(nullptr);
        First();
    }
}

void TClientDataSet::SetFilterPredicate(std::function<bool(const TClientDataSet &)> predicate)
{
    if (Active())
        CheckBrowseMode();
    // The predicate is always replaced, but the view is rebuilt only while Filtered is on.
    m_filterPredicate = std::move(predicate);
    if (Active() && m_filtered) {
        rebuildView(nullptr);
        First();
    }
}

// ---- bookmarks

TBookmark TClientDataSet::GetBookmark() const
{
    const Row *r = currentRow();
    // A bookmark is the row's id; 0 means there was no current row.
    return r ? r->id : 0;
}

bool TClientDataSet::BookmarkValid(TBookmark b) const
{
    if (b == 0)
        return false;
    // A bookmark to a row hidden by the filter, or deleted, is not valid.
    for (const Row *r : m_view)
        if (r->id == b)
            return true;
    return false;
}

void TClientDataSet::GotoBookmark(TBookmark b)
{
    checkActive();
    CheckBrowseMode();
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_view[i]->id == b) {
            m_cur = int(i);
            m_bof = m_eof = false;
            scrolled();
            return;
        }
    }
    // A missing bookmark throws and leaves the cursor where it was.
    fail(QStringLiteral("Record not found"));
}

// ---- controls

void TClientDataSet::EnableControls()
{
    // Calls nest, and only the outermost EnableControls sends the held-back notice, as a single
    // Rows change whatever kinds were held.
    if (m_disableCount > 0 && --m_disableCount == 0 && m_pendingChange) {
        m_pendingChange = false;
        notify(TDataChange::Rows);
    }
}

int TClientDataSet::AddChangeListener(std::function<void(TDataChange)> listener)
{
    // Ids only grow, so a removed listener's id is never reused.
    const int id = m_nextListener++;
    m_listeners.append({id, std::move(listener)});
    return id;
}

void TClientDataSet::RemoveChangeListener(int id)
{
    for (int i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].first == id) {
            m_listeners.removeAt(i);
            return;
        }
}

void TClientDataSet::notify(TDataChange change)
{
    // With no listeners nothing is marked pending.
    if (m_listeners.isEmpty())
        return;
    if (m_disableCount > 0) {
        m_pendingChange = true;
        return;
    }
    // Listeners are called from a copy, so one may add or remove listeners while being notified.
    const auto copy = m_listeners;
    for (const auto &l : copy)
        l.second(change);
}
