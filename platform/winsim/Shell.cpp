/*
 * Imitates a few Windows shell, COM and Setup API calls on top of POSIX files. A caller normally
 * runs CoInitialize, gets a link object from CoCreateInstance, fills it through IShellLinkA, then
 * asks the same object for IPersistFile and saves. LinkText writes the text that ReadShellLink
 * parses, so the two must change together. InjectedFailure lets a named call fail on demand before
 * it does its work. The helper for shell.log reports trouble by throwing WinsimError, whereas the
 * simulated calls report it through return codes and the last error.
 */
#include "platform/winsim/Shell.h"

#include "platform/winsim/Dialogs.h"
#include "platform/winsim/Kernel.h"
#include "platform/winsim/Winsim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace winsim {

const GUID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const GUID& a, const GUID& b)
{
    // data4 is an array, so a plain == would compare addresses; memcmp compares its eight bytes.
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

namespace {

const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A link is a few paths; a bigger file is no link of ours.
constexpr std::streamsize kMaxLinkFile = 1024 * 1024;

// SE_ERR_NOASSOC: no program for this verb.
constexpr std::intptr_t kNoAssociation = 31;

// Counted per thread, because COM is initialised separately on each thread.
thread_local int comInitialisations = 0;

// Escaping keeps a line break inside a value from starting a new line, which the line-by-line
// reader depends on.
std::string LinkText(const ShellLinkContents& link)
{
    return "[Shortcut]\nTarget=" + EscapeText(link.target) + "\nWorkingDirectory=" +
           EscapeText(link.workingDirectory) + "\nDescription=" + EscapeText(link.description) + "\n";
}

// One reference-counted object behind two interfaces. The private destructor leaves Release as the
// way to destroy it, so it must live on the heap.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (object == nullptr)
            return E_FAIL;
        // IUnknown is inherited through both bases and would be ambiguous, so the IShellLinkA side
        // answers for it. Asking for IUnknown thus gives the same pointer each time, as COM
        // identity requires.
        if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
            *object = static_cast<IShellLinkA*>(this);
        } else if (iid == IID_IPersistFile) {
            *object = static_cast<IPersistFile*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    DWORD AddRef() override { return ++references_; }
    DWORD Release() override
    {
        // Copied first, because the member is gone once the object deletes itself.
        const DWORD left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT SetPath(const char* target) override { return Set(contents_.target, target); }
    HRESULT SetWorkingDirectory(const char* folder) override { return Set(contents_.workingDirectory, folder); }
    HRESULT SetDescription(const char* text) override { return Set(contents_.description, text); }

    // Checks the likely obstacles one by one to give each its own error, and only then replaces
    // the file.
    HRESULT Save(const char* fileName, BOOL remember) override
    {
        (void)remember;
        if (fileName == nullptr || *fileName == '\0')
            return E_FAIL;
        struct stat info {};
        const std::string folder = FolderOf(fileName);
        // A bare file name has no folder part, so the current folder is checked instead.
        if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        // lstat looks at a symbolic link itself, not at what it points to.
        if (lstat(fileName, &info) == 0) {
            if (S_ISDIR(info.st_mode))
                return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
            if (IsHeldOpen(fileName))
                return HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
            // A rename needs write permission on the folder, not on the old file, so a read-only
            // file would be replaced without this check. The mode of a symbolic link says nothing
            // useful and is skipped.
            if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
                return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        }
        const std::string text = LinkText(contents_);
        ReplacementFile file{fs::path(fileName)};
        if (!file.Write(text.data(), text.size()) || !file.Commit(0644))
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        return S_OK;
    }

private:
    ~ShellLink() = default;

    // Null is refused and leaves the field as it was; an empty text is accepted.
    static HRESULT Set(std::string& field, const char* text)
    {
        if (text == nullptr)
            return E_FAIL;
        field = text;
        return S_OK;
    }

    // Starts at one for the creator, CoCreateInstance, which gives that reference up again.
    DWORD references_ = 1;
    ShellLinkContents contents_;
};

void AppendToShellLog(const std::string& line)
{
    const fs::path log = ShellLogFile();
    // O_APPEND puts each write at the current end of the file; O_NOFOLLOW makes the open fail when
    // the log is a symbolic link.
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw WinsimError(log.string(), 0, std::string("cannot open: ") + std::strerror(errno));
    // One write, so lines of programs run side by side do not mix.
    const ssize_t written = write(fd, line.data(), line.size());
    // Saved before close, which may change errno.
    const int error = errno;
    close(fd);
    if (written != static_cast<ssize_t>(line.size()))
        throw WinsimError(log.string(), 0, std::string("cannot write: ") + std::strerror(error));
}

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND owner, std::string& path, int csidl, BOOL create)
{
    (void)owner;
    if (const DWORD code = InjectedFailure("SHGetSpecialFolderPath")) {
        SetLastError(code);
        return FALSE;
    }
    if (csidl != CSIDL_COMMON_PROGRAMS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const fs::path folder = CommonProgramsFolder();
    std::error_code ec;
    if (create)
        fs::create_directories(folder, ec);
    // This test decides the result, not ec from the creation: it covers a folder that was already
    // there, one just made and one that could not be made. path is set only on success.
    if (!fs::is_directory(folder, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    path = folder.string();
    return TRUE;
}

HRESULT CoInitialize(void* reserved)
{
    (void)reserved;
    if (const DWORD code = InjectedFailure("CoInitialize"))
        return HRESULT_FROM_WIN32(code);
    // The first call gives S_OK and a second S_FALSE, yet both are counted. An injected failure
    // returns earlier and is not counted.
    return ++comInitialisations == 1 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Stops at zero, so a surplus call cannot make the next CoInitialize return S_FALSE or
    // miscount.
    if (comInitialisations > 0)
        --comInitialisations;
}

HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** object)
{
    (void)outer;
    (void)context;
    if (object == nullptr)
        return E_FAIL;
    *object = nullptr;
    if (const DWORD code = InjectedFailure("CoCreateInstance"))
        return HRESULT_FROM_WIN32(code);
    if (!(clsid == CLSID_ShellLink))
        return REGDB_E_CLASSNOTREG;
    auto* link = new ShellLink;
    const HRESULT result = link->QueryInterface(iid, object);
    // Drops the creator's reference. After a successful query the count goes from 2 to 1 and the
    // caller owns the link; after a failed one it goes from 1 to 0 and the link is deleted.
    link->Release();
    return result;
}

std::optional<ShellLinkContents> ReadShellLink(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is asked for, which tells a file of exactly 1048576 bytes
    // (accepted) from a longer one (refused).
    std::string text(static_cast<std::size_t>(kMaxLinkFile) + 1, '\0');
    in.read(text.data(), kMaxLinkFile + 1);
    // A short read sets the stream's fail state, so the count of bytes read is used instead of the
    // state.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > static_cast<std::size_t>(kMaxLinkFile))
        return std::nullopt;

    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "[Shortcut]")
        return std::nullopt;
    ShellLinkContents link;
    // The order is fixed and must match LinkText.
    const std::pair<const char*, std::string*> fields[] = {
        {"Target=", &link.target}, {"WorkingDirectory=", &link.workingDirectory}, {"Description=", &link.description}};
    for (const auto& [key, field] : fields) {
        // rfind from position 0 tests only the start of the line, so the key must be a prefix.
        if (!std::getline(lines, line) || line.rfind(key, 0) != 0)
            return std::nullopt;
        std::optional<std::string> value = UnescapeText(std::string_view(line).substr(std::strlen(key)));
        if (!value)
            return std::nullopt;
        *field = std::move(*value);
    }
    // Exactly the four lines, the last one ended.
    if (text.back() != '\n' || lines.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return link;
}

std::intptr_t ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show)
{
    (void)owner;
    (void)parameters;
    (void)directory;
    (void)show;
    if (const DWORD code = InjectedFailure("ShellExecute")) {
        SetLastError(code);
        return static_cast<std::intptr_t>(code);
    }
    // A null verb is the default one, which is "open" here.
    if (verb != nullptr && std::strcmp(verb, "open") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kNoAssociation;
    }
    struct stat info {};
    // lstat also accepts a symbolic link whose target is missing.
    if (file == nullptr || lstat(file, &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
    }
    AppendToShellLog("open " + EscapeText(file) + "\n");
    // Any value above 32 means success to callers.
    return 42;
}

int SetupPromptReboot(void* fileQueue, HWND owner, BOOL scanOnly)
{
    (void)fileQueue;
    if (const DWORD code = InjectedFailure("SetupPromptReboot")) {
        SetLastError(code);
        return -1;
    }
    // Without a file queue there is nothing a scan could find.
    if (scanOnly)
        return 0;
    const int answer = MessageBoxA(owner, "The computer must be restarted to finish the installation. Restart now?",
                                   "System Settings Change", MB_YESNO | MB_ICONQUESTION);
    // Every answer but Yes counts as No.
    if (answer != IDYES)
        return 0;
    // Only a flag is set; nothing restarts here.
    SetRestartPending();
    return SPFILEQ_REBOOT_IN_PROGRESS;
}

}  // namespace winsim
