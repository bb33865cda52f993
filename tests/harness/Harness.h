#pragma once

// Black-box runs of the built programs: each in a fresh temporary folder, with
// standard output, standard error, the exit status and the files it created
// captured, and a time limit that turns a hang into a failure.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace harness {

struct RunResult {
    int status = -1;          // exit status, or -1 when killed by a signal
    int signal = 0;           // the signal that ended it, 0 if none
    bool timedOut = false;    // killed at the time limit
    std::string out;          // standard output
    std::string err;          // standard error
    std::vector<std::string> created;  // files and folders that appeared, sorted, relative
    // With RunOptions::interrupt: the folder's names, sorted, while the
    // program stood stopped before the signal; empty when it never came.
    std::vector<std::string> namesWhenInterrupted;
};

// A signal sent while the program writes: once a file of the folder whose
// name starts with the prefix holds at least that many bytes, the program is
// stopped (so it cannot finish meanwhile), the folder listed, and the signal
// sent before it continues.
struct Interrupt {
    int signal = 0;  // 0: none
    std::string namePrefix;
    long long bytes = 1;
};

struct RunOptions {
    std::string input;                       // fed to standard input (else /dev/null)
    bool stdinFromDevNull = true;            // false: the input above through a pipe
    double timeoutSeconds = 20;              // times TimeScale()
    std::map<std::string, std::string> env;  // added to (or replacing) the environment
    long addressSpaceLimitMb = 0;            // ulimit -v, 0 for none
    // ulimit -f in bytes, -1 for none: a full disk without a small file
    // system. SIGXFSZ is ignored, so a write past it fails with EFBIG.
    long long fileSizeLimitBytes = -1;
    Interrupt interrupt;
};

// A fresh temporary folder, removed with the object.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // Runs a shell command in the folder (fixtures from outside tools); returns its status.
    int Shell(const std::string& command) const;
    // The same, returning its standard output; status in *status when given.
    std::string ShellOutput(const std::string& command, int* status = nullptr) const;

    // Runs the built vantoric with these arguments in the folder.
    RunResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
    // Runs any program (path, arguments) in the folder.
    RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options = {}) const;

private:
    std::filesystem::path dir_;
};

// The factor every run's time limit is multiplied by: VANTORIC_TIME_SCALE,
// which the test runner sets larger for the sanitizer build; 1 without it.
double TimeScale();

// The built vantoric, a tool built into the tools folder, and the source tree.
std::string ProgramPath();
std::string ToolPath(const std::string& name);
std::string SourcePath(const std::string& relative);

// The usage text, exactly as the program writes it.
std::string UsageText();

}  // namespace harness
