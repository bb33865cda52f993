// The file outputs are written through: the old file stays until a clean
// commit, nothing is left on any other way out, links are followed, names
// at the length limit still get their temporary file, outputs that cannot
// be renamed are written in place; and the record of the files a run read.
#include "harness/Harness.h"
#include "platform/InputFileRecord.h"
#include "platform/ReplacingFile.h"
#include "platform/ZafFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void Put(ReplacingFile& file, const std::string& text)
{
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.Get()), text.size());
}

TEST(ReplacingFile, TheOldFileStaysUntilTheCommit)
{
    harness::Sandbox box;
    box.Write("o.txt", "old");
    const std::string path = box.Path("o.txt").string();
    {
        ReplacingFile file;
        ASSERT_EQ(file.Open(path, WriteOrder::Sequential), ReplacingOpen::Opened);
        Put(file, "new");
        std::fflush(file.Get());
        EXPECT_EQ(box.Read("o.txt"), "old");
        EXPECT_EQ(box.ShellOutput("ls -A | grep -c '^\\.o\\.txt\\.'"), "1\n");
        EXPECT_TRUE(file.Commit());
        EXPECT_TRUE(file.Commit());  // nothing open: nothing to do
    }
    EXPECT_EQ(box.Read("o.txt"), "new");
    EXPECT_EQ(box.ShellOutput("ls -A"), "o.txt\n");

    // Abandoned, explicitly or by going, or opened again: the old file stays.
    for (int way = 0; way < 3; ++way) {
        ReplacingFile file;
        ASSERT_EQ(file.Open(path, WriteOrder::Sequential), ReplacingOpen::Opened);
        Put(file, "lost");
        if (way == 0) {
            file.Abandon();
        } else if (way == 1) {
            ASSERT_EQ(file.Open(box.Path("other.txt").string(), WriteOrder::Sequential), ReplacingOpen::Opened);
        }
    }
    EXPECT_EQ(box.Read("o.txt"), "new");
    EXPECT_EQ(box.ShellOutput("ls -A"), "o.txt\n");
}

TEST(ReplacingFile, LinksAndLongNames)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell("mkdir d && echo old > d/t && ln -s d/t link && mkdir folder"), 0);
    ReplacingFile file;
    ASSERT_EQ(file.Open(box.Path("link").string(), WriteOrder::Sequential), ReplacingOpen::Opened);
    Put(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(box.ShellOutput("readlink link && cat d/t"), "d/t\nnew");

    // The harness cannot list a folder holding a loop: it goes at once.
    const std::string loop = box.Path("loop").string();
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    errno = 0;
    EXPECT_EQ(file.Open(loop, WriteOrder::Sequential), ReplacingOpen::Failed);
    EXPECT_EQ(errno, ELOOP);
    unlink(loop.c_str());
    EXPECT_EQ(file.Open(box.Path("folder").string(), WriteOrder::Sequential), ReplacingOpen::Failed);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(file.Open("", WriteOrder::Sequential), ReplacingOpen::Failed);
    EXPECT_EQ(errno, ENOENT);

    // A name as long as a name may be: its temporary name is cut to fit.
    const std::string longest(255, 'n');
    ASSERT_EQ(file.Open(box.Path(longest).string(), WriteOrder::Sequential), ReplacingOpen::Opened);
    Put(file, "long");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(box.Read(longest), "long");
    EXPECT_EQ(box.ShellOutput("ls -A | wc -l"), "4\n");
}

TEST(ReplacingFile, OutputsThatCannotBeRenamedAreWrittenInPlace)
{
    harness::Sandbox box;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string pipePath = "/dev/fd/" + std::to_string(fds[1]);
    ReplacingFile file;
    // A format that seeks back is refused before anything is written.
    EXPECT_EQ(file.Open(pipePath, WriteOrder::Patched), ReplacingOpen::CannotSeek);
    EXPECT_FALSE(file);
    ASSERT_EQ(file.Open(pipePath, WriteOrder::Sequential), ReplacingOpen::Opened);
    Put(file, "through");
    EXPECT_TRUE(file.Commit());
    close(fds[1]);
    char bytes[16] = {};
    EXPECT_EQ(read(fds[0], bytes, sizeof bytes), 7);
    EXPECT_STREQ(bytes, "through");
    close(fds[0]);

    // A failure in place is a failure too.
    ASSERT_EQ(file.Open("/dev/full", WriteOrder::Sequential), ReplacingOpen::Opened);
    Put(file, "x");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Open("/dev/full", WriteOrder::Patched), ReplacingOpen::CannotSeek);

    // A file another descriptor holds (a memory file, a file the caller
    // opened): the holder gets what is written, under any spelling, and
    // nothing is made beside the file or at the link's target.
    box.Write("held.txt", "old");
    const int held = open(box.Path("held.txt").c_str(), O_RDWR);
    const int memory = memfd_create("replacing-test", 0);
    ASSERT_GE(held, 0);
    ASSERT_GE(memory, 0);
    for (const int fd : {held, memory})
        for (const std::string spelling : {"/dev/fd/", "/proc/self/fd/"}) {
            const std::string path = spelling + std::to_string(fd);
            SCOPED_TRACE(path);
            ASSERT_EQ(file.Open(path, WriteOrder::Patched), ReplacingOpen::Opened);
            Put(file, "held " + spelling);
            EXPECT_TRUE(file.Commit());
            char back[32] = {};
            EXPECT_EQ(pread(fd, back, sizeof back - 1, 0), static_cast<ssize_t>(5 + spelling.size()));
            EXPECT_EQ(std::string(back), "held " + spelling);
        }
    close(held);
    close(memory);
    EXPECT_EQ(box.ShellOutput("ls -A"), "held.txt\n");

    EXPECT_TRUE(NamesStandardOutput("/dev/stdout"));
    EXPECT_TRUE(NamesStandardOutput("/dev/fd/1"));
    EXPECT_FALSE(NamesStandardOutput(box.Path("nothing").string()));
}

TEST(InputFileRecord, FilesReadWhileARecordIsInForce)
{
    harness::Sandbox box;
    box.Write("in.txt", "in");
    ASSERT_EQ(box.Shell("ln in.txt hard.txt && ln -s in.txt soft.txt && cp in.txt copy.txt"), 0);
    const std::string in = box.Path("in.txt").string();
    std::FILE* before = ZafOpenFile(in.c_str(), "rb");  // no record yet: not kept
    ASSERT_NE(before, nullptr);
    std::fclose(before);
    {
        InputFileRecord record;
        EXPECT_EQ(InputFileRecord::SameFileAs(in), "");
        std::FILE* file = ZafOpenFile(in.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        for (const char* name : {"in.txt", "hard.txt", "soft.txt"})
            EXPECT_EQ(InputFileRecord::SameFileAs(box.Path(name).string()), in) << name;
        EXPECT_EQ(InputFileRecord::SameFileAs(box.Path("copy.txt").string()), "");
        EXPECT_EQ(InputFileRecord::SameFileAs(box.Path("none.txt").string()), "");
    }
    EXPECT_EQ(InputFileRecord::SameFileAs(in), "");
}

}  // namespace
