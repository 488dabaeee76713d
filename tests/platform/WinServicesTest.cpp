/*
 * Tests process-level services: TNamedMutex, the power-off request and the process runners. A
 * named mutex is held by its first owner, within a process or across processes, until that owner
 * is destroyed or dies. The lock file stays behind but does not keep the lock. Every power-off
 * request is counted, and a configurable command runs only when power-off is not disabled.
 */
#include "platform/WinServices.h"
#include "support/TestFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class WinServices : public TillFixture
{
};

TEST_F(WinServices, OneHolderPerNameAndOtherNamesAreFree)
{
    // A unique_ptr lets the first holder be destroyed mid-test with reset, ending its hold.
    auto first = std::make_unique<TNamedMutex>("QIX");
    ASSERT_TRUE(first->Held());
    EXPECT_FALSE(first->AlreadyExists());

    // A second object with the same name in the same process reports AlreadyExists and does not
    // hold the lock.
    TNamedMutex second("QIX");
    EXPECT_TRUE(second.AlreadyExists());
    EXPECT_FALSE(second.Held());

    TNamedMutex otherEdition("ZOV");
    EXPECT_TRUE(otherEdition.Held());

    first.reset(); // the first instance ends
    TNamedMutex third("QIX");
    EXPECT_TRUE(third.Held());
}

TEST_F(WinServices, AKilledHolderDoesNotBlockTheNextStart)
{
    // The child takes the lock, reports through the pipe whether it holds it, then pauses until
    // killed. The parent blocks on the read, so it checks the lock only after the child has it.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TNamedMutex m("ZOV");
        const char held = m.Held() ? '1' : '0';
        (void)!::write(pipefd[1], &held, 1);
        for (;;)
            ::pause();
    }
    char held = 0;
    ASSERT_EQ(::read(pipefd[0], &held, 1), 1);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    ASSERT_EQ(held, '1');

    // While the child lives the name is taken. The child is killed without releasing anything
    // itself, yet a new object can then hold the lock.
    EXPECT_TRUE(TNamedMutex("ZOV").AlreadyExists());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    EXPECT_TRUE(QFile::exists(LockFileNameFor("ZOV"))); // the file stays, the lock does not
    TNamedMutex next("ZOV");
    EXPECT_TRUE(next.Held());
}

TEST_F(WinServices, MutexNamesCannotLeaveTheLockFolder)
{
    // Names with "..", slashes, backslashes, an empty name or a leading dot all map to a single
    // file directly in the lock folder, with no separator and no leading dot. Distinct names still
    // give distinct files.
    for (const QString name : {"..", "../../etc/passwd", "Global\\QIX", "", ".hidden"}) {
        const QString file = LockFileNameFor(name);
        EXPECT_TRUE(file.startsWith(LockFolder())) << file.toStdString();
        EXPECT_FALSE(file.mid(LockFolder().size()).contains('/')) << file.toStdString();
        EXPECT_FALSE(file.mid(LockFolder().size()).startsWith('.')) << file.toStdString();
    }
    EXPECT_NE(LockFileNameFor("QIX"), LockFileNameFor("ZOV"));
}

TEST_F(WinServices, PowerOffRunsTheCommandUnlessDisabled)
{
    const QString marker = ProgramDir() + "desligou";
    SetPowerOffCommand(QString("sh -c 'echo off > \"%1\"'").arg(marker));

    // The fixture disables powering off: counted, accepted, nothing runs.
    EXPECT_TRUE(PowerOffDisabled());
    // While disabled, a request is counted and accepted, but the command writes no marker.
    EXPECT_TRUE(RequestPowerOff());
    EXPECT_EQ(PowerOffRequests(), 1);
    EXPECT_FALSE(QFile::exists(marker));

    SetPowerOffDisabled(false);
    EXPECT_TRUE(RequestPowerOff());
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(PowerOffRequests(), 2);

    // A refused or missing command is a failure, not an accepted request.
    SetPowerOffCommand("false");
    // A command that exits with failure, or one that cannot be started, makes RequestPowerOff
    // return false.
    EXPECT_FALSE(RequestPowerOff());
    SetPowerOffCommand("/nao/existe/desligar");
    EXPECT_FALSE(RequestPowerOff());
}

TEST_F(WinServices, ProcessesRunAndTimeOut)
{
    // RunProcess returns the exit code, or -1 when the program cannot start or the timeout in
    // milliseconds (200 here) passes. The elapsed check shows it did not wait out sleep's 10
    // seconds.
    EXPECT_EQ(RunProcess("sh", {"-c", "exit 0"}), 0);
    EXPECT_EQ(RunProcess("sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(RunProcess("/nao/existe", {}), -1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(RunProcess("sleep", {"10"}, 200), -1);
    EXPECT_LT(t.elapsed(), 5000);

    const QString out = ProgramDir() + "mode.txt";
    // The process starts detached with ProgramDir as its working folder, so the relative mode.txt
    // lands there. The loop polls up to 100 times at 20 ms, about two seconds.
    ASSERT_TRUE(StartProcessDetached("sh", {"-c", "echo MODE > mode.txt"}, ProgramDir()));
    for (int i = 0; i < 100 && !QFile::exists(out); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_FALSE(StartProcessDetached("/nao/existe"));
}

} // namespace
