// Virtual fiscal printer (ECF) shared by the simulated vendor libraries.
//
// One printer per name ("BemaFI32", "Mp20fi32", ...) lives in a state folder:
//   <name>.json    the whole fiscal state, rewritten atomically after every
//                  command, so a till that dies (or a power cut) mid-receipt
//                  finds the printer as it was, receipt still open;
//   <name>.paper.txt  the paper roll, every printed line, readable;
//   <name>.mfd.txt    the detail tape (every document), cut back to the last
//                  committed command when the state is loaded;
//   <name>.faults  injected faults, "key=value" lines (see Faults).
// The folder is POS_ECF_DIR, else the "ecf" folder beside the library.
//
// Money is held in cents, quantities in thousandths, rates in hundredths of a
// percent. A family library translates its entries into the operations of
// Printer and maps an Outcome into its own return codes and status bytes.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace ecf {

// Why a command was not carried out. Each family maps these to its codes.
enum class Fail {
    None,
    Offline,          // printer switched off (no answer)
    Disconnected,     // cable out (nothing sent)
    PaperOut,
    NotAllowed,       // wrong document state for the command
    ZPending,         // the day has turned: only the Z reduction is accepted
    DayClosed,        // the Z of today was made: no documents until tomorrow
    BadParameter,
    RateNotProgrammed,
    RatesFull,
    FormNotProgrammed,
    TotalizerNotProgrammed,
    CancelNotAllowed,
    UnknownCommand,
    MemoryFull,
    Injected,         // refused by an injected fault
};

struct Outcome {
    Fail fail = Fail::None;
    QString reply; // answer text of queries
    bool Ok() const { return fail == Fail::None; }
};

// Status bytes as the printer reports them after a command.
struct StatusBytes {
    int ack = 6; // 6 ACK, 21 NAK
    int st1 = 0;
    int st2 = 0;
};

enum : int {
    ST1_PaperOut = 128, ST1_PaperLow = 64, ST1_Clock = 32, ST1_Error = 16,
    ST1_Syntax = 8, ST1_Unknown = 4, ST1_ReceiptOpen = 2, ST1_ParamCount = 1,
    ST2_ParamType = 128, ST2_MemoryFull = 64, ST2_Ram = 32, ST2_RateNotProg = 16,
    ST2_RatesFull = 8, ST2_CancelNotAllowed = 4, ST2_OwnerNotProg = 2, ST2_NotExecuted = 1,
};

// Injected faults, read before every command from <name>.faults and from
// POS_ECF_FAULTS ("key=value;key=value", applied on top):
//   power=off       printer switched off: no answer to anything
//   cable=off       disconnected: nothing reaches the printer
//   port=fail       the serial port cannot be opened
//   paper=low|out   paper near its end / out
//   fail=<code>     every command answered with this library code, not done
//   status=<st1>,<st2>  every command not done, these status bytes reported
//   nak=1           every command answered NAK
//   delay_ms=<n>    each answer takes n milliseconds
//   powercut_after=<n>  the n-th command from now is done and then the power
//                   goes (power=off is written); "power on" brings it back
struct Faults {
    bool powerOff = false;
    bool cableOff = false;
    bool portFail = false;
    bool paperLow = false;
    bool paperOut = false;
    int failCode = 0; // 0: none
    int statusSt1 = 0, statusSt2 = 0;
    bool statusFault = false;
    bool nak = false;
    int delayMs = 0;
    int powercutAfter = 0;
};

struct Rate {
    int value = 0;      // hundredths of a percent (1800 = 18.00%)
    bool iss = false;   // service tax (ISS) instead of ICMS
};

struct PaymentForm {
    QString name;       // up to 16 characters
    bool linked = true; // may carry a linked voucher
    qint64 day = 0;     // amount of the day
    qint64 lastReceipt = 0;
};

struct Totalizer {
    QString name;       // up to 19 characters
    int count = 0;
    qint64 day = 0;
};

struct Item {
    int seq = 0;
    QString code, description, rate, unit;
    qint64 quantity = 0;  // thousandths
    qint64 price = 0;     // cents
    qint64 discount = 0;  // cents
    qint64 surcharge = 0; // cents
    qint64 total = 0;     // quantity x price, truncated, + surcharge - discount
    bool cancelled = false;
};

struct Payment {
    int form = 0; // index into paymentForms
    qint64 amount = 0;
};

enum class DocKind { None, Fiscal, Linked, Report };
enum class Phase { Items, Closing, Paid };

struct Document {
    DocKind kind = DocKind::None;
    int coo = 0;
    Phase phase = Phase::Items;
    QList<Item> items;
    qint64 discount = 0;  // on the subtotal
    qint64 surcharge = 0; // on the subtotal
    QList<Payment> payments;
    QString linkedForm;
    QString consumerId, consumerName, consumerAddress;
};

// The last finished receipt, for a cancel after the close and for linked
// vouchers, which follow the receipt whose payment they document.
struct LastReceipt {
    int coo = 0;
    bool fiscal = false;
    bool cancellable = false;
    qint64 total = 0;
    QList<Item> items;
    qint64 discount = 0, surcharge = 0;
    QStringList voucherForms; // payment forms that may still get a voucher
};

// Totals of the fiscal day; zeroed by the Z reduction.
struct DayTotals {
    qint64 gross = 0;          // every registered sale, cancelled ones too
    qint64 cancellations = 0;
    qint64 discounts = 0;
    qint64 surcharges = 0;
    std::array<qint64, 16> rateBase{}; // net taxable base per rate position
    qint64 exempt = 0, notLevied = 0, substitution = 0; // "II", "NN", "FF"
    qint64 withdrawals = 0, supplies = 0;
    int withdrawalCount = 0, supplyCount = 0;
    int firstCoo = 0;
    int cancelledReceipts = 0;
    qint64 change = 0;
};

struct ZRecord {
    int crz = 0, coo = 0, cro = 0, gnf = 0, ccf = 0, cancelledReceipts = 0, firstCoo = 0;
    QDate movementDate;
    QDateTime madeAt;
    qint64 grandTotal = 0;
    DayTotals day;
    QList<Rate> rates;
    QList<PaymentForm> forms;
    QList<Totalizer> totalizers;
    qint64 Net() const { return day.gross - day.cancellations - day.discounts; }
};

struct State {
    // identity
    QString serial = QStringLiteral("BE050975610000012345");
    QString ecfNumber = QStringLiteral("0001");
    QString brand = QStringLiteral("BEMATECH");
    QString model = QStringLiteral("MP-4000 TH FI");
    QString type = QStringLiteral("ECF-IF");
    QString firmware = QStringLiteral("010300");
    QString mfAdditional = QStringLiteral(" ");
    int ownerSubstitutions = 1;
    QDateTime userRecordedAt, firmwareRecordedAt;

    qint64 clockOffset = 0; // seconds added to the computer clock
    bool summerTime = false;

    // counters
    int coo = 0, gnf = 0, cro = 1, crz = 0, ccf = 0, grg = 0, cdc = 0, clx = 0, cfc = 0;
    qint64 grandTotal = 0;

    QList<Rate> rates;
    QList<PaymentForm> forms;
    QList<Totalizer> totalizers;

    QDate movementDate;  // null: no movement since the last Z
    QDate closedDate;    // movement date closed by the last Z
    DayTotals day;

    Document doc;
    LastReceipt last;
    QString pendingDescription; // extra item text for the next item

    QDateTime drawerOpenedAt;
    bool drawerStuck = false;

    QList<ZRecord> fiscalMemory;
    qint64 tapeSize = 0;
    StatusBytes lastStatus;
};

// Turns "12,50", "12.50", " 12.5 " into cents; false on a bad text.
bool ParseAmount(const QString &text, qint64 *cents, int decimals = 2);
// Fixed-width digits with implied decimals ("00001250" -> 1250).
bool ParseDigits(const QString &text, qint64 *value);
QString Digits(qint64 value, int width);          // zero-padded, no sign
QString Money(qint64 cents);                      // "1234,56"

class Printer
{
public:
    // `name` picks the files in the state folder.
    explicit Printer(const QString &name);

    static QString Folder();
    static void SetFolder(const QString &folder); // empty: back to the default
    QString Name() const { return m_name; }
    QString StatePath() const;
    QString PaperPath() const;
    QString TapePath() const;
    QString FaultsPath() const;

    // Loads state and faults. Every command runs between Begin and Commit.
    void Begin();
    // Saves the state atomically and counts a pending power cut down; false
    // when the power went with this command (its answer never comes).
    bool Commit();

    State &S() { return m_state; }
    const Faults &F() const { return m_faults; }

    // Fault that stops a command before it reaches the printer's logic
    // (power, cable, injected refusal, delay is slept here).
    Fail Precheck(bool isCommand, bool countsForCut = true);
    // Status bytes after the command, including standing conditions.
    StatusBytes Status(Fail fail) const;
    void Remember(Fail fail) { m_state.lastStatus = Status(fail); }
    // The status of the last command with today's paper and document state.
    StatusBytes Current() const;

    QDateTime Now() const;
    bool ZPending() const;
    bool DayClosedToday() const;

    // --- commands ---
    Outcome OpenReceipt(const QString &id = {}, const QString &name = {}, const QString &address = {});
    Outcome SellItem(const QString &code, const QString &description, const QString &rate, qint64 quantity,
                     qint64 price, qint64 discount, qint64 surcharge, const QString &unit);
    Outcome CancelItem(int seq); // 0: the last item
    Outcome CancelReceipt();
    Outcome StartClosing(bool discount, bool percent, qint64 value);
    Outcome Pay(const QString &form, qint64 amount);
    Outcome PayByIndex(int index, qint64 amount); // 1-based
    Outcome FinishReceipt(const QString &message);
    Outcome NonFiscalReceipt(int totalizer, qint64 amount, const QString &form); // 1-based totalizer
    Outcome Withdrawal(qint64 amount, const QString &form);
    Outcome Supply(qint64 amount, const QString &form);
    Outcome OpenLinked(const QString &form);
    Outcome PrintLines(const QString &text); // into an open voucher or report
    Outcome CloseLinked();
    Outcome ReportLines(const QString &text); // opens a management report when none is open
    Outcome CloseReport();
    Outcome XReading();
    Outcome ZReduction();
    Outcome FiscalMemoryByDate(const QDate &from, const QDate &to);
    Outcome FiscalMemoryByZ(int from, int to);
    Outcome OpenDrawer();
    bool DrawerOpen() const;
    Outcome ProgramForm(const QString &name, bool linked, int *index = nullptr);
    Outcome NameTotalizer(int index, const QString &name);
    Outcome ToggleSummerTime();
    Outcome Cut();
    Outcome PrintBarcode(const QString &kind, const QString &code);

    // --- queries used by several families ---
    QString MovementDate() const;  // "ddmmyy", "000000" before any movement
    QString RateList() const;      // 16 x "nnnn" joined by ","
    QString IssRateList() const;   // same slots, ISS rates only, "0000" elsewhere
    QString XReportText() const;
    int FormIndex(const QString &name) const; // -1 when absent
    qint64 Subtotal() const;

    // Operator/support actions (control entry and tool).
    bool Control(const QString &command, QString *answer);
    void SetFault(const QString &key, const QString &value); // empty value removes
    QString Summary() const;

    // Appends printed lines to the paper roll and the detail tape.
    void Print(const QStringList &lines);

private:
    Outcome CashMovement(qint64 amount, const QString &form, bool supply);
    QString Header(const QString &title) const;
    void OpenMovement();
    Fail DocumentGate() const; // paper, day state, idle
    void LoadFaults();
    void CommitItemTotals(const Item &item, int sign);
    void ApportionSubtotal(const QList<Item> &items, qint64 amount, int sign);

    QString m_name;
    State m_state;
    Faults m_faults;
    int m_pendingCut = 0;
};

// One command's hold on a printer: serialises threads and processes (the
// support tool may run beside the till) and loads the state.
class Session
{
public:
    explicit Session(const QString &name);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    Printer &P() { return m_printer; }

private:
    Printer m_printer;
    void *m_fileLock;
};

// Copies `text` into a caller's buffer of `size` characters (Latin-1); a
// shorter text is ended with a NUL, a longer one is cut.
void Fill(char *buffer, int size, const QString &text);
void FillBytes(char *buffer, int size, const QByteArray &bytes);

// The "EcfSim_Control" entry every library exports: runs a support command on
// the named printer and leaves the answer as a NUL-ended string that always
// fits in `answerSize` bytes (the caller reads it as a C string).
int ControlEntry(const QString &name, const char *command, char *answer, int answerSize);

} // namespace ecf
