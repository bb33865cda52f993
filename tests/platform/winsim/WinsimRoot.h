#pragma once

// A fresh simulated Windows for one test: a root in a temporary folder, made
// the layer's root for the test's life, and the root in use before given back
// at its end. Programs run through Sandbox() see it through Env().

#include "harness/Harness.h"
#include "platform/winsim/Winsim.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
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

}  // namespace winsimtest
