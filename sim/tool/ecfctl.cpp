// Support tool for the simulated printers.
//
//   ecfctl [-d folder] <printer> summary        counters, day totals, document
//   ecfctl [-d folder] <printer> paper [n]      the paper roll (last n lines)
//   ecfctl [-d folder] <printer> <command...>   clock 2025-03-01T10:00:00 | clock now
//          paper ok|low|out | power on|off | cable on|off | port ok|fail
//          fail <code> | status <st1> <st2> | nak on|off | delay <ms>
//          powercut <n> | clear | drawer open|closed | rates 18.00T,5.00S
//          serial <text> | ecf <n> | model <text> | reset | state
// <printer> is the library's printer: BemaFI32, Mp20fi32 or Mp2032.
#include "Ecf.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("-d")) {
        ecf::Printer::SetFolder(args[1]);
        args = args.mid(2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: ecfctl [-d folder] <printer> summary|paper [n]|<command ...>\n");
        return 2;
    }
    const QString name = args.takeFirst();
    ecf::Session s(name);
    if (args[0] == QLatin1String("paper") && (args.size() == 1 || args[1].toInt() > 0)) {
        QFile f(s.P().PaperPath());
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no paper roll at %s\n", qPrintable(s.P().PaperPath()));
            return 1;
        }
        QList<QByteArray> lines = f.readAll().split('\n');
        const int n = args.size() > 1 ? args[1].toInt() : int(lines.size());
        for (int i = qMax<qsizetype>(0, lines.size() - n); i < lines.size(); ++i)
            std::printf("%s\n", lines[i].constData());
        return 0;
    }
    QString answer;
    if (!s.P().Control(args.join(' '), &answer)) {
        std::fprintf(stderr, "unknown command: %s\n", qPrintable(args.join(' ')));
        return 2;
    }
    if (!answer.isEmpty())
        std::printf("%s\n", qPrintable(answer));
    return 0;
}
