// Text and number helpers shared by screens, server modules, printed layouts
// and the fiscal drivers. The server side knows the same unit as
// Srv_consiste; both names reach this one implementation.
//
// Fixed widths: Ajusta, AjustaZero, TamFixo, TamFixoR and Centraliza always
// give exactly the width, keeping the first characters of a longer text.
// PadL and PadR only fill and never cut, so an amount is never shortened.
#pragma once

#include "platform/ServerResult.h"

#include <QString>
#include <functional>
#include <type_traits>

class QAbstractItemModel;
class QAbstractItemView;
class QDate;

namespace Consiste {

// True for an empty text and for one of blanks only.
bool EmptyString(const QString &text);

// A number text brought to exactly n characters: blanks around it dropped,
// zeros filled on the left, a longer text cut to its first n characters.
// Ajusta("7", 10) = "0000000007".
QString Ajusta(const QString &text, int n);
// Zeros filled on the left, then cut to the first n ("12345", 3 = "123").
QString AjustaZero(const QString &text, int n);

QString Replicate(const QString &text, int count);
QString PadL(const QString &text, int width);   // right-aligned, blanks on the left
QString PadR(const QString &text, int width);   // left-aligned, blanks on the right
// Centred in exactly `width` characters; an odd blank goes to the right.
QString Centraliza(const QString &text, int width);
QString TamFixo(const QString &text, int n);    // left-aligned, exactly n
QString TamFixoR(const QString &text, int n);   // right-aligned, exactly n
QString RTrim(const QString &text);             // trailing blanks removed

template <typename A, typename B>
std::common_type_t<A, B> iif(bool condition, const A &a, const B &b)
{
    return condition ? std::common_type_t<A, B>(a) : std::common_type_t<A, B>(b);
}
inline QString iif(bool condition, const char *a, const char *b)
{
    return QString::fromUtf8(condition ? a : b);
}

// Rounded half away from zero on the decimal value: RoundDec(2.675, 2) = 2.68.
double RoundDec(double value, int decimals);

// A money value cut (not rounded) to 2 decimals, read from the value's exact
// decimal form. When the four digits after the second decimal are "9999" the
// value was held just below its decimal form and one cent is added (away from
// zero): Trunc2(2.349) = 2.34, Trunc2(2.3399999) = 2.34, Trunc2(-1.005) = -1.
double Trunc2(double value);
// The same to 3 decimals (quantities).
double Trunc3(double value);
// Trunc2 as whole cents and Trunc3 as thousandths, for exact sums.
qint64 Trunc2Cents(double value);
qint64 Trunc3Mils(double value);

QDate PriDiaMes(const QDate &date);
QDate UltimoDiaMes(const QDate &date);

// A pause of `count` units (1 s each by default) during which pending events
// are processed, so the screen stays painted. Tests install a hook instead of
// waiting; a null hook restores the real wait.
void Delay(int count);
void SetDelayHook(std::function<void(int count)> hook);
int DelayUnitMs();
void SetDelayUnitMs(int ms);

// Value of a hexadecimal text; -1 when it is empty, holds a character that is
// no hexadecimal digit, or does not fit an int.
int HexaToInt(const QString &text);

// Check digits of a CPF (11 digits) and of a CNPJ (14 digits). Dots, dashes,
// slashes and blanks are ignored; a number of one repeated digit is refused.
bool CPFOk(const QString &text);
bool CGCOk(const QString &text);

// The result when it is not an error. An error raises Exception with its text
// (the screen shows it) or, when showError is false, the silent EAbort. With
// expectedLength > 0 a value of another length is refused the same way.
TServerResult CheckResultServ(const TServerResult &result, bool showError = true,
                              int expectedLength = 0);

// Column of a grid whose header names the field (the user-role header data
// first, then the shown header text), regardless of case; -1 when none.
int IndiceCol(const QAbstractItemView *grid, const QString &fieldName);
int IndiceCol(const QAbstractItemModel *model, const QString &fieldName);

}  // namespace Consiste

using Consiste::EmptyString;
using Consiste::Ajusta;
using Consiste::AjustaZero;
using Consiste::Replicate;
using Consiste::PadL;
using Consiste::PadR;
using Consiste::Centraliza;
using Consiste::TamFixo;
using Consiste::TamFixoR;
using Consiste::RTrim;
using Consiste::iif;
using Consiste::RoundDec;
using Consiste::Trunc2;
using Consiste::Trunc3;
using Consiste::Trunc2Cents;
using Consiste::Trunc3Mils;
using Consiste::PriDiaMes;
using Consiste::UltimoDiaMes;
using Consiste::Delay;
using Consiste::SetDelayHook;
using Consiste::HexaToInt;
using Consiste::CPFOk;
using Consiste::CGCOk;
using Consiste::CheckResultServ;
using Consiste::IndiceCol;
