#include "platform/winsim/WinsimRoot.h"

#include "platform/winsim/Dialogs.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using namespace winsim;
using winsimtest::ReadBytes;
using winsimtest::ScopedEnv;
using winsimtest::WinsimRoot;
using winsimtest::WriteBytes;

namespace {

// Writes a link the way setup does; answers the result of the save.
HRESULT SaveLink(const ShellLinkContents& contents, const fs::path& file)
{
    IShellLinkA* link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(&link));
    if (result != S_OK)
        return result;
    link->SetPath(contents.target.c_str());
    link->SetWorkingDirectory(contents.workingDirectory.c_str());
    link->SetDescription(contents.description.c_str());
    IPersistFile* persist = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    if (result == S_OK) {
        result = persist->Save(file.c_str(), TRUE);
        persist->Release();
    }
    link->Release();
    return result;
}

}  // namespace

TEST(WinsimShell, CommonProgramsFolderIsTheOnlyOne)
{
    WinsimRoot root;
    std::string path;
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_PROGRAMS, FALSE));
    EXPECT_EQ(path, (root.Dir() / "Documents and Settings/All Users/Start Menu/Programs").string());
    path = "unchanged";
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x07, FALSE));  // the user's Startup folder
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(path, "unchanged");
}

TEST(WinsimShell, LinksRoundTripAnyPath)
{
    WinsimRoot root;
    winsim::Root();
    const ShellLinkContents cases[] = {
        {"/my pkg/Keltoline/Uninstal.exe", "/my pkg/Keltoline", "Uninstall Keltoline"},
        {"/a\nb/Target=x\\y", "/tab\there/\x01\x7f", "Description=\n"},
        {"/caf\xc3\xa9/\x80\x9f\xff.htm", "", ""},
    };
    const fs::path file = winsim::CommonProgramsFolder() / "Link.lnk";
    for (const ShellLinkContents& link : cases) {
        SCOPED_TRACE(link.target);
        ASSERT_EQ(SaveLink(link, file), S_OK);
        const std::optional<ShellLinkContents> read = ReadShellLink(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->target, link.target);
        EXPECT_EQ(read->workingDirectory, link.workingDirectory);
        EXPECT_EQ(read->description, link.description);
    }
    EXPECT_EQ(ReadBytes(file), "[Shortcut]\nTarget=/caf\\xC3\\xA9/\\x80\\x9F\\xFF.htm\nWorkingDirectory=\nDescription=\n");
}

TEST(WinsimShell, LinkSaveReplacesALinkAndRefusesAMissingFolder)
{
    WinsimRoot root;
    winsim::Root();
    WriteBytes(root.Outside("outside"), "outside");
    const fs::path file = winsim::CommonProgramsFolder() / "Readme.lnk";
    fs::create_symlink(root.Outside("outside"), file);
    ASSERT_EQ(SaveLink({"/t", "/", "d"}, file), S_OK);
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(root.Outside("outside")), "outside");
    EXPECT_EQ(SaveLink({"/t", "/", "d"}, winsim::CommonProgramsFolder() / "none/Readme.lnk"),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(fs::exists(winsim::CommonProgramsFolder() / "none"));
}

TEST(WinsimShell, OnlyOurLinksReadBack)
{
    WinsimRoot root;
    const std::string bad[] = {
        "",
        "[Shortcut]\n",
        "[Link]\nTarget=/a\nWorkingDirectory=/\nDescription=d\n",
        "[Shortcut]\nTarget=/a\nDescription=d\nWorkingDirectory=/\n",
        "[Shortcut]\nTarget=/a\\q\nWorkingDirectory=/\nDescription=d\n",
        "[Shortcut]\nTarget=/a\nWorkingDirectory=/\nDescription=d",
        "[Shortcut]\nTarget=/a\nWorkingDirectory=/\nDescription=d\nExtra=1\n",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        WriteBytes(root.Outside("x.lnk"), text);
        EXPECT_EQ(ReadShellLink(root.Outside("x.lnk")), std::nullopt);
    }
    EXPECT_EQ(ReadShellLink(root.Outside("missing.lnk")), std::nullopt);
}

TEST(WinsimShell, ComObjectsAreCountedAndAskedForTheirInterfaces)
{
    WinsimRoot root;
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();

    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    EXPECT_EQ(link->AddRef(), 2u);
    EXPECT_EQ(link->Release(), 1u);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(link->QueryInterface(CLSID_ShellLink, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    IPersistFile* persist = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    EXPECT_EQ(persist->Release(), 1u);
    EXPECT_EQ(link->Release(), 0u);

    ScopedEnv fail("WINSIM_FAIL", "CoCreateInstance=8");
    root.Reload();
    EXPECT_EQ(SaveLink({"/t", "/", "d"}, root.Outside("x.lnk")), HRESULT_FROM_WIN32(8));
    EXPECT_FALSE(fs::exists(root.Outside("x.lnk")));
}

TEST(WinsimShell, OpenAppendsEscapedLinesToTheShellLog)
{
    WinsimRoot root;
    winsim::Root();
    const fs::path readme = root.Outside("my pkg/Keltoline/Readme\x80.htm");
    fs::create_directories(readme.parent_path());
    WriteBytes(readme, "<html></html>");
    EXPECT_GT(ShellExecuteA(nullptr, "open", readme.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
    EXPECT_GT(ShellExecuteA(nullptr, "open", readme.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
    const std::string line = "open " + root.Outside("my pkg/Keltoline/Readme\\x80.htm").string() + "\n";
    EXPECT_EQ(ReadBytes(winsim::ShellLogFile()), line + line);

    fs::remove(winsim::ShellLogFile());
    EXPECT_EQ(ShellExecuteA(nullptr, "open", root.Outside("missing.htm").c_str(), nullptr, nullptr, SW_SHOWNORMAL), 2);
    EXPECT_LE(ShellExecuteA(nullptr, "print", readme.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
    ScopedEnv fail("WINSIM_FAIL", "ShellExecute=5");
    root.Reload();
    EXPECT_EQ(ShellExecuteA(nullptr, "open", readme.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 5);
    EXPECT_FALSE(fs::exists(winsim::ShellLogFile()));
}

TEST(WinsimShell, RestartQuestionSetsTheFlagOnlyOnYes)
{
    struct Case {
        const char* input;
        int result;
        bool pending;
    };
    for (const Case& c : {Case{"yes\n", SPFILEQ_REBOOT_IN_PROGRESS, true}, Case{"no\n", 0, false}, Case{"", 0, false}}) {
        SCOPED_TRACE(c.input);
        WinsimRoot root;
        std::istringstream in(c.input);
        std::ostringstream out;
        int result = 0;
        {
            const winsimtest::ScopedDialogStreams streams(&in, &out);
            result = SetupPromptReboot(nullptr, nullptr, FALSE);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(winsim::RestartPending(), c.pending);
        EXPECT_NE(out.str().find("[System Settings Change]"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("The computer must be restarted to finish the installation. Restart now?"),
                  std::string::npos);
    }
}

// A failed call shown as a system error: the error HRESULT_FROM_WIN32 put in,
// and a result of any other kind whole, never its low word.
TEST(WinsimShell, Win32ErrorOfUndoesHresultFromWin32Only)
{
    for (const DWORD code : {0u, 2u, 5u, 1801u, 0xFFFFu})
        EXPECT_EQ(Win32ErrorOf(HRESULT_FROM_WIN32(code)), code) << code;
    for (const HRESULT other : {S_FALSE, E_FAIL, E_NOINTERFACE, REGDB_E_CLASSNOTREG})
        EXPECT_EQ(Win32ErrorOf(other), static_cast<DWORD>(other)) << other;
}
