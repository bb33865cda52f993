/*
 * Starts a program as a child process in a temporary folder, feeds its standard input and gathers
 * both output streams through pipes until they close or the time runs out. Shell commands and runs
 * of the main program all end in RunProgram, which works in a fixed order: list the folder, fork,
 * feed, collect, reap, list again. The difference between the two listings gives the created
 * names. Time limits are stretched by one factor read from the environment.
 */
#include "harness/Harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness {

namespace fs = std::filesystem;

namespace {

// Gives paths relative to the folder, such as out/o.bmp, in the set's sorted order. An error ends
// the walk without throwing, and the names found so far are returned.
std::set<std::string> ListTree(const fs::path& dir)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.insert(fs::relative(it->path(), dir).string());
    return names;
}

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Whether the folder holds a file named with the prefix and at least that many bytes.
bool HasFileGrown(const fs::path& dir, const Interrupt& interrupt)
{
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind from position 0 can match only at the start, so this is a prefix test; an empty
        // prefix matches any name.
        if (name.rfind(interrupt.namePrefix, 0) != 0)
            continue;
        // A separate error code, because a file that vanishes between listing and measuring must
        // not end the loop through ec.
        std::error_code sizeError;
        const auto size = fs::file_size(it->path(), sizeError);
        if (!sizeError && static_cast<long long>(size) >= interrupt.bytes)
            return true;
    }
    return false;
}

}  // namespace

double TimeScale()
{
    // Read once per process: a later change of the variable has no effect.
    static const double scale = [] {
        const char* text = std::getenv("VANTORIC_TIME_SCALE");
        char* end = nullptr;
        const double value = text ? std::strtod(text, &end) : 0;
        // The whole text must be a number above 0 and at most 1000. So "2.5" gives 2.5, while
        // "2x", "0", "-1", "5000" and an empty text give 1.0.
        return text && end != text && *end == 0 && value > 0 && value <= 1000 ? value : 1.0;
    }();
    return scale;
}

Sandbox::Sandbox()
{
    std::string pattern = (fs::temp_directory_path() / "vantoric-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
}

Sandbox::~Sandbox()
{
    // The error-code overloads keep failures here from being thrown out of the destructor. Rights
    // are added to a folder before the iterator steps into it, and symbolic links are left out
    // because the change would hit their targets.
    std::error_code ec;
    // Folders a test made read-only must still go.
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

void Sandbox::Write(const std::string& name, const std::string& bytes) const
{
    std::ofstream file(Path(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since it leaves the stream in a failed state.
    if (!file)
        throw std::runtime_error("cannot write fixture " + name);
}

std::string Sandbox::Read(const std::string& name) const
{
    std::ifstream file(Path(name), std::ios::binary);
    // A missing file and an empty one both read as an empty string; Exists tells them apart.
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Sandbox::Exists(const std::string& name) const
{
    std::error_code ec;
    return fs::exists(Path(name), ec);
}

int Sandbox::Shell(const std::string& command) const
{
    int status = 0;
    ShellOutput(command, &status);
    return status;
}

// Standard error of the command is dropped. A shell ended by a signal leaves the status at -1,
// with the output gathered so far returned.
std::string Sandbox::ShellOutput(const std::string& command, int* status) const
{
    RunOptions options;
    options.timeoutSeconds = 120;
    RunResult result = RunProgram("/bin/sh", {"-c", command}, options);
    if (status)
        *status = result.status;
    return result.out;
}

RunResult Sandbox::Run(const std::vector<std::string>& args, const RunOptions& options) const
{
    return RunProgram(ProgramPath(), args, options);
}

RunResult Sandbox::RunProgram(const std::string& program, const std::vector<std::string>& args,
                              const RunOptions& options) const
{
    RunResult result;
    // Taken before the fork, so fixtures already in the folder do not count as created. A file
    // that the run merely overwrites is not reported either.
    std::set<std::string> before = ListTree(dir_);

    int outPipe[2], errPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0)
        throw std::runtime_error("pipe failed");

    // No run may reach a real printer: CUPS is pointed at a socket that does
    // not exist unless the test names a print service itself.
    std::map<std::string, std::string> env = options.env;
    env.emplace("CUPS_SERVER", "/nonexistent/vantoric-no-cups.sock");
    std::vector<std::string> envStrings;
    // Inherited entries whose key the run sets itself are left out, so the child does not see two
    // values for one name.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        if (!env.count(key))
            envStrings.push_back(entry);
    }
    for (const auto& [key, value] : env)
        envStrings.push_back(key + "=" + value);
    // These pointers refer into envStrings, which must not grow or change until execve has used
    // them; the same holds for argv and argStrings.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // The argument and environment arrays are ready before the fork, so the child need not
    // allocate memory before execve.
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A process group of its own lets the time limit kill whatever the program started as
        // well, such as the commands of a shell.
        setpgid(0, 0);
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        // Non-empty input goes through the pipe even when stdinFromDevNull is left true.
        if (options.stdinFromDevNull && options.input.empty()) {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
        } else {
            dup2(inPipe[0], 0);
        }
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The copies on 0, 1 and 2 remain. A child still holding inPipe[1] would never see the end
        // of its own standard input.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]})
            close(fd);
        if (options.addressSpaceLimitMb > 0) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.addressSpaceLimitMb) * 1024 * 1024;
            setrlimit(RLIMIT_AS, &limit);
        }
        // Here 0 is a real limit that forbids any growth of a file, so "none" is -1, unlike the
        // address space limit.
        if (options.fileSizeLimitBytes >= 0) {
            // Ignored dispositions survive exec.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimitBytes);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails; 127 tells that from the 126 of a failed chdir.
        _exit(127);
    }
    // The parent must give up its write ends, or the reads below would never report end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);

    // Feed standard input, then close it.
    {
        const char* data = options.input.data();
        size_t left = options.input.size();
        // A program may exit without reading its input. The write then fails with EPIPE and ends
        // the loop, where the signal would have killed the test process.
        signal(SIGPIPE, SIG_IGN);
        while (left > 0) {
            ssize_t n = write(inPipe[1], data, left);
            if (n <= 0)
                break;
            data += n;
            left -= static_cast<size_t>(n);
        }
        close(inPipe[1]);
    }

    SetNonBlocking(outPipe[0]);
    SetNonBlocking(errPipe[0]);
    // For example, 20 seconds with a scale of 2.5 make 50000 milliseconds.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(options.timeoutSeconds * TimeScale() * 1000));
    bool outOpen = true, errOpen = true;
    bool interruptPending = options.interrupt.signal != 0;
    bool reaped = false;  // ended before the stop took: its status is in status
    int status = 0;
    char buffer[65536];
    while (outOpen || errOpen) {
        if (interruptPending && HasFileGrown(dir_, options.interrupt)) {
            interruptPending = false;
            kill(pid, SIGSTOP);
            // Stopped only once the kernel says so: the listing is then the
            // folder at the signal.
            if (waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status)) {
                reaped = true;
            } else {
                for (const auto& name : ListTree(dir_))
                    result.namesWhenInterrupted.push_back(name);
                // The signal stays pending while the process is stopped and is acted on after
                // SIGCONT, so it goes first.
                kill(pid, options.interrupt.signal);
                kill(pid, SIGCONT);
            }
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            result.timedOut = true;
            // The group may not exist yet if the child has not reached setpgid, hence the second
            // kill on the process alone.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        struct pollfd fds[2];
        int n = 0;
        if (outOpen)
            fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen)
            fds[n++] = {errPipe[0], POLLIN, 0};
        // Watching for the file to interrupt: a few milliseconds at a time.
        int ready = poll(fds, static_cast<nfds_t>(n), std::min(waitMs, interruptPending ? 2 : 200));
        // After EINTR the revents are still the zeros set above, so the loop below passes over
        // both streams and polling starts again.
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A hang-up without data also comes here: read then returns 0, which marks the stream
            // as closed.
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            std::string& sink = fds[i].fd == outPipe[0] ? result.out : result.err;
            if (got > 0)
                sink.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (fds[i].fd == outPipe[0])
                    outOpen = false;
                else
                    errOpen = false;
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);

    // A program can close its outputs and live on, so it is asked every 2 ms until the deadline.
    // Once killed, a blocking wait is enough. A process already reaped must not be waited for
    // again.
    while (!reaped) {
        pid_t done = waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline && !result.timedOut) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
        }
        if (done == 0)
            usleep(2000);
    }
    // Exit code 1 gives status 1 and signal 0; a segmentation fault leaves status at -1 and sets
    // signal to 11 on Linux.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);

    // Listed only after the wait, so files the program writes just before its end are included.
    std::set<std::string> after = ListTree(dir_);
    for (const auto& name : after)
        if (!before.count(name))
            result.created.push_back(name);
    return result;
}

std::string ProgramPath()
{
    return VANTORIC_PROGRAM;
}

std::string ToolPath(const std::string& name)
{
    return std::string(VANTORIC_TOOLS_DIR) + "/" + name;
}

std::string SourcePath(const std::string& relative)
{
    return std::string(VANTORIC_SOURCE_DIR) + "/" + relative;
}

}  // namespace harness
