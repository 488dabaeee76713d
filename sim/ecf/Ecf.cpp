/*
 * Simulates a receipt printer whose whole state lives in one JSON file per printer name, with
 * printed output appended to a paper text file and a tape file in a shared folder. A Session takes
 * a process-wide mutex and a cross-process lock file, then Printer::Begin loads the state, cuts
 * the tape back to the size recorded in the saved state, and reads the injected faults. Command
 * methods check the open document, the day's movement and the paper faults, then update counters,
 * day totals and payment forms in m_state and print lines through Print. Commit writes the state
 * atomically and runs a power-cut countdown kept in the faults file. Amounts are integer cents,
 * quantities thousandths, and rates are hundredths of a percent.
 */
#include "Ecf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QThread>

#include <cstring>
#include <dlfcn.h>

namespace ecf {

namespace {

// Folder chosen through SetFolder; read and written only under g_folderLock, and left empty it
// makes Folder fall back to the environment and then to the library's own location.
QMutex g_folderLock;
QString g_folder;

// Paper width in characters, used by Dashes, Center, LeftRight and the line cut applied to the
// closing message of a receipt.
constexpr int kWidth = 48;
// Limits enforced by ProgramForm, NameTotalizer and the rates control verb; kMaxRates also sets
// the length of RateList and IssRateList and caps how many rate bases DayFrom reads.
constexpr int kMaxForms = 50;
constexpr int kMaxTotalizers = 9;
constexpr int kMaxRates = 16;

QString Dashes() { return QString(kWidth, '-'); }

// Pads only on the left, so short lines are not padded out to full width; "ABC" gets (48 - 3) / 2
// = 22 leading spaces, and text of 48 or more characters is cut to 48.
QString Center(const QString &t)
{
    if (t.size() >= kWidth)
        return t.left(kWidth);
    const int left = (kWidth - t.size()) / 2;
    return QString(left, ' ') + t;
}

// Puts at least one space between the parts, so when l and r together reach 48 characters or more
// the line runs past kWidth rather than being cut.
QString LeftRight(const QString &l, const QString &r)
{
    const int gap = qMax(1, kWidth - l.size() - r.size());
    return l + QString(gap, ' ') + r;
}

// Payment form names are kept and matched on their first 16 characters with surrounding spaces
// removed, so "Cartao " and "Cartao" name the same form.
QString Trim16(const QString &s) { return s.left(16).trimmed(); }

QString DateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// --- JSON helpers ---------------------------------------------------------

QJsonValue I64(qint64 v) { return QJsonValue(QString::number(v)); }
// 64-bit values are written by I64 as decimal strings, since JSON numbers are doubles and lose
// precision past 2^53; a missing key or a non-string value reads back as 0.
qint64 GetI64(const QJsonObject &o, const char *k) { return o.value(QLatin1String(k)).toString().toLongLong(); }
// def is returned when the key is missing or holds no usable number, which lets StateFrom give
// some counters a starting value other than 0.
int GetInt(const QJsonObject &o, const char *k, int def = 0) { return o.value(QLatin1String(k)).toInt(def); }
QString GetStr(const QJsonObject &o, const char *k) { return o.value(QLatin1String(k)).toString(); }
// A missing or malformed date gives an invalid QDate, and the rest of the code reads an invalid
// movementDate as "no movement open".
QDate GetDate(const QJsonObject &o, const char *k) { return QDate::fromString(GetStr(o, k), Qt::ISODate); }
QDateTime GetDateTime(const QJsonObject &o, const char *k)
{
    return QDateTime::fromString(GetStr(o, k), Qt::ISODate);
}

// The short keys written here must match the ones ItemFrom reads; money fields go through I64 as
// strings.
QJsonObject ToJson(const Item &i)
{
    return {{"seq", i.seq}, {"code", i.code}, {"desc", i.description}, {"rate", i.rate}, {"unit", i.unit},
            {"qty", I64(i.quantity)}, {"price", I64(i.price)}, {"disc", I64(i.discount)},
            {"surch", I64(i.surcharge)}, {"total", I64(i.total)}, {"cancelled", i.cancelled}};
}
// Inverse of ToJson; missing fields come back as zero, empty or false.
Item ItemFrom(const QJsonObject &o)
{
    Item i;
    i.seq = GetInt(o, "seq");
    i.code = GetStr(o, "code");
    i.description = GetStr(o, "desc");
    i.rate = GetStr(o, "rate");
    i.unit = GetStr(o, "unit");
    i.quantity = GetI64(o, "qty");
    i.price = GetI64(o, "price");
    i.discount = GetI64(o, "disc");
    i.surcharge = GetI64(o, "surch");
    i.total = GetI64(o, "total");
    i.cancelled = o.value("cancelled").toBool();
    return i;
}
QJsonArray ItemsJson(const QList<Item> &items)
{
    QJsonArray a;
    for (const Item &i : items)
        a.append(ToJson(i));
    return a;
}
// A value that is not an array gives an empty list.
QList<Item> ItemsFrom(const QJsonValue &v)
{
    QList<Item> l;
    for (const QJsonValue &x : v.toArray())
        l.append(ItemFrom(x.toObject()));
    return l;
}

// Each rate holds its value in hundredths of a percent (XReportText prints it with Money and a
// '%') and a flag for the iss group that IssRateList and the X report use.
QJsonArray RatesJson(const QList<Rate> &rates)
{
    QJsonArray a;
    for (const Rate &r : rates)
        a.append(QJsonObject{{"value", r.value}, {"iss", r.iss}});
    return a;
}
QList<Rate> RatesFrom(const QJsonValue &v)
{
    QList<Rate> l;
    for (const QJsonValue &x : v.toArray())
        l.append(Rate{x.toObject().value("value").toInt(), x.toObject().value("iss").toBool()});
    return l;
}

// day is the form's running total for the open movement; last is what the most recent finished
// receipt paid with it.
QJsonArray FormsJson(const QList<PaymentForm> &forms)
{
    QJsonArray a;
    for (const PaymentForm &f : forms)
        a.append(QJsonObject{{"name", f.name}, {"linked", f.linked}, {"day", I64(f.day)},
                             {"last", I64(f.lastReceipt)}});
    return a;
}
QList<PaymentForm> FormsFrom(const QJsonValue &v)
{
    QList<PaymentForm> l;
    for (const QJsonValue &x : v.toArray()) {
        const QJsonObject o = x.toObject();
        l.append(PaymentForm{GetStr(o, "name"), o.value("linked").toBool(), GetI64(o, "day"), GetI64(o, "last")});
    }
    return l;
}

QJsonArray TotalizersJson(const QList<Totalizer> &tots)
{
    QJsonArray a;
    for (const Totalizer &t : tots)
        a.append(QJsonObject{{"name", t.name}, {"count", t.count}, {"day", I64(t.day)}});
    return a;
}
QList<Totalizer> TotalizersFrom(const QJsonValue &v)
{
    QList<Totalizer> l;
    for (const QJsonValue &x : v.toArray()) {
        const QJsonObject o = x.toObject();
        l.append(Totalizer{GetStr(o, "name"), GetInt(o, "count"), GetI64(o, "day")});
    }
    return l;
}

// All 16 entries of the rate-base array are written, in position order, each as an I64 string.
QJsonObject DayJson(const DayTotals &d)
{
    QJsonArray bases;
    for (qint64 b : d.rateBase)
        bases.append(I64(b));
    return {{"gross", I64(d.gross)}, {"canc", I64(d.cancellations)}, {"disc", I64(d.discounts)},
            {"surch", I64(d.surcharges)}, {"bases", bases}, {"exempt", I64(d.exempt)},
            {"notLevied", I64(d.notLevied)}, {"subst", I64(d.substitution)}, {"withdrawals", I64(d.withdrawals)},
            {"supplies", I64(d.supplies)}, {"withdrawalCount", d.withdrawalCount},
            {"supplyCount", d.supplyCount}, {"firstCoo", d.firstCoo}, {"cancelled", d.cancelledReceipts},
            {"change", I64(d.change)}};
}
// Reads at most kMaxRates bases, so a shorter array leaves the remaining positions as DayTotals
// sets them and a longer one is cut off.
DayTotals DayFrom(const QJsonObject &o)
{
    DayTotals d;
    d.gross = GetI64(o, "gross");
    d.cancellations = GetI64(o, "canc");
    d.discounts = GetI64(o, "disc");
    d.surcharges = GetI64(o, "surch");
    const QJsonArray bases = o.value("bases").toArray();
    for (int i = 0; i < kMaxRates && i < bases.size(); ++i)
        d.rateBase[i] = bases[i].toString().toLongLong();
    d.exempt = GetI64(o, "exempt");
    d.notLevied = GetI64(o, "notLevied");
    d.substitution = GetI64(o, "subst");
    d.withdrawals = GetI64(o, "withdrawals");
    d.supplies = GetI64(o, "supplies");
    d.withdrawalCount = GetInt(o, "withdrawalCount");
    d.supplyCount = GetInt(o, "supplyCount");
    d.firstCoo = GetInt(o, "firstCoo");
    d.cancelledReceipts = GetInt(o, "cancelled");
    d.change = GetI64(o, "change");
    return d;
}

// Every key written here must be read back under the same name by StateFrom, or that field resets
// on the next Begin; enum values are stored as plain ints.
QJsonObject StateJson(const State &s)
{
    QJsonObject doc{{"kind", int(s.doc.kind)}, {"coo", s.doc.coo}, {"phase", int(s.doc.phase)},
                    {"items", ItemsJson(s.doc.items)}, {"disc", I64(s.doc.discount)},
                    {"surch", I64(s.doc.surcharge)}, {"linkedForm", s.doc.linkedForm},
                    {"consumerId", s.doc.consumerId}, {"consumerName", s.doc.consumerName},
                    {"consumerAddress", s.doc.consumerAddress}};
    QJsonArray pays;
    for (const Payment &p : s.doc.payments)
        pays.append(QJsonObject{{"form", p.form}, {"amount", I64(p.amount)}});
    doc.insert("payments", pays);

    QJsonObject last{{"coo", s.last.coo}, {"fiscal", s.last.fiscal}, {"cancellable", s.last.cancellable},
                     {"total", I64(s.last.total)}, {"items", ItemsJson(s.last.items)},
                     {"disc", I64(s.last.discount)}, {"surch", I64(s.last.surcharge)},
                     {"voucherForms", QJsonArray::fromStringList(s.last.voucherForms)}};

    QJsonArray mf;
    for (const ZRecord &z : s.fiscalMemory)
        mf.append(QJsonObject{{"crz", z.crz}, {"coo", z.coo}, {"cro", z.cro}, {"gnf", z.gnf}, {"ccf", z.ccf},
                              {"cancelled", z.cancelledReceipts}, {"firstCoo", z.firstCoo},
                              {"movementDate", z.movementDate.toString(Qt::ISODate)},
                              {"madeAt", z.madeAt.toString(Qt::ISODate)}, {"gt", I64(z.grandTotal)},
                              {"day", DayJson(z.day)}, {"rates", RatesJson(z.rates)},
                              {"forms", FormsJson(z.forms)}, {"totalizers", TotalizersJson(z.totalizers)}});

    return {{"serial", s.serial}, {"ecfNumber", s.ecfNumber}, {"brand", s.brand}, {"model", s.model},
            {"type", s.type}, {"firmware", s.firmware}, {"mfAdditional", s.mfAdditional},
            {"ownerSubstitutions", s.ownerSubstitutions},
            {"userRecordedAt", s.userRecordedAt.toString(Qt::ISODate)},
            {"firmwareRecordedAt", s.firmwareRecordedAt.toString(Qt::ISODate)},
            {"clockOffset", I64(s.clockOffset)}, {"summerTime", s.summerTime}, {"coo", s.coo}, {"gnf", s.gnf},
            {"cro", s.cro}, {"crz", s.crz}, {"ccf", s.ccf}, {"grg", s.grg}, {"cdc", s.cdc}, {"clx", s.clx},
            {"cfc", s.cfc}, {"grandTotal", I64(s.grandTotal)}, {"rates", RatesJson(s.rates)},
            {"forms", FormsJson(s.forms)}, {"totalizers", TotalizersJson(s.totalizers)},
            {"movementDate", s.movementDate.toString(Qt::ISODate)},
            {"closedDate", s.closedDate.toString(Qt::ISODate)}, {"day", DayJson(s.day)}, {"doc", doc},
            {"last", last}, {"pendingDescription", s.pendingDescription},
            {"drawerOpenedAt", s.drawerOpenedAt.toString(Qt::ISODate)}, {"drawerStuck", s.drawerStuck},
            {"fiscalMemory", mf}, {"tapeSize", I64(s.tapeSize)},
            {"status", QJsonArray{s.lastStatus.ack, s.lastStatus.st1, s.lastStatus.st2}}};
}

// Missing keys give zero, empty or invalid values, except ownerSubstitutions and cro, which start
// at 1 so an old or hand-made file still shows one owner and one operation start.
State StateFrom(const QJsonObject &o)
{
    State s;
    s.serial = GetStr(o, "serial");
    s.ecfNumber = GetStr(o, "ecfNumber");
    s.brand = GetStr(o, "brand");
    s.model = GetStr(o, "model");
    s.type = GetStr(o, "type");
    s.firmware = GetStr(o, "firmware");
    s.mfAdditional = GetStr(o, "mfAdditional");
    s.ownerSubstitutions = GetInt(o, "ownerSubstitutions", 1);
    s.userRecordedAt = GetDateTime(o, "userRecordedAt");
    s.firmwareRecordedAt = GetDateTime(o, "firmwareRecordedAt");
    s.clockOffset = GetI64(o, "clockOffset");
    s.summerTime = o.value("summerTime").toBool();
    s.coo = GetInt(o, "coo");
    s.gnf = GetInt(o, "gnf");
    s.cro = GetInt(o, "cro", 1);
    s.crz = GetInt(o, "crz");
    s.ccf = GetInt(o, "ccf");
    s.grg = GetInt(o, "grg");
    s.cdc = GetInt(o, "cdc");
    s.clx = GetInt(o, "clx");
    s.cfc = GetInt(o, "cfc");
    s.grandTotal = GetI64(o, "grandTotal");
    s.rates = RatesFrom(o.value("rates"));
    s.forms = FormsFrom(o.value("forms"));
    s.totalizers = TotalizersFrom(o.value("totalizers"));
    s.movementDate = GetDate(o, "movementDate");
    s.closedDate = GetDate(o, "closedDate");
    s.day = DayFrom(o.value("day").toObject());

    // The open document is restored as well, so a receipt left open by one call can be continued
    // by the next call in a later session.
    const QJsonObject d = o.value("doc").toObject();
    s.doc.kind = DocKind(GetInt(d, "kind"));
    s.doc.coo = GetInt(d, "coo");
    s.doc.phase = Phase(GetInt(d, "phase"));
    s.doc.items = ItemsFrom(d.value("items"));
    s.doc.discount = GetI64(d, "disc");
    s.doc.surcharge = GetI64(d, "surch");
    s.doc.linkedForm = GetStr(d, "linkedForm");
    s.doc.consumerId = GetStr(d, "consumerId");
    s.doc.consumerName = GetStr(d, "consumerName");
    s.doc.consumerAddress = GetStr(d, "consumerAddress");
    // Each payment keeps the 0-based position of its form in forms, as PayByIndex stores it.
    for (const QJsonValue &p : d.value("payments").toArray())
        s.doc.payments.append(Payment{p.toObject().value("form").toInt(), GetI64(p.toObject(), "amount")});

    // The last finished document decides whether CancelReceipt may still cancel it and which
    // linked vouchers OpenLinked may still print.
    const QJsonObject l = o.value("last").toObject();
    s.last.coo = GetInt(l, "coo");
    s.last.fiscal = l.value("fiscal").toBool();
    s.last.cancellable = l.value("cancellable").toBool();
    s.last.total = GetI64(l, "total");
    s.last.items = ItemsFrom(l.value("items"));
    s.last.discount = GetI64(l, "disc");
    s.last.surcharge = GetI64(l, "surch");
    for (const QJsonValue &f : l.value("voucherForms").toArray())
        s.last.voucherForms.append(f.toString());

    s.pendingDescription = GetStr(o, "pendingDescription");
    s.drawerOpenedAt = GetDateTime(o, "drawerOpenedAt");
    s.drawerStuck = o.value("drawerStuck").toBool();
    // Each Z record is restored with its own snapshot of day totals, rates, forms and totalizers
    // as they stood when the reduction was made.
    for (const QJsonValue &x : o.value("fiscalMemory").toArray()) {
        const QJsonObject z = x.toObject();
        ZRecord r;
        r.crz = GetInt(z, "crz");
        r.coo = GetInt(z, "coo");
        r.cro = GetInt(z, "cro");
        r.gnf = GetInt(z, "gnf");
        r.ccf = GetInt(z, "ccf");
        r.cancelledReceipts = GetInt(z, "cancelled");
        r.firstCoo = GetInt(z, "firstCoo");
        r.movementDate = GetDate(z, "movementDate");
        r.madeAt = GetDateTime(z, "madeAt");
        r.grandTotal = GetI64(z, "gt");
        r.day = DayFrom(z.value("day").toObject());
        r.rates = RatesFrom(z.value("rates"));
        r.forms = FormsFrom(z.value("forms"));
        r.totalizers = TotalizersFrom(z.value("totalizers"));
        s.fiscalMemory.append(r);
    }
    s.tapeSize = GetI64(o, "tapeSize");
    // The stored status is taken only when it has exactly three entries; otherwise lastStatus
    // keeps the State default.
    const QJsonArray st = o.value("status").toArray();
    if (st.size() == 3)
        s.lastStatus = StatusBytes{st[0].toInt(), st[1].toInt(), st[2].toInt()};
    return s;
}

// State used when no readable state file exists or on the reset control verb: five rates with only
// the last one in the iss group, one payment form, and recording dates derived from the current
// year.
State FactoryState()
{
    State s;
    s.rates = {Rate{1800, false}, Rate{1200, false}, Rate{700, false}, Rate{2500, false}, Rate{500, true}};
    s.forms = {PaymentForm{QStringLiteral("Dinheiro"), false, 0, 0}};
    const QDateTime now = QDateTime::currentDateTime();
    s.userRecordedAt = QDateTime(QDate(now.date().year(), 1, 2), QTime(9, 30, 0));
    s.firmwareRecordedAt = QDateTime(QDate(now.date().year() - 1, 6, 15), QTime(14, 0, 0));
    return s;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the previous file whole; the return value reports whether the replace happened.
bool WriteAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

} // namespace

// --- number helpers --------------------------------------------------------

bool ParseAmount(const QString &text, qint64 *cents, int decimals)
{
    // Converts text to an integer scaled by 10^decimals; for example "1.234,56" with decimals 2
    // gives 123456.
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // "1.234,56": the last separator is the decimal one.
    const int lastComma = t.lastIndexOf(','), lastDot = t.lastIndexOf('.');
    // Whichever of ',' or '.' comes last splits whole from fraction, and every other separator is
    // treated as a thousands mark and removed.
    const int sep = qMax(lastComma, lastDot);
    QString whole = sep >= 0 ? t.left(sep) : t;
    QString frac = sep >= 0 ? t.mid(sep + 1) : QString();
    whole.remove(',').remove('.');
    // Text such as ",5" has no whole part, which then counts as zero, so with decimals 2 it gives
    // 50.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    bool ok1 = false, ok2 = true;
    const qint64 w = whole.toLongLong(&ok1);
    qint64 f = 0;
    if (!frac.isEmpty()) {
        // The fraction is cut, not rounded, to decimals digits and then padded with zeros: with
        // decimals 2, "5" becomes "50" and "999" becomes "99".
        frac = frac.left(decimals).leftJustified(decimals, '0');
        f = frac.toLongLong(&ok2);
    }
    // A non-numeric part or a negative whole part rejects the text and leaves *cents untouched.
    if (!ok1 || !ok2 || w < 0)
        return false;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    *cents = w * scale + f;
    return true;
}

// Accepts only non-empty text made of digits after trimming, so signs, separators and inner spaces
// fail; a number too large for qint64 fails through toLongLong's ok flag.
bool ParseDigits(const QString &text, qint64 *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    bool ok = false;
    *value = t.toLongLong(&ok);
    return ok;
}

// Uses the absolute value and keeps only the rightmost width digits: Digits(-5, 3) is "005" and
// Digits(1234567, 6) is "234567".
QString Digits(qint64 value, int width)
{
    return QString::number(qAbs(value)).rightJustified(width, '0').right(width);
}

// Formats cents with a decimal comma and no thousands marks: 123456 gives "1234,56" and -5 gives
// "-0,05".
QString Money(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = qAbs(cents);
    return sign + QString::number(a / 100) + ',' + QString::number(a % 100).rightJustified(2, '0');
}

// --- printer -----------------------------------------------------------------

Printer::Printer(const QString &name) : m_name(name) {}

// Chosen in order: the SetFolder value, the POS_ECF_DIR environment variable, an "ecf" folder next
// to the binary that holds this code, and finally "ecf" under the current directory.
QString Printer::Folder()
{
    QString folder;
    {
        QMutexLocker lock(&g_folderLock);
        folder = g_folder;
    }
    if (folder.isEmpty())
        folder = qEnvironmentVariable("POS_ECF_DIR");
    if (folder.isEmpty()) {
        Dl_info info{};
        // dladdr on one of this code's own functions gives the path of the module that contains
        // it, so the folder follows the library rather than the host program.
        if (dladdr(reinterpret_cast<void *>(&Printer::Folder), &info) && info.dli_fname)
            folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/ecf");
        else
            folder = QDir::currentPath() + QStringLiteral("/ecf");
    }
    // The result always ends in '/', so the path helpers below can append a file name directly.
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

// Paths are rebuilt from Folder on every call, so a new folder takes effect at once for any
// printer, including one already open.
void Printer::SetFolder(const QString &folder)
{
    QMutexLocker lock(&g_folderLock);
    g_folder = folder;
}

// Every file of a printer is named after m_name in the same folder: state JSON, the paper output,
// the tape and the fault settings.
QString Printer::StatePath() const { return Folder() + m_name + QStringLiteral(".json"); }
QString Printer::PaperPath() const { return Folder() + m_name + QStringLiteral(".paper.txt"); }
QString Printer::TapePath() const { return Folder() + m_name + QStringLiteral(".mfd.txt"); }
QString Printer::FaultsPath() const { return Folder() + m_name + QStringLiteral(".faults"); }

// Loads the persisted state for this printer; the Session constructor calls it once the lock file
// is held, so no other process changes the files while it runs.
void Printer::Begin()
{
    QDir().mkpath(Folder());
    QFile f(StatePath());
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonDocument d = QJsonDocument::fromJson(f.readAll());
        // A file that is not a JSON object is treated as missing, and the printer starts again
        // from the factory state.
        m_state = d.isObject() ? StateFrom(d.object()) : FactoryState();
    } else {
        m_state = FactoryState();
    }
    // The tape may hold lines of a command whose state never got saved.
    QFile tape(TapePath());
    // Only the tape is cut back to tapeSize; the paper file keeps every line ever printed.
    if (tape.exists() && tape.size() > m_state.tapeSize)
        tape.resize(m_state.tapeSize);
    LoadFaults();
    // A power cut armed by an earlier Precheck never carries into a new session.
    m_pendingCut = 0;
}

// Rebuilds m_faults from scratch: first from the lines of the faults file, then from ';'-separated
// entries in POS_ECF_FAULTS, each as key=value with key and value trimmed and lowercased.
void Printer::LoadFaults()
{
    m_faults = Faults{};
    QStringList pairs;
    QFile f(FaultsPath());
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        pairs = QString::fromUtf8(f.readAll()).split('\n');
    // Environment entries are handled after the file's lines, so for the same key the environment
    // value wins.
    pairs += qEnvironmentVariable("POS_ECF_FAULTS").split(';');
    for (const QString &p : pairs) {
        const int eq = p.indexOf('=');
        // Entries with no '=' or an empty key before it are skipped, as are keys that match
        // nothing below.
        if (eq <= 0)
            continue;
        const QString k = p.left(eq).trimmed().toLower();
        const QString v = p.mid(eq + 1).trimmed().toLower();
        // on is used only for nak, where any value except "off" and "0" turns the fault on.
        const bool on = v != QLatin1String("off");
        // Only the exact value for the faulty case sets a flag; for example "power=on" or
        // "power=yes" leaves powerOff false.
        if (k == QLatin1String("power"))
            m_faults.powerOff = v == QLatin1String("off");
        else if (k == QLatin1String("cable"))
            m_faults.cableOff = v == QLatin1String("off");
        else if (k == QLatin1String("port"))
            m_faults.portFail = v == QLatin1String("fail");
        else if (k == QLatin1String("paper")) {
            // Paper faults are exclusive: "low" sets only paperLow, "out" only paperOut, and any
            // other value clears both.
            m_faults.paperLow = v == QLatin1String("low");
            m_faults.paperOut = v == QLatin1String("out");
        } else if (k == QLatin1String("fail"))
            m_faults.failCode = v.toInt();
        else if (k == QLatin1String("status")) {
            // "status=8,0" gives statusSt1 8 and statusSt2 0; missing or non-numeric parts read as
            // 0, and the fault is active only if either byte is non-zero.
            const QStringList b = v.split(',');
            m_faults.statusSt1 = b.value(0).toInt();
            m_faults.statusSt2 = b.value(1).toInt();
            m_faults.statusFault = m_faults.statusSt1 || m_faults.statusSt2;
        } else if (k == QLatin1String("nak"))
            m_faults.nak = on && v != QLatin1String("0");
        else if (k == QLatin1String("delay_ms"))
            m_faults.delayMs = v.toInt();
        else if (k == QLatin1String("powercut_after"))
            m_faults.powercutAfter = v.toInt();
    }
}

// Rewrites the faults file with every line for key removed (matched case-insensitively), then
// appends key=value when value is not empty, so an empty value simply clears the key.
void Printer::SetFault(const QString &key, const QString &value)
{
    QDir().mkpath(Folder());
    QStringList lines;
    QFile f(FaultsPath());
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    f.close();
    QStringList kept;
    for (const QString &l : lines)
        if (l.section('=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            kept.append(l);
    // Lines for other keys are kept as they were, so only one key changes per call.
    if (!value.isEmpty())
        kept.append(key + '=' + value);
    // A newline is added only when lines remain, so clearing the last key leaves an empty file;
    // the faults are reloaded afterwards, environment entries included.
    WriteAtomically(FaultsPath(), kept.join('\n').toUtf8() + (kept.isEmpty() ? "" : "\n"));
    LoadFaults();
}

// Checked in order: the optional delay, then cable and power, which stop any call; the
// injected-failure faults and the power-cut countdown apply only when isCommand is set.
Fail Printer::Precheck(bool isCommand, bool countsForCut)
{
    if (m_faults.delayMs > 0)
        QThread::msleep(quint64(m_faults.delayMs));
    if (m_faults.cableOff)
        return Fail::Disconnected;
    if (m_faults.powerOff)
        return Fail::Offline;
    if (isCommand) {
        // Arms the countdown for the next Commit; the count itself lives in the faults file, so it
        // survives between sessions.
        if (m_faults.powercutAfter > 0 && countsForCut)
            m_pendingCut = m_faults.powercutAfter;
        // The countdown is armed before this check, so a command refused here still takes a step
        // off the power cut at Commit.
        if (m_faults.nak || m_faults.statusFault || m_faults.failCode != 0)
            return Fail::Injected;
    }
    return Fail::None;
}

// Saves m_state and then, when Precheck armed it, steps the power-cut countdown down by one in the
// faults file.
bool Printer::Commit()
{
    const QByteArray data = QJsonDocument(StateJson(m_state)).toJson(QJsonDocument::Indented);
    // An unsaved state is undone at the next call (the tape is cut back to
    // it), so the command must not be reported as done.
    const bool saved = WriteAtomically(StatePath(), data);
    // With powercut_after=2 the first counted command writes powercut_after=1 and reports the save
    // result; the second clears the key, sets power=off and returns false even though the state
    // was written, and later calls then fail in Precheck as Offline.
    if (m_pendingCut > 0) {
        const int left = m_pendingCut - 1;
        m_pendingCut = 0;
        if (left > 0) {
            SetFault(QStringLiteral("powercut_after"), QString::number(left));
        } else {
            SetFault(QStringLiteral("powercut_after"), QString());
            SetFault(QStringLiteral("power"), QStringLiteral("off"));
            return false;
        }
    }
    return saved;
}

// Starts from the status bytes stored with the state but replaces the paper and open-receipt bits
// with what the present faults and open document show.
StatusBytes Printer::Current() const
{
    StatusBytes b = m_state.lastStatus;
    b.st1 &= ~(ST1_PaperOut | ST1_PaperLow | ST1_ReceiptOpen);
    b.st1 |= Status(Fail::None).st1;
    return b;
}

// Lets one Session at a time use the printer files within this process; the lock file does the
// same between processes.
static QMutex g_sessionLock;

// The mutex is taken first and the lock file second, both held until destruction, so Begin and
// every command run under both locks.
Session::Session(const QString &name) : m_printer(name), m_fileLock(nullptr)
{
    g_sessionLock.lock();
    QDir().mkpath(Printer::Folder());
    auto *lock = new QLockFile(Printer::Folder() + name + QStringLiteral(".lock"));
    // A lock file left for more than 10000 ms can be taken over, so a process that died while
    // holding it does not block others for good.
    lock->setStaleLockTime(10000);
    lock->lock();
    m_fileLock = lock;
    m_printer.Begin();
}

// Releases in reverse order: deleting the lock file object frees the file lock before the
// in-process mutex is unlocked.
Session::~Session()
{
    delete static_cast<QLockFile *>(m_fileLock);
    g_sessionLock.unlock();
}

// Copies up to size bytes; a terminating NUL is written only when the data is shorter than the
// buffer, so data that fills the buffer exactly leaves it unterminated.
void FillBytes(char *buffer, int size, const QByteArray &bytes)
{
    if (!buffer || size <= 0)
        return;
    const int n = qMin<int>(size, bytes.size());
    memcpy(buffer, bytes.constData(), size_t(n));
    if (n < size)
        buffer[n] = '\0';
}

// Opens a Session for the named printer (blocking on its locks), runs one Control command and
// copies the UTF-8 answer into the caller's buffer; returns 1 on success and 0 otherwise.
int ControlEntry(const QString &name, const char *command, char *answer, int answerSize)
{
    Session s(name);
    QString out;
    const bool ok = s.P().Control(QString::fromLatin1(command ? command : ""), &out);
    if (answer && answerSize > 0) {
        const QByteArray bytes = out.toUtf8();
        // One byte is kept for the terminator, so with answerSize 8 at most 7 bytes are copied and
        // the result is always NUL-terminated.
        const int n = qMin<int>(answerSize - 1, bytes.size());
        memcpy(answer, bytes.constData(), size_t(n));
        answer[n] = '\0';
    }
    return ok ? 1 : 0;
}

// The text is encoded as Latin-1 before FillBytes copies it.
void Fill(char *buffer, int size, const QString &text)
{
    FillBytes(buffer, size, text.toLatin1());
}

// Builds fresh status bytes: paper faults and an open fiscal receipt set st1 bits, then each
// failure kind adds its own st1 or st2 bit; Offline, Disconnected and PaperOut add none beyond the
// paper bits.
StatusBytes Printer::Status(Fail fail) const
{
    StatusBytes b;
    if (m_faults.paperOut)
        b.st1 |= ST1_PaperOut;
    if (m_faults.paperLow)
        b.st1 |= ST1_PaperLow;
    // The receipt-open bit is set only for a fiscal receipt, not for an open linked voucher or
    // report.
    if (m_state.doc.kind == DocKind::Fiscal)
        b.st1 |= ST1_ReceiptOpen;
    switch (fail) {
    case Fail::None:
    case Fail::Offline:
    case Fail::Disconnected:
    case Fail::PaperOut:
        break;
    case Fail::NotAllowed:
    case Fail::ZPending:
    case Fail::DayClosed:
    case Fail::FormNotProgrammed:
    case Fail::TotalizerNotProgrammed:
        b.st2 |= ST2_NotExecuted;
        break;
    case Fail::BadParameter:
        b.st1 |= ST1_Syntax;
        break;
    case Fail::RateNotProgrammed:
        b.st2 |= ST2_RateNotProg;
        break;
    case Fail::RatesFull:
        b.st2 |= ST2_RatesFull;
        break;
    case Fail::CancelNotAllowed:
        b.st2 |= ST2_CancelNotAllowed;
        break;
    case Fail::UnknownCommand:
        b.st1 |= ST1_Unknown;
        break;
    case Fail::MemoryFull:
        b.st2 |= ST2_MemoryFull;
        break;
    // For injected failures nak replaces the ack byte, status faults copy their bytes in, and a
    // plain fail code with neither of them shows up as not executed.
    case Fail::Injected:
        if (m_faults.nak)
            b.ack = 21;
        if (m_faults.statusFault) {
            b.st1 |= m_faults.statusSt1;
            b.st2 |= m_faults.statusSt2;
        } else if (!m_faults.nak) {
            b.st2 |= ST2_NotExecuted;
        }
        break;
    }
    return b;
}

// The simulated clock is the system clock shifted by clockOffset seconds, which the clock control
// verb sets.
QDateTime Printer::Now() const
{
    return QDateTime::currentDateTime().addSecs(m_state.clockOffset);
}

// With movement date the 10th, 01:30 on the 11th is not pending (before two o'clock), 02:00 on the
// 11th is, and any time on the 12th is pending through the second test.
bool Printer::ZPending() const
{
    if (!m_state.movementDate.isValid())
        return false;
    const QDateTime now = Now();
    // The day's movement may run on until two in the morning.
    return (now.date() > m_state.movementDate && now.time().hour() >= 2)
           || now.date().addDays(-1) > m_state.movementDate;
}

// True only when no movement is open and the last Z closed the simulated current date, so no new
// document can start until the next day.
bool Printer::DayClosedToday() const
{
    return !m_state.movementDate.isValid() && m_state.closedDate.isValid() && m_state.closedDate == Now().date();
}

// Common gate for starting a new document, checked in order: paper out, another document already
// open, a Z reduction pending, then the day already closed by a Z.
Fail Printer::DocumentGate() const
{
    if (m_faults.paperOut)
        return Fail::PaperOut;
    if (m_state.doc.kind != DocKind::None)
        return Fail::NotAllowed;
    if (ZPending())
        return Fail::ZPending;
    if (DayClosedToday())
        return Fail::DayClosed;
    return Fail::None;
}

// Starts the day's movement on the first document after a Z; callers increment coo beforehand, so
// firstCoo holds the COO of that first document.
void Printer::OpenMovement()
{
    if (!m_state.movementDate.isValid()) {
        m_state.movementDate = Now().date();
        m_state.day.firstCoo = m_state.coo;
    }
}

// Every document header shows the COO, which callers have already incremented, so it is the number
// of the document being printed.
QString Printer::Header(const QString &title) const
{
    const QDateTime now = Now();
    return QStringList{Center(m_state.brand + ' ' + m_state.model),
                       Center(QStringLiteral("ECF ") + m_state.ecfNumber + QStringLiteral("  FAB: ") + m_state.serial),
                       Dashes(),
                       LeftRight(now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                 QStringLiteral("COO:") + Digits(m_state.coo, 6)),
                       Center(title)}
        .join('\n');
}

// Appends the same text to both the paper and the tape files, ending it with a newline.
void Printer::Print(const QStringList &lines)
{
    QByteArray text = lines.join('\n').toUtf8();
    if (!text.endsWith('\n'))
        text += '\n';
    QFile paper(PaperPath());
    if (paper.open(QIODevice::Append))
        paper.write(text);
    QFile tape(TapePath());
    if (tape.open(QIODevice::Append)) {
        tape.write(text);
        tape.close();
        // tapeSize changes in m_state only here; once Commit saves it, Begin trims any longer tape
        // back to it.
        m_state.tapeSize = QFileInfo(TapePath()).size();
    }
}

// --- fiscal receipt --------------------------------------------------------

Outcome Printer::OpenReceipt(const QString &id, const QString &name, const QString &address)
{
    // Opens a fiscal receipt: the gate must pass, then COO and the receipt counter each rise by
    // one and the consumer fields are stored trimmed.
    if (Fail f = DocumentGate(); f != Fail::None)
        return {f, {}};
    ++m_state.coo;
    ++m_state.ccf;
    OpenMovement();
    m_state.doc = Document{};
    m_state.doc.kind = DocKind::Fiscal;
    m_state.doc.coo = m_state.coo;
    m_state.doc.consumerId = id.trimmed();
    m_state.doc.consumerName = name.trimmed();
    m_state.doc.consumerAddress = address.trimmed();
    // Opening a receipt forgets the previous document, so it can no longer be cancelled and no
    // vouchers can be printed for it.
    m_state.last = LastReceipt{};
    QStringList lines{Header(QStringLiteral("CUPOM FISCAL")), QStringLiteral("CCF:") + Digits(m_state.ccf, 6)};
    if (!m_state.doc.consumerId.isEmpty())
        lines << QStringLiteral("CPF/CNPJ consumidor: ") + m_state.doc.consumerId;
    if (!m_state.doc.consumerName.isEmpty())
        lines << QStringLiteral("Nome: ") + m_state.doc.consumerName;
    if (!m_state.doc.consumerAddress.isEmpty())
        lines << QStringLiteral("Endereco: ") + m_state.doc.consumerAddress;
    lines << QStringLiteral("ITEM CODIGO DESCRICAO") << QStringLiteral("QTD.UN.VL UNIT(R$) ST VL ITEM(R$)") << Dashes();
    Print(lines);
    return {};
}

// Parses a rate code as a 1-based rate position; any code that is not an integer gives 0, which no
// caller accepts as a position.
static int RatePosition(const QString &code)
{
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Adds sign times the item total to the day bucket its rate code names: the letter codes go to
// exempt, not levied or substitution, and numeric codes 1 to 16 to that rate's base, so "03" adds
// to rateBase[2]; any other code adds nothing.
void Printer::CommitItemTotals(const Item &item, int sign)
{
    const QString r = item.rate.trimmed().toUpper();
    const qint64 v = sign * item.total;
    if (r == QLatin1String("II") || r == QLatin1String("I1"))
        m_state.day.exempt += v;
    else if (r == QLatin1String("NN") || r == QLatin1String("N1"))
        m_state.day.notLevied += v;
    else if (r == QLatin1String("FF") || r == QLatin1String("F1"))
        m_state.day.substitution += v;
    else if (int p = RatePosition(r); p >= 1 && p <= kMaxRates)
        m_state.day.rateBase[p - 1] += v;
}

// Spreads a subtotal discount or surcharge over the items' rates in
// proportion to their amounts; the remainder goes to the last live item, so
// the spread always adds up to `amount` and reverses exactly with sign -1.
void Printer::ApportionSubtotal(const QList<Item> &items, qint64 amount, int sign)
{
    if (amount == 0)
        return;
    qint64 base = 0;
    int lastLive = -1;
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].cancelled) {
            base += items[i].total;
            lastLive = i;
        }
    // With no live items, or when their totals do not sum above zero, nothing is spread at all.
    if (base <= 0 || lastLive < 0)
        return;
    qint64 spread = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].cancelled)
            continue;
        Item part = items[i];
        // Items at 300 and 700 with an amount of -100 give -100 * 300 / 1000 = -30 to the first,
        // and the last live item takes -100 - (-30) = -70; division truncates toward zero, and the
        // last item absorbs the remainder.
        part.total = i == lastLive ? amount - spread : amount * items[i].total / base;
        spread += part.total;
        CommitItemTotals(part, sign);
    }
}

// Registers one item on an open fiscal receipt still in its items phase; quantity is in
// thousandths and price, discount and surcharge in cents.
Outcome Printer::SellItem(const QString &code, const QString &description, const QString &rate, qint64 quantity,
                          qint64 price, qint64 discount, qint64 surcharge, const QString &unit)
{
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    if (m_state.doc.kind != DocKind::Fiscal || m_state.doc.phase != Phase::Items)
        return {Fail::NotAllowed, {}};
    // The code must be non-empty; a quantity of zero or a negative amount is a bad parameter.
    if (quantity <= 0 || price < 0 || discount < 0 || surcharge < 0 || code.trimmed().isEmpty())
        return {Fail::BadParameter, {}};
    const QString r = rate.trimmed().toUpper();
    const bool fixed = r == QLatin1String("II") || r == QLatin1String("NN") || r == QLatin1String("FF")
                       || r == QLatin1String("I1") || r == QLatin1String("N1") || r == QLatin1String("F1");
    if (!fixed) {
        const int p = RatePosition(r);
        // A numeric rate must fall within the programmed rates and have a non-zero value; the
        // letter codes need no programming.
        if (p < 1 || p > m_state.rates.size() || m_state.rates[p - 1].value == 0)
            return {Fail::RateNotProgrammed, {}};
    }
    // Quantity 1500 at price 399 gives 598500 / 1000 = 598, so 5,98 where the exact value is
    // 5,985.
    const qint64 gross = quantity * price / 1000; // truncated, as the printer does
    if (discount > gross)
        return {Fail::BadParameter, {}};
    Item item;
    item.seq = m_state.doc.items.size() + 1;
    item.code = code.trimmed();
    // Text left in pendingDescription is appended to this item's description and then cleared, so
    // it applies to one item only.
    item.description = (description.trimmed() + ' ' + m_state.pendingDescription).trimmed();
    m_state.pendingDescription.clear();
    item.rate = r;
    item.unit = unit.trimmed();
    item.quantity = quantity;
    item.price = price;
    item.discount = discount;
    item.surcharge = surcharge;
    item.total = gross + surcharge - discount;
    m_state.doc.items.append(item);

    // Day gross and the grand total include the item surcharge, while the item discount goes only
    // into the day discounts.
    m_state.day.gross += gross + surcharge;
    m_state.day.discounts += discount;
    m_state.day.surcharges += surcharge;
    m_state.grandTotal += gross + surcharge;
    CommitItemTotals(item, +1);

    // The description line shows at most 29 characters; the quantity is printed with three
    // decimals and a comma.
    QStringList lines{Digits(item.seq, 3) + ' ' + item.code + ' ' + item.description.left(29),
                      LeftRight(QStringLiteral("  ") + QString::number(double(quantity) / 1000.0, 'f', 3)
                                    .replace('.', ',')
                                    + item.unit + QStringLiteral(" X ") + Money(price) + ' ' + item.rate,
                                Money(gross))};
    if (discount > 0)
        lines << LeftRight(QStringLiteral("  desconto item"), '-' + Money(discount));
    if (surcharge > 0)
        lines << LeftRight(QStringLiteral("  acrescimo item"), '+' + Money(surcharge));
    Print(lines);
    return {};
}

// Cancels an item of the open receipt by its 1-based sequence; 0 means the last item registered.
Outcome Printer::CancelItem(int seq)
{
    if (m_state.doc.kind != DocKind::Fiscal || m_state.doc.phase != Phase::Items)
        return {Fail::NotAllowed, {}};
    // If the latest live item is not the last one in the list, because the last one was already
    // cancelled, the request is refused; on an empty list seq stays 0 and the range test below
    // rejects it.
    if (seq == 0) {
        for (int i = m_state.doc.items.size() - 1; i >= 0; --i)
            if (!m_state.doc.items[i].cancelled) {
                seq = i + 1;
                break;
            }
        // Only the very last item counts as "the previous one".
        if (seq != m_state.doc.items.size())
            return {Fail::CancelNotAllowed, {}};
    }
    if (seq < 1 || seq > m_state.doc.items.size())
        return {Fail::BadParameter, {}};
    Item &item = m_state.doc.items[seq - 1];
    if (item.cancelled)
        return {Fail::CancelNotAllowed, {}};
    item.cancelled = true;
    // The item is kept in the list but marked cancelled, so sequence numbers of later items do not
    // shift; its total is added to cancellations and taken back out of its rate bucket.
    m_state.day.cancellations += item.total;
    CommitItemTotals(item, -1);
    Print({LeftRight(QStringLiteral("CANCELAMENTO ITEM ") + Digits(seq, 3), '-' + Money(item.total))});
    return {};
}

// Sums the live items' totals; the subtotal discount or surcharge set by StartClosing is not
// included.
qint64 Printer::Subtotal() const
{
    qint64 t = 0;
    for (const Item &i : m_state.doc.items)
        if (!i.cancelled)
            t += i.total;
    return t;
}

// Cancels either the fiscal receipt now open or, when no document is open, the last finished
// fiscal receipt if it is still cancellable.
Outcome Printer::CancelReceipt()
{
    if (m_state.doc.kind == DocKind::Fiscal) {
        Document &d = m_state.doc;
        const qint64 live = Subtotal();
        // The receipt's net value goes to cancellations; before StartClosing the document's
        // discount and surcharge are zero, so only the live items count.
        m_state.day.cancellations += live + d.surcharge - d.discount;
        for (const Item &i : d.items)
            if (!i.cancelled)
                CommitItemTotals(i, -1);
        // Undoes the spread StartClosing applied to the rate buckets; with no discount or
        // surcharge the amount is 0 and nothing happens.
        ApportionSubtotal(d.items, d.surcharge - d.discount, -1);
        ++m_state.day.cancelledReceipts;
        ++m_state.cfc;
        Print({Dashes(), Center(QStringLiteral("CUPOM FISCAL CANCELADO")),
               LeftRight(QStringLiteral("COO:") + Digits(d.coo, 6), Money(live + d.surcharge - d.discount)),
               Dashes(), QString()});
        m_state.doc = Document{};
        m_state.last = LastReceipt{};
        return {};
    }
    // An open linked voucher or report blocks cancelling the last receipt.
    if (m_state.doc.kind != DocKind::None)
        return {Fail::NotAllowed, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    // The last receipt may still be cancelled when nothing followed it.
    if (!m_state.last.fiscal || !m_state.last.cancellable)
        return {Fail::CancelNotAllowed, {}};
    // Cancelling a finished receipt prints a separate document, so it takes its own COO and
    // non-fiscal counter, unlike cancelling the open receipt.
    ++m_state.coo;
    ++m_state.gnf;
    m_state.day.cancellations += m_state.last.total;
    for (const Item &i : m_state.last.items)
        if (!i.cancelled)
            CommitItemTotals(i, -1);
    ApportionSubtotal(m_state.last.items, m_state.last.surcharge - m_state.last.discount, -1);
    ++m_state.day.cancelledReceipts;
    ++m_state.cfc;
    Print({Header(QStringLiteral("CANCELAMENTO")), Center(QStringLiteral("CUPOM FISCAL CANCELADO")),
           LeftRight(QStringLiteral("COO do cupom: ") + Digits(m_state.last.coo, 6), Money(m_state.last.total)),
           Dashes(), QString()});
    m_state.last = LastReceipt{};
    return {};
}

// Moves the open receipt from items to closing, applying at most one subtotal discount or
// surcharge; when percent is set, value is in hundredths of a percent.
Outcome Printer::StartClosing(bool discount, bool percent, qint64 value)
{
    if (m_state.doc.kind != DocKind::Fiscal || m_state.doc.phase != Phase::Items)
        return {Fail::NotAllowed, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    const qint64 sub = Subtotal();
    // A receipt with nothing live to charge cannot be closed.
    if (sub <= 0 || value < 0)
        return {Fail::NotAllowed, {}};
    // A subtotal of 2000 with 1000 (ten percent) gives 2000 * 1000 / 10000 = 200; a discount must
    // stay below the subtotal, so the total stays above zero.
    const qint64 amount = percent ? sub * value / 10000 : value;
    if (discount && amount >= sub)
        return {Fail::BadParameter, {}};
    Document &d = m_state.doc;
    QStringList lines{Dashes(), LeftRight(QStringLiteral("SUBTOTAL R$"), Money(sub))};
    if (amount > 0) {
        if (discount) {
            d.discount = amount;
            m_state.day.discounts += amount;
            lines << LeftRight(QStringLiteral("DESCONTO R$"), '-' + Money(amount));
        } else {
            d.surcharge = amount;
            m_state.day.surcharges += amount;
            m_state.day.gross += amount;
            m_state.grandTotal += amount;
            lines << LeftRight(QStringLiteral("ACRESCIMO R$"), '+' + Money(amount));
        }
        // The adjustment is spread over the item rates here and reversed by CancelReceipt with the
        // same helper, so both sides produce the same per-rate amounts.
        ApportionSubtotal(d.items, d.surcharge - d.discount, +1);
    }
    lines << LeftRight(QStringLiteral("TOTAL R$"), Money(sub - d.discount + d.surcharge));
    d.phase = Phase::Closing;
    Print(lines);
    return {};
}

// Returns the 0-based index of the first form whose name matches on 16 trimmed characters ignoring
// case, or -1.
int Printer::FormIndex(const QString &name) const
{
    const QString n = Trim16(name);
    for (int i = 0; i < m_state.forms.size(); ++i)
        if (Trim16(m_state.forms[i].name).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Looks the form up by name and pays through PayByIndex, which takes a 1-based index.
Outcome Printer::Pay(const QString &form, qint64 amount)
{
    const int idx = FormIndex(form);
    if (idx < 0)
        return {Fail::FormNotProgrammed, {}};
    return PayByIndex(idx + 1, amount);
}

// Registers one payment during the closing phase; index is 1-based and amount must be positive.
Outcome Printer::PayByIndex(int index, qint64 amount)
{
    Document &d = m_state.doc;
    if (d.kind != DocKind::Fiscal || d.phase != Phase::Closing)
        return {Fail::NotAllowed, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    if (index < 1 || index > m_state.forms.size())
        return {Fail::FormNotProgrammed, {}};
    if (amount <= 0)
        return {Fail::BadParameter, {}};
    d.payments.append(Payment{index - 1, amount});
    m_state.forms[index - 1].day += amount;
    qint64 paid = 0;
    for (const Payment &p : d.payments)
        paid += p.amount;
    // Once payments reach the amount due the receipt moves to paid, after which further payments
    // are refused and only FinishReceipt is accepted.
    if (paid >= Subtotal() - d.discount + d.surcharge)
        d.phase = Phase::Paid;
    Print({LeftRight(m_state.forms[index - 1].name, Money(amount))});
    return {};
}

// Closes a fully paid receipt: works out change, prints the message and footer, and records the
// receipt as the last document for cancelling and vouchers.
Outcome Printer::FinishReceipt(const QString &message)
{
    Document &d = m_state.doc;
    if (d.kind != DocKind::Fiscal || d.phase != Phase::Paid)
        return {Fail::NotAllowed, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    const qint64 due = Subtotal() - d.discount + d.surcharge;
    qint64 paid = 0;
    for (const Payment &p : d.payments)
        paid += p.amount;
    // Amount due 1250 paid with 1000 and then 500 gives change 250, taken from the form of the
    // last payment.
    const qint64 change = paid - due;
    QStringList lines;
    if (change > 0) {
        // Change leaves the drawer in the form that overpaid.
        m_state.forms[d.payments.last().form].day -= change;
        m_state.day.change += change;
        lines << LeftRight(QStringLiteral("TROCO R$"), Money(change));
    }
    lines << Dashes();
    // The message is split on line breaks, empty lines are dropped and every line is cut to the
    // paper width.
    for (const QString &l : QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n'))
        if (!l.isEmpty())
            lines << l.left(kWidth);
    lines << Dashes() << Center(QStringLiteral("BEMATECH ECF SIMULADO")) << QString();

    // The finished receipt stays cancellable until another document or a voucher follows it; each
    // linked form used appears once in voucherForms, however many payments it had.
    LastReceipt last;
    last.coo = d.coo;
    last.fiscal = true;
    last.cancellable = true;
    last.total = due;
    last.items = d.items;
    last.discount = d.discount;
    last.surcharge = d.surcharge;
    for (const Payment &p : d.payments)
        if (m_state.forms[p.form].linked && !last.voucherForms.contains(m_state.forms[p.form].name))
            last.voucherForms.append(m_state.forms[p.form].name);
    // Every form's last-receipt amount is reset and then rebuilt from this receipt's payments,
    // without taking change off.
    for (PaymentForm &f : m_state.forms)
        f.lastReceipt = 0;
    for (const Payment &p : d.payments)
        m_state.forms[p.form].lastReceipt += p.amount;
    m_state.last = last;
    m_state.doc = Document{};
    Print(lines);
    return {};
}

// --- non-fiscal documents ----------------------------------------------------

Outcome Printer::NonFiscalReceipt(int totalizer, qint64 amount, const QString &form)
{
    // Issues a single non-fiscal receipt on a named totalizer; the index is 1-based and the
    // totalizer must have a name.
    if (Fail f = DocumentGate(); f != Fail::None)
        return {f, {}};
    if (totalizer < 1 || totalizer > m_state.totalizers.size() || m_state.totalizers[totalizer - 1].name.isEmpty())
        return {Fail::TotalizerNotProgrammed, {}};
    // An empty form name uses the first programmed form; a name that matches no form is refused.
    const int fi = form.trimmed().isEmpty() ? 0 : FormIndex(form);
    if (fi < 0)
        return {Fail::FormNotProgrammed, {}};
    if (amount <= 0)
        return {Fail::BadParameter, {}};
    ++m_state.coo;
    ++m_state.gnf;
    OpenMovement();
    Totalizer &t = m_state.totalizers[totalizer - 1];
    ++t.count;
    t.day += amount;
    m_state.forms[fi].day += amount;
    // Records the form as allowing one voucher, but last.fiscal stays false, so this document
    // cannot be cancelled through CancelReceipt.
    LastReceipt last;
    last.coo = m_state.coo;
    last.voucherForms = {m_state.forms[fi].name};
    m_state.last = last;
    Print({Header(QStringLiteral("COMPROVANTE NAO-FISCAL")), LeftRight(Digits(totalizer, 2) + ' ' + t.name, Money(amount)),
           LeftRight(m_state.forms[fi].name, Money(amount)), Dashes(), QString()});
    return {};
}

// Money taken out of the drawer; see CashMovement.
Outcome Printer::Withdrawal(qint64 amount, const QString &form)
{
    return CashMovement(amount, form, false);
}

// Money put into the drawer; see CashMovement.
Outcome Printer::Supply(qint64 amount, const QString &form)
{
    return CashMovement(amount, form, true);
}

// Supply (money into the drawer) or withdrawal (money out), on a form.
Outcome Printer::CashMovement(qint64 amount, const QString &form, bool supply)
{
    // Both kinds pass the same document gate and take a COO and a non-fiscal counter; an empty
    // form name uses the first form.
    if (Fail f = DocumentGate(); f != Fail::None)
        return {f, {}};
    const int fi = form.trimmed().isEmpty() ? 0 : FormIndex(form);
    if (fi < 0)
        return {Fail::FormNotProgrammed, {}};
    if (amount <= 0)
        return {Fail::BadParameter, {}};
    ++m_state.coo;
    ++m_state.gnf;
    OpenMovement();
    if (supply) {
        m_state.day.supplies += amount;
        ++m_state.day.supplyCount;
        m_state.forms[fi].day += amount;
    } else {
        m_state.day.withdrawals += amount;
        ++m_state.day.withdrawalCount;
        // A withdrawal lowers the form's day total, so a form's figure in the X report is its net
        // for the day.
        m_state.forms[fi].day -= amount;
    }
    m_state.last = LastReceipt{};
    Print({Header(QStringLiteral("COMPROVANTE NAO-FISCAL")),
           LeftRight(supply ? QStringLiteral("SUPRIMENTO") : QStringLiteral("SANGRIA"), Money(amount)),
           LeftRight(m_state.forms[fi].name, Money(amount)), Dashes(), QString()});
    return {};
}

// Opens a credit or debit voucher for a linked form that paid the last document.
Outcome Printer::OpenLinked(const QString &form)
{
    if (Fail f = DocumentGate(); f != Fail::None)
        return {f, {}};
    const int fi = FormIndex(form);
    if (fi < 0)
        return {Fail::FormNotProgrammed, {}};
    const QString name = m_state.forms[fi].name;
    // A voucher documents a payment of the receipt just finished.
    if (!m_state.last.voucherForms.contains(name))
        return {Fail::NotAllowed, {}};
    // Each linked form allows one voucher, and once a voucher is printed the last receipt can no
    // longer be cancelled.
    m_state.last.voucherForms.removeAll(name);
    m_state.last.cancellable = false;
    ++m_state.coo;
    ++m_state.gnf;
    ++m_state.cdc;
    m_state.doc = Document{};
    m_state.doc.kind = DocKind::Linked;
    m_state.doc.coo = m_state.coo;
    m_state.doc.linkedForm = name;
    Print({Header(QStringLiteral("COMPROVANTE CREDITO OU DEBITO")),
           LeftRight(QStringLiteral("COO do documento: ") + Digits(m_state.last.coo, 6), name), Dashes()});
    return {};
}

// Prints free text inside an open linked voucher or report, splitting it into lines after turning
// CRLF into LF.
Outcome Printer::PrintLines(const QString &text)
{
    if (m_state.doc.kind != DocKind::Linked && m_state.doc.kind != DocKind::Report)
        return {Fail::NotAllowed, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One trailing newline is dropped so text ending in a line break does not print an extra empty
    // line.
    if (t.endsWith('\n'))
        t.chop(1);
    Print(t.split('\n'));
    return {};
}

// Closing leaves the last document as it is, so vouchers for its other linked forms can still
// follow.
Outcome Printer::CloseLinked()
{
    if (m_state.doc.kind != DocKind::Linked)
        return {Fail::NotAllowed, {}};
    m_state.doc = Document{};
    Print({Dashes(), QString()});
    return {};
}

// The first call with no document open opens the report (gate, COO, non-fiscal and report
// counters, header); later calls add text to it.
Outcome Printer::ReportLines(const QString &text)
{
    if (m_state.doc.kind == DocKind::None) {
        if (Fail f = DocumentGate(); f != Fail::None)
            return {f, {}};
        ++m_state.coo;
        ++m_state.gnf;
        ++m_state.grg;
        OpenMovement();
        m_state.last = LastReceipt{};
        m_state.doc.kind = DocKind::Report;
        m_state.doc.coo = m_state.coo;
        Print({Header(QStringLiteral("RELATORIO GERENCIAL")), Dashes()});
    } else if (m_state.doc.kind != DocKind::Report) {
        return {Fail::NotAllowed, {}};
    }
    // Empty or blank text just opens the report, or does nothing if it is already open.
    if (text.trimmed().isEmpty())
        return {};
    return PrintLines(text);
}

// Only an open report can be closed this way; linked vouchers use CloseLinked.
Outcome Printer::CloseReport()
{
    if (m_state.doc.kind != DocKind::Report)
        return {Fail::NotAllowed, {}};
    m_state.doc = Document{};
    Print({Dashes(), QString()});
    return {};
}

// --- readings ----------------------------------------------------------------

QString Printer::XReportText() const
{
    // Builds the reading body used by both the X reading and the Z reduction, from the counters
    // and the day totals as they stand.
    const State &s = m_state;
    QStringList l;
    l << LeftRight(QStringLiteral("Data do movimento:"), DateText(s.movementDate))
      << QStringLiteral("CONTADORES")
      << LeftRight(QStringLiteral("Contador de Reducoes Z (CRZ)"), Digits(s.crz, 4))
      << LeftRight(QStringLiteral("Reinicio de Operacao (CRO)"), Digits(s.cro, 4))
      << LeftRight(QStringLiteral("Geral de Operacao Nao-Fiscal (GNF)"), Digits(s.gnf, 6))
      << LeftRight(QStringLiteral("Cupom Fiscal (CCF)"), Digits(s.ccf, 6))
      << LeftRight(QStringLiteral("Relatorio Gerencial (GRG)"), Digits(s.grg, 6))
      << LeftRight(QStringLiteral("Comprovante Credito/Debito (CDC)"), Digits(s.cdc, 4))
      << LeftRight(QStringLiteral("Cupons Cancelados (CFC)"), Digits(s.cfc, 4))
      << QStringLiteral("TOTALIZADORES")
      << LeftRight(QStringLiteral("Totalizador Geral (GT)"), Money(s.grandTotal))
      << LeftRight(QStringLiteral("Venda Bruta Diaria"), Money(s.day.gross))
      << LeftRight(QStringLiteral("Cancelamentos"), Money(s.day.cancellations))
      << LeftRight(QStringLiteral("Descontos"), Money(s.day.discounts))
      << LeftRight(QStringLiteral("Acrescimos"), Money(s.day.surcharges))
      << LeftRight(QStringLiteral("Venda Liquida"), Money(s.day.gross - s.day.cancellations - s.day.discounts))
      << QStringLiteral("ALIQUOTAS");
    // Only rates with a non-zero value are listed, each with its 1-based position, a group letter
    // and its day base.
    for (int i = 0; i < s.rates.size(); ++i)
        if (s.rates[i].value)
            l << LeftRight(Digits(i + 1, 2) + (s.rates[i].iss ? QStringLiteral(" S ") : QStringLiteral(" T "))
                               + Money(s.rates[i].value) + '%',
                           Money(s.day.rateBase[i]));
    l << LeftRight(QStringLiteral("Isento"), Money(s.day.exempt))
      << LeftRight(QStringLiteral("Nao Incidencia"), Money(s.day.notLevied))
      << LeftRight(QStringLiteral("Substituicao Tributaria"), Money(s.day.substitution))
      << QStringLiteral("MEIOS DE PAGAMENTO");
    for (const PaymentForm &f : s.forms)
        l << LeftRight(f.name, Money(f.day));
    l << QStringLiteral("NAO FISCAIS");
    // Only named totalizers are listed, each with its count for the day.
    for (int i = 0; i < s.totalizers.size(); ++i)
        if (!s.totalizers[i].name.isEmpty())
            l << LeftRight(Digits(i + 1, 2) + ' ' + s.totalizers[i].name + ' ' + Digits(s.totalizers[i].count, 4),
                           Money(s.totalizers[i].day));
    l << LeftRight(QStringLiteral("Sangria"), Money(s.day.withdrawals))
      << LeftRight(QStringLiteral("Suprimento"), Money(s.day.supplies));
    return l.join('\n');
}

// Prints the current reading without changing any totals; unlike new documents it does not go
// through DocumentGate, so it runs even while a Z is pending or the day is closed.
Outcome Printer::XReading()
{
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    if (m_state.doc.kind != DocKind::None)
        return {Fail::NotAllowed, {}};
    ++m_state.coo;
    ++m_state.gnf;
    ++m_state.clx;
    // A reading opens the day's movement only when that is allowed; otherwise it prints without
    // starting one.
    if (!ZPending() && !DayClosedToday())
        OpenMovement();
    m_state.last = LastReceipt{};
    Print({Header(QStringLiteral("LEITURA X")), XReportText(), Dashes(), QString()});
    return {};
}

// Closes the movement day: finishes any open document, saves a snapshot into fiscal memory and
// clears the day's totals.
Outcome Printer::ZReduction()
{
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    // With no movement open the current date is used; if the last Z already closed that date or a
    // later one, the reduction is refused, so on the 10th with the 10th already closed no second Z
    // runs.
    const QDate day = m_state.movementDate.isValid() ? m_state.movementDate : Now().date();
    if (m_state.closedDate.isValid() && m_state.closedDate >= day)
        return {Fail::DayClosed, {}};
    // Whatever was left open is closed first, as the printer does on a Z.
    if (m_state.doc.kind == DocKind::Fiscal)
        CancelReceipt();
    else if (m_state.doc.kind != DocKind::None) {
        m_state.doc = Document{};
        Print({Dashes(), QString()});
    }
    // The COO and CRZ stored in the record are the values this reduction uses.
    ++m_state.coo;
    ++m_state.crz;
    ZRecord z;
    z.crz = m_state.crz;
    z.coo = m_state.coo;
    z.cro = m_state.cro;
    z.gnf = m_state.gnf;
    z.ccf = m_state.ccf;
    z.cancelledReceipts = m_state.day.cancelledReceipts;
    z.firstCoo = m_state.day.firstCoo;
    z.movementDate = day;
    z.madeAt = Now();
    z.grandTotal = m_state.grandTotal;
    z.day = m_state.day;
    z.rates = m_state.rates;
    z.forms = m_state.forms;
    z.totalizers = m_state.totalizers;
    Print({Header(QStringLiteral("REDUCAO Z")), XReportText(), Dashes(), QString()});
    m_state.fiscalMemory.append(z);

    // The per-day totals and the form and totalizer amounts go back to zero, while names, counters
    // and the grand total stay.
    m_state.day = DayTotals{};
    for (PaymentForm &f : m_state.forms)
        f.day = f.lastReceipt = 0;
    for (Totalizer &t : m_state.totalizers) {
        t.count = 0;
        t.day = 0;
    }
    // Leaving movementDate invalid while setting closedDate makes DayClosedToday true until the
    // date changes.
    m_state.movementDate = QDate();
    m_state.closedDate = day;
    m_state.last = LastReceipt{};
    return {};
}

// Three lines per reduction: its numbers with the movement date, the grand total at that time and
// the net sale.
static QStringList ZLines(const ZRecord &z)
{
    return {LeftRight(QStringLiteral("CRZ ") + Digits(z.crz, 4) + QStringLiteral("  COO ") + Digits(z.coo, 6),
                      DateText(z.movementDate)),
            LeftRight(QStringLiteral("  GT"), Money(z.grandTotal)),
            LeftRight(QStringLiteral("  Venda liquida"), Money(z.Net()))};
}

// Lists the reductions whose movement date falls in the inclusive range; with no match only header
// and footer are printed, still taking a COO.
Outcome Printer::FiscalMemoryByDate(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return {Fail::BadParameter, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    if (m_state.doc.kind != DocKind::None)
        return {Fail::NotAllowed, {}};
    ++m_state.coo;
    ++m_state.gnf;
    m_state.last = LastReceipt{};
    QStringList l{Header(QStringLiteral("LEITURA DA MEMORIA FISCAL")),
                  QStringLiteral("Periodo: ") + DateText(from) + QStringLiteral(" a ") + DateText(to)};
    for (const ZRecord &z : m_state.fiscalMemory)
        if (z.movementDate >= from && z.movementDate <= to)
            l << ZLines(z);
    l << Dashes() << QString();
    Print(l);
    return {};
}

// Lists the reductions with CRZ from from to to inclusive; a range past the last reduction prints
// no records.
Outcome Printer::FiscalMemoryByZ(int from, int to)
{
    if (from < 1 || to < from)
        return {Fail::BadParameter, {}};
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    if (m_state.doc.kind != DocKind::None)
        return {Fail::NotAllowed, {}};
    ++m_state.coo;
    ++m_state.gnf;
    m_state.last = LastReceipt{};
    QStringList l{Header(QStringLiteral("LEITURA DA MEMORIA FISCAL")),
                  QStringLiteral("Reducoes: ") + Digits(from, 4) + QStringLiteral(" a ") + Digits(to, 4)};
    for (const ZRecord &z : m_state.fiscalMemory)
        if (z.crz >= from && z.crz <= to)
            l << ZLines(z);
    l << Dashes() << QString();
    Print(l);
    return {};
}

// --- devices and programming ---------------------------------------------------

Outcome Printer::OpenDrawer()
{
    // Only the opening time is stored; DrawerOpen works out from it whether the drawer is still
    // open.
    m_state.drawerOpenedAt = Now();
    return {};
}

// Reports open while stuck or for the first three seconds after OpenDrawer; a negative elapsed
// time, as after moving the clock back, reads as closed.
bool Printer::DrawerOpen() const
{
    if (m_state.drawerStuck)
        return true;
    // The operator shuts the drawer a few seconds after it sprang open.
    return m_state.drawerOpenedAt.isValid() && m_state.drawerOpenedAt.secsTo(Now()) < 3
           && m_state.drawerOpenedAt.secsTo(Now()) >= 0;
}

// Adds a payment form, or finds an existing one with the same 16-character name, and returns its
// 1-based index in *index when given.
Outcome Printer::ProgramForm(const QString &name, bool linked, int *index)
{
    const QString n = Trim16(name);
    if (n.isEmpty())
        return {Fail::BadParameter, {}};
    // An existing form keeps its linked flag; the linked argument is used only when the form is
    // new.
    int idx = FormIndex(n);
    if (idx < 0) {
        if (m_state.forms.size() >= kMaxForms)
            return {Fail::MemoryFull, {}};
        m_state.forms.append(PaymentForm{n, linked, 0, 0});
        idx = m_state.forms.size() - 1;
    }
    if (index)
        *index = idx + 1;
    return {};
}

// Names a totalizer by 1-based index, using up to 19 characters of the name.
Outcome Printer::NameTotalizer(int index, const QString &name)
{
    const QString n = name.left(19).trimmed();
    if (index < 1 || index > kMaxTotalizers || n.isEmpty())
        return {Fail::BadParameter, {}};
    // A totalizer that already moved money today keeps its name.
    if (index <= m_state.totalizers.size() && m_state.totalizers[index - 1].day != 0)
        return {Fail::NotAllowed, {}};
    // Naming a later index fills the gap with unnamed totalizers, which NonFiscalReceipt refuses
    // to use.
    while (m_state.totalizers.size() < index)
        m_state.totalizers.append(Totalizer{});
    m_state.totalizers[index - 1].name = n;
    return {};
}

// Allowed only with no document open; the flag is only shown by Summary.
Outcome Printer::ToggleSummerTime()
{
    if (m_state.doc.kind != DocKind::None)
        return {Fail::NotAllowed, {}};
    m_state.summerTime = !m_state.summerTime;
    return {};
}

// The cut mark goes only to the paper file, so the tape and tapeSize are not touched.
Outcome Printer::Cut()
{
    if (m_faults.paperOut)
        return {Fail::PaperOut, {}};
    QFile paper(PaperPath());
    if (paper.open(QIODevice::Append))
        paper.write("- - - - - - - - - - corte - - - - - - - - - - -\n");
    return {};
}

// The code is printed as a bracketed text line inside an open report or linked voucher.
Outcome Printer::PrintBarcode(const QString &kind, const QString &code)
{
    if (m_state.doc.kind != DocKind::Report && m_state.doc.kind != DocKind::Linked)
        return {Fail::NotAllowed, {}};
    if (code.trimmed().isEmpty())
        return {Fail::BadParameter, {}};
    Print({QStringLiteral("[") + kind + QStringLiteral(": ") + code + QStringLiteral("]")});
    return {};
}

// Six digits as ddMMyy, or all zeros when no movement is open.
QString Printer::MovementDate() const
{
    if (!m_state.movementDate.isValid())
        return QStringLiteral("000000");
    return m_state.movementDate.toString(QStringLiteral("ddMMyy"));
}

// Always 16 comma-separated four-digit fields, unprogrammed positions as 0000, so a rate of 1800
// appears as "1800".
QString Printer::RateList() const
{
    QStringList l;
    for (int i = 0; i < kMaxRates; ++i)
        l << Digits(i < m_state.rates.size() ? m_state.rates[i].value : 0, 4);
    return l.join(',');
}

// Same layout as RateList, but rates outside the iss group show as 0000.
QString Printer::IssRateList() const
{
    QStringList l;
    for (int i = 0; i < kMaxRates; ++i)
        l << Digits(i < m_state.rates.size() && m_state.rates[i].iss ? m_state.rates[i].value : 0, 4);
    return l.join(',');
}

// Builds the text for the summary control verb: identity, clock, counters, day state, the X
// reading body and the open document.
QString Printer::Summary() const
{
    const State &s = m_state;
    QStringList l;
    l << QStringLiteral("printer %1  serial %2  ECF %3").arg(m_name, s.serial, s.ecfNumber)
      << QStringLiteral("clock %1%2").arg(Now().toString(Qt::ISODate), s.summerTime ? QStringLiteral(" (verao)") : QString())
      << QStringLiteral("COO %1  GNF %2  CCF %3  CRO %4  CRZ %5  GRG %6  CDC %7  CLX %8  CFC %9")
             .arg(s.coo).arg(s.gnf).arg(s.ccf).arg(s.cro).arg(s.crz).arg(s.grg).arg(s.cdc).arg(s.clx).arg(s.cfc)
      << QStringLiteral("GT %1").arg(Money(s.grandTotal))
      << QStringLiteral("day %1%2%3")
             .arg(s.movementDate.isValid() ? DateText(s.movementDate) : QStringLiteral("(no movement)"),
                  ZPending() ? QStringLiteral("  Z PENDING") : QString(),
                  DayClosedToday() ? QStringLiteral("  CLOSED") : QString());
    l << XReportText();
    // Indexed by the int value of DocKind, so these names depend on the enum running None, Fiscal,
    // Linked, Report from 0.
    const char *kinds[] = {"idle", "fiscal receipt", "linked voucher", "management report"};
    l << QStringLiteral("document: %1%2")
             .arg(QLatin1String(kinds[int(s.doc.kind)]),
                  s.doc.kind == DocKind::None ? QString() : QStringLiteral(" COO %1").arg(s.doc.coo));
    return l.join('\n');
}

// Runs one control verb; fault verbs change the faults file, the other verbs that change m_state
// save the state, and anything unknown or missing an argument returns false.
bool Printer::Control(const QString &command, QString *answer)
{
    const QStringList w = command.simplified().split(' ', Qt::SkipEmptyParts);
    if (w.isEmpty())
        return false;
    const QString verb = w[0].toLower();
    const QString arg = w.value(1).toLower();
    // Sets the key to badValue when the argument equals it and removes the key for any other
    // argument: "power off" writes power=off and "power on" clears it.
    auto onOff = [&](const char *key, const char *badValue) {
        SetFault(QLatin1String(key), arg == QLatin1String(badValue) ? QString::fromLatin1(badValue) : QString());
        return true;
    };
    bool saveState = false;
    // For paper, "ok" clears the fault and other words such as low or out are written as given;
    // for fail, delay and powercut, "0" clears the key; status takes two numbers and clears when
    // both are zero; clear empties the whole faults file.
    if (verb == QLatin1String("power"))
        onOff("power", "off");
    else if (verb == QLatin1String("cable"))
        onOff("cable", "off");
    else if (verb == QLatin1String("port"))
        onOff("port", "fail");
    else if (verb == QLatin1String("paper"))
        SetFault(QStringLiteral("paper"), arg == QLatin1String("ok") ? QString() : arg);
    else if (verb == QLatin1String("fail"))
        SetFault(QStringLiteral("fail"), arg == QLatin1String("0") ? QString() : arg);
    else if (verb == QLatin1String("status"))
        SetFault(QStringLiteral("status"),
                 (w.value(1).toInt() || w.value(2).toInt()) ? w.value(1) + ',' + w.value(2) : QString());
    else if (verb == QLatin1String("nak"))
        SetFault(QStringLiteral("nak"), arg == QLatin1String("on") ? QStringLiteral("1") : QString());
    else if (verb == QLatin1String("delay"))
        SetFault(QStringLiteral("delay_ms"), arg == QLatin1String("0") ? QString() : arg);
    else if (verb == QLatin1String("powercut"))
        SetFault(QStringLiteral("powercut_after"), arg == QLatin1String("0") ? QString() : arg);
    else if (verb == QLatin1String("clear"))
        WriteAtomically(FaultsPath(), QByteArray());
    else if (verb == QLatin1String("clock")) {
        // "clock now" gives an offset of about zero; any other argument must be an ISO date-time,
        // or the call fails without saving.
        const QDateTime target = arg == QLatin1String("now") ? QDateTime::currentDateTime()
                                                             : QDateTime::fromString(w.value(1), Qt::ISODate);
        if (!target.isValid())
            return false;
        // The offset is the number of seconds from the real clock to the target, so the simulated
        // clock keeps running from the target.
        m_state.clockOffset = QDateTime::currentDateTime().secsTo(target);
        saveState = true;
    } else if (verb == QLatin1String("drawer")) {
        // open or stuck keeps the drawer reported open; closed also forgets the last opening time,
        // and any other word only releases the stuck flag.
        m_state.drawerStuck = arg == QLatin1String("open") || arg == QLatin1String("stuck");
        if (arg == QLatin1String("closed"))
            m_state.drawerOpenedAt = QDateTime();
        saveState = true;
    } else if (verb == QLatin1String("rates")) {
        // "rates 18.00T,12.00T,5.00S"
        QList<Rate> rates;
        // Each comma-separated entry may end in a letter, which is removed before parsing; only a
        // trailing S puts the rate in the iss group.
        for (const QString &r : w.value(1).split(',', Qt::SkipEmptyParts)) {
            qint64 v = 0;
            const bool iss = r.endsWith('S', Qt::CaseInsensitive);
            // A value that fails to parse or a 17th rate rejects the whole list, leaving the rates
            // as they were.
            if (!ParseAmount(r.left(r.size() - (r.back().isLetter() ? 1 : 0)), &v) || rates.size() >= kMaxRates)
                return false;
            rates.append(Rate{int(v), iss});
        }
        // The rates are parsed first but kept only with no movement open; an empty list clears
        // every rate.
        if (m_state.movementDate.isValid())
            return false; // rates change only with the day closed
        m_state.rates = rates;
        saveState = true;
    } else if (verb == QLatin1String("serial") && w.size() > 1) {
        m_state.serial = w[1];
        saveState = true;
    } else if (verb == QLatin1String("ecf") && w.size() > 1) {
        // The ECF number is stored as four digits, so "ecf 7" becomes "0007".
        m_state.ecfNumber = Digits(w[1].toInt(), 4);
        saveState = true;
    } else if (verb == QLatin1String("model") && w.size() > 1) {
        m_state.model = w.mid(1).join(' ');
        saveState = true;
    } else if (verb == QLatin1String("reset")) {
        // Deletes the state, tape and paper files, clears every fault, and saves a fresh factory
        // state.
        QFile::remove(StatePath());
        QFile::remove(TapePath());
        QFile::remove(PaperPath());
        WriteAtomically(FaultsPath(), QByteArray());
        m_state = FactoryState();
        saveState = true;
    } else if (verb == QLatin1String("summary")) {
        if (answer)
            *answer = Summary();
    } else if (verb == QLatin1String("state")) {
        if (answer)
            *answer = QString::fromUtf8(QJsonDocument(StateJson(m_state)).toJson(QJsonDocument::Indented));
    } else if (verb == QLatin1String("paper-path")) {
        if (answer)
            *answer = PaperPath();
    } else {
        return false;
    }
    // Only verbs that changed m_state write it, and the result of that write is what the call
    // returns; fault verbs return true whether or not their file write succeeded.
    if (saveState)
        return WriteAtomically(StatePath(), QJsonDocument(StateJson(m_state)).toJson(QJsonDocument::Indented));
    return true;
}

} // namespace ecf
