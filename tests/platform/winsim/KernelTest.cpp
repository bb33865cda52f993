/*
 * Runs the winsim versions of the Windows file, folder, search, path and library calls against
 * real files and links, and compares results, last-error codes and what is left on disk. Most
 * tests build a Scene, a small tree with a working folder plus a file and a folder outside it, so
 * that a call which wrongly follows a link shows up as damage outside. The copy, delete and folder
 * tests are tables of rows run through one loop. The last error is read right after the failing
 * call, before another call can replace it.
 */
#include "platform/winsim/WinsimRoot.h"

#include "platform/winsim/Kernel.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace winsim;
using winsimtest::ReadBytes;
using winsimtest::ScopedEnv;
using winsimtest::WinsimRoot;
using winsimtest::WriteBytes;

namespace {

// Clears all three write bits, because the tests take a file without them to be read-only.
// fs::permissions follows links, so given a link it would change the target.
void MakeReadOnly(const fs::path& file)
{
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// A folder of files for one case: "src" (a file), "dir" (a folder with a
// file), and outside the folder a file and a folder that links may point to.
struct Scene {
    // Must stay the first member: members are initialised in declaration order, and the three
    // paths below are obtained from it.
    WinsimRoot root;
    fs::path here = root.Outside("here");
    fs::path outsideFile = root.Outside("outside.txt");
    fs::path outsideDir = root.Outside("outside-dir");

    Scene()
    {
        winsim::Root();
        // Creates "here" on the way to "dir", so the writes of "src" and "dir/inner" below have
        // their folders.
        fs::create_directories(here / "dir");
        fs::create_directories(outsideDir);
        WriteBytes(here / "src", "new contents");
        WriteBytes(here / "dir/inner", "inner");
        WriteBytes(outsideFile, "outside");
        WriteBytes(outsideDir / "kept", "kept");
    }
    std::string Path(const std::string& name) const { return (here / name).string(); }
    // Catches a call that went through a link: changed bytes, a lost file in the folder, or a
    // cleared owner write bit. A test that makes outsideFile read-only itself has to restore the
    // bit before calling this.
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(ReadBytes(outsideFile), "outside");
        EXPECT_EQ(ReadBytes(outsideDir / "kept"), "kept");
        EXPECT_TRUE((fs::status(outsideFile).permissions() & fs::perms::owner_write) != fs::perms::none);
    }
};

// One row of the copy or delete table. The prepare step runs on a freshly built Scene before the
// call under test, and error is compared only when result is FALSE, so successful rows carry a
// plain 0.
struct FileCase {
    const char* name;
    std::function<void(Scene&)> prepare;
    const char* path;       // the entry the call works on, in the scene's folder
    BOOL result;
    DWORD error;            // the last error after a failure
    const char* contents;   // what the entry holds afterwards; nullptr: absent
};

}  // namespace

TEST(WinsimKernel, CopyFileReplacesButNeverWritesThroughOrOntoWhatItMayNot)
{
    // In the rows that succeed, the entry named "copy" ends up as a regular file whatever it was
    // before. In the refused rows the old bytes must survive. The comma in the read-only and
    // held-open rows fixes the order: the file is written first and only then locked down.
    const FileCase cases[] = {
        {"new target", [](Scene&) {}, "copy", TRUE, 0, "new contents"},
        {"existing target replaced", [](Scene& s) { WriteBytes(s.here / "copy", "old"); }, "copy", TRUE, 0,
         "new contents"},
        {"link to an outside file replaced", [](Scene& s) { fs::create_symlink(s.outsideFile, s.here / "copy"); },
         "copy", TRUE, 0, "new contents"},
        {"link to an outside folder replaced",
         [](Scene& s) { fs::create_directory_symlink(s.outsideDir, s.here / "copy"); }, "copy", TRUE, 0,
         "new contents"},
        {"read-only target", [](Scene& s) { WriteBytes(s.here / "copy", "old"), MakeReadOnly(s.here / "copy"); },
         "copy", FALSE, ERROR_ACCESS_DENIED, "old"},
        {"held-open target", [](Scene& s) { WriteBytes(s.here / "copy", "old"), HoldOpen(s.here / "copy"); },
         "copy", FALSE, ERROR_SHARING_VIOLATION, "old"},
        {"folder as target", [](Scene&) {}, "dir", FALSE, ERROR_ACCESS_DENIED, nullptr},
        {"target's folder missing", [](Scene&) {}, "none/copy", FALSE, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own Scene: most rows use the name "copy", and create_symlink would
        // throw if an earlier row had left that entry behind.
        Scene scene;
        c.prepare(scene);
        // Clears the last error so that a code left by an earlier row cannot satisfy the check
        // after a failure.
        SetLastError(0);
        // FALSE as the last argument allows an existing target to be replaced, so refusals in this
        // table come from the target's state and not from that flag.
        EXPECT_EQ(CopyFileA(scene.Path("src").c_str(), scene.Path(c.path).c_str(), FALSE), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (c.contents) {
            EXPECT_EQ(ReadBytes(scene.here / c.path), c.contents);
            // Reading the bytes is not enough, since opening a link reads its target: a copy
            // written through the link would show "new contents" too. The entry itself must no
            // longer be a link.
            EXPECT_FALSE(fs::is_symlink(scene.here / c.path));
        }
        scene.ExpectOutsideUntouched();
        // No temporary file is left beside the target.
        for (const auto& entry : fs::directory_iterator(scene.here))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

TEST(WinsimKernel, CopyFileSourceRulesAndKeptReadOnlyBit)
{
    Scene scene;
    struct Case {
        const char* from;
        BOOL failIfExists;
        DWORD error;
    };
    WriteBytes(scene.here / "exists", "x");
    // The first three rows allow overwriting, so only the bad source can make them fail. The last
    // has a good source and fails only because of the flag. In all four the target keeps its "x".
    for (const Case& c : {Case{"missing", FALSE, ERROR_FILE_NOT_FOUND}, Case{"none/src", FALSE, ERROR_PATH_NOT_FOUND},
                          Case{"dir", FALSE, ERROR_ACCESS_DENIED}, Case{"src", TRUE, ERROR_FILE_EXISTS}}) {
        SCOPED_TRACE(c.from);
        EXPECT_FALSE(CopyFileA(scene.Path(c.from).c_str(), scene.Path("exists").c_str(), c.failIfExists));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ReadBytes(scene.here / "exists"), "x");
    }
    MakeReadOnly(scene.here / "src");
    // TRUE is no obstacle here because "copy" does not exist yet. The read-only bit of the source
    // must arrive on the new file.
    ASSERT_TRUE(CopyFileA(scene.Path("src").c_str(), scene.Path("copy").c_str(), TRUE));
    EXPECT_EQ(GetFileAttributesA(scene.Path("copy").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
}

TEST(WinsimKernel, DeleteFileUnlinksLinksAndRefusesWhatItMayNot)
{
    // Deleting acts on the directory entry, not on what it points to. The dangling link shows this
    // best: its target "gone" does not exist, yet the call must succeed, so an existence check
    // that follows links would give the wrong answer.
    const FileCase cases[] = {
        {"plain file", [](Scene&) {}, "src", TRUE, 0, nullptr},
        {"link to an outside file", [](Scene& s) { fs::create_symlink(s.outsideFile, s.here / "link"); }, "link",
         TRUE, 0, nullptr},
        {"link to an outside folder",
         [](Scene& s) { fs::create_directory_symlink(s.outsideDir, s.here / "link"); }, "link", TRUE, 0, nullptr},
        {"dangling link", [](Scene& s) { fs::create_symlink(s.here / "gone", s.here / "link"); }, "link", TRUE, 0,
         nullptr},
        {"read-only file", [](Scene& s) { MakeReadOnly(s.here / "src"); }, "src", FALSE, ERROR_ACCESS_DENIED,
         "new contents"},
        {"held-open file", [](Scene& s) { HoldOpen(s.here / "src"); }, "src", FALSE, ERROR_SHARING_VIOLATION,
         "new contents"},
        {"folder", [](Scene&) {}, "dir", FALSE, ERROR_ACCESS_DENIED, nullptr},
        {"missing file", [](Scene&) {}, "missing", FALSE, ERROR_FILE_NOT_FOUND, nullptr},
        {"missing folder", [](Scene&) {}, "none/missing", FALSE, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.prepare(scene);
        EXPECT_EQ(DeleteFileA(scene.Path(c.path).c_str()), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        // Refused rows with no contents, such as "missing" and "dir", get no check of the entry
        // here. For "dir" the test of "dir/inner" below shows that the folder survived.
        if (c.contents) {
            EXPECT_EQ(ReadBytes(scene.here / c.path), c.contents);
        } else if (c.result) {
            // symlink_status looks at the link itself. A plain fs::exists would follow a dangling
            // link and report it gone even if it had not been deleted.
            EXPECT_FALSE(fs::exists(fs::symlink_status(scene.here / c.path)));
        }
        EXPECT_TRUE(fs::exists(scene.here / "dir/inner"));
        scene.ExpectOutsideUntouched();
    }
}

TEST(WinsimKernel, AttributesComeFromTheEntryItself)
{
    Scene scene;
    fs::create_symlink(scene.outsideFile, scene.here / "link");
    // Makes the link's target read-only, so a query that followed the link would report the
    // read-only bit instead of the reparse point alone.
    MakeReadOnly(scene.outsideFile);
    WriteBytes(scene.here / "ro", "x");
    MakeReadOnly(scene.here / "ro");
    EXPECT_EQ(GetFileAttributesA(scene.Path("src").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesA(scene.Path("ro").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA(scene.Path("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(scene.Path("link").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesA(scene.Path("none/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // The read-only bit set and cleared; a link and a held-open file refuse.
    ASSERT_TRUE(SetFileAttributesA(scene.Path("src").c_str(), FILE_ATTRIBUTE_READONLY));
    // Shows that the bit set through SetFileAttributesA is enforced by deletion and not merely
    // reported back.
    EXPECT_FALSE(DeleteFileA(scene.Path("src").c_str()));
    // Setting NORMAL clears the read-only bit, but the file then reads back as ARCHIVE, the value
    // for an ordinary writable file.
    ASSERT_TRUE(SetFileAttributesA(scene.Path("src").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(scene.Path("src").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    // Gives the target its write bit back before the calls on the link. A call that followed the
    // link would now clear it visibly, and ExpectOutsideUntouched needs it present.
    fs::permissions(scene.outsideFile, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(SetFileAttributesA(scene.Path("link").c_str(), FILE_ATTRIBUTE_READONLY));
    // Only the request for read-only is refused on a link; NORMAL is accepted.
    EXPECT_TRUE(SetFileAttributesA(scene.Path("link").c_str(), FILE_ATTRIBUTE_NORMAL));
    HoldOpen(scene.here / "ro");
    EXPECT_FALSE(SetFileAttributesA(scene.Path("ro").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    scene.ExpectOutsideUntouched();
}

TEST(WinsimKernel, FoldersAreMadeAndRemovedByTheirRules)
{
    // One Scene serves the whole table, so the order of rows matters: "make new" creates the
    // folder that "remove empty" takes away again, and "link" must outlast both attempts on it.
    Scene scene;
    fs::create_directory_symlink(scene.outsideDir, scene.here / "link");
    struct Case {
        const char* name;
        std::function<BOOL(const std::string&)> call;
        const char* path;
        // Zero doubles as the expected result: it demands TRUE from the call and skips the
        // last-error check.
        DWORD error;  // 0: succeeds
    };
    auto make = [](const std::string& p) { return CreateDirectoryA(p.c_str(), nullptr); };
    auto remove = [](const std::string& p) { return RemoveDirectoryA(p.c_str()); };
    const Case cases[] = {
        {"make new", make, "new", 0},
        {"make existing folder", make, "dir", ERROR_ALREADY_EXISTS},
        {"make over a file", make, "src", ERROR_ALREADY_EXISTS},
        {"make over a link", make, "link", ERROR_ALREADY_EXISTS},
        {"make without parent", make, "none/new", ERROR_PATH_NOT_FOUND},
        {"remove empty", remove, "new", 0},
        {"remove not empty", remove, "dir", ERROR_DIR_NOT_EMPTY},
        {"remove a link to a folder", remove, "link", ERROR_DIRECTORY},
        {"remove a file", remove, "src", ERROR_DIRECTORY},
        {"remove missing", remove, "missing", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(scene.Path(c.path)), c.error == 0 ? TRUE : FALSE);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_FALSE(fs::exists(scene.here / "new"));
    EXPECT_TRUE(fs::is_symlink(scene.here / "link"));
    scene.ExpectOutsideUntouched();
}

TEST(WinsimKernel, FindListsDotsThenSortedEntriesByLstat)
{
    Scene scene;
    // The capital letter tests the sort order: "B" is 0x42 and "a" is 0x61, so by byte value
    // "Blink" comes before "a file", where a case-blind sort would put it after.
    fs::create_symlink(scene.outsideDir, scene.here / "Blink");
    WriteBytes(scene.here / "a file", "x");
    // Both patterns must list the same entries, so "*.*" also matches names without a dot, such as
    // "src" and "dir".
    for (const char* pattern : {"*", "*.*"}) {
        SCOPED_TRACE(pattern);
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(scene.Path(pattern).c_str(), &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        // FindFirstFileA already delivers the first entry, so the list starts with it and the loop
        // adds the rest.
        std::vector<std::pair<std::string, DWORD>> listed{{found.cFileName, found.dwFileAttributes}};
        while (FindNextFileA(find, &found))
            listed.emplace_back(found.cFileName, found.dwFileAttributes);
        // Tells a normal end of the listing from a failure halfway. It stands before FindClose so
        // that closing cannot disturb the code.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        const std::vector<std::pair<std::string, DWORD>> expected{{".", FILE_ATTRIBUTE_DIRECTORY},
                                                                  {"..", FILE_ATTRIBUTE_DIRECTORY},
                                                                  {"Blink", FILE_ATTRIBUTE_REPARSE_POINT},
                                                                  {"a file", FILE_ATTRIBUTE_ARCHIVE},
                                                                  {"dir", FILE_ATTRIBUTE_DIRECTORY},
                                                                  {"src", FILE_ATTRIBUTE_ARCHIVE}};
        EXPECT_EQ(listed, expected);
    }
    WIN32_FIND_DATAA found;
    // A pattern without wildcards yields just the one entry, without the two dot entries, so the
    // next step already fails.
    HANDLE find = FindFirstFileA(scene.Path("a file").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.cFileName, "a file");
    EXPECT_FALSE(FindNextFileA(find, &found));
    EXPECT_TRUE(FindClose(find));
    // The first close uses up the handle; closing it again is an error and not a silent success.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(FindFirstFileA(scene.Path("missing").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA((scene.Path("dir") + "/").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(scene.Path("none/*").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(WinsimKernel, PathsShortNamesAndOwnPath)
{
    Scene scene;
    std::string shortPath = "unchanged";
    const std::string blanks = scene.Path("dir") + "/";
    // On success the path comes back as it went in, trailing slash included, and the return value
    // is its length. On failure, below, the result is 0 and the output string keeps its earlier
    // value.
    EXPECT_EQ(GetShortPathNameA(blanks, shortPath), blanks.size());
    EXPECT_EQ(shortPath, blanks);
    shortPath = "unchanged";
    EXPECT_EQ(GetShortPathNameA(scene.Path("missing"), shortPath), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(shortPath, "unchanged");

    struct Join {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // Exactly one slash stands at the seam, whether the folder ends with one, the name starts with
    // one, or neither does. An empty folder adds none, so "c" stays relative.
    for (const Join& j : {Join{"/a/b", "c", "/a/b/c"}, Join{"/a/b/", "c", "/a/b/c"}, Join{"/a", "/c", "/a/c"},
                          Join{"", "c", "c"}, Join{"my pkg", "Keltoline/Readme.htm", "my pkg/Keltoline/Readme.htm"}})
        EXPECT_EQ(JoinPath(j.folder, j.name), j.joined);
    EXPECT_EQ(FolderOf("/a b/Setup.exe"), "/a b");
    EXPECT_EQ(FolderOf("Setup.exe"), "");

    // On Linux this link names the running executable, which gives an independent answer to
    // compare with.
    EXPECT_EQ(fs::path(ModuleFileName()), fs::read_symlink("/proc/self/exe"));
    EXPECT_EQ(fs::path(CurrentDirectory()), fs::current_path());
}

// One file, by whatever name: a hard link or a symbolic link to it has its
// identity, a copy with the same bytes has another.
TEST(WinsimKernel, FileIdTellsOneFileFromAnother)
{
    Scene scene;
    fs::create_hard_link(scene.here / "src", scene.here / "hard");
    fs::create_symlink(scene.here / "src", scene.here / "soft");
    fs::copy_file(scene.here / "src", scene.here / "copy");
    // Pairs the volume with the file id, because an id identifies a file only within its volume.
    // Unlike the attribute calls, this one follows a symbolic link, which is why "soft" must equal
    // "src".
    auto id = [&](const std::string& name) {
        FILE_ID_INFO info;
        EXPECT_TRUE(GetFileIdInfoA(scene.Path(name).c_str(), &info)) << name;
        return std::pair(info.VolumeSerialNumber, info.FileId);
    };
    EXPECT_EQ(id("hard"), id("src"));
    EXPECT_EQ(id("soft"), id("src"));
    EXPECT_NE(id("copy"), id("src"));

    FILE_ID_INFO info;
    EXPECT_FALSE(GetFileIdInfoA(scene.Path("missing").c_str(), &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(GetFileIdInfoA(scene.Path("missing/deeper").c_str(), &info));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(WinsimKernel, WinspoolIsTheOneLibraryWithAddPortExA)
{
    WinsimRoot root;
    // The library name matches in any mix of case, but the extension is required: "winspool" alone
    // is not found, below.
    for (const char* name : {"winspool.drv", "WINSPOOL.DRV", "WinSpool.Drv"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        // The lookup must give the address of the very function the program links to, so calls by
        // either route reach the same code.
        EXPECT_EQ(GetProcAddress(module, "AddPortExA"), reinterpret_cast<FARPROC>(&AddPortExA));
        EXPECT_EQ(GetProcAddress(module, "AddPortExW"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_TRUE(FreeLibrary(module));
    }
    EXPECT_EQ(LoadLibraryA("winspool"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(WinsimKernel, InjectedFailuresHaveNoSideEffect)
{
    Scene scene;
    // Each entry pairs a call with the error it should fail with. "DeleteFile#2=32" picks the
    // second call: deleting "other" really works, and deleting "src" then fails with 32.
    ScopedEnv fail("WINSIM_FAIL", "CopyFile=5;DeleteFile#2=32;LoadLibrary=126;CreateDirectory=3;FindFirstFile=18");
    // Has to come after the variable is set, since the scene's root was built before it.
    scene.root.Reload();
    // This copy and the failing calls below would succeed without the injection, so both the error
    // and the unchanged disk can be put down to it.
    EXPECT_FALSE(CopyFileA(scene.Path("src").c_str(), scene.Path("copy").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), 5u);
    EXPECT_FALSE(fs::exists(scene.here / "copy"));
    WriteBytes(scene.here / "other", "x");
    EXPECT_TRUE(DeleteFileA(scene.Path("other").c_str()));
    EXPECT_FALSE(DeleteFileA(scene.Path("src").c_str()));
    EXPECT_EQ(GetLastError(), 32u);
    EXPECT_TRUE(fs::exists(scene.here / "src"));
    EXPECT_EQ(LoadLibraryA("winspool.drv"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    EXPECT_FALSE(CreateDirectoryA(scene.Path("new").c_str(), nullptr));
    EXPECT_FALSE(fs::exists(scene.here / "new"));
    WIN32_FIND_DATAA found;
    EXPECT_EQ(FindFirstFileA(scene.Path("*").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 18u);
}
