// "Mp2032.dll" stand-in: the non-fiscal printer library. Each port prints on
// its own paper roll, "Mp2032-<port>.paper.txt" in the printer folder.
//
//   int IniciaPorta(const char *port)   1 opened, 0 failed
//   int FormataTX(const char *text, int letterType, int italic, int underline,
//                 int expanded, int bold)      1 printed, 0 failed
//   int ComandoTX(const char *bytes, int length)  1 sent, 0 failed
//   int FechaPorta()                    1
// Faults come from "Mp2032.faults" (power=off, cable=off, paper=out; see
// ecf::Faults). ESC v (drawer) and ESC m / ESC i / GS V (cut) are noted on
// the roll; other raw bytes are taken silently.
#include "Ecf.h"

#include <QFile>

using namespace ecf;

#define MP2032_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const QString kName = QStringLiteral("Mp2032");
QString g_port;

QString RollPath()
{
    QString port = g_port;
    for (QChar &c : port)
        if (!c.isLetterOrNumber())
            c = '_';
    return Printer::Folder() + kName + '-' + port + QStringLiteral(".paper.txt");
}

bool Ready()
{
    if (g_port.isEmpty())
        return false;
    Printer p(kName);
    p.Begin();
    return p.Precheck(false) == Fail::None && !p.F().paperOut;
}

bool Append(const QByteArray &text)
{
    QFile f(RollPath());
    if (!f.open(QIODevice::Append))
        return false;
    return f.write(text) == text.size();
}

} // namespace

MP2032_EXPORT int IniciaPorta(const char *port)
{
    if (!port || !*port)
        return 0;
    Printer p(kName);
    p.Begin();
    if (p.F().portFail || p.Precheck(false) != Fail::None)
        return 0;
    g_port = QString::fromLatin1(port).trimmed();
    return 1;
}

MP2032_EXPORT int FormataTX(const char *text, int, int, int, int expanded, int)
{
    if (!text || !Ready())
        return 0;
    QString t = QString::fromLatin1(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (expanded == 1) {
        // Expanded letters are twice as wide: shown spaced out on the roll.
        QString wide;
        for (QChar c : t)
            wide += c == '\n' ? QString(c) : QString(c) + ' ';
        t = wide;
    }
    return Append(t.toUtf8()) ? 1 : 0;
}

MP2032_EXPORT int ComandoTX(const char *bytes, int length)
{
    if (!bytes || length < 0 || !Ready())
        return 0;
    const QByteArray b(bytes, length);
    if (b.startsWith("\x1bv"))
        return Append("[gaveta]\n") ? 1 : 0;
    if (b.startsWith("\x1bm") || b.startsWith("\x1bi") || b.startsWith("\x1dV") || b.startsWith("\x1bw"))
        return Append("- - - - - - - - - - corte - - - - - - - - - - -\n") ? 1 : 0;
    return 1;
}

MP2032_EXPORT int FechaPorta()
{
    g_port.clear();
    return 1;
}

MP2032_EXPORT int EcfSim_Control(const char *command, char *answer, int answerSize)
{
    return ControlEntry(kName, command, answer, answerSize);
}
