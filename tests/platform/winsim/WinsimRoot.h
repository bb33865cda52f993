#pragma once

// A fresh simulated Windows for one test: a root in a temporary folder, made
// the layer's root for the test's life, and the root in use before given back
// at its end. Programs run through Sandbox() see it through Env().

#include "harness/Harness.h"
#include "platform/winsim/Dialogs.h"
#include "platform/winsim/Winsim.h"

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace winsimtest {

class WinsimRoot {
public:
    WinsimRoot() : dir_(sandbox_.Path("win"))
    {
        Stack().push_back(dir_);
        winsim::UseRoot(dir_);
    }
    ~WinsimRoot()
    {
        Stack().pop_back();
        winsim::UseRoot(Stack().empty() ? std::filesystem::path() : Stack().back());
    }
    WinsimRoot(const WinsimRoot&) = delete;
    WinsimRoot& operator=(const WinsimRoot&) = delete;

    // The root (made and seeded on the layer's first use) and the temporary
    // folder around it, for packages and files outside the root.
    const std::filesystem::path& Dir() const { return dir_; }
    const harness::Sandbox& Sandbox() const { return sandbox_; }
    std::filesystem::path Outside(const std::string& name) const { return sandbox_.Path(name); }

    // Reads the root's files again (after a program changed them, or after
    // WINSIM_FAIL changed).
    void Reload() const { winsim::UseRoot(dir_); }

    // The environment that gives a program this root.
    std::map<std::string, std::string> Env() const { return {{"WINSIM_ROOT", dir_.string()}}; }

private:
    static std::vector<std::filesystem::path>& Stack()
    {
        static std::vector<std::filesystem::path> roots;
        return roots;
    }
    harness::Sandbox sandbox_;
    std::filesystem::path dir_;
};

// A file's bytes whole ("" when it cannot be read), and a file written whole.
inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An environment variable set (or unset, with nullopt) for a scope, the old
// value given back at its end. The layer reads WINSIM_FAIL and the root's
// variables on UseRoot, so call Reload after making one.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) const
    {
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

// The dialogs' streams for a scope; standard input and output again at its
// end, also when an exception leaves it, so no later test reads a dead stream.
class ScopedDialogStreams {
public:
    ScopedDialogStreams(std::istream* in, std::ostream* out) { winsim::UseDialogStreams(in, out); }
    ~ScopedDialogStreams() { winsim::UseDialogStreams(nullptr, nullptr); }
    ScopedDialogStreams(const ScopedDialogStreams&) = delete;
    ScopedDialogStreams& operator=(const ScopedDialogStreams&) = delete;
};

}  // namespace winsimtest
