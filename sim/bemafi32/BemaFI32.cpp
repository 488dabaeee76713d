// "BemaFI32.dll" stand-in: one entry per operation, Portuguese and Spanish
// names, over the virtual printer "BemaFI32".
//
// Return codes: 1 done; 0 no answer (printer off, cable out, power lost);
// -2 bad parameter; -3 rate not programmed; -5 port not open; -6 printer off
// (VerificaImpressoraLigada); -24 payment form not programmed; -25 non-fiscal
// totalizer not programmed; -1 entry not supported by the simulator. A command
// the printer refuses in its state answers 1 and says why in the status bytes,
// which RetornoImpressora gives (it returns 1 when it could read them).
//
// Buffers are the caller's, of the sizes the drivers pass (blank-filled); a
// shorter answer ends with a NUL. Lists:
//   RetornoAliquotas / VerificaAliquotasIss (79): 16 x "nnnn" joined by ",";
//     the ISS list keeps the positions and shows "0000" for ICMS rates.
//   VerificaTotalizadoresNaoFiscais (179): names of 19 joined by ",".
//   VerificaFormasPagamento (3016): records of 58: name 16, amount of the day
//     20, amount of the last receipt 20, "1"/"0" linked voucher allowed, ",".
//   VerificaRecebimentoNaoFiscal (2200): records of 44: count 4, amount 20,
//     name 19, ",".
//   VerificaTotalizadoresParciais (445): 16 bases of 14 joined by ",", then
//     exempt, not levied, substitution, cancellations, discounts, surcharges,
//     14 digits each, each after a ",".
//   VerificaRecebimentoNaoFiscalMFD (1077): digits; withdrawals at 972/14,
//     supplies at 1006/14.
//   DadosUltimaReducaoMFD (1278): CRZ 4, COO 6, CRO 4, movement date ddmmyy,
//     Z date ddmmyy, Z time hhmmss, GT 18, gross, cancellations, discounts,
//     surcharges 14 each, 16 rate bases 14 each, exempt, not levied,
//     substitution 14 each, 16 rates 4 each; all joined by ",".
// Amounts in digits carry two implied decimals.
#include "Ecf.h"

#include <QDir>
#include <QFile>

using namespace ecf;

// C linkage and default visibility keep each entry's name unmangled and exported even when the
// library hides other symbols.
#define BEMA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Name of the virtual printer whose state every Session in this library opens.
const QString kName = QStringLiteral("BemaFI32");
// Held only in this process's memory: each process that loads the library must call
// AbrePortaSerial before any entry that checks it, or that entry returns -5.
bool g_portOpen = false;

// A null pointer becomes an empty string; bytes are read as Latin-1.
QString S(const char *p) { return p ? QString::fromLatin1(p) : QString(); }

// Maps a printer outcome to the entry's return code; Offline and Disconnected both give 0, and any
// refusal without its own code gives 1 so the caller reads the status bytes.
int CodeFor(Fail f)
{
    switch (f) {
    case Fail::None: return 1;
    case Fail::Offline:
    case Fail::Disconnected: return 0;
    case Fail::BadParameter: return -2;
    case Fail::RateNotProgrammed: return -3;
    case Fail::FormNotProgrammed: return -24;
    case Fail::TotalizerNotProgrammed: return -25;
    case Fail::UnknownCommand: return -1;
    default: return 1; // refused by the printer: the status bytes tell why
    }
}

// Runs one entry: faults first, then the printer's logic, then the state is
// saved. Queries do not count towards an injected power cut.
template <typename Fn> int Run(bool command, Fn fn)
{
    // The session is opened before the port check, so a closed port returns -5 without running the
    // printer logic or committing.
    Session s(kName);
    Printer &p = s.P();
    if (!g_portOpen)
        return -5;
    const Fail pre = p.Precheck(true, command);
    if (pre == Fail::Offline || pre == Fail::Disconnected)
        return 0;
    // An injected fault is recorded and saved like a real outcome, then answers its configured
    // code, or 1 when that code is zero.
    if (pre == Fail::Injected) {
        p.Remember(pre);
        p.Commit();
        return p.F().failCode ? p.F().failCode : 1;
    }
    const Outcome o = fn(p);
    // The outcome is remembered before Commit so the saved state carries it; a save that fails
    // answers 0, as if the printer gave no answer.
    p.Remember(o.fail);
    if (!p.Commit())
        return 0;
    return CodeFor(o.fail);
}

// Same as Command but passes false as the command flag to Precheck.
template <typename Fn> int Query(Fn fn)
{
    return Run(false, [&](Printer &p) { return fn(p); });
}

template <typename Fn> int Command(Fn fn)
{
    return Run(true, fn);
}

// Discount and surcharge come as digits with implied cents ("00000150") or as
// an amount with a separator ("1,50").
bool ParseCents(const QString &t, qint64 *v)
{
    // Blank input is a valid zero, so an omitted discount or surcharge never fails the call.
    const QString s = t.trimmed();
    if (s.isEmpty()) {
        *v = 0;
        return true;
    }
    // A comma or dot selects ParseAmount; otherwise the text is read as digits by ParseDigits.
    if (s.contains(',') || s.contains('.'))
        return ParseAmount(s, v);
    return ParseDigits(s, v);
}

QDate ParseDay(const QString &t)
{
    // Separators are removed first, so "01/03/2025", "01-03-2025" and "01032025" all take the
    // eight-character path.
    const QString s = QString(t).remove('/').remove('-').remove('.').trimmed();
    if (s.size() == 6) {
        const QDate d = QDate::fromString(s, QStringLiteral("ddMMyy"));
        // Qt reads "yy" as 19yy, so a year before 2000 is moved a century on: "010325" gives
        // 1925-03-01, then 2025-03-01.
        return d.isValid() ? d.addYears(d.year() < 2000 ? 100 : 0) : d;
    }
    if (s.size() == 8)
        return QDate::fromString(s, QStringLiteral("ddMMyyyy"));
    // Any length other than 6 or 8 gives an invalid date, which the callers turn into -2.
    return QDate();
}

// Unlike Run, this checks neither the port flag nor commits; null pointers give -2 and a failed
// precheck zeroes all three bytes and answers 0.
int Status3(int *ack, int *st1, int *st2, bool fresh)
{
    if (!ack || !st1 || !st2)
        return -2;
    Session s(kName);
    Printer &p = s.P();
    if (p.Precheck(false) != Fail::None) {
        *ack = *st1 = *st2 = 0;
        return 0;
    }
    // fresh asks the printer for new status bytes; otherwise the bytes kept from the last command
    // are returned.
    const StatusBytes b = fresh ? p.Status(Fail::None) : p.Current();
    *ack = b.ack;
    *st1 = b.st1;
    *st2 = b.st2;
    return 1;
}

int Sell(const char *code, const char *desc, const char *rate, const char *price, const char *qty,
         const char *surcharge, const char *discount, const char *dept, const char *unit)
{
    // Any quantity, price, discount or surcharge that doesn't parse returns -2 before a session is
    // opened.
    qint64 q = 0, pr = 0, d = 0, a = 0;
    if (!ParseAmount(S(qty), &q, 3) || !ParseAmount(S(price), &pr) || !ParseCents(S(discount), &d)
        || !ParseCents(S(surcharge), &a))
        return -2;
    return Command([&](Printer &p) {
        // Description is cut to 29 characters and unit to 2 before they reach the printer.
        return p.SellItem(S(code), S(desc).left(29), S(rate), q, pr, d, a, S(unit).left(2));
    });
}

int StartClosing(const char *kind, const char *valueKind, const char *value)
{
    const QString k = S(kind).trimmed();
    const QString vk = S(valueKind).trimmed();
    qint64 v = 0;
    // compare returns 0 on a match, so this rejects a kind that is neither "d" nor "a" (any case)
    // and a value kind other than "$" or "%".
    if ((k.compare(QLatin1String("d"), Qt::CaseInsensitive) && k.compare(QLatin1String("a"), Qt::CaseInsensitive))
        || (vk != QLatin1String("$") && vk != QLatin1String("%")) || !ParseCents(S(value), &v))
        return -2;
    // A plain number means the amount itself ("0", "5"), not cents.
    if (!S(value).contains(',') && !S(value).contains('.'))
        v *= 100;
    return Command([&](Printer &p) {
        // true for a discount ("d"), false for a surcharge; the second flag is true for a
        // percentage.
        return p.StartClosing(k.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0, vk == QLatin1String("%"), v);
    });
}

int Pay(const char *form, const char *amount)
{
    qint64 v = 0;
    if (!ParseAmount(S(amount), &v))
        return -2;
    return Command([&](Printer &p) { return p.Pay(S(form), v); });
}

int NonFiscal(const char *totalizer, const char *amount, const char *form)
{
    qint64 v = 0;
    bool ok = false;
    // The totalizer is passed as an integer index; text that isn't a number returns -2.
    const int idx = S(totalizer).trimmed().toInt(&ok);
    if (!ok || !ParseAmount(S(amount), &v))
        return -2;
    return Command([&](Printer &p) { return p.NonFiscalReceipt(idx, v, S(form)); });
}

// "Dinheiro" and "Efectivo" both name the cash form, whatever it is called.
QString CashForm(const QString &form)
{
    // The names are compared after trimming and without case; an empty result is what Supply
    // receives for either name.
    const QString f = form.trimmed();
    if (f.compare(QLatin1String("Dinheiro"), Qt::CaseInsensitive) == 0
        || f.compare(QLatin1String("Efectivo"), Qt::CaseInsensitive) == 0)
        return QString();
    return f;
}

// Null buffer gives -2; otherwise the value read from the printer is written as size digits into
// the caller's buffer.
int ReadNumber(char *buffer, int size, qint64 (*get)(Printer &))
{
    if (!buffer)
        return -2;
    return Query([&](Printer &p) {
        Fill(buffer, size, ecf::Digits(get(p), size));
        return Outcome{};
    });
}

// Shared answer of every entry the simulator doesn't carry out.
int NotSupported() { return -1; }

} // namespace

// --- port and status ---------------------------------------------------------

BEMA_EXPORT int Bematech_FI_AbrePortaSerial()
{
    Session s(kName);
    // A port fault configured on the printer refuses the open and leaves g_portOpen unchanged.
    if (s.P().F().portFail)
        return -5;
    // A printer answers afresh once the port is open: the status bytes of
    // the last command of an earlier session are not this session's.
    s.P().S().lastStatus = StatusBytes{};
    s.P().Commit();
    g_portOpen = true;
    return 1;
}
BEMA_EXPORT int Bematech_FI_FechaPortaSerial()
{
    // Only the flag changes; nothing is saved, and later entries that check the port return -5
    // until it is opened again.
    g_portOpen = false;
    return 1;
}
BEMA_EXPORT int Bematech_FI_VerificaImpressoraLigada()
{
    Session s(kName);
    if (!g_portOpen)
        return -5;
    // Any precheck failure, not only the printer being off, answers -6.
    return s.P().Precheck(false) == Fail::None ? 1 : -6;
}
// Returns the bytes kept from the last command; the Estado entry below asks for fresh ones.
BEMA_EXPORT int Bematech_FI_RetornoImpressora(int *ack, int *st1, int *st2) { return Status3(ack, st1, st2, false); }
BEMA_EXPORT int Bematech_FI_VerificaEstadoImpressora(int *ack, int *st1, int *st2)
{
    return Status3(ack, st1, st2, true);
}
BEMA_EXPORT int Bematech_FI_StatusEstendidoMFD(int *status)
{
    if (!status)
        return -2;
    return Query([&](Printer &p) {
        // The document kind's ordinal picks the answer, so kinds 0 to 3 give 0, 1, 3 and 4; 2 is
        // never answered.
        static const int map[] = {0, 1, 3, 4};
        *status = map[int(p.S().doc.kind)];
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_FlagsFiscais(int *flags)
{
    if (!flags)
        return -2;
    return Query([&](Printer &p) {
        const State &s = p.S();
        // Bits add up: an open fiscal receipt past its item phase, with summer time on, gives 1 +
        // 2 + 4 = 7.
        int f = 0;
        if (s.doc.kind == DocKind::Fiscal)
            f |= 1;
        // Bit 2 is set only while a fiscal receipt is open and no longer taking items.
        if (s.doc.kind == DocKind::Fiscal && s.doc.phase != Phase::Items)
            f |= 2;
        if (s.summerTime)
            f |= 4;
        if (p.DayClosedToday())
            f |= 8;
        if (p.ZPending())
            f |= 16;
        // Bit 32 needs the last document to be fiscal and still cancellable.
        if (s.last.fiscal && s.last.cancellable)
            f |= 32;
        *flags = f;
        return Outcome{};
    });
}
// No session is opened: the only check is the port flag.
BEMA_EXPORT int Bematech_FI_IniciaModoTEF() { return g_portOpen ? 1 : -5; }
BEMA_EXPORT int Bematech_FI_FinalizaModoTEF() { return g_portOpen ? 1 : -5; }

// --- identity, clock and counters ----------------------------------------------

BEMA_EXPORT int Bematech_FI_DataMovimento(char *date)
{
    if (!date)
        return -2;
    return Query([&](Printer &p) {
        // Six characters, as given by the printer's MovementDate.
        Fill(date, 6, p.MovementDate());
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_DataHoraImpressora(char *date, char *time)
{
    if (!date || !time)
        return -2;
    return Query([&](Printer &p) {
        // The printer's own clock, which may differ from the host's, gives both date and time.
        const QDateTime now = p.Now();
        Fill(date, 6, now.toString(QStringLiteral("ddMMyy")));
        Fill(time, 6, now.toString(QStringLiteral("hhmmss")));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_NumeroCaixa(char *number)
{
    if (!number)
        return -2;
    return Query([&](Printer &p) {
        // Zeros are added on the left, so till "7" becomes "0007".
        Fill(number, 4, p.S().ecfNumber.rightJustified(4, '0'));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_NumeroSerie(char *serial)
{
    if (!serial)
        return -2;
    return Query([&](Printer &p) {
        // Cut or padded with blanks to exactly 15 characters; the MFD entry below uses 20.
        Fill(serial, 15, p.S().serial.left(15).leftJustified(15));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_NumeroSerieMFD(char *serial)
{
    if (!serial)
        return -2;
    return Query([&](Printer &p) {
        Fill(serial, 20, p.S().serial.left(20).leftJustified(20));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_NumeroCupom(char *coo)
{
    // The counter readers share ReadNumber; each passes its buffer width, 4, 6, 14 or 18 digits.
    return ReadNumber(coo, 6, [](Printer &p) -> qint64 { return p.S().coo; });
}
BEMA_EXPORT int Bematech_FI_ContadorCupomFiscalMFD(char *v)
{
    return ReadNumber(v, 6, [](Printer &p) -> qint64 { return p.S().ccf; });
}
BEMA_EXPORT int Bematech_FI_NumeroOperacoesNaoFiscais(char *v)
{
    return ReadNumber(v, 6, [](Printer &p) -> qint64 { return p.S().gnf; });
}
BEMA_EXPORT int Bematech_FI_NumeroIntervencoes(char *v)
{
    return ReadNumber(v, 4, [](Printer &p) -> qint64 { return p.S().cro; });
}
BEMA_EXPORT int Bematech_FI_NumeroReducoes(char *v)
{
    return ReadNumber(v, 4, [](Printer &p) -> qint64 { return p.S().crz; });
}
BEMA_EXPORT int Bematech_FI_NumeroSubstituicoesProprietario(char *v)
{
    return ReadNumber(v, 4, [](Printer &p) -> qint64 { return p.S().ownerSubstitutions; });
}
BEMA_EXPORT int Bematech_FI_ContadorRelatoriosGerenciaisMFD(char *v)
{
    return ReadNumber(v, 6, [](Printer &p) -> qint64 { return p.S().grg; });
}
BEMA_EXPORT int Bematech_FI_ContadorComprovantesCreditoMFD(char *v)
{
    return ReadNumber(v, 6, [](Printer &p) -> qint64 { return p.S().cdc; });
}
BEMA_EXPORT int Bematech_FI_NumeroCuponsCancelados(char *v)
{
    return ReadNumber(v, 4, [](Printer &p) -> qint64 { return p.S().day.cancelledReceipts; });
}
BEMA_EXPORT int Bematech_FI_GrandeTotal(char *v)
{
    return ReadNumber(v, 18, [](Printer &p) -> qint64 { return p.S().grandTotal; });
}
BEMA_EXPORT int Bematech_FI_VendaBruta(char *v)
{
    return ReadNumber(v, 18, [](Printer &p) -> qint64 { return p.S().day.gross; });
}
BEMA_EXPORT int Bematech_FI_Cancelamentos(char *v)
{
    return ReadNumber(v, 14, [](Printer &p) -> qint64 { return p.S().day.cancellations; });
}
BEMA_EXPORT int Bematech_FI_Descontos(char *v)
{
    return ReadNumber(v, 14, [](Printer &p) -> qint64 { return p.S().day.discounts; });
}
BEMA_EXPORT int Bematech_FI_Acrescimos(char *v)
{
    return ReadNumber(v, 14, [](Printer &p) -> qint64 { return p.S().day.surcharges; });
}
BEMA_EXPORT int Bematech_FI_InicioFimCOOsMFD(char *first, char *last)
{
    if (!first || !last)
        return -2;
    return Query([&](Printer &p) {
        // The first COO of the day and the current COO bound the day's documents.
        Fill(first, 6, ecf::Digits(p.S().day.firstCoo, 6));
        Fill(last, 6, ecf::Digits(p.S().coo, 6));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional(char *user, char *firmware, char *mf)
{
    if (!user || !firmware || !mf)
        return -2;
    return Query([&](Printer &p) {
        // This format is 19 characters, fitting the 20-byte buffers; an unset date time gives an
        // empty string.
        const QString f = QStringLiteral("dd/MM/yyyy hh:mm:ss");
        Fill(user, 20, p.S().userRecordedAt.toString(f));
        Fill(firmware, 20, p.S().firmwareRecordedAt.toString(f));
        Fill(mf, 5, p.S().mfAdditional);
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_MarcaModeloTipoImpressoraMFD(char *brand, char *model, char *type)
{
    if (!brand || !model || !type)
        return -2;
    return Query([&](Printer &p) {
        Fill(brand, 15, p.S().brand.left(15).leftJustified(15));
        Fill(model, 20, p.S().model.left(20).leftJustified(20));
        Fill(type, 7, p.S().type.left(7).leftJustified(7));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VersaoFirmwareMFD(char *v)
{
    if (!v)
        return -2;
    return Query([&](Printer &p) {
        // Cut to 6 characters without blank padding.
        Fill(v, 6, p.S().firmware.left(6));
        return Outcome{};
    });
}

// --- lists ------------------------------------------------------------------------

BEMA_EXPORT int Bematech_FI_RetornoAliquotas(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        Fill(list, 79, p.RateList());
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VerificaAliquotasIss(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        Fill(list, 79, p.IssRateList());
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VerificaTotalizadoresNaoFiscais(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        QStringList names;
        // Each name is cut or padded to 19, so nine names and eight commas fill the 179 bytes
        // exactly.
        for (const Totalizer &t : p.S().totalizers)
            names << t.name.left(19).leftJustified(19);
        Fill(list, 179, names.join(','));
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VerificaFormasPagamento(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        QString out;
        for (const PaymentForm &f : p.S().forms)
            out += f.name.left(16).leftJustified(16) + ecf::Digits(f.day, 20) + ecf::Digits(f.lastReceipt, 20)
                   + (f.linked ? '1' : '0') + ',';
        Fill(list, 3016, out);
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VerificaRecebimentoNaoFiscal(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        QString out;
        for (const Totalizer &t : p.S().totalizers)
            out += ecf::Digits(t.count, 4) + ecf::Digits(t.day, 20) + t.name.left(19).leftJustified(19) + ',';
        Fill(list, 2200, out);
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VerificaRecebimentoNaoFiscalMFD(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        // All zeros except two fields; QString indexes from 0, so 971 and 1005 are positions 972
        // and 1006 counted from 1.
        QString out(1077, '0');
        out.replace(971, 14, ecf::Digits(p.S().day.withdrawals, 14));
        out.replace(1005, 14, ecf::Digits(p.S().day.supplies, 14));
        Fill(list, 1077, out);
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_VerificaTotalizadoresParciais(char *list)
{
    if (!list)
        return -2;
    return Query([&](Printer &p) {
        const DayTotals &d = p.S().day;
        QStringList parts;
        // The rate bases are put side by side with no separator between them; each of the six
        // totals after them gets a leading comma.
        for (qint64 b : d.rateBase)
            parts << ecf::Digits(b, 14);
        QString out = parts.join(QString());
        for (qint64 v : {d.exempt, d.notLevied, d.substitution, d.cancellations, d.discounts, d.surcharges})
            out += ',' + ecf::Digits(v, 14);
        Fill(list, 445, out);
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_DadosUltimaReducaoMFD(char *data)
{
    if (!data)
        return -2;
    return Query([&](Printer &p) {
        ZRecord z;
        // With an empty fiscal memory a default ZRecord is formatted, and its invalid dates print
        // as "000000".
        if (!p.S().fiscalMemory.isEmpty())
            z = p.S().fiscalMemory.last();
        QStringList f{ecf::Digits(z.crz, 4),
                      ecf::Digits(z.coo, 6),
                      ecf::Digits(z.cro, 4),
                      z.movementDate.isValid() ? z.movementDate.toString(QStringLiteral("ddMMyy")) : QStringLiteral("000000"),
                      z.madeAt.isValid() ? z.madeAt.toString(QStringLiteral("ddMMyy")) : QStringLiteral("000000"),
                      z.madeAt.isValid() ? z.madeAt.toString(QStringLiteral("hhmmss")) : QStringLiteral("000000"),
                      ecf::Digits(z.grandTotal, 18),
                      ecf::Digits(z.day.gross, 14),
                      ecf::Digits(z.day.cancellations, 14),
                      ecf::Digits(z.day.discounts, 14),
                      ecf::Digits(z.day.surcharges, 14)};
        for (qint64 b : z.day.rateBase)
            f << ecf::Digits(b, 14);
        f << ecf::Digits(z.day.exempt, 14) << ecf::Digits(z.day.notLevied, 14) << ecf::Digits(z.day.substitution, 14);
        // Always 16 rate fields; positions past the programmed rates are written as 0.
        for (int i = 0; i < 16; ++i)
            f << ecf::Digits(i < z.rates.size() ? z.rates[i].value : 0, 4);
        Fill(data, 1278, f.join(','));
        return Outcome{};
    });
}

// --- programming ----------------------------------------------------------------

BEMA_EXPORT int Bematech_FI_ProgramaFormaPagamentoMFD(const char *form, const char *linked)
{
    // The form allows a linked voucher only when the flag is exactly "1" after trimming.
    return Command([&](Printer &p) { return p.ProgramForm(S(form), S(linked).trimmed() == QLatin1String("1")); });
}
BEMA_EXPORT int Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms(int index, const char *name)
{
    return Command([&](Printer &p) { return p.NameTotalizer(index, S(name)); });
}
BEMA_EXPORT int Bematech_FI_ProgramaHorarioVerao()
{
    return Command([](Printer &p) { return p.ToggleSummerTime(); });
}

// --- fiscal receipt ----------------------------------------------------------------

BEMA_EXPORT int Bematech_FI_AbreCupom(const char *id)
{
    return Command([&](Printer &p) { return p.OpenReceipt(S(id)); });
}
BEMA_EXPORT int Bematech_FI_AbreCupomMFD(const char *id, const char *name, const char *address)
{
    return Command([&](Printer &p) { return p.OpenReceipt(S(id), S(name), S(address)); });
}
BEMA_EXPORT int Bematech_FI_VendeItem() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_VendeItemDepartamento(const char *code, const char *desc, const char *rate,
                                                  const char *price, const char *qty, const char *surcharge,
                                                  const char *discount, const char *dept, const char *unit)
{
    return Sell(code, desc, rate, price, qty, surcharge, discount, dept, unit);
}
BEMA_EXPORT int Bematech_FI_AumentaDescricaoItem(const char *text)
{
    return Command([&](Printer &p) {
        // Stored in the printer state and saved by Command's commit; the entry answers from an
        // empty Outcome.
        p.S().pendingDescription = S(text).trimmed();
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_CancelaItemGenerico(const char *item)
{
    bool ok = false;
    const int n = S(item).trimmed().toInt(&ok);
    // Item numbers start at 1; 0 is kept for CancelaItemAnterior, which passes it to cancel the
    // last item.
    if (!ok || n < 1)
        return -2;
    return Command([&](Printer &p) { return p.CancelItem(n); });
}
BEMA_EXPORT int Bematech_FI_CancelaItemAnterior()
{
    return Command([](Printer &p) { return p.CancelItem(0); });
}
BEMA_EXPORT int Bematech_FI_CancelaCupom()
{
    return Command([](Printer &p) { return p.CancelReceipt(); });
}
BEMA_EXPORT int Bematech_FI_IniciaFechamentoCupom(const char *kind, const char *valueKind, const char *value)
{
    return StartClosing(kind, valueKind, value);
}
BEMA_EXPORT int Bematech_FI_EfetuaFormaPagamento(const char *form, const char *amount) { return Pay(form, amount); }
BEMA_EXPORT int Bematech_FI_TerminaFechamentoCupom(const char *message)
{
    return Command([&](Printer &p) { return p.FinishReceipt(S(message)); });
}

// --- non-fiscal documents ---------------------------------------------------------

BEMA_EXPORT int Bematech_FI_RecebimentoNaoFiscal(const char *totalizer, const char *amount, const char *form)
{
    return NonFiscal(totalizer, amount, form);
}
BEMA_EXPORT int Bematech_FI_Suprimento(const char *amount, const char *form)
{
    qint64 v = 0;
    if (!ParseAmount(S(amount), &v))
        return -2;
    // Cash under either name reaches the printer as an empty form.
    return Command([&](Printer &p) { return p.Supply(v, CashForm(S(form))); });
}
BEMA_EXPORT int Bematech_FI_Sangria(const char *amount)
{
    qint64 v = 0;
    if (!ParseAmount(S(amount), &v))
        return -2;
    // A withdrawal always goes with an empty form.
    return Command([&](Printer &p) { return p.Withdrawal(v, QString()); });
}
BEMA_EXPORT int Bematech_FI_AbreComprovanteNaoFiscalVinculado(const char *form, const char *, const char *)
{
    // Only the form is used; the second and third parameters are ignored.
    return Command([&](Printer &p) { return p.OpenLinked(S(form)); });
}
BEMA_EXPORT int Bematech_FI_UsaComprovanteNaoFiscalVinculado(const char *text)
{
    return Command([&](Printer &p) { return p.PrintLines(S(text)); });
}
BEMA_EXPORT int Bematech_FI_FechaComprovanteNaoFiscalVinculado()
{
    return Command([](Printer &p) { return p.CloseLinked(); });
}
BEMA_EXPORT int Bematech_FI_RelatorioGerencial(const char *text)
{
    return Command([&](Printer &p) { return p.ReportLines(S(text)); });
}
BEMA_EXPORT int Bematech_FI_FechaRelatorioGerencial()
{
    return Command([](Printer &p) { return p.CloseReport(); });
}

// --- readings -----------------------------------------------------------------------

BEMA_EXPORT int Bematech_FI_LeituraX()
{
    return Command([](Printer &p) { return p.XReading(); });
}
BEMA_EXPORT int Bematech_FI_LeituraXSerial()
{
    // The reading goes to "Retorno.txt" in the printer's folder instead of paper.
    return Query([](Printer &p) {
        QFile f(Printer::Folder() + QStringLiteral("Retorno.txt"));
        // Truncate replaces the reading of any earlier call.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Outcome{Fail::NotAllowed, {}};
        // Written as Latin-1 with a CRLF after the text.
        f.write(p.XReportText().toLatin1() + "\r\n");
        return Outcome{};
    });
}
BEMA_EXPORT int Bematech_FI_ReducaoZ(const char *, const char *)
{
    // The printer closes the day with its own date and time.
    return Command([](Printer &p) { return p.ZReduction(); });
}
static int MemoryByDate(const char *start, const char *end)
{
    // Both ends must give a valid date (ddmmyy or ddmmyyyy, separators allowed) or the call
    // returns -2.
    const QDate a = ParseDay(S(start)), b = ParseDay(S(end));
    if (!a.isValid() || !b.isValid())
        return -2;
    return Command([&](Printer &p) { return p.FiscalMemoryByDate(a, b); });
}
static int MemoryByZ(const char *start, const char *end)
{
    bool ok1 = false, ok2 = false;
    // Both Z numbers must parse as integers; their order and range are left to FiscalMemoryByZ.
    const int a = S(start).trimmed().toInt(&ok1), b = S(end).trimmed().toInt(&ok2);
    if (!ok1 || !ok2)
        return -2;
    return Command([&](Printer &p) { return p.FiscalMemoryByZ(a, b); });
}
BEMA_EXPORT int Bematech_FI_LeituraMemoriaFiscalData(const char *s, const char *e) { return MemoryByDate(s, e); }
BEMA_EXPORT int Bematech_FI_LeituraMemoriaFiscalReducao(const char *s, const char *e) { return MemoryByZ(s, e); }
// The MFD variants ignore their third parameter and share the plain readings.
BEMA_EXPORT int Bematech_FI_LeituraMemoriaFiscalDataMFD(const char *s, const char *e, const char *)
{
    return MemoryByDate(s, e);
}
BEMA_EXPORT int Bematech_FI_LeituraMemoriaFiscalReducaoMFD(const char *s, const char *e, const char *)
{
    return MemoryByZ(s, e);
}

// --- devices ----------------------------------------------------------------------------

BEMA_EXPORT int Bematech_FI_AcionaGaveta()
{
    return Command([](Printer &p) { return p.OpenDrawer(); });
}
BEMA_EXPORT int Bematech_FI_VerificaEstadoGaveta(int *state)
{
    if (!state)
        return -2;
    return Query([&](Printer &p) {
        *state = p.DrawerOpen() ? 1 : 0;
        return Outcome{};
    });
}
// The cut mode argument is ignored.
BEMA_EXPORT int Bematech_FI_AcionaGuilhotinaMFD(int)
{
    return Command([](Printer &p) { return p.Cut(); });
}

// Defines one exported entry per barcode kind, each passing its kind name and the code to
// PrintBarcode.
#define BEMA_BARCODE(Entry, Kind)                                                                             \
    BEMA_EXPORT int Entry(const char *code)                                                                   \
    {                                                                                                          \
        return Command([&](Printer &p) { return p.PrintBarcode(QStringLiteral(Kind), S(code)); });            \
    }
BEMA_BARCODE(Bematech_FI_CodigoBarrasCODABARMFD, "CODABAR")
BEMA_BARCODE(Bematech_FI_CodigoBarrasCODE128MFD, "CODE128")
BEMA_BARCODE(Bematech_FI_CodigoBarrasCODE39MFD, "CODE39")
BEMA_BARCODE(Bematech_FI_CodigoBarrasCODE93MFD, "CODE93")
BEMA_BARCODE(Bematech_FI_CodigoBarrasEAN13MFD, "EAN13")
BEMA_BARCODE(Bematech_FI_CodigoBarrasEAN8MFD, "EAN8")
BEMA_BARCODE(Bematech_FI_CodigoBarrasISBNMFD, "ISBN")
BEMA_BARCODE(Bematech_FI_CodigoBarrasITFMFD, "ITF")
BEMA_BARCODE(Bematech_FI_CodigoBarrasMSIMFD, "MSI")
BEMA_BARCODE(Bematech_FI_CodigoBarrasPLESSEYMFD, "PLESSEY")
BEMA_BARCODE(Bematech_FI_CodigoBarrasUPCAMFD, "UPCA")
BEMA_BARCODE(Bematech_FI_CodigoBarrasUPCEMFD, "UPCE")
BEMA_EXPORT int Bematech_FI_CodigoBarrasPDF417MFD(int, int, int, int, const char *code)
{
    return Command([&](Printer &p) { return p.PrintBarcode(QStringLiteral("PDF417"), S(code)); });
}

// Entries whose work belongs to later features of the simulator.
BEMA_EXPORT int Bematech_FI_LeArquivoRetorno() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_DadosUltimaReducao() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_DadosSintegra() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_MapaResumo() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_LeituraMemoriaFiscalSerialDataMFD() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_DownloadMFD() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_FormatoDadosMFD() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_GeraRegistrosCAT52MFDEx() { return NotSupported(); }

// --- Spanish entries ------------------------------------------------------------------

BEMA_EXPORT int Bematech_FI_AbrePuertaSerial() { return Bematech_FI_AbrePortaSerial(); }
BEMA_EXPORT int Bematech_FI_CierraPuertaSerial() { return Bematech_FI_FechaPortaSerial(); }
BEMA_EXPORT int Bematech_FI_VerificaImpresoraPrendida() { return Bematech_FI_VerificaImpressoraLigada(); }
BEMA_EXPORT int Bematech_FI_RetornoImpresora(int *a, int *b, int *c) { return Status3(a, b, c, false); }
BEMA_EXPORT int Bematech_FI_VerificaEstadoImpresora(int *a, int *b, int *c) { return Status3(a, b, c, true); }
BEMA_EXPORT int Bematech_FI_FlagsFiscales(int *flags) { return Bematech_FI_FlagsFiscais(flags); }
BEMA_EXPORT int Bematech_FI_ProgramaHorarioDeVerano() { return Bematech_FI_ProgramaHorarioVerao(); }
BEMA_EXPORT int Bematech_FI_FechaMovimiento(char *d) { return Bematech_FI_DataMovimento(d); }
BEMA_EXPORT int Bematech_FI_FechaHoraImpresora(char *d, char *t) { return Bematech_FI_DataHoraImpressora(d, t); }
BEMA_EXPORT int Bematech_FI_NumeroCaja(char *n) { return Bematech_FI_NumeroCaixa(n); }
BEMA_EXPORT int Bematech_FI_NumeroCupon(char *n) { return Bematech_FI_NumeroCupom(n); }
BEMA_EXPORT int Bematech_FI_GranTotal(char *v) { return Bematech_FI_GrandeTotal(v); }
BEMA_EXPORT int Bematech_FI_RetornoAlicuotas(char *l) { return Bematech_FI_RetornoAliquotas(l); }
BEMA_EXPORT int Bematech_FI_VerificaAlicuotasIss(char *l) { return Bematech_FI_VerificaAliquotasIss(l); }
BEMA_EXPORT int Bematech_FI_VerificaTotalizadoresNoFiscales(char *l)
{
    return Bematech_FI_VerificaTotalizadoresNaoFiscais(l);
}
BEMA_EXPORT int Bematech_FI_VerificaFormasPago(char *l) { return Bematech_FI_VerificaFormasPagamento(l); }
// Unlike AbreCupomMFD, no address is passed.
BEMA_EXPORT int Bematech_FI_AbreComprobanteDeVenta(const char *id, const char *name)
{
    return Command([&](Printer &p) { return p.OpenReceipt(S(id), S(name)); });
}
BEMA_EXPORT int Bematech_FI_VendeArticuloDepartamento(const char *code, const char *desc, const char *rate,
                                                      const char *price, const char *qty, const char *surcharge,
                                                      const char *discount, const char *dept, const char *unit)
{
    return Sell(code, desc, rate, price, qty, surcharge, discount, dept, unit);
}
BEMA_EXPORT int Bematech_FI_AnulaArticuloGenerico(const char *item) { return Bematech_FI_CancelaItemGenerico(item); }
BEMA_EXPORT int Bematech_FI_AnulaArticuloAnterior() { return Bematech_FI_CancelaItemAnterior(); }
BEMA_EXPORT int Bematech_FI_AnulaCupon() { return Bematech_FI_CancelaCupom(); }
BEMA_EXPORT int Bematech_FI_IniciaCierreCupon(const char *k, const char *vk, const char *v)
{
    return StartClosing(k, vk, v);
}
BEMA_EXPORT int Bematech_FI_EfectuaFormaPago(const char *form, const char *amount) { return Pay(form, amount); }
BEMA_EXPORT int Bematech_FI_FinalizarCierreCupon(const char *m) { return Bematech_FI_TerminaFechamentoCupom(m); }
BEMA_EXPORT int Bematech_FI_RecibimientoNoFiscal(const char *t, const char *a, const char *f)
{
    return NonFiscal(t, a, f);
}
BEMA_EXPORT int Bematech_FI_Provision(const char *amount, const char *form)
{
    return Bematech_FI_Suprimento(amount, form);
}
BEMA_EXPORT int Bematech_FI_AbreComprobanteNoFiscalVinculado(const char *form, const char *v, const char *c)
{
    return Bematech_FI_AbreComprovanteNaoFiscalVinculado(form, v, c);
}
BEMA_EXPORT int Bematech_FI_ImprimeComprobanteNoFiscalVinculado(const char *t)
{
    return Bematech_FI_UsaComprovanteNaoFiscalVinculado(t);
}
BEMA_EXPORT int Bematech_FI_CierraComprobanteNoFiscalVinculado()
{
    return Bematech_FI_FechaComprovanteNaoFiscalVinculado();
}
BEMA_EXPORT int Bematech_FI_InformeGerencial(const char *t) { return Bematech_FI_RelatorioGerencial(t); }
BEMA_EXPORT int Bematech_FI_CierraInformeGerencial() { return Bematech_FI_FechaRelatorioGerencial(); }
BEMA_EXPORT int Bematech_FI_LecturaX() { return Bematech_FI_LeituraX(); }
BEMA_EXPORT int Bematech_FI_LecturaXSerial() { return Bematech_FI_LeituraXSerial(); }
BEMA_EXPORT int Bematech_FI_ReduccionZ(const char *d, const char *t) { return Bematech_FI_ReducaoZ(d, t); }
BEMA_EXPORT int Bematech_FI_DatosUltimaReduccion() { return NotSupported(); }
BEMA_EXPORT int Bematech_FI_LecturaMemoriaFiscalFecha(const char *s, const char *e) { return MemoryByDate(s, e); }
BEMA_EXPORT int Bematech_FI_LecturaMemoriaFiscalReduccion(const char *s, const char *e) { return MemoryByZ(s, e); }
BEMA_EXPORT int Bematech_FI_AccionaGaveta() { return Bematech_FI_AcionaGaveta(); }

// --- simulator control (not a vendor entry) ----------------------------------------------

// Runs a support command ("paper out", "clock 2025-03-01T10:00:00", "summary",
// see ecf::Printer::Control) on this library's printer; the answer, if any,
// goes to `answer`. Returns 1 when the command was understood.
BEMA_EXPORT int EcfSim_Control(const char *command, char *answer, int answerSize)
{
    // Runs outside Run, so neither the port flag nor any fault check applies here.
    return ControlEntry(kName, command, answer, answerSize);
}
