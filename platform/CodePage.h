// Text to and from the single-byte code pages the devices speak: Windows-1252
// (files, most printers) and code page 850 (older printers and displays).
#pragma once

#include <QByteArray>
#include <QString>

enum class TCodePage { Windows1252, Cp850 };

// A character the page lacks is written as its base letter when it has one
// ("ő" -> "o"), otherwise as `replacement`.
QByteArray EncodeCodePage(const QString &text, TCodePage page, char replacement = '?');
QString DecodeCodePage(const QByteArray &bytes, TCodePage page);
// True when every character of the text has its own byte in the page.
bool CanEncode(const QString &text, TCodePage page);

inline QByteArray ToCp1252(const QString &text) { return EncodeCodePage(text, TCodePage::Windows1252); }
inline QString FromCp1252(const QByteArray &bytes) { return DecodeCodePage(bytes, TCodePage::Windows1252); }
inline QByteArray ToCp850(const QString &text) { return EncodeCodePage(text, TCodePage::Cp850); }
inline QString FromCp850(const QByteArray &bytes) { return DecodeCodePage(bytes, TCodePage::Cp850); }
