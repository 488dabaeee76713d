/*
 * Parses a filter expression into a tree of TFilterNode and evaluates it against one record at a
 * time using three-valued logic. tokenize turns the text into tokens closed by an End sentinel,
 * and Parser builds the tree by recursive descent, with OR binding loosest, then AND, then NOT,
 * then comparisons. Bind resolves each field reference to an index once; after that, Matches
 * evaluates the tree through callbacks that return a field's value and type, and accepts a record
 * only when the result is True. Calls must come in the order Parse, Bind, Matches, because a field
 * that was never bound reads as null. Any error in the filter text raises EDatabaseError with a
 * 1-based position.
 */
#include "platform/DataSetFilter.h"

#include "platform/ClientDataSet.h"
#include "platform/ClientDataSetConvert.h"
#include "platform/Exceptions.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

// End is the kind of the sentinel token that closes every token list.
enum class Tok { End, Ident, Field, Text, Number, Op, LParen, RParen, Comma };

struct Token {
    Tok kind = Tok::End;
    QString text;   // identifier (upper-cased copy in `upper`), literal text, operator
    // Filled only for Ident tokens; keyword and function tests compare against it.
    QString upper;
    // 0-based offset of the token's first character, used in error messages.
    int pos = 0;
};

// Unknown comes from nulls or from values that cannot be compared, and it propagates as in SQL.
enum class Tri { False, True, Unknown };

Tri triNot(Tri a)
{
    // NOT of Unknown stays Unknown.
    return a == Tri::Unknown ? a : (a == Tri::True ? Tri::False : Tri::True);
}

// Each grammar level adds one to the depth, so one pair of parentheses costs four levels (Or, And,
// Not, Comparison), which allows about 50 nested groups.
constexpr int kMaxDepth = 200;

}  // namespace

// Children by kind: Or, And, Compare and Like have two (for Like, the value and then the pattern);
// Not, IsNull, Func and Truth have one; In has the tested value first, then the list items.
struct TFilterNode {
    enum Kind { Or, And, Not, Compare, Like, In, IsNull, Field, Literal, Func, Truth };
    Kind kind;
    QString op;                 // Compare: = <> < > <= >=; Func: UPPER LOWER TRIM
    bool negate = false;        // NOT LIKE, NOT IN, IS NOT NULL
    QString name;               // Field: name as written
    // Stays -1 until Bind runs; evalOperand treats -1 as null.
    int field = -1;             // Field: bound index
    // NULL is a default-constructed, invalid QVariant.
    QVariant literal;           // Literal: QString, double, bool or null
    QString literalText;        // Literal: the token as written (numbers)
    std::vector<std::unique_ptr<TFilterNode>> kids;

    explicit TFilterNode(Kind k) : kind(k) {}
    // Operands are values, not conditions; the parser rejects them wherever a condition is needed,
    // except Field, which it wraps in Truth.
    bool isOperand() const { return kind == Field || kind == Literal || kind == Func; }
};

namespace {

[[noreturn]] void filterError(const QString &text, const QString &what, int pos)
{
    // pos is 0-based, so an error at the first character reports "position 1".
    throw EDatabaseError(QStringLiteral("Invalid filter \"%1\": %2 at position %3").arg(text, what).arg(pos + 1));
}

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Either quote delimits text, and only the same quote doubled stands for itself: 'it''s'
        // yields it's, while "it's" needs no doubling.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            ++i;
            QString lit;
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {   // doubled quote
                        lit += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                lit += s[i++];
            }
            if (!closed)
                filterError(s, QStringLiteral("unterminated text"), t.pos);
            t.kind = Tok::Text;
            t.text = lit;
        } else if (c == QLatin1Char('[')) {
            // The name runs to the first ']', so a bracketed name cannot contain ']'; spaces at
            // both ends are dropped.
            const int close = int(s.indexOf(QLatin1Char(']'), i + 1));
            if (close < 0)
                filterError(s, QStringLiteral("unterminated field name"), t.pos);
            t.kind = Tok::Field;
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            if (t.text.isEmpty())
                filterError(s, QStringLiteral("empty field name"), t.pos);
            i = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            bool dot = false;
            while (j < n && (s[j].isDigit() || (s[j] == QLatin1Char('.') && !dot))) {
                if (s[j] == QLatin1Char('.'))
                    dot = true;
                ++j;
            }
            t.kind = Tok::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            t.kind = Tok::Ident;
            t.text = s.mid(i, j - i);
            t.upper = t.text.toUpper();
            i = j;
        } else if (c == QLatin1Char('(')) {
            t.kind = Tok::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::RParen;
            ++i;
        } else if (c == QLatin1Char(',')) {
            t.kind = Tok::Comma;
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')
                   || c == QLatin1Char('!') || c == QLatin1Char('-')) {
            t.kind = Tok::Op;
            QString two = s.mid(i, 2);
            if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=")
                || two == QLatin1String("!=")) {
                t.text = two == QLatin1String("!=") ? QStringLiteral("<>") : two;
                i += 2;
            } else if (c == QLatin1Char('!')) {
                filterError(s, QStringLiteral("unexpected '!'"), t.pos);
            } else {
                t.text = QString(c);
                ++i;
            }
        } else {
            filterError(s, QStringLiteral("unexpected character '%1'").arg(c), t.pos);
        }
        out.push_back(t);
    }
    // Checked after the whole text is scanned, and counts tokens before the sentinel.
    if (out.size() > 5000)
        filterError(s, QStringLiteral("filter text too long"), 0);
    Token end;
    // The sentinel sits at the text length, so an error at the end reports length+1.
    end.pos = n;
    out.push_back(end);
    return out;
}

class Parser
{
public:
    // Tokenizes eagerly, so lexical errors are raised from the constructor before any parsing.
    Parser(const QString &text) : m_text(text), m_toks(tokenize(text)) {}

    // The whole text must be consumed, and the top result must be a condition. A lone field
    // becomes Truth(Field), so "[Active]" tests Active against true; a lone literal or function is
    // reported at position 1.
    std::unique_ptr<TFilterNode> parse()
    {
        auto root = parseOr(0);
        if (peek().kind != Tok::End)
            error(QStringLiteral("unexpected '%1'").arg(describe(peek())));
        if (root->isOperand() && root->kind != TFilterNode::Field)
            error(QStringLiteral("a condition is expected"), 0);
        if (root->kind == TFilterNode::Field) {
            auto t = std::make_unique<TFilterNode>(TFilterNode::Truth);
            t->kids.push_back(std::move(root));
            return t;
        }
        return root;
    }

private:
    const Token &peek(int ahead = 0) const
    {
        // The index is clamped, so reading past the end keeps returning the End sentinel, which
        // tokenize always appends.
        const size_t i = std::min(m_pos + size_t(ahead), m_toks.size() - 1);
        return m_toks[i];
    }
    // m_pos may run past the end; the clamp still yields End.
    const Token &take() { return m_toks[std::min(m_pos++, m_toks.size() - 1)]; }
    bool isKeyword(const Token &t, const char *kw) const
    {
        return t.kind == Tok::Ident && t.upper == QLatin1String(kw);
    }
    QString describe(const Token &t) const
    {
        switch (t.kind) {
        case Tok::End: return QStringLiteral("end of text");
        case Tok::LParen: return QStringLiteral("(");
        case Tok::RParen: return QStringLiteral(")");
        case Tok::Comma: return QStringLiteral(",");
        case Tok::Text: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        default: return t.text;
        }
    }
    [[noreturn]] void error(const QString &what, int pos = -1) const
    {
        // Without an explicit pos, the error points at the current token.
        filterError(m_text, what, pos < 0 ? peek().pos : pos);
    }
    void expect(Tok kind, const char *what)
    {
        if (peek().kind != kind)
            error(QStringLiteral("'%1' expected instead of %2").arg(QLatin1String(what), describe(peek())));
        take();
    }
    void enter(int depth) const
    {
        // Deep nesting fails with EDatabaseError rather than recursing further.
        if (depth > kMaxDepth)
            error(QStringLiteral("expression nested too deeply"));
    }
    // Prepares each child of AND, OR and NOT: a field becomes Truth, a literal or function raises
    // an error, and a condition passes through unchanged.
    std::unique_ptr<TFilterNode> condition(std::unique_ptr<TFilterNode> n)
    {
        // a lone field stands for "field is true" (boolean fields)
        if (n->kind == TFilterNode::Field) {
            auto t = std::make_unique<TFilterNode>(TFilterNode::Truth);
            t->kids.push_back(std::move(n));
            return t;
        }
        if (n->isOperand())
            error(QStringLiteral("a condition is expected"));
        return n;
    }

    // Left-associative: "a OR b OR c" builds Or(Or(a,b),c). Without any OR, the left result
    // returns unwrapped, so the caller decides whether an operand may stand alone. The loop does
    // not deepen depth, so long OR chains do not hit kMaxDepth.
    std::unique_ptr<TFilterNode> parseOr(int depth)
    {
        enter(depth);
        auto left = parseAnd(depth + 1);
        while (isKeyword(peek(), "OR")) {
            take();
            auto node = std::make_unique<TFilterNode>(TFilterNode::Or);
            node->kids.push_back(condition(std::move(left)));
            node->kids.push_back(condition(parseAnd(depth + 1)));
            left = std::move(node);
        }
        return left;
    }

    // AND binds tighter than OR: "a OR b AND c" parses as Or(a, And(b,c)).
    std::unique_ptr<TFilterNode> parseAnd(int depth)
    {
        enter(depth);
        auto left = parseNot(depth + 1);
        while (isKeyword(peek(), "AND")) {
            take();
            auto node = std::make_unique<TFilterNode>(TFilterNode::And);
            node->kids.push_back(condition(std::move(left)));
            node->kids.push_back(condition(parseNot(depth + 1)));
            left = std::move(node);
        }
        return left;
    }

    // A prefix NOT may repeat; "NOT NOT x" nests two Not nodes.
    std::unique_ptr<TFilterNode> parseNot(int depth)
    {
        enter(depth);
        if (isKeyword(peek(), "NOT")) {
            take();
            auto node = std::make_unique<TFilterNode>(TFilterNode::Not);
            node->kids.push_back(condition(parseNot(depth + 1)));
            return node;
        }
        return parseComparison(depth + 1);
    }

    std::unique_ptr<TFilterNode> parseComparison(int depth)
    {
        enter(depth);
        std::unique_ptr<TFilterNode> left;
        // A grouped condition returns at once without looking for an operator, so in "(a = 1) = 2"
        // the second '=' reaches parse and is reported as unexpected. A grouped operand such as
        // "([X]) = 1" goes on to the operator checks.
        if (peek().kind == Tok::LParen) {
            take();
            left = parseOr(depth + 1);
            expect(Tok::RParen, ")");
            if (!left->isOperand())
                return left;   // a grouped condition
        } else {
            left = parseOperand(depth + 1);
        }
        const Token &t = peek();
        // '-' is not a comparison operator and is left to the caller. The right side is a single
        // operand, so "[A] = [B] = [C]" fails at the second '='.
        if (t.kind == Tok::Op && t.text != QLatin1String("-")) {
            take();
            auto node = std::make_unique<TFilterNode>(TFilterNode::Compare);
            node->op = t.text;
            node->kids.push_back(std::move(left));
            node->kids.push_back(parseOperand(depth + 1));
            return node;
        }
        bool negate = false;
        // NOT is consumed here only when LIKE or IN follows; otherwise it is left for the callers,
        // which report it as unexpected.
        if (isKeyword(t, "NOT") && (isKeyword(peek(1), "LIKE") || isKeyword(peek(1), "IN"))) {
            take();
            negate = true;
        }
        if (isKeyword(peek(), "LIKE")) {
            take();
            auto node = std::make_unique<TFilterNode>(TFilterNode::Like);
            node->negate = negate;
            node->kids.push_back(std::move(left));
            node->kids.push_back(parseOperand(depth + 1));
            return node;
        }
        if (isKeyword(peek(), "IN")) {
            take();
            // IN needs parentheses and at least one item; the items are operands separated by
            // commas.
            expect(Tok::LParen, "(");
            auto node = std::make_unique<TFilterNode>(TFilterNode::In);
            node->negate = negate;
            node->kids.push_back(std::move(left));
            node->kids.push_back(parseOperand(depth + 1));
            while (peek().kind == Tok::Comma) {
                take();
                node->kids.push_back(parseOperand(depth + 1));
            }
            expect(Tok::RParen, ")");
            return node;
        }
        // IS NULL or IS NOT NULL; any other word after IS is an error.
        if (isKeyword(peek(), "IS")) {
            take();
            auto node = std::make_unique<TFilterNode>(TFilterNode::IsNull);
            if (isKeyword(peek(), "NOT")) {
                take();
                node->negate = true;
            }
            if (!isKeyword(peek(), "NULL"))
                error(QStringLiteral("'NULL' expected"));
            take();
            node->kids.push_back(std::move(left));
            return node;
        }
        return left;   // an operand; the caller decides whether it may stand alone
    }

    std::unique_ptr<TFilterNode> parseOperand(int depth)
    {
        enter(depth);
        const Token t = take();
        switch (t.kind) {
        case Tok::Text: {
            auto n = std::make_unique<TFilterNode>(TFilterNode::Literal);
            n->literal = t.text;
            n->literalText = t.text;
            return n;
        }
        case Tok::Number: {
            auto n = std::make_unique<TFilterNode>(TFilterNode::Literal);
            // The C locale makes '.' the decimal separator whatever the system locale is.
            n->literal = QLocale::c().toDouble(t.text);
            n->literalText = t.text;
            return n;
        }
        case Tok::Op:
            // Unary minus applies only directly before a number: "-5" gives the literal -5.0 with
            // text "-5", while "-[X]" is an error.
            if (t.text == QLatin1String("-") && peek().kind == Tok::Number) {
                const Token num = take();
                auto n = std::make_unique<TFilterNode>(TFilterNode::Literal);
                n->literal = -QLocale::c().toDouble(num.text);
                n->literalText = QLatin1Char('-') + num.text;
                return n;
            }
            break;
        case Tok::Field: {
            auto n = std::make_unique<TFilterNode>(TFilterNode::Field);
            n->name = t.text;
            return n;
        }
        // Parentheses around a single operand, as in "[A] = (5)"; a condition inside them is an
        // error.
        case Tok::LParen: {
            auto inner = parseOperand(depth + 1);
            expect(Tok::RParen, ")");
            return inner;
        }
        case Tok::Ident: {
            // NULL leaves the QVariant invalid, which evalOperand reads as null.
            if (t.upper == QLatin1String("NULL")) {
                auto n = std::make_unique<TFilterNode>(TFilterNode::Literal);
                return n;
            }
            if (t.upper == QLatin1String("TRUE") || t.upper == QLatin1String("FALSE")) {
                auto n = std::make_unique<TFilterNode>(TFilterNode::Literal);
                n->literal = t.upper == QLatin1String("TRUE");
                n->literalText = t.upper;
                return n;
            }
            // These names are functions only when '(' follows; otherwise "Upper" is a field name.
            if ((t.upper == QLatin1String("UPPER") || t.upper == QLatin1String("LOWER")
                 || t.upper == QLatin1String("TRIM")) && peek().kind == Tok::LParen) {
                take();
                auto n = std::make_unique<TFilterNode>(TFilterNode::Func);
                n->op = t.upper;
                n->kids.push_back(parseOperand(depth + 1));
                expect(Tok::RParen, ")");
                return n;
            }
            // A keyword where a value belongs is an error. Any other identifier is a field, so
            // "Price > 10" means the same as "[Price] > 10".
            static const QStringList reserved = {"AND", "OR", "NOT", "IS", "LIKE", "IN"};
            if (reserved.contains(t.upper))
                filterError(m_text, QStringLiteral("a value is expected before '%1'").arg(t.text), t.pos);
            auto n = std::make_unique<TFilterNode>(TFilterNode::Field);
            n->name = t.text;
            return n;
        }
        default:
            break;
        }
        // Reached for End, ')', ',', a '-' not before a number, and the comparison operators.
        filterError(m_text, QStringLiteral("a value is expected instead of %1").arg(describe(t)), t.pos);
    }

    QString m_text;
    std::vector<Token> m_toks;
    // Index of the next token to take; it may exceed the list, see peek and take.
    size_t m_pos = 0;
};

// ---- evaluation

struct Val {
    // Numbers marked as moment hold day counts from CdsConvert::ValueFloat. numberLiteral keeps
    // the written form for text comparisons and for LIKE.
    enum Kind { Null, Text, Number, Boolean } kind = Null;
    QString text;
    double num = 0;
    bool flag = false;
    bool moment = false;        // a date or time field, as days
    bool numberLiteral = false; // an unquoted number of the filter text
    QString literalText;
};

// Lets text parsed as a date go through the same millisecond comparison as date fields.
Val momentVal(double days)
{
    Val v;
    v.kind = Val::Number;
    v.num = days;
    v.moment = true;
    return v;
}

// The value a Truth node compares its field against.
Val boolVal(bool b)
{
    Val v;
    v.kind = Val::Boolean;
    v.flag = b;
    return v;
}

using ValueFn = std::function<QVariant(int)>;
using TypeFn = std::function<int(int)>;

// Drops trailing spaces only (not tabs or leading spaces), so "ab  " equals "ab".
QString rtrim(QString s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// Number literals keep their written form, so 007 stays "007" rather than "7". Null gives an empty
// QString.
QString asText(const Val &v)
{
    switch (v.kind) {
    case Val::Text: return v.text;
    case Val::Number: return v.numberLiteral ? v.literalText : CdsConvert::FloatText(v.num);
    case Val::Boolean: return v.flag ? QStringLiteral("True") : QStringLiteral("False");
    case Val::Null: break;
    }
    return QString();
}

// Every comma becomes a dot, so "1,5" gives 1.5, while "1,234.5" becomes "1.234.5" and fails.
// Empty text, whitespace, infinity and NaN give nothing.
std::optional<double> textNumber(const QString &s)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Only EConvertError counts as "not a date"; other exceptions propagate.
std::optional<double> textMoment(const QString &s)
{
    try {
        const QDateTime dt = CdsConvert::ParseDateTime(s);
        return CdsConvert::ValueFloat(ftDateTime, dt);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// A field that is unbound, invalid or null gives Null. Otherwise the field type picks the kind:
// text or blob gives Text, boolean gives Boolean, dates and times give moment Numbers, and
// anything else gives a plain Number.
Val evalOperand(const TFilterNode &n, const ValueFn &value, const TypeFn &type)
{
    Val v;
    switch (n.kind) {
    case TFilterNode::Literal: {
        const QVariant &l = n.literal;
        if (!l.isValid())
            return v;
        if (l.typeId() == QMetaType::Bool) {
            v.kind = Val::Boolean;
            v.flag = l.toBool();
        } else if (l.typeId() == QMetaType::Double) {
            v.kind = Val::Number;
            v.num = l.toDouble();
            v.numberLiteral = true;
            v.literalText = n.literalText;
        } else {
            v.kind = Val::Text;
            v.text = l.toString();
        }
        return v;
    }
    case TFilterNode::Field: {
        if (n.field < 0)
            return v;
        const QVariant raw = value(n.field);
        if (!raw.isValid() || raw.isNull())
            return v;
        const auto t = TFieldType(type(n.field));
        if (CdsConvert::IsText(t) || t == ftBlob) {
            v.kind = Val::Text;
            // Blob bytes are read as UTF-8 text.
            v.text = t == ftBlob ? QString::fromUtf8(raw.toByteArray()) : raw.toString();
        } else if (t == ftBoolean) {
            v.kind = Val::Boolean;
            v.flag = raw.toBool();
        } else if (t == ftDate || t == ftTime || t == ftDateTime) {
            v.kind = Val::Number;
            v.moment = true;
            v.num = CdsConvert::ValueFloat(t, raw);
            // A time keeps only the fraction of a day, whatever date part it carries: 2.75 becomes
            // 0.75.
            if (t == ftTime)
                v.num -= std::floor(v.num);
        } else {
            v.kind = Val::Number;
            v.num = raw.toDouble();
        }
        return v;
    }
    case TFilterNode::Func: {
        // Null input stays null. UPPER, LOWER and TRIM always yield Text, built from asText; TRIM
        // strips whitespace at both ends.
        const Val in = evalOperand(*n.kids[0], value, type);
        if (in.kind == Val::Null)
            return in;
        v.kind = Val::Text;
        v.text = asText(in);
        if (n.op == QLatin1String("UPPER"))
            v.text = v.text.toUpper();
        else if (n.op == QLatin1String("LOWER"))
            v.text = v.text.toLower();
        else
            v.text = v.text.trimmed();
        return v;
    }
    default:
        return v;
    }
}

// <0, 0, >0, or nothing when the two cannot be compared (unknown).
std::optional<int> compare(const Val &a, const Val &b)
{
    // Null on either side makes any comparison Unknown.
    if (a.kind == Val::Null || b.kind == Val::Null)
        return std::nullopt;
    auto cmpNum = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.kind == Val::Number && b.kind == Val::Number) {
        if (a.moment || b.moment) {
            // dates compare to the millisecond
            const qint64 x = qint64(std::llround(a.num * 86400000.0));
            const qint64 y = qint64(std::llround(b.num * 86400000.0));
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return cmpNum(a.num, b.num);
    }
    if (a.kind == Val::Text && b.kind == Val::Text) {
        // Case-sensitive and ordered by UTF-16 code unit; trailing spaces are ignored.
        const int c = rtrim(a.text).compare(rtrim(b.text));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A boolean against anything: a number is true when nonzero, and text goes through
    // ParseBoolean; text it cannot read makes the result Unknown. false sorts before true.
    if (a.kind == Val::Boolean || b.kind == Val::Boolean) {
        auto truth = [](const Val &v) -> std::optional<bool> {
            if (v.kind == Val::Boolean)
                return v.flag;
            if (v.kind == Val::Number)
                return v.num != 0;
            try {
                return CdsConvert::ParseBoolean(v.text);
            } catch (const EConvertError &) {
                return std::nullopt;
            }
        };
        const auto x = truth(a), y = truth(b);
        if (!x || !y)
            return std::nullopt;
        return int(*x) - int(*y);
    }
    // text against number (or date)
    const bool textLeft = a.kind == Val::Text;
    const Val &t = textLeft ? a : b;
    const Val &n = textLeft ? b : a;
    std::optional<double> tn = n.moment ? textMoment(t.text) : textNumber(t.text);
    std::optional<int> r;
    if (tn) {
        r = n.moment ? compare(momentVal(*tn), n) : cmpNum(*tn, n.num);
    } else if (n.numberLiteral) {
        // a code that is not a number against an unquoted number: as texts
        const int c = rtrim(t.text).compare(n.literalText);
        r = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
        return std::nullopt;
    }
    // Flipped when the text was on the right, so the sign always means a against b.
    if (!textLeft && r)
        r = -*r;
    return r;
}

// The pattern is split at '%'; with no '%' the match is exact equality. The first piece must be a
// prefix, middle pieces are found leftmost in order, and the last must be a suffix that does not
// overlap consumed text: "abcab" matches "ab%ab" but "ab" does not. Matching is case-sensitive,
// with no '_' wildcard and no escape.
bool likeMatch(const QString &s, const QString &pattern)
{
    // '%' matches any run; everything else literally (iterative, no recursion)
    const QStringList parts = pattern.split(QLatin1Char('%'));
    if (parts.size() == 1)
        return s == pattern;
    int pos = 0;
    if (!s.startsWith(parts.first()))
        return false;
    pos = int(parts.first().size());
    for (int i = 1; i < parts.size() - 1; ++i) {
        if (parts[i].isEmpty())
            continue;
        const int at = int(s.indexOf(parts[i], pos));
        if (at < 0)
            return false;
        pos = at + int(parts[i].size());
    }
    const QString &last = parts.last();
    return s.size() - pos >= last.size() && s.endsWith(last);
}

// OR and AND short-circuit, skipping the right side once the left decides. Unknown OR True is
// True, and Unknown AND False is False.
Tri evalCond(const TFilterNode &n, const ValueFn &value, const TypeFn &type)
{
    switch (n.kind) {
    case TFilterNode::Or: {
        const Tri a = evalCond(*n.kids[0], value, type);
        if (a == Tri::True)
            return a;
        const Tri b = evalCond(*n.kids[1], value, type);
        if (b == Tri::True)
            return b;
        return (a == Tri::Unknown || b == Tri::Unknown) ? Tri::Unknown : Tri::False;
    }
    case TFilterNode::And: {
        const Tri a = evalCond(*n.kids[0], value, type);
        if (a == Tri::False)
            return a;
        const Tri b = evalCond(*n.kids[1], value, type);
        if (b == Tri::False)
            return b;
        return (a == Tri::Unknown || b == Tri::Unknown) ? Tri::Unknown : Tri::True;
    }
    case TFilterNode::Not:
        return triNot(evalCond(*n.kids[0], value, type));
    case TFilterNode::Truth: {
        const Val v = evalOperand(*n.kids[0], value, type);
        // Same rules as compare against true: a nonzero number or text read as true gives True,
        // and null gives Unknown.
        const auto c = compare(v, boolVal(true));
        return !c ? Tri::Unknown : (*c == 0 ? Tri::True : Tri::False);
    }
    case TFilterNode::Compare: {
        const auto c = compare(evalOperand(*n.kids[0], value, type), evalOperand(*n.kids[1], value, type));
        // An incomparable pair is Unknown for every operator, including '<>'.
        if (!c)
            return Tri::Unknown;
        bool r = false;
        if (n.op == QLatin1String("="))
            r = *c == 0;
        else if (n.op == QLatin1String("<>"))
            r = *c != 0;
        else if (n.op == QLatin1String("<"))
            r = *c < 0;
        else if (n.op == QLatin1String(">"))
            r = *c > 0;
        else if (n.op == QLatin1String("<="))
            r = *c <= 0;
        else if (n.op == QLatin1String(">="))
            r = *c >= 0;
        return r ? Tri::True : Tri::False;
    }
    case TFilterNode::Like: {
        const Val a = evalOperand(*n.kids[0], value, type);
        const Val p = evalOperand(*n.kids[1], value, type);
        if (a.kind == Val::Null || p.kind == Val::Null)
            return Tri::Unknown;
        const QString s = asText(a), pat = asText(p);
        // Tried as is and then right-trimmed, so padding does not stop a pattern without a
        // trailing '%'. NOT flips only definite results; nulls were already Unknown.
        bool r = likeMatch(s, pat) || likeMatch(rtrim(s), pat);
        return (r != n.negate) ? Tri::True : Tri::False;
    }
    case TFilterNode::In: {
        const Val a = evalOperand(*n.kids[0], value, type);
        Tri acc = Tri::False;
        // Stops at the first equal item and gives True. Otherwise it gives Unknown if any item was
        // incomparable, else False. A null item thus keeps NOT IN from ever being True without a
        // match.
        for (size_t i = 1; i < n.kids.size(); ++i) {
            const auto c = compare(a, evalOperand(*n.kids[i], value, type));
            if (!c)
                acc = Tri::Unknown;
            else if (*c == 0) {
                acc = Tri::True;
                break;
            }
        }
        return n.negate ? triNot(acc) : acc;
    }
    case TFilterNode::IsNull: {
        // Never Unknown.
        const bool isNull = evalOperand(*n.kids[0], value, type).kind == Val::Null;
        return (isNull != n.negate) ? Tri::True : Tri::False;
    }
    default:
        return Tri::Unknown;
    }
}

// Pre-order walk that keeps every occurrence, duplicates included.
void collectFields(TFilterNode &n, std::vector<TFilterNode *> &out)
{
    if (n.kind == TFilterNode::Field)
        out.push_back(&n);
    for (auto &k : n.kids)
        collectFields(*k, out);
}

}  // namespace

std::shared_ptr<TFilterExpression> TFilterExpression::Parse(const QString &text)
{
    // Rejected before tokenizing; the result's fields are unbound until Bind runs.
    if (text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Invalid filter: empty text"));
    std::shared_ptr<TFilterExpression> e(new TFilterExpression());
    e->m_root = Parser(text).parse();
    return e;
}

TFilterExpression::~TFilterExpression() = default;

// Unique names, deduplicated case-insensitively, in order of first appearance and first spelling:
// "[a]=1 OR [A]=2" gives ["a"].
QStringList TFilterExpression::FieldNames() const
{
    std::vector<TFilterNode *> fields;
    collectFields(*m_root, fields);
    QStringList out;
    for (const TFilterNode *f : fields)
        if (!out.contains(f->name, Qt::CaseInsensitive))
            out << f->name;
    return out;
}

// A negative index from resolve means not found. Indexes are written only after every name
// resolves, so a failure leaves any earlier binding in place.
void TFilterExpression::Bind(const std::function<int(const QString &)> &resolve)
{
    std::vector<TFilterNode *> fields;
    collectFields(*m_root, fields);
    std::vector<int> idx;
    for (const TFilterNode *f : fields) {
        const int i = resolve(f->name);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(f->name));
        idx.push_back(i);
    }
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->field = idx[i];
}

bool TFilterExpression::Matches(const std::function<QVariant(int)> &value,
                                const std::function<int(int)> &fieldType) const
{
    // False and Unknown both reject, so a record with a null X fails "[X] <> 1". fieldType returns
    // a TFieldType as int.
    return evalCond(*m_root, value, fieldType) == Tri::True;
}
