// "Mp20fi32.dll" stand-in: framed text commands over the virtual printer
// "Mp20fi32".
//
//   int IniPortaStr(const char *port)   1 opened, 0 failed
//   int FechaPorta()                     0 closed
//   int FormataTX(const char *frame)     0 when the frame went out
//   int Status_Mp20FI(int *ret, int *ack, int *st1, int *st2)
//        ret 0 answered, 1 no answer; returns ret
//   int Le_Variaveis(char *reply)        reply of the last command (<= 3000)
//   int Retorna_ASCII(char *reply)       the same reply
//
// A frame is ESC "|" code { "|" parameter } "|" ESC. Codes with a fixed part
// ("22|255", "62|50", "80|48") take it from the first field. Amounts are
// digits with implied decimals, as the driver formats them.
#include "Ecf.h"

#include <QByteArray>

using namespace ecf;

#define MP20_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const QString kName = QStringLiteral("Mp20fi32");
// Set by IniPortaStr and cleared by FechaPorta; FormataTX and Status_Mp20FI refuse to work while
// it is false. It lives in the process only, not in the printer's state file.
bool g_portOpen = false;
// Reply of the last frame that reached the printer's logic; it is cleared before each such frame,
// filled only when the command succeeded, and read back by Le_Variaveis.
QByteArray g_reply;

bool Amount(const QString &digits, qint64 *v) { return ParseDigits(digits, v); }

// Quantity: four digits are whole units, seven carry three decimals.
bool Quantity(const QString &digits, qint64 *v)
{
    // "0002" (four digits) gives 2 x 1000 = 2000 thousandths, while "0002500" (seven digits) is
    // taken as 2500, that is 2.5 units; the length is measured after trimming.
    qint64 n = 0;
    if (!ParseDigits(digits, &n))
        return false;
    *v = digits.trimmed().size() <= 4 ? n * 1000 : n;
    return true;
}

QDate Day(const QString &t)
{
    // Qt reads a two-digit year into the 1900s, so a valid date before 2000 is moved one century
    // on; text that does not parse stays an invalid QDate and is passed on as such.
    const QDate d = QDate::fromString(t.trimmed(), QStringLiteral("ddMMyy"));
    return d.isValid() && d.year() < 2000 ? d.addYears(100) : d;
}

// Maps one frame's code and fields onto a Printer operation. Each branch checks its field count
// and parses its numbers, a query writes its answer into reply, and the Outcome's fail becomes the
// status that FormataTX remembers.
Outcome Execute(Printer &p, const QString &code, const QStringList &a, QByteArray *reply)
{
    auto need = [&](int n) { return a.size() >= n; };
    const Outcome bad{Fail::BadParameter, {}};
    if (code == QLatin1String("00"))
        return p.OpenReceipt();
    if (code == QLatin1String("05"))
        return p.ZReduction();
    if (code == QLatin1String("06"))
        return p.XReading();
    // A six-character first field is read as two ddMMyy dates; anything else as Z counter numbers,
    // where non-numeric text becomes 0.
    if (code == QLatin1String("08")) {
        if (!need(2))
            return bad;
        if (a[0].trimmed().size() == 6)
            return p.FiscalMemoryByDate(Day(a[0]), Day(a[1]));
        return p.FiscalMemoryByZ(a[0].toInt(), a[1].toInt());
    }
    // Fields: code, description, rate, quantity, unit price, discount; the item gets no surcharge
    // and an empty unit.
    if (code == QLatin1String("09")) {
        qint64 q = 0, price = 0, disc = 0;
        if (!need(6) || !Quantity(a[3], &q) || !Amount(a[4], &price) || !Amount(a[5], &disc))
            return bad;
        return p.SellItem(a[0], a[1], a[2], q, price, disc, 0, QString());
    }
    if (code == QLatin1String("12") || code == QLatin1String("19"))
        return {};
    if (code == QLatin1String("13"))
        return p.CancelItem(0);
    if (code == QLatin1String("14"))
        return p.CancelReceipt();
    if (code == QLatin1String("20"))
        return p.ReportLines(a.value(0));
    if (code == QLatin1String("21")) {
        // Closes whichever free-text document is open.
        if (p.S().doc.kind == DocKind::Linked)
            return p.CloseLinked();
        return p.CloseReport();
    }
    if (code == QLatin1String("22|255"))
        return p.OpenDrawer();
    if (code == QLatin1String("23")) {
        *reply = p.DrawerOpen() ? "01" : "00";
        return {};
    }
    // The amount is checked first, so a bad amount refuses every form. "SU" is a supply and "SA" a
    // withdrawal; a number is the 1-based totalizer of a non-fiscal receipt, with an optional
    // payment form in the third field.
    if (code == QLatin1String("25")) {
        qint64 v = 0;
        if (!need(2) || !Amount(a[1], &v))
            return bad;
        const QString t = a[0].trimmed().toUpper();
        if (t == QLatin1String("SU"))
            return p.Supply(v, QString());
        if (t == QLatin1String("SA"))
            return p.Withdrawal(v, QString());
        bool ok = false;
        const int idx = t.toInt(&ok);
        if (!ok)
            return bad;
        return p.NonFiscalReceipt(idx, v, a.value(2));
    }
    // A two-digit count, then four digits per rate: rates 1800 and 500 give "02" + "1800" + "0500"
    // = "0218000500".
    if (code == QLatin1String("26")) {
        QString r = Digits(p.S().rates.size(), 2);
        for (const Rate &rate : p.S().rates)
            r += Digits(rate.value, 4);
        *reply = r.toLatin1();
        return {};
    }
    // A fixed 74 characters: 18 digits of grand total, then 14 each for the day's gross,
    // cancellations, discounts and surcharges.
    if (code == QLatin1String("27")) {
        const DayTotals &d = p.S().day;
        *reply = (Digits(p.S().grandTotal, 18) + Digits(d.gross, 14) + Digits(d.cancellations, 14)
                  + Digits(d.discounts, 14) + Digits(d.surcharges, 14))
                     .toLatin1();
        return {};
    }
    if (code == QLatin1String("30")) {
        *reply = Digits(p.S().coo, 6).toLatin1();
        return {};
    }
    // A 1-based item number; 0 is refused here because CancelItem would take it as the last item.
    if (code == QLatin1String("31")) {
        bool ok = false;
        const int n = a.value(0).trimmed().toInt(&ok);
        if (!ok || n < 1)
            return bad;
        return p.CancelItem(n);
    }
    if (code == QLatin1String("32")) {
        // "d"/"a" with a 14-digit amount, "D"/"A" with a 4-digit percentage.
        qint64 v = 0;
        if (!need(2) || !Amount(a[1], &v))
            return bad;
        const QString k = a[0].trimmed();
        if (k.compare(QLatin1String("d"), Qt::CaseInsensitive) && k.compare(QLatin1String("a"), Qt::CaseInsensitive))
            return bad;
        // "d" in either case picks a discount, "a" a surcharge; an uppercase letter makes the
        // value a percentage.
        return p.StartClosing(k.toLower() == QLatin1String("d"), k.at(0).isUpper(), v);
    }
    if (code == QLatin1String("34"))
        return p.FinishReceipt(a.value(0));
    // Any variable number without a case below is refused as a bad parameter.
    if (code == QLatin1String("35")) {
        bool ok = false;
        const int var = a.value(0).trimmed().toInt(&ok);
        if (!ok)
            return bad;
        switch (var) {
        case 0: *reply = p.S().serial.toLatin1(); return {};
        case 3: *reply = Digits(p.S().grandTotal, 18).toLatin1(); return {};
        case 14: *reply = p.S().ecfNumber.rightJustified(4, '0').toLatin1(); return {};
        case 23: *reply = p.Now().toString(QStringLiteral("ddMMyyhhmmss")).toLatin1(); return {};
        // Each name is cut or space-padded to 19 characters, and the names are joined with no
        // separator.
        case 25: {
            QByteArray r;
            for (const Totalizer &t : p.S().totalizers)
                r += t.name.left(19).leftJustified(19).toLatin1();
            *reply = r;
            return {};
        }
        case 27: *reply = p.MovementDate().toLatin1(); return {};
        case 29: {
            // Two bytes, first high: bit (16 - i) set when rate i is ISS.
            quint16 flags = 0;
            // Only the first rate (i = 0) as ISS sets 0x8000, so the two bytes are 0x80 and 0x00.
            for (int i = 0; i < p.S().rates.size() && i < 16; ++i)
                if (p.S().rates[i].iss)
                    flags |= quint16(1u << (15 - i));
            reply->clear();
            reply->append(char(flags >> 8));
            reply->append(char(flags & 0xFF));
            return {};
        }
        default: return bad;
        }
    }
    if (code == QLatin1String("40")) {
        bool ok = false;
        const int idx = a.value(0).trimmed().toInt(&ok);
        if (!ok || !need(2))
            return bad;
        return p.NameTotalizer(idx, a[1]);
    }
    if (code == QLatin1String("62|50")) {
        *reply = Digits(p.S().day.surcharges, 14).toLatin1();
        return {};
    }
    if (code == QLatin1String("66"))
        return p.OpenLinked(a.value(0));
    if (code == QLatin1String("67"))
        return p.PrintLines(a.value(0));
    if (code == QLatin1String("71")) {
        int idx = 0;
        const Outcome o = p.ProgramForm(a.value(0), true, &idx);
        if (o.Ok())
            *reply = Digits(idx, 2).toLatin1();
        return o;
    }
    if (code == QLatin1String("72")) {
        bool ok = false;
        qint64 v = 0;
        const int idx = a.value(0).trimmed().toInt(&ok);
        if (!ok || !need(2) || !Amount(a[1], &v))
            return bad;
        return p.PayByIndex(idx, v);
    }
    // Codes with no branch, including joined ones such as "80|48", are answered as unknown.
    return {Fail::UnknownCommand, {}};
}

} // namespace

// Takes a Session, so it waits for any other holder of the printer. Only the port fault and an
// empty name refuse it; power and cable faults show up on the first frame or status read.
MP20_EXPORT int IniPortaStr(const char *port)
{
    Session s(kName);
    if (s.P().F().portFail || !port || !*port)
        return 0;
    // Resets the remembered status to ACK with zero bytes, so a fresh port does not report an
    // older command's error.
    s.P().S().lastStatus = StatusBytes{};
    s.P().Commit();
    g_portOpen = true;
    return 1;
}

MP20_EXPORT int FechaPorta()
{
    g_portOpen = false;
    return 0;
}

// Returns 0 once the frame is taken, success or not; the result comes through Status_Mp20FI and
// the reply through Le_Variaveis. -1 means the port is closed, the frame is null or the cable is
// out.
MP20_EXPORT int FormataTX(const char *frame)
{
    if (!g_portOpen || !frame)
        return -1;
    const QString f = QString::fromLatin1(frame);
    const QChar esc(27);
    Session s(kName);
    Printer &p = s.P();
    const Fail pre = p.Precheck(true, true);
    if (pre == Fail::Disconnected)
        return -1;
    // Returns before g_reply is cleared and before a status is remembered, so the previous reply
    // stays readable.
    if (pre == Fail::Offline)
        return 0; // sent into the void: the status read finds no answer
    g_reply.clear();
    if (pre == Fail::Injected) {
        p.Remember(pre);
        p.Commit();
        return 0;
    }
    // A frame needs at least ESC, '|', '|', ESC; a malformed one is recorded as a bad parameter.
    if (f.size() < 4 || f.front() != esc || f.back() != esc || f.at(1) != '|' || f.at(f.size() - 2) != '|') {
        p.Remember(Fail::BadParameter);
        p.Commit();
        return 0;
    }
    QStringList parts = f.mid(2, f.size() - 4).split('|');
    QString code = parts.takeFirst();
    // "62", "50", ... becomes the code "62|50" with the rest as its fields; a bare "22" with no
    // field stays "22".
    if ((code == QLatin1String("22") || code == QLatin1String("62") || code == QLatin1String("80")) && !parts.isEmpty())
        code += '|' + parts.takeFirst();
    if (code == QLatin1String("00") && parts == QStringList{QString()})
        parts.clear();
    QByteArray reply;
    const Outcome o = Execute(p, code, parts, &reply);
    // Every outcome becomes the remembered status; the reply is kept only on success.
    p.Remember(o.fail);
    if (o.Ok())
        g_reply = reply;
    p.Commit();
    return 0;
}

// Returns 1 with nothing written when any pointer is null. Otherwise ret is also the return value:
// 1 with all bytes 0 when the port is closed or nothing answers, 0 with the bytes of Current()
// when the printer answers.
MP20_EXPORT int Status_Mp20FI(int *ret, int *ack, int *st1, int *st2)
{
    if (!ret || !ack || !st1 || !st2)
        return 1;
    Session s(kName);
    Printer &p = s.P();
    // Not a command, so a status read does not count toward a pending power cut.
    if (!g_portOpen || p.Precheck(false) != Fail::None) {
        *ret = 1;
        *ack = *st1 = *st2 = 0;
        return 1;
    }
    const StatusBytes b = p.Current();
    *ret = 0;
    *ack = b.ack;
    *st1 = b.st1;
    *st2 = b.st2;
    return 0;
}

MP20_EXPORT int Le_Variaveis(char *reply)
{
    if (!reply)
        return 1;
    // Copies the last reply into the caller's 3000-character buffer; the reply stays until the
    // next frame that reaches the printer's logic.
    FillBytes(reply, 3000, g_reply);
    return 0;
}

MP20_EXPORT int Retorna_ASCII(char *reply) { return Le_Variaveis(reply); }

// Simulator control, as in the other libraries (see ecf::Printer::Control).
MP20_EXPORT int EcfSim_Control(const char *command, char *answer, int answerSize)
{
    return ControlEntry(kName, command, answer, answerSize);
}
