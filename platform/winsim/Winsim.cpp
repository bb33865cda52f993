/*
 * Gives the simulated Windows its folder on disk and its machine state. The first call of Root()
 * picks the folder, locks it and, when it is new, seeds it; the file paths are built on that call.
 * Version, restart flag and held-open files are then read from the state file once, cached in one
 * process-wide Layer, and changed by writing a whole new file before the cache is updated. UseRoot
 * drops all of this, so the next call starts over. Failure injection, text escaping and
 * replacement by rename serve the layer's other parts too.
 */
#include "platform/winsim/Winsim.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Spooler.h"
#include "platform/HexDigit.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace winsim {

namespace {

// Paths in winsim.ini are a few hundred bytes escaped; anything longer is damage.
constexpr std::size_t kMaxStateLine = 64 * 1024;

// The defaults matter: Root() writes a default-made one into a fresh folder, which therefore
// starts as version 5.1 with nothing pending.
struct MachineState {
    int major = 5;
    int minor = 1;
    bool restartPending = false;
    std::vector<std::string> heldOpen;  // absolute, lexically normal
};

// One entry of WINSIM_FAIL: "AddPrinter#2=5" makes the second AddPrinter call report error 5, and
// "AddPrinter=5" makes all of them do so.
struct FailureRule {
    std::string call;
    std::uint64_t nth = 0;  // 0: every call
    DWORD code = 0;
};

// The members fill lazily and independently: root on the first Root(), state on the first State(),
// failures on the first InjectedFailure. UseRoot must reset each one, so a new member needs a line
// there as well.
struct Layer {
    std::optional<fs::path> chosenRoot;  // from UseRoot
    std::optional<fs::path> root;        // resolved, made and seeded
    std::optional<MachineState> state;
    bool failuresRead = false;
    std::vector<FailureRule> failures;
    // std::less<> lets a string_view be looked up without building a string.
    std::map<std::string, std::uint64_t, std::less<>> callCounts;
    int lock = -1;  // the root folder, flock'ed while this process works on it
};

// Being local to the function, the object is made on first use, whatever the order in which other
// files' statics are initialised.
Layer& TheLayer()
{
    static Layer layer;
    return layer;
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

std::string Compose(const std::string& file, int line, const std::string& what)
{
    return line > 0 ? file + ":" + std::to_string(line) + ": " + what : file + ": " + what;
}

fs::path RootFromEnvironment()
{
    // An empty XDG_STATE_HOME or HOME counts as unset and the search goes on, unlike an empty
    // WINSIM_ROOT, which is refused below.
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            return std::nullopt;
        return std::string(value);
    };
    // Set but empty is a mistake (a variable not filled in); falling back to
    // the default would work on another machine than the one meant.
    if (const char* root = std::getenv("WINSIM_ROOT"); root != nullptr && *root == '\0')
        throw WinsimError("WINSIM_ROOT", 0, "is empty: name the root folder, or unset it for the default");
    if (auto root = variable("WINSIM_ROOT"))
        return fs::path(*root);
    if (auto state = variable("XDG_STATE_HOME"))
        return fs::path(*state) / "keltoline-winsim";
    if (auto home = variable("HOME"))
        return fs::path(*home) / ".local" / "state" / "keltoline-winsim";
    throw WinsimError("WINSIM_ROOT", 0, "not set, and neither XDG_STATE_HOME nor HOME says where the root goes");
}

void MakeFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw WinsimError(folder.string(), 0, "cannot make the folder: " + ec.message());
    // create_directories is content with a folder that already exists; this catches a path that is
    // there as something else.
    if (!fs::is_directory(folder, ec))
        throw WinsimError(folder.string(), 0, "not a folder");
}

// One process at a time works on a root: from its first look at the files to
// its last write, so a second setup waits and then reads what the first one
// saved. The lock is the folder's own, so it leaves no file behind.
void LockRoot(Layer& layer, const fs::path& root)
{
    // Reached with the lock held when Root() is tried again after a failed seeding. Opening the
    // folder a second time would give a separate flock, which would wait for our own first one
    // forever.
    if (layer.lock >= 0)
        return;
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this process has ended.
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw WinsimError(root.string(), 0, "cannot open the folder: " + ErrnoText(errno));
    // Blocks until the other process lets go; a signal may interrupt the wait, which is then
    // resumed.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        // Saved first, because close may change errno.
        const int error = errno;
        close(fd);
        throw WinsimError(root.string(), 0, "cannot lock the folder: " + ErrnoText(error));
    }
    layer.lock = fd;
}

void UnlockRoot(Layer& layer)
{
    // Closing the descriptor releases the flock with it, and the -1 makes the next LockRoot take a
    // new one.
    if (layer.lock >= 0)
        close(layer.lock);
    layer.lock = -1;
}

// The counterpart of ParseState, so both must change together. A fresh state gives "[Windows]",
// "Version=5.1", "RestartPending=0" and "[HeldOpen]", each on its own line.
std::string StateText(const MachineState& state)
{
    std::string text = "[Windows]\nVersion=" + std::to_string(state.major) + "." + std::to_string(state.minor) +
                       "\nRestartPending=" + (state.restartPending ? "1" : "0") + "\n[HeldOpen]\n";
    // Escaping keeps a path containing a line break on one line.
    for (const std::string& file : state.heldOpen)
        text += "File=" + EscapeText(file) + "\n";
    return text;
}

// Writes only the file; the cached state is left to ChangeState. Seeding can call this because
// Root() has already set layer.root by then.
void WriteState(const MachineState& state)
{
    const fs::path file = StateFile();
    const std::string text = StateText(state);
    ReplacementFile out(file);
    if (!out.Write(text.data(), text.size()) || !out.Commit(0644))
        throw WinsimError(file.string(), 0, "cannot write: " + ErrnoText(out.Error()));
}

// "5.1": two numbers of at most three digits.
bool ParseVersion(std::string_view text, MachineState& state)
{
    // Splits at the first dot: "5.1" gives "5" and "1", while "5.1.2" leaves "1.2", which fails
    // the digit test. The limit of 255 fits GetVersion, which has one byte for each number.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return false;
    auto number = [](std::string_view digits, int& out) {
        // from_chars alone would take a sign.
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return error == std::errc() && end == digits.data() + digits.size() && out <= 255;
    };
    // The major number may already be stored when the minor one fails, so after false the state
    // must be thrown away, as ParseState does by throwing.
    return number(text.substr(0, dot), state.major) && number(text.substr(dot + 1), state.minor);
}

// Strict on purpose of not losing data: a line it does not know stops the reading, since the next
// WriteState would drop it. A repeated Version or RestartPending line overrides the earlier one,
// and a missing RestartPending means false.
MachineState ParseState(const std::string& text, const std::string& fileName)
{
    MachineState state;
    state.heldOpen.clear();
    // Needed because the default 5.1 would otherwise hide a missing Version line.
    bool sawVersion = false;
    enum class Section { None, Windows, HeldOpen } section = Section::None;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        ++lineNumber;
        const std::size_t end = text.find('\n', start);
        const std::size_t lineEnd = end == std::string::npos ? text.size() : end;
        const std::string_view line(text.data() + start, lineEnd - start);
        // Does not return, and the code after each call relies on that.
        auto fail = [&](const std::string& what) { throw WinsimError(fileName, lineNumber, what); };
        if (line.size() > kMaxStateLine)
            fail("line longer than " + std::to_string(kMaxStateLine) + " bytes");
        if (line.find('\0') != std::string_view::npos)
            fail("NUL byte");
        if (end == std::string::npos)
            fail("last line has no line end");
        // end is a real position here. With npos the sum would wrap to 0 and the loop would start
        // again from the top.
        start = end + 1;

        // Tells "not this key" (nullopt) from "this key with nothing behind it": "File=" yields an
        // empty value, which is then refused as a bad file name.
        auto value = [&](std::string_view key) -> std::optional<std::string_view> {
            if (line.substr(0, key.size()) != key)
                return std::nullopt;
            return line.substr(key.size());
        };
        if (line.empty())
            continue;
        // A key counts only inside its own section; a "File=" line under [Windows] falls through
        // to the unknown-line error.
        if (line == "[Windows]") {
            section = Section::Windows;
        } else if (line == "[HeldOpen]") {
            section = Section::HeldOpen;
        } else if (auto version = value("Version="); version && section == Section::Windows) {
            if (!ParseVersion(*version, state))
                fail("bad version \"" + EscapeText(*version) + "\"");
            sawVersion = true;
        } else if (auto flag = value("RestartPending="); flag && section == Section::Windows) {
            if (*flag != "0" && *flag != "1")
                fail("RestartPending must be 0 or 1");
            state.restartPending = *flag == "1";
        } else if (auto file = value("File="); file && section == Section::HeldOpen) {
            std::optional<std::string> path = UnescapeText(*file);
            if (!path || path->empty())
                fail("bad file name");
            state.heldOpen.push_back(*path);
        } else {
            // Cut to 80 bytes and escaped, so that a damaged file cannot garble the message.
            fail("unknown line \"" + EscapeText(line.substr(0, 80)) + "\"");
        }
    }
    if (!sawVersion)
        throw WinsimError(fileName, 0, "no Version line in [Windows]");
    return state;
}

// StateFile() goes through Root(), which has made the file by then, so a missing file is an error
// and not a fresh start. The reference ends with the next UseRoot.
MachineState& State()
{
    Layer& layer = TheLayer();
    if (!layer.state) {
        const fs::path file = StateFile();
        const std::optional<std::string> text = ReadRootFile(file);
        if (!text)
            throw WinsimError(file.string(), 0, "cannot read: " + ErrnoText(ENOENT));
        layer.state = ParseState(*text, file.string());
    }
    return *layer.state;
}

// Changes the state only when the new file is written.
template <typename Change>
void ChangeState(Change change)
{
    // Works on a copy: when WriteState throws, the cache and the file on disk both still hold the
    // old state.
    MachineState next = State();
    change(next);
    WriteState(next);
    TheLayer().state = std::move(next);
}

// The form in which held files are stored and compared. With /r as the current folder,
// "spool/../a.dll" becomes "/r/a.dll". This is done on the text alone, so symbolic links are not
// followed and case counts.
std::string HeldOpenKey(const fs::path& file)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

// Traced for " AddPrinter # 2 = 5 ": the part before "=" is trimmed to "AddPrinter # 2" and split
// at "#" into call "AddPrinter" and nth 2; the rest gives code 5. Anything malformed returns
// nullopt.
std::optional<FailureRule> ParseFailureRule(std::string_view entry)
{
    auto trim = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return std::string_view();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    auto number = [](std::string_view digits, std::uint64_t limit) -> std::optional<std::uint64_t> {
        std::uint64_t out = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        // Zero is refused for both uses: as nth it already stands for every call, and as a code it
        // would mean no failure.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || out == 0 ||
            out > limit)
            return std::nullopt;
        return out;
    };
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view name = trim(entry.substr(0, equals));
    FailureRule rule;
    if (const std::size_t hash = name.find('#'); hash != std::string_view::npos) {
        auto nth = number(trim(name.substr(hash + 1)), UINT64_MAX);
        if (!nth)
            return std::nullopt;
        rule.nth = *nth;
        name = trim(name.substr(0, hash));
    }
    if (name.empty() || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                            std::string_view::npos)
        return std::nullopt;
    auto code = number(trim(entry.substr(equals + 1)), UINT32_MAX);
    if (!code)
        return std::nullopt;
    rule.call = name;
    rule.code = static_cast<DWORD>(*code);
    return rule;
}

void ReadFailureRules(Layer& layer)
{
    // Rules may be left from an earlier attempt that threw halfway; failuresRead was still false
    // then, so the next call reads the setting afresh.
    layer.failures.clear();
    const char* setting = std::getenv("WINSIM_FAIL");
    const std::string_view text = setting ? setting : "";
    std::size_t start = 0;
    // For "A=1;B=2" (7 characters) the entries end at 3 and 7, and start becomes 8, which ends the
    // loop. An unset variable or a trailing ";" yields one blank entry, which is skipped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        std::optional<FailureRule> rule = ParseFailureRule(entry);
        if (!rule)
            throw WinsimError("WINSIM_FAIL", 0,
                              "malformed entry \"" + EscapeText(entry.substr(0, 80)) +
                                  "\" (want Name=N or Name#K=N, N and K from 1)");
        layer.failures.push_back(std::move(*rule));
    }
    layer.failuresRead = true;
}

}  // namespace

// The base class is initialised before the members, so Compose still sees the file name that file_
// then moves away.
WinsimError::WinsimError(std::string file, int line, const std::string& what)
    : std::runtime_error(Compose(file, line, what)), file_(std::move(file)), line_(line)
{
}

std::string WinsimError::Message() const
{
    return what();
}

// The order of the steps is the contract: resolve, make, lock, publish layer.root, seed. Later
// calls, including those made by the seeding itself, return at the first test.
const fs::path& Root()
{
    Layer& layer = TheLayer();
    if (layer.root)
        return *layer.root;
    fs::path root = layer.chosenRoot ? *layer.chosenRoot : RootFromEnvironment();
    std::error_code ec;
    // Made absolute once, so a later change of the current folder does not move the root.
    if (fs::path absolute = fs::absolute(root, ec); !ec)
        root = absolute.lexically_normal();
    MakeFolder(root);
    // Creating and renaming files inside the folder needs both write and search permission.
    if (access(root.c_str(), W_OK | X_OK) != 0)
        throw WinsimError(root.string(), 0, "the folder is not writable");
    // Before anything is read, seeding included.
    LockRoot(layer, root);
    // Seeding calls the registry, which asks for the root again.
    layer.root = root;
    struct stat info {};
    // The state file marks a finished seeding. lstat looks at the name itself, so even a dangling
    // symbolic link counts as present and is not seeded over.
    if (lstat(StateFile().c_str(), &info) != 0) {
        try {
            MakeFolder(DriverDirectory() / "3");
            MakeFolder(CommonProgramsFolder());
            SeedSpooler();
            // Last, so a seeding cut short is done again next time.
            WriteState(MachineState{});
        } catch (...) {
            // Makes the next Root() seed again instead of returning a half-made folder. The lock
            // stays with this process meanwhile.
            layer.root.reset();
            throw;
        }
    }
    return *layer.root;
}

// Only records the choice; the folder is made and locked at the next Root(). An empty path returns
// to the environment variables. Call counts start again and WINSIM_FAIL is read anew.
void UseRoot(const fs::path& root)
{
    Layer& layer = TheLayer();
    layer.chosenRoot = root.empty() ? std::nullopt : std::optional<fs::path>(root);
    layer.root.reset();
    layer.state.reset();
    layer.failuresRead = false;
    layer.failures.clear();
    layer.callCounts.clear();
    ForgetLoadedRegistry();
    // Last, after the cached contents are gone, so nothing read under this lock is used once
    // another process may write.
    UnlockRoot(layer);
}

fs::path RegistryFile()
{
    return Root() / "registry.reg";
}

fs::path StateFile()
{
    return Root() / "winsim.ini";
}

fs::path ShellLogFile()
{
    return Root() / "shell.log";
}

fs::path DriverDirectory()
{
    return Root() / "spool" / "drivers" / "w32x86";
}

fs::path CommonProgramsFolder()
{
    return Root() / "Documents and Settings" / "All Users" / "Start Menu" / "Programs";
}

// Major in the low byte, minor in the next: 5.1 gives 5 | 1 << 8 = 0x0105. The upper 16 bits stay
// zero.
DWORD GetVersion()
{
    const MachineState& state = State();
    return static_cast<DWORD>(state.major) | static_cast<DWORD>(state.minor) << 8;
}

// Both numbers must be from 0 to 255, the range ParseVersion accepts when the file is read back.
void SetWindowsVersion(int major, int minor)
{
    ChangeState([&](MachineState& state) {
        state.major = major;
        state.minor = minor;
    });
}

bool IsHeldOpen(const fs::path& file)
{
    const std::string key = HeldOpenKey(file);
    for (const std::string& held : State().heldOpen)
        if (held == key)
            return true;
    return false;
}

void HoldOpen(const fs::path& file)
{
    // Keeps the list free of duplicates and spares a rewrite of the state file.
    if (IsHeldOpen(file))
        return;
    ChangeState([&](MachineState& state) { state.heldOpen.push_back(HeldOpenKey(file)); });
}

bool RestartPending()
{
    return State().restartPending;
}

void SetRestartPending()
{
    ChangeState([](MachineState& state) { state.restartPending = true; });
}

// Both changes go into one write, so the file never shows a cleared flag with files still held.
// The version stays.
void Restart()
{
    ChangeState([](MachineState& state) {
        state.restartPending = false;
        state.heldOpen.clear();
    });
}

// Returns 0 for no injected failure and leaves the last error to the caller. Calls are counted per
// name, whether a rule matches or not, and the first matching rule wins: with
// "AddPrinter#2=5;AddPrinter=8" three calls give 8, 5 and 8.
DWORD InjectedFailure(const char* call)
{
    Layer& layer = TheLayer();
    if (!layer.failuresRead)
        ReadFailureRules(layer);
    const std::string_view name = call;
    auto count = layer.callCounts.find(name);
    if (count == layer.callCounts.end())
        count = layer.callCounts.emplace(std::string(name), 0).first;
    const std::uint64_t nth = ++count->second;
    for (const FailureRule& rule : layer.failures)
        if (rule.call == name && (rule.nth == 0 || rule.nth == nth))
            return rule.code;
    return 0;
}

// Folds A to Z only, independent of the locale; bytes above 0x7F must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// The result is printable ASCII on a single line, and UnescapeText restores the input: a tab
// becomes "\x09", the UTF-8 bytes of "é" become "\xC3\xA9".
std::string EscapeText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A plain char may be negative, which would break the range test and the index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // EscapeText never leaves such a byte raw, so its presence means the text did not come
        // from there.
        if (byte < 0x20 || byte >= 0x7F)
            return std::nullopt;
        if (byte != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size())
            return std::nullopt;
        const char kind = text[++i];
        if (kind == '\\') {
            out += '\\';
        } else if (kind == 'n') {
            out += '\n';
        } else if (kind == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) << 4 | HexDigit(text[i + 2]));
            // Steps to the second digit; the loop's ++i then moves past it. For "\x41" the digits
            // 4 and 1 give 0x41, "A".
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Only a missing file gives nullopt; any other trouble throws, so a caller cannot mistake an
// unreadable file for an absent one.
std::optional<std::string> ReadRootFile(const fs::path& file)
{
    const std::string name = file.string();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the file type could be
    // checked.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw WinsimError(name, 0, ErrnoText(errno));
    }
    // The message is built before the call, so errno is read before close can change it.
    auto fail = [&](const std::string& what) {
        close(fd);
        throw WinsimError(name, 0, what);
    };
    struct stat info {};
    if (fstat(fd, &info) != 0)
        fail(ErrnoText(errno));
    if (!S_ISREG(info.st_mode))
        fail(S_ISDIR(info.st_mode) ? "is a folder" : "not a regular file");
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(ErrnoText(errno));
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The temporary file sits beside the target because rename cannot cross file systems. A failure
// does not throw here: it is kept in error_, and Write and Commit then return false.
ReplacementFile::ReplacementFile(const fs::path& target) : target_(target)
{
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        error_ = errno;
    else
        temporary_ = pattern;
}

// Removes the temporary file when Commit was not reached or failed; after a successful Commit both
// members are cleared and nothing happens.
ReplacementFile::~ReplacementFile()
{
    if (fd_ >= 0)
        close(fd_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

bool ReplacementFile::Write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // write may take only part of the data, so the loop continues with the rest. The first error
    // sticks and turns later calls into no-ops.
    while (error_ == 0 && size > 0) {
        const ssize_t written = write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
}

bool ReplacementFile::Commit(unsigned mode)
{
    if (error_ != 0)
        return false;
    // mkostemp makes the file readable by its owner only, so the wanted mode is set explicitly.
    if (fchmod(fd_, static_cast<mode_t>(mode)) != 0)
        error_ = errno;
    // close can report a write error that came late, so it is checked before the rename; an
    // earlier error is kept.
    if (close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    if (error_ != 0)
        return false;
    // Swaps the name in one step: a reader finds either the old file or the complete new one.
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    // The temporary name no longer exists, so the destructor must not unlink it.
    temporary_.clear();
    return true;
}

}  // namespace winsim
