// The temporary file guard: its file, the handlers it puts in place while it
// holds one and gives back afterwards, a signal that deletes the file and
// still ends the process by that signal, and the rename that lets it go.
#include "harness/Harness.h"
#include "platform/TempFileGuard.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

extern "C" void SomeoneElsesHandler(int) {}

using Handler = void (*)(int);

Handler HandlerOf(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// Puts a signal's disposition in place for one test and the old one back.
class ScopedDisposition {
public:
    ScopedDisposition(int signal, Handler handler) : signal_(signal)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &previous_);
    }
    ~ScopedDisposition() { sigaction(signal_, &previous_, nullptr); }
    ScopedDisposition(const ScopedDisposition&) = delete;
    ScopedDisposition& operator=(const ScopedDisposition&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

TEST(TempFileGuard, HandlersWhileAFileIsHeldAndTheOldOnesAfter)
{
    harness::Sandbox sandbox;
    ScopedDisposition term(SIGTERM, SomeoneElsesHandler);
    ScopedDisposition hup(SIGHUP, SIG_IGN);  // as under nohup
    ScopedDisposition interrupt(SIGINT, SIG_DFL);

    TempFileGuard first;
    TempFileGuard second;
    std::string a = sandbox.Path("job-XXXXXX").string();
    std::string b = a;
    const int fdA = first.Create(a);
    const int fdB = second.Create(b);
    ASSERT_GE(fdA, 0);
    ASSERT_GE(fdB, 0);
    close(fdA);
    close(fdB);
    EXPECT_NE(a, b);
    EXPECT_EQ(first.Path(), a);
    struct stat info {};
    ASSERT_EQ(stat(a.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(HandlerOf(SIGTERM), SomeoneElsesHandler);
    EXPECT_NE(HandlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    // One file a guard: a fresh template makes no second file.
    const std::string fresh = sandbox.Path("job-XXXXXX").string();
    std::string again = fresh;
    errno = 0;
    EXPECT_EQ(first.Create(again), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(again, fresh);

    first.Remove();
    EXPECT_STREQ(first.Path(), "");
    EXPECT_FALSE(sandbox.Exists("job-" + a.substr(a.size() - 6)));
    EXPECT_NE(HandlerOf(SIGTERM), SomeoneElsesHandler);  // the second is still held
    second.Remove();
    EXPECT_FALSE(second.Holds());
    EXPECT_FALSE(sandbox.Exists("job-" + b.substr(b.size() - 6)));
    EXPECT_EQ(HandlerOf(SIGTERM), SomeoneElsesHandler);
    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
}

TEST(TempFileGuard, AFolderThatCannotBeWrittenMakesNoFile)
{
    TempFileGuard guard;
    std::string path = "/no/such/folder/job-XXXXXX";
    EXPECT_EQ(guard.Create(path), -1);
    EXPECT_FALSE(guard.Holds());
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
}

TEST(TempFileGuard, RenameLetsTheFileGo)
{
    harness::Sandbox sandbox;
    ScopedDisposition term(SIGTERM, SomeoneElsesHandler);
    TempFileGuard guard;
    std::string path = sandbox.Path(".out.XXXXXX").string();
    const int fd = guard.Create(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    // A failed rename keeps the file guarded.
    errno = 0;
    EXPECT_FALSE(guard.RenameTo(sandbox.Path("no/such/out").string()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(guard.Holds());
    EXPECT_NE(HandlerOf(SIGTERM), SomeoneElsesHandler);

    sandbox.Write("out", "old");
    EXPECT_TRUE(guard.RenameTo(sandbox.Path("out").string()));
    EXPECT_FALSE(guard.Holds());
    EXPECT_EQ(HandlerOf(SIGTERM), SomeoneElsesHandler);
    guard.Remove();  // holds nothing: the renamed file stays
    EXPECT_EQ(sandbox.ShellOutput("ls -A"), "out\n");
    EXPECT_EQ(sandbox.Read("out"), "new");
    EXPECT_FALSE(guard.RenameTo(sandbox.Path("again").string()));
}

TEST(TempFileGuard, ASignalDeletesTheFileAndEndsTheProcess)
{
    harness::Sandbox sandbox;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TempFileGuard guard;
            std::string path = sandbox.Path("job-XXXXXX").string();
            if (guard.Create(path) < 0)
                _exit(3);
            raise(signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(sandbox.ShellOutput("ls"), "");
    }
}

}  // namespace
