/*
 * Tests SpawnProcess and the Process handle it returns, using fixture programs copied into a
 * temporary folder that leave start records which ReadStarts reads back as a pid and working
 * folder. The tests check how the program is started, what it inherits from the editor, how
 * Terminate, Kill, WaitForExit and Query report its end, and which errno a failed spawn reports.
 * Several tests read the child's /proc entry directly, so they rely on Linux.
 */
#include "platform/process.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/fixture_programs.h"
#include "support/temp_dir.h"

namespace vivozezaz::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CopyFixtureProgram;
using test::IsCollected;
using test::ReadFileBytes;
using test::ReadStarts;
using test::TempDir;
using test::WaitUntil;

// This is the upper bound for waits that are expected to succeed; a short 300 ms wait is used only
// where the child is expected to keep running.
constexpr auto kLongWait = 10s;

// A child counts as started once its start record is in the folder; tests wait for this before
// signalling, so the fixture has set itself up before any signal arrives.
bool HasStarted(const fs::path& folder) { return !ReadStarts(folder).empty(); }

// The value of one "Name:" line of /proc/<pid>/status, or "" when there is none.
std::string ProcStatusField(int pid, const std::string& name) {
    const std::string status = ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
    // Searching for a newline, the name and a colon matches only a whole field name at the start
    // of a line, so one name cannot match inside a longer one.
    const auto at = status.find("\n" + name + ":");
    if (at == std::string::npos) return "";
    // The offset skips the newline, the name and the colon (name.size() + 2) and then any spaces
    // or tabs; for "\nSigIgn:\t0000000000000000" it returns the sixteen hex digits.
    const auto begin = status.find_first_not_of(" \t", at + name.size() + 2);
    return status.substr(begin, status.find('\n', begin) - begin);
}

// The signals 1 to 31 of a signal set as /proc shows it (hexadecimal, bit n-1 for signal n).
unsigned long long OrdinarySignals(const std::string& hexSet) {
    // The mask keeps bits 0 to 30, which are signals 1 to 31; for example, a set of 0x180000000
    // (signals 32 and 33 only) becomes 0.
    return std::stoull(hexSet, nullptr, 16) & 0x7fffffffULL;
}

// Runs the test from another current folder and goes back at the end.
class ScopedCurrentPath {
public:
    // The current folder is shared by the whole process; the destructor restores the saved folder
    // even when an assertion ends the test early.
    explicit ScopedCurrentPath(const fs::path& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~ScopedCurrentPath() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST(Process, RunsTheFileItselfWithoutArgumentsInTheGivenFolder) {
    TempDir dir;
    const fs::path folder = dir / "folder with space";
    // The space and semicolon in the names check that the path reaches exec unchanged; a shell
    // would split the name or run "echo x".
    const fs::path program = folder / "a b;echo x";
    CopyFixtureProgram("child_runs_until_stopped", program);

    SpawnResult started = SpawnProcess(program.string(), folder.string());
    ASSERT_TRUE(started.process.valid()) << "errno " << started.error;
    Process& child = started.process;
    const int pid = child.pid();
    ASSERT_TRUE(WaitUntil([&] { return HasStarted(folder); }));

    const auto starts = ReadStarts(folder);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].pid, pid);
    // The folder is compared in canonical form, so links in the temporary folder's own path cannot
    // cause a mismatch.
    EXPECT_EQ(starts[0].workingDirectory, fs::canonical(folder).string());
    // cmdline ends each argument with a NUL, so exactly one trailing NUL means the child got the
    // program path and no other argument.
    EXPECT_EQ(ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline"), program.string() + '\0');
    EXPECT_EQ(child.Query(), ProcessState::RUNNING);

    EXPECT_TRUE(child.Terminate());
    EXPECT_TRUE(child.WaitForExit(kLongWait));
    // A child ended by a signal reports 128 plus the signal number, e.g. 128 + 15 = 143 for
    // SIGTERM.
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(IsCollected(pid));
}

TEST(Process, RelativePathIsFoundFromTheCallersFolderNotTheChildsFolder) {
    TempDir dir;
    CopyFixtureProgram("child_exits_at_once", dir / "qda" / "viewer");
    ScopedCurrentPath inDir(dir.path());

    // Both paths are relative to the test's current folder: the program resolves to
    // dir/qda/viewer. If the program were looked up after changing into qda, the lookup would need
    // qda/qda/viewer and fail.
    SpawnResult started = SpawnProcess("qda/viewer", "qda");
    ASSERT_TRUE(started.process.valid()) << "errno " << started.error;
    EXPECT_TRUE(started.process.WaitForExit(kLongWait));
    const auto starts = ReadStarts(dir / "qda");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].workingDirectory, fs::canonical(dir / "qda").string());
}

TEST(Process, KeepsTheExitCodeOfAReapedChild) {
    TempDir dir;
    CopyFixtureProgram("child_exits_at_once", dir / "program");
    SpawnResult started = SpawnProcess((dir / "program").string(), dir.path().string());
    ASSERT_TRUE(started.process.valid());
    Process& child = started.process;

    ASSERT_TRUE(child.WaitForExit(kLongWait));
    // WaitForExit has already reaped the child, so its pid no longer names a process; Query and
    // the exit code 3 come from what the handle stored.
    EXPECT_TRUE(IsCollected(child.pid()));
    // The system no longer knows the child; the handle still does.
    EXPECT_EQ(child.Query(), ProcessState::EXITED);
    EXPECT_EQ(child.exitCode(), 3);
}

TEST(Process, ChildIgnoringSigtermEndsOnKill) {
    TempDir dir;
    CopyFixtureProgram("child_ignores_sigterm", dir / "program");
    SpawnResult started = SpawnProcess((dir / "program").string(), dir.path().string());
    ASSERT_TRUE(started.process.valid());
    Process& child = started.process;
    ASSERT_TRUE(WaitUntil([&] { return HasStarted(dir.path()); }));

    EXPECT_TRUE(child.Terminate());
    // This fixture ignores SIGTERM, so the short wait times out and the child keeps running until
    // SIGKILL, which gives 128 + 9 = 137.
    EXPECT_FALSE(child.WaitForExit(300ms));
    EXPECT_EQ(child.Query(), ProcessState::RUNNING);
    EXPECT_TRUE(child.Kill());
    EXPECT_TRUE(child.WaitForExit(kLongWait));
    EXPECT_EQ(child.exitCode(), 128 + SIGKILL);
}

// The editor may ignore signals, block them in the spawning thread and hold descriptors that are not
// closed on exec; none of that may reach the child.
TEST(Process, ChildStartsWithDefaultSignalsAndNoInheritedDescriptors) {
    TempDir dir;
    CopyFixtureProgram("child_runs_until_stopped", dir / "program");

    struct sigaction ignore {};
    struct sigaction previousAction {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    // Until the spawn, the parent ignores SIGTERM, blocks SIGUSR1 in this thread and holds a pipe
    // without close-on-exec; each of these would show up in the child if the spawn passed it on.
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &previousAction), 0);
    sigset_t blocked;
    sigset_t previousMask;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);

    // The parent's mask and handler are restored right after the spawn, so nothing after it runs
    // with SIGTERM ignored.
    SpawnResult started = SpawnProcess((dir / "program").string(), dir.path().string());

    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGTERM, &previousAction, nullptr);
    struct stat pipeStatus {};
    ::fstat(pipeEnds[0], &pipeStatus);
    // An open pipe shows in /proc/<pid>/fd as a link named "pipe:[inode]", so its inode picks out
    // this exact pipe among the child's descriptors.
    const std::string pipeName = "pipe:[" + std::to_string(pipeStatus.st_ino) + "]";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    ASSERT_TRUE(started.process.valid());
    Process& child = started.process;
    ASSERT_TRUE(WaitUntil([&] { return HasStarted(dir.path()); }));
    // glibc's spawn itself leaves its two internal real-time signals (32, 33) ignored in the child; the
    // ordinary signals 1 to 31 are the ones that matter.
    EXPECT_EQ(OrdinarySignals(ProcStatusField(child.pid(), "SigIgn")), 0u);
    EXPECT_EQ(OrdinarySignals(ProcStatusField(child.pid(), "SigBlk")), 0u);
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child.pid()) + "/fd")) {
        std::error_code ec;
        // ec absorbs errors from descriptors that close while the folder is being listed; such an
        // entry then compares as an empty path.
        EXPECT_NE(fs::read_symlink(entry.path(), ec).string(), pipeName) << entry.path();
    }

    EXPECT_TRUE(child.Kill());
    EXPECT_TRUE(child.WaitForExit(kLongWait));
}

TEST(Process, SpawnFailuresReportTheSystemError) {
    TempDir dir;
    test::WriteFileBytes(dir / "not-executable", "#!/bin/sh\n");
    ::chmod((dir / "not-executable").c_str(), 0644);
    CopyFixtureProgram("child_exits_at_once", dir / "program");

    struct Case {
        const char* what;
        fs::path program;
        fs::path folder;
        // The errno that the spawn is expected to report for this case.
        int error;
    };
    const Case cases[] = {
        {"missing program", dir / "missing", dir.path(), ENOENT},
        {"no execute permission", dir / "not-executable", dir.path(), EACCES},
        {"a folder", dir.path(), dir.path(), EACCES},
        {"missing working folder", dir / "program", dir / "missing", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpawnResult started = SpawnProcess(c.program.string(), c.folder.string());
        EXPECT_FALSE(started.process.valid());
        EXPECT_EQ(started.error, c.error);
    }
    // No case got as far as running the program, since no start record was written.
    EXPECT_TRUE(ReadStarts(dir.path()).empty());
}

TEST(Process, ChildForgottenWhileRunningIsReapedWhenItEnds) {
    TempDir dir;
    CopyFixtureProgram("child_runs_until_stopped", dir / "program");
    SpawnResult started = SpawnProcess((dir / "program").string(), dir.path().string());
    ASSERT_TRUE(started.process.valid());
    const int pid = started.process.pid();
    ASSERT_TRUE(WaitUntil([&] { return HasStarted(dir.path()); }));

    // Close drops the handle while the child still runs; the child must still be reaped once it
    // ends, or its /proc entry would remain.
    started.process.Close();
    EXPECT_FALSE(started.process.valid());
    ASSERT_EQ(::kill(pid, 0), 0) << "closing the handle must not end the child";

    ::kill(pid, SIGTERM);
    // A zombie keeps its /proc entry until someone reaps it.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

}  // namespace
}  // namespace vivozezaz::platform
