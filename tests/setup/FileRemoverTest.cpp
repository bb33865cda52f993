// The file remover of uninstall on temporary trees, with the read-only
// question answered from a string.

#include "platform/winsim/WinsimRoot.h"
#include "platform/winsim/Dialogs.h"
#include "platform/winsim/Winsim.h"
#include "setup/common/FileRemover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using winsimtest::ReadBytes;

namespace {

class FileRemoverTest : public ::testing::Test {
protected:
    // The streams given to the dialogs in Answer() are members of this fixture and die with it, so
    // the pointers are replaced before the fixture goes.
    void TearDown() override { winsim::UseDialogStreams(nullptr, nullptr); }

    // The temporary stream closes at the end of its statement, so the bytes are written out before
    // the path is returned. A file already there is overwritten.
    fs::path Make(const std::string& relative, const std::string& bytes = "x\n") const
    {
        const fs::path file = root_.Outside(relative);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << bytes;
        return file;
    }

    // Replaces the whole mode, leaving read bits and no write bit for anyone. It has to come after
    // Make(), which needs to write the file.
    static void MakeReadOnly(const fs::path& file)
    {
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    // Answers the boxes from `answers`; what they showed is in Shown().
    void Answer(const std::string& answers)
    {
        in_.str(answers);
        // str() changes the text but not the stream's state. A previous round that read to the end
        // would leave its end-of-file flag set, and the new answers would not be read.
        in_.clear();
        out_.str("");
        winsim::UseDialogStreams(&in_, &out_);
    }
    std::string Shown() const { return out_.str(); }

    // Declared first, so it is built before the streams and destroyed after them. Each test gets a
    // new fixture and with it a root of its own.
    winsimtest::WinsimRoot root_;
    std::istringstream in_;
    std::ostringstream out_;
};

TEST_F(FileRemoverTest, RemovesANestedTree)
{
    Make("tree/a.txt");
    Make("tree/sub/b.txt");
    Make("tree/sub/deeper/c.txt");
    fs::create_directories(root_.Outside("tree/empty"));
    CFileRemover remover;
    EXPECT_TRUE(remover.Remove(root_.Outside("tree").string()));
    EXPECT_FALSE(fs::exists(root_.Outside("tree")));
    EXPECT_EQ(remover.ErrorCode(), 0);
    EXPECT_EQ(remover.Message(), "No error");
    // A single file and a path with a trailing "/" go the same way.
    const fs::path file = Make("single.txt");
    // The same remover is used again without Reset(), so a finished removal must not get in the
    // way of the next.
    EXPECT_TRUE(remover.Remove(file.string()));
    EXPECT_FALSE(fs::exists(file));
    Make("slash/x.txt");
    EXPECT_TRUE(remover.Remove(root_.Outside("slash").string() + "/"));
    EXPECT_FALSE(fs::exists(root_.Outside("slash")));
}

TEST_F(FileRemoverTest, AbsentPathFailsWithFileNotFound)
{
    CFileRemover remover;
    EXPECT_FALSE(remover.Remove(root_.Outside("nothing here").string()));
    EXPECT_EQ(remover.ErrorCode(), 2);
    EXPECT_EQ(remover.Message(), winsim::SystemErrorText(2));
    // Reset() takes a used remover from code 2 back to the state of one that has not failed.
    remover.Reset();
    EXPECT_EQ(remover.ErrorCode(), 0);
    EXPECT_EQ(remover.Message(), "No error");
}

TEST_F(FileRemoverTest, ReadOnlyFileIsAskedAbout)
{
    // The result and the file's fate are separate: "no" gives true although the file stays, so a
    // caller cannot read true as "gone".
    struct AnswerCase {
        const char* answers;
        bool result;
        bool stays;
    };
    // Cancel and the end of input end the removal quietly: success, code 0.
    const AnswerCase cases[] = {{"yes\n", true, false}, {"no\n", true, true}, {"cancel\n", true, true},
                                {"", true, true}};
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answers);
        const fs::path file = Make("ro/Readme.htm");
        MakeReadOnly(file);
        Answer(c.answers);
        CFileRemover remover;
        EXPECT_EQ(remover.Remove(file.string()), c.result);
        EXPECT_EQ(remover.ErrorCode(), 0);
        EXPECT_EQ(fs::exists(file), c.stays);
        // The whole output is compared, so a second question would fail the test. The box names
        // the file alone, without its "ro" folder.
        EXPECT_EQ(Shown(), "[Warning] question\nReadme.htm is read olny. Do you want delete it?\n"
                           "<Yes> <No> <Cancel>\n\n");
        // Clears what "no" or "cancel" left, so that the next round writes a new file instead of
        // meeting a read-only one.
        fs::remove_all(root_.Outside("ro"));
    }
}

TEST_F(FileRemoverTest, ReadOnlyFileInAFolder)
{
    // No keeps the file, and the folder that holds it stays without an
    // error; Cancel also stops the walk there, so what follows stays too.
    const struct {
        // Both cases rest on the walk taking a.txt, b.txt, c.txt in that order. With "no", a and c
        // go and b stays; with "cancel", a is already gone and b and c stay.
        const char* answer;
        bool laterStays;
    } cases[] = {{"no\n", false}, {"cancel\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Make("ro/a.txt");
        MakeReadOnly(Make("ro/b.txt"));
        Make("ro/c.txt");
        Answer(c.answer);
        CFileRemover remover;
        EXPECT_TRUE(remover.Remove(root_.Outside("ro").string()));
        EXPECT_EQ(remover.ErrorCode(), 0);
        EXPECT_FALSE(fs::exists(root_.Outside("ro/a.txt")));
        EXPECT_TRUE(fs::exists(root_.Outside("ro/b.txt")));
        EXPECT_EQ(fs::exists(root_.Outside("ro/c.txt")), c.laterStays);
        fs::remove_all(root_.Outside("ro"));
    }
    {
        // Without asking, a read-only file is made writable and goes.
        MakeReadOnly(Make("ro/b.txt"));
        // No answers are supplied, and clearing the output lets the check below prove that no box
        // was shown.
        Answer("");
        CFileRemover remover;
        remover.SetAskBeforeReadOnly(false);
        EXPECT_TRUE(remover.Remove(root_.Outside("ro").string()));
        EXPECT_FALSE(fs::exists(root_.Outside("ro")));
        EXPECT_EQ(Shown(), "");
    }
}

// The tree holds a link to a folder, one to a file and one to nothing. Following the first would
// delete keep.txt and inner/deep.txt, so the targets' bytes are read back afterwards.
TEST_F(FileRemoverTest, LinksAreUnlinkedNotFollowed)
{
    Make("outside/keep.txt", "keep\n");
    Make("outside/inner/deep.txt", "deep\n");
    const fs::path lone = Make("lone.txt", "lone\n");
    fs::create_directories(root_.Outside("tree"));
    fs::create_directory_symlink(root_.Outside("outside"), root_.Outside("tree/folder link"));
    fs::create_symlink(lone, root_.Outside("tree/file link"));
    fs::create_symlink(root_.Outside("missing"), root_.Outside("tree/dangling"));
    // A link given itself goes as a file.
    fs::create_directory_symlink(root_.Outside("outside"), root_.Outside("top link"));

    CFileRemover remover;
    EXPECT_TRUE(remover.Remove(root_.Outside("tree").string()));
    EXPECT_TRUE(remover.Remove(root_.Outside("top link").string()));
    // exists() on a plain path follows a link and reports on its target. symlink_status looks at
    // the entry itself, so a link left behind is noticed even if it points nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_.Outside("tree"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_.Outside("top link"))));
    EXPECT_EQ(ReadBytes(root_.Outside("outside/keep.txt")), "keep\n");
    EXPECT_EQ(ReadBytes(root_.Outside("outside/inner/deep.txt")), "deep\n");
    EXPECT_EQ(ReadBytes(lone), "lone\n");
}

// Unlike a refused read-only file, a held one is an error: the call returns false with code 32. As
// 1.txt is gone and 3.txt is still there, the walk went in name order and ended at 2.txt.
TEST_F(FileRemoverTest, HeldOpenFileStopsTheTreeThere)
{
    Make("tree/1.txt");
    const fs::path held = Make("tree/2.txt");
    Make("tree/3.txt");
    winsim::HoldOpen(held);
    CFileRemover remover;
    EXPECT_FALSE(remover.Remove(root_.Outside("tree").string()));
    EXPECT_EQ(remover.ErrorCode(), 32);
    EXPECT_EQ(remover.Message(), winsim::SystemErrorText(32));
    EXPECT_FALSE(fs::exists(root_.Outside("tree/1.txt")));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(root_.Outside("tree/3.txt")));
}

// The kinds are 2 for a folder, 1 for a file or a link, 0 for nothing there and -1 when the path
// cannot be examined. A link to a folder gives 1, which keeps it from being walked. A path below a
// plain file counts as absent, while a name of 300 characters, over the usual limit of 255, gives
// -1.
TEST_F(FileRemoverTest, PathKindsAndTrailingSlash)
{
    const fs::path file = Make("kinds/file.txt");
    fs::create_symlink(root_.Outside("kinds"), root_.Outside("kinds/link"));
    const struct {
        std::string path;
        int kind;
    } kinds[] = {{root_.Outside("kinds").string(), 2},
                 {file.string(), 1},
                 {root_.Outside("kinds/link").string(), 1},
                 {root_.Outside("kinds/absent").string(), 0},
                 {root_.Outside("absent/absent").string(), 0},
                 {file.string() + "/below", 0},
                 {root_.Outside(std::string(300, 'n')).string(), -1}};
    for (const auto& k : kinds)
        EXPECT_EQ(CFileRemover::GetPathKind(k.path), k.kind) << k.path;

    // A slash is added only where none ends the path, so repeating the call changes nothing and
    // "/" does not become "//".
    EXPECT_EQ(CFileRemover::AddTrailingBackslash("a/b"), "a/b/");
    EXPECT_EQ(CFileRemover::AddTrailingBackslash("a/b/"), "a/b/");
    EXPECT_EQ(CFileRemover::AddTrailingBackslash("/"), "/");
}

// An empty path is absent, never the file system's root with "/" added.
TEST_F(FileRemoverTest, EmptyOrUnreadablePathIsNotWalked)
{
    const fs::path kept = Make("cwd/kept.txt");
    const fs::path old = fs::current_path();
    // The folder with kept.txt becomes the current one, so an empty path wrongly taken as "here"
    // would delete that file.
    fs::current_path(root_.Outside("cwd"));
    CFileRemover remover;
    EXPECT_FALSE(remover.Remove(""));
    // An empty path gives 3, while a named path that does not exist gives 2.
    EXPECT_EQ(remover.ErrorCode(), 3);
    {
        // The folder exists this time, so the failure must come from the attribute query. The
        // variable is set before the reload so that the layer starts afresh with it.
        winsimtest::ScopedEnv fail("WINSIM_FAIL", "GetFileAttributes=5");
        root_.Reload();
        CFileRemover unreadable;
        EXPECT_FALSE(unreadable.Remove(root_.Outside("cwd").string()));
    }
    // The variable's scope has ended, and this second reload keeps the forced failure from
    // reaching later code.
    root_.Reload();
    // The current folder belongs to the whole process, so it is put back before the fixture's root
    // is destroyed.
    fs::current_path(old);
    EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
