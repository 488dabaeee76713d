/*
 * Tests the log writers. Monthly file names are built from a prefix plus month and two-digit year,
 * and each line is stamped "dd/MM/yyyy hh:mm:ss - " before its text. A failed write is reported by
 * a false return rather than an exception, and lines stay whole when several threads write at
 * once. Each test reads the files back through the lines helper and compares them in full.
 */
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/TestFixture.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <vector>

namespace {

class Log : public TillFixture
{
protected:
    // An unopenable file gives an empty list, so a missing log compares unequal to any expected
    // lines. Empty lines are dropped, so the trailing newline adds no entry.
    static QStringList lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

TEST_F(Log, MonthlyFileNamesUseMonthAndTwoDigitYear)
{
    // Example: 15 July 2024 gives month 07 and year 24, so "impdebug" becomes "impdebug0724.txt".
    EXPECT_EQ(MonthlyLogFileName("impdebug", QDate(2024, 7, 15)), "impdebug0724.txt");
    EXPECT_EQ(MonthlyLogFileName("LogImpressoraNFiscal", QDate(2009, 12, 31)), "LogImpressoraNFiscal1209.txt");
    EXPECT_EQ(MonthlyLogFileName("LogImp00000NF", QDate(2030, 1, 1)), "LogImp00000NF0130.txt");
}

TEST_F(Log, AppendsDatedLinesToTheMonthsFileInTheProgramFolder)
{
    const QDateTime july(QDate(2024, 7, 5), QTime(8, 5, 9));
    EXPECT_TRUE(GravaLog("impdebug", "Bematech_FI_AbrePorta : COM1", july));
    EXPECT_TRUE(GravaLog("impdebug", "Retorno da Impressora : 1", july.addSecs(1)));
    // This line is dated 1 August, so it goes to the 0824 file and the July file keeps only the
    // first two lines.
    EXPECT_TRUE(GravaLog("impdebug", "virada do mês", QDateTime(QDate(2024, 8, 1), QTime(0, 0, 0))));

    EXPECT_EQ(lines(ProgramDir() + "impdebug0724.txt"),
              (QStringList{"05/07/2024 08:05:09 - Bematech_FI_AbrePorta : COM1",
                           "05/07/2024 08:05:10 - Retorno da Impressora : 1"}));
    EXPECT_EQ(lines(ProgramDir() + "impdebug0824.txt"), QStringList{"01/08/2024 00:00:00 - virada do mês"});
}

TEST_F(Log, OtherLogsGoWhereTheirPathSays)
{
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    // The Windows path is mapped like any other, so drive C: lands under DriveRoot() + "c/".
    EXPECT_TRUE(AppendLogLine("C:\\Quorvia\\ZOV\\LogReducao.txt", "Redução Z iniciada", when));
    EXPECT_EQ(lines(DriveRoot() + "c/Quorvia/ZOV/LogReducao.txt"),
              QStringList{"02/01/2024 03:04:05 - Redução Z iniciada"});
}

TEST_F(Log, AFailingWriteReturnsFalseAndNeverThrows)
{
    QFile blocker(ProgramDir() + "arquivo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With a plain file where the folder should be, the log cannot be opened, and GravaLog must
    // return false. An empty path also fails.
    SetProgramFolder(ProgramDir() + "arquivo/"); // a file where the folder should be
    EXPECT_FALSE(GravaLog("impdebug", "perdido"));
    EXPECT_FALSE(AppendLogLine("", "sem arquivo"));
}

TEST_F(Log, LinesOfManyThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<QThread *> threads;
    // Four threads each write 200 lines of over 100 characters. The count of 800, plus the
    // full-line pattern on each line, shows that no line was split or mixed with another.
    for (int t = 0; t < kThreads; ++t)
        threads.push_back(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                GravaLog("LogImpressoraNFiscal", QString("thread %1 linha %2 ").arg(t).arg(i) + QString(100, 'x'));
        }));
    for (QThread *th : threads)
        th->start();
    for (QThread *th : threads) {
        th->wait();
        delete th;
    }
    // GravaLog was called here without a time, so the lines are read from the current month's
    // file.
    const QStringList all = lines(ProgramDir() + MonthlyLogFileName("LogImpressoraNFiscal", QDate::currentDate()));
    ASSERT_EQ(all.size(), kThreads * kLines);
    const QRegularExpression whole("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - thread \\d linha \\d+ x{100}$");
    for (const QString &l : all)
        ASSERT_TRUE(whole.match(l).hasMatch()) << l.toStdString();
}

} // namespace
