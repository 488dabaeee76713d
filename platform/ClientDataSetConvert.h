// Value conversions of the client data set (internal to the data-set units).
// Numbers use the Brazilian settings (decimal ",") whatever the machine's
// locale.
#pragma once

#include "platform/ClientDataSet.h"

namespace CdsConvert {

QString FloatText(double v);                 // shortest form, 15 significant digits
double ParseFloat(const QString &text);      // raises EConvertError
qint64 ParseInteger(const QString &text);    // raises EConvertError
bool ParseBoolean(const QString &text);      // raises EConvertError
QDate ParseDate(const QString &text);        // dd/mm/yyyy or yyyy-mm-dd; raises
QTime ParseTime(const QString &text);        // hh:mm[:ss[.zzz]]; raises
QDateTime ParseDateTime(const QString &text);// a date, optionally a blank and a time
double RoundDecimal(double v, int decimals); // half away from zero on the decimal value

// Text of a stored value of a field of type t ("" for null).
QString ValueText(TFieldType t, const QVariant &stored);
// Stored value as a number (0 for null); raises EConvertError for bad text.
double ValueFloat(TFieldType t, const QVariant &stored);
QDateTime ValueDateTime(TFieldType t, const QVariant &stored);

bool IsText(TFieldType t);      // ftString, ftFixedChar, ftWideString, ftMemo
bool IsNumeric(TFieldType t);   // integers, floats, currency, BCD

}  // namespace CdsConvert
