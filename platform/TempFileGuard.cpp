/*
 * Keeps a fixed table of temporary file paths that a signal handler walks, deleting each file in
 * use before the process ends. A guard object holds only an index into that table. Create, Remove
 * and RenameTo change the table with the signals blocked. The first slot taken installs the
 * handlers, and the last one freed puts the former ones back.
 */
#include "platform/TempFileGuard.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0];
// One job a printer context and one unfinished output: a few at once at most.
constexpr int SLOT_COUNT = 8;

// Written only while the signals are blocked, so the handler never sees a
// path half made. A path that mkstemp could make fits PATH_MAX.
char slotPaths[SLOT_COUNT][PATH_MAX];
volatile sig_atomic_t slotUsed[SLOT_COUNT];
int slotsInUse = 0;

struct sigaction previousActions[SIGNAL_COUNT];
// False where the signal was ignored or the handler could not be set; RestoreHandlers leaves those
// signals alone.
bool replaced[SIGNAL_COUNT];

// May interrupt any code, so it makes only async-signal-safe calls and takes no lock or memory.
extern "C" void DeleteTempFilesAndDie(int signal)
{
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (slotUsed[i])
            unlink(slotPaths[i]);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Stays pending, as this signal is blocked here; with the default action back, the unblock
    // below ends the process.
    raise(signal);
    // Blocked while the handler runs: let it through now.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

sigset_t GuardedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : GUARDED_SIGNALS)
        sigaddset(&set, signal);
    return set;
}

// The guarded signals wait while the table changes.
class SignalsHeld {
public:
    SignalsHeld()
    {
        const sigset_t set = GuardedSet();
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    // Puts back the earlier mask and does not simply unblock, so a signal the caller had blocked
    // stays blocked. One that arrived meanwhile is delivered here, when the table is whole again.
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

void InstallHandlers()
{
    struct sigaction action {};
    action.sa_handler = DeleteTempFilesAndDie;
    // A second guarded signal waits until the handler is through with the first.
    action.sa_mask = GuardedSet();
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        replaced[i] = false;
        // Asks for the present action without changing it, so an ignored signal is never touched.
        if (sigaction(GUARDED_SIGNALS[i], nullptr, &previousActions[i]) != 0 ||
            previousActions[i].sa_handler == SIG_IGN)
            continue;
        replaced[i] = sigaction(GUARDED_SIGNALS[i], &action, nullptr) == 0;
    }
}

void RestoreHandlers()
{
    for (int i = 0; i < SIGNAL_COUNT; ++i)
        if (replaced[i])
            sigaction(GUARDED_SIGNALS[i], &previousActions[i], nullptr);
}

}  // namespace

TempFileGuard::~TempFileGuard()
{
    Remove();
}

int TempFileGuard::Create(std::string& pathTemplate)
{
    // The closing null needs room too: the longest path that fits has PATH_MAX - 1 characters.
    if (slot_ >= 0 || pathTemplate.size() >= PATH_MAX) {
        errno = slot_ >= 0 ? EBUSY : ENAMETOOLONG;
        return -1;
    }
    SignalsHeld held;
    int slot = 0;
    while (slot < SLOT_COUNT && slotUsed[slot])
        ++slot;
    if (slot == SLOT_COUNT) {
        errno = EMFILE;
        return -1;
    }
    char* path = slotPaths[slot];
    std::memcpy(path, pathTemplate.c_str(), pathTemplate.size() + 1);
    const int fd = mkostemp(path, O_CLOEXEC);
    // The slot is not marked yet, so a failure leaves it free.
    if (fd < 0)
        return -1;
    pathTemplate = path;
    slotUsed[slot] = 1;
    if (slotsInUse++ == 0)
        InstallHandlers();
    slot_ = slot;
    return fd;
}

const char* TempFileGuard::Path() const
{
    return slot_ >= 0 ? slotPaths[slot_] : "";
}

void TempFileGuard::Remove()
{
    if (slot_ < 0)
        return;
    SignalsHeld held;
    unlink(slotPaths[slot_]);
    Release();
}

bool TempFileGuard::RenameTo(const std::string& path)
{
    if (slot_ < 0) {
        errno = ENOENT;
        return false;
    }
    SignalsHeld held;
    if (std::rename(slotPaths[slot_], path.c_str()) != 0)
        return false;
    // Reached only after a successful rename; a failed one keeps the slot, so the file can still
    // be removed.
    Release();
    return true;
}

void TempFileGuard::Release()
{
    slotUsed[slot_] = 0;
    slot_ = -1;
    if (--slotsInUse == 0)
        RestoreHandlers();
}
