// winsim.ini, the simulated Windows' own state, read by the layer from a root
// of this process. A file that reads must write a text that reads back to the
// same text and the same machine; a refused file stays as it was and leaves
// nothing of itself behind: the next call reads the file again.
#include "FuzzSupport.h"

#include "platform/winsim/Winsim.h"

#include <string>
#include <string_view>

namespace {

struct Machine {
    fuzz::TemporaryFolder folder;
    std::filesystem::path stateFile;

    Machine()
    {
        winsim::UseRoot(folder.Path());
        stateFile = winsim::StateFile();  // seeds the root
    }
};

// What the layer answers about the machine.
struct Answers {
    winsim::DWORD version;
    bool restartPending;
};

Answers Ask()
{
    return {winsim::GetVersion(), winsim::RestartPending()};
}

// The file as the layer writes it, by a change that changes nothing.
std::string Rewritten(const Answers& answers, const std::filesystem::path& file)
{
    winsim::SetWindowsVersion(static_cast<int>(answers.version & 0xFF), static_cast<int>(answers.version >> 8 & 0xFF));
    return winsim::ReadRootFile(file).value();
}

// The paths of the input's File= lines; each must come back written.
bool HeldOpenPathsKept(std::string_view input, const std::string& written)
{
    size_t lines = 0;
    for (size_t start = 0; start < input.size();) {
        const size_t end = input.find('\n', start);
        const std::string_view line = input.substr(start, end - start);
        start = end == std::string_view::npos ? input.size() : end + 1;
        if (line.substr(0, 5) != "File=")
            continue;
        ++lines;
        const std::optional<std::string> path = winsim::UnescapeText(line.substr(5));
        if (!path || written.find("\nFile=" + winsim::EscapeText(*path) + "\n") == std::string::npos)
            return false;
    }
    size_t writtenLines = 0;
    for (size_t at = written.find("\nFile="); at != std::string::npos; at = written.find("\nFile=", at + 1))
        ++writtenLines;
    return writtenLines == lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Machine machine;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::WriteWholeFile(machine.stateFile, input);
    winsim::UseRoot(machine.folder.Path());  // drops the state read before

    Answers first;
    try {
        first = Ask();
    } catch (const winsim::WinsimError&) {
        FUZZ_CHECK(winsim::ReadRootFile(machine.stateFile) == std::string(input));
        fuzz::WriteWholeFile(machine.stateFile,
                             "[Windows]\nVersion=7.3\nRestartPending=1\n[HeldOpen]\nFile=/fuzz/held\n");
        try {
            FUZZ_CHECK(winsim::GetVersion() == (7 | 3 << 8));
            FUZZ_CHECK(winsim::RestartPending());
            FUZZ_CHECK(winsim::IsHeldOpen("/fuzz/held"));
        } catch (const winsim::WinsimError& error) {
            std::fprintf(stderr, "a sound file does not read after a refused one: %s\n", error.Message().c_str());
            std::abort();
        }
        return 0;
    }

    std::string written, again;
    try {
        written = Rewritten(first, machine.stateFile);
        winsim::UseRoot(machine.folder.Path());
        const Answers second = Ask();
        FUZZ_CHECK(second.version == first.version && second.restartPending == first.restartPending);
        again = Rewritten(second, machine.stateFile);
    } catch (const winsim::WinsimError& error) {
        std::fprintf(stderr, "the written state does not read: %s\n", error.Message().c_str());
        std::abort();
    }
    FUZZ_CHECK(again == written);
    FUZZ_CHECK(HeldOpenPathsKept(input, written));
    return 0;
}
