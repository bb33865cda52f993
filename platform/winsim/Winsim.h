#pragma once

// The simulated Windows as a whole: its root folder, seeded on first use, the
// machine state kept in winsim.ini (Windows version, files held open, a
// restart pending), the test hook that makes chosen calls fail, and the
// layer's own failures. Nothing outside the root is written by the layer but
// what a program asks for in its own folder.
//
// Layout of the root:
//   registry.reg    HKEY_LOCAL_MACHINE, REGEDIT4-style text (Registry.h)
//   winsim.ini      version, held-open files, restart flag
//   shell.log       one line per shell "open" (Shell.h)
//   spool/drivers/w32x86/3/   the spooler's driver folder and its version 3
//   Documents and Settings/All Users/Start Menu/Programs/

#include "platform/winsim/WinTypes.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace winsim {

// A file of the simulated Windows that cannot be made, read or written, or
// that is malformed. The programs end with its message on standard error
// ("file:line: what", the line left out when 0) and status 1; the file is
// left as it was.
class WinsimError : public std::runtime_error {
public:
    WinsimError(std::string file, int line, const std::string& what);
    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    std::string Message() const;

private:
    std::string file_;
    int line_;
};

// The root: WINSIM_ROOT, else ${XDG_STATE_HOME:-$HOME/.local/state}/keltoline-winsim;
// a WINSIM_ROOT that is set but empty is a WinsimError. The first call
// takes the root's lock (an advisory flock on the folder), waiting while
// another process holds it, and keeps it until UseRoot or the end of the
// process, so the files read are the ones the last process saved and no
// other process writes in between. It then makes and seeds the root when it
// holds no winsim.ini: the folders above, Windows 5.1, nothing held open, no
// restart pending, and the spooler's seed (SeedSpooler, Spooler.h). Throws
// WinsimError.
const std::filesystem::path& Root();

// Tests and tools: work on this root from now on, dropping every state read
// from the previous one (registry, machine state, call counts) and its lock,
// so the next call locks and reads the files again. A test lets go this way
// before it starts a program on the same root. An empty path goes back to WINSIM_ROOT and the
// default.
void UseRoot(const std::filesystem::path& root);

// The files and folders of the root (they call Root()).
std::filesystem::path RegistryFile();
std::filesystem::path StateFile();          // winsim.ini
std::filesystem::path ShellLogFile();
std::filesystem::path DriverDirectory();    // spool/drivers/w32x86, no trailing slash
std::filesystem::path CommonProgramsFolder();

// GetVersion: the low byte is the major version, the next the minor one.
DWORD GetVersion();
// Tests: make the machine another Windows (4.0 is too old for setup).
void SetWindowsVersion(int major, int minor);

// Files the spooler holds open: delete, copy onto them and attribute changes
// fail with ERROR_SHARING_VIOLATION until a restart. Paths compare after
// making them absolute and lexically normal.
bool IsHeldOpen(const std::filesystem::path& file);
void HoldOpen(const std::filesystem::path& file);

// The restart flag that a Yes at the restart question sets.
bool RestartPending();
void SetRestartPending();
// What a restart does: nothing held open any more, no restart pending.
void Restart();

// The test hook WINSIM_FAIL="AddPrinterDriver=5;EnumPorts#3=5": the named
// call of the layer (or only its n-th call in this process, counting from 1)
// fails with that error number and no side effect. Every layer call asks once
// on entry; the answer is the number to fail with, or 0. A malformed setting
// is a WinsimError.
DWORD InjectedFailure(const char* call);

// Names of the simulated Windows (keys, values, printers, buttons) compare
// ignoring the case of ASCII letters only, as Windows does for them.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The escaping of winsim.ini, shell links and shell.log, so any path reads
// back as written: backslash as "\\", a line end as "\n", other control bytes
// and 0x7F-0xFF as "\xHH". Unescaping refuses anything else after a
// backslash and any byte that escaping would have changed.
std::string EscapeText(std::string_view text);
std::optional<std::string> UnescapeText(std::string_view text);

// A file of the root read whole; nullopt when it does not exist. It is
// opened without blocking, so a FIFO in its place cannot stall the program,
// and anything but a regular file is a WinsimError naming it, as is a failed read.
std::optional<std::string> ReadRootFile(const std::filesystem::path& file);

// A file written whole beside its target and renamed over it on Commit, so
// readers see the old file or the new one, and a link at the target is
// replaced rather than written through. Dropped without Commit, the
// temporary file goes. Error() is the errno of the first failure.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::filesystem::path& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool Write(const void* data, std::size_t size);
    bool Commit(unsigned mode);  // the permission bits the file gets
    int Error() const { return error_; }

private:
    std::filesystem::path target_, temporary_;
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace winsim
