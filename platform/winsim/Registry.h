#pragma once

// HKEY_LOCAL_MACHINE of the simulated Windows, kept in the root's
// registry.reg as REGEDIT4-style text:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Keltoline]
//   "UserPort"="COM1:"
//   "KelLanguage"=dword:000003e8
//   "Default DevMode"=hex:4b,65,...,\   (goes on below)
//     00,00
//   "Dependent Files"=hex(7):6b,65,...,00,00
//
// Every key has its own section, parents before children, keys and values in
// the order they were made. Strings escape backslash and double quote; a
// string holding a control character, and any other type, is written as
// hex(type). Names compare ignoring ASCII case and keep the case they were
// made with; names with control characters are refused (ERROR_INVALID_PARAMETER).
// The process reads the file once, at its first registry call, and rewrites
// it whole after every change (a temporary file renamed over it), so a
// program that ends at any point leaves every change it made. A file that
// cannot be read or is malformed (NUL bytes, a physical line over 64 KiB, a
// last line without its line end, a bad section or value line) is a
// WinsimError naming the file and line, and is left as it was.

#include "platform/winsim/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace winsim {

using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits of the names, as Windows has them; they also keep every section and
// value line the writer makes under the reader's line limit. Longer names are
// malformed in the file and refused by the calls (ERROR_INVALID_PARAMETER).
inline constexpr std::size_t kMaxRegistryLine = 65536;
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxKeyPathLength = 32767;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// The equality of the keys' name indexes (names folded to lower case). It
// counts its calls, so tests can bound the work of lookups.
struct RegistryNameEqual {
    bool operator()(const std::string& a, const std::string& b) const;
};
std::uint64_t RegistryNameComparisons();

// One value: its name as made, its type and its bytes (a REG_SZ keeps its
// terminating zero when it was written with one).
struct RegistryValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// One key with its values and subkeys in the order they were made; lookups
// by name ignore ASCII case and take constant time.
class RegistryKey {
public:
    explicit RegistryKey(std::string name = {});

    const std::string& Name() const { return name_; }
    const std::vector<RegistryValue>& Values() const { return values_; }
    const std::vector<std::unique_ptr<RegistryKey>>& Subkeys() const { return subkeys_; }

    RegistryKey* Subkey(std::string_view name) const;
    RegistryKey& AddSubkey(std::string_view name);  // the existing one when present
    bool RemoveSubkey(std::string_view name);        // false when absent
    const RegistryValue* Value(std::string_view name) const;
    void SetValue(RegistryValue value);              // replaces in place, else appends
    bool RemoveValue(std::string_view name);

private:
    std::string name_;
    std::vector<RegistryValue> values_;
    std::vector<std::unique_ptr<RegistryKey>> subkeys_;
    using NameIndex = std::unordered_map<std::string, std::size_t, std::hash<std::string>, RegistryNameEqual>;
    NameIndex subkeyIndex_;  // folded name -> position
    NameIndex valueIndex_;
};

// The text form. Parse names the file in its errors; the root key stands for
// HKEY_LOCAL_MACHINE (sections name other hives: malformed). Write throws
// WinsimError for a tree the reader would not give back (a key name that is
// empty or holds a backslash, a name the calls refuse); SaveRegistry then
// leaves the file as it was.
std::unique_ptr<RegistryKey> ParseRegistry(std::string_view text, const std::string& fileName);
std::string WriteRegistry(const RegistryKey& root);

// The process's HKEY_LOCAL_MACHINE, read on first use; SaveRegistry writes it
// back (the Reg* calls below do so after every change).
RegistryKey& LoadedRegistry();
void SaveRegistry();
// UseRoot (Winsim.h) drops the loaded copy.
void ForgetLoadedRegistry();

// Key paths below HKEY_LOCAL_MACHINE, parts joined by backslashes.
RegistryKey* FindKey(std::string_view path);
RegistryKey& MakeKey(std::string_view path);  // makes the missing parts; call SaveRegistry after

// Values as the layer itself makes them: a REG_SZ with its zero, a REG_DWORD
// little-endian.
RegistryValue StringValue(std::string name, std::string_view text);
RegistryValue DwordValue(std::string name, DWORD number);

// A key's value of that type; nullopt when missing, of another type or (a
// REG_DWORD) not four bytes long. A REG_SZ is read up to its first zero.
std::optional<std::string> StringIn(const RegistryKey& key, std::string_view name);
std::optional<DWORD> DwordIn(const RegistryKey& key, std::string_view name);
std::optional<std::vector<BYTE>> BinaryIn(const RegistryKey& key, std::string_view name);

// Reading helpers for the spooler, the tools and the tests; nullopt when the
// key or value is missing or has another type. A REG_SZ loses its zero.
std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view name);
std::optional<DWORD> ReadRegistryDword(std::string_view keyPath, std::string_view name);
std::optional<std::vector<BYTE>> ReadRegistryBinary(std::string_view keyPath, std::string_view name);
std::optional<std::vector<std::string>> ReadRegistryMultiString(std::string_view keyPath, std::string_view name);
std::vector<std::string> RegistrySubkeyNames(std::string_view keyPath);
std::vector<std::string> RegistryValueNames(std::string_view keyPath);

// The Win32 calls. A handle names its key by path and remembers its access:
// a handle opened for query only refuses writes (ERROR_ACCESS_DENIED); a key
// deleted under an open handle gives ERROR_KEY_DELETED. RegDeleteKeyA
// refuses a key that has subkeys (ERROR_ACCESS_DENIED). Results are error
// numbers (ERROR_SUCCESS); they also set the last error.
struct RegistryHandle;
using HKEY = RegistryHandle*;
extern const HKEY HKEY_LOCAL_MACHINE;

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                     REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// data may be null to learn the size; a buffer too small gives ERROR_MORE_DATA and the size.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, const char* name);
LONG RegDeleteKeyA(HKEY key, const char* subKey);
LONG RegEnumValueA(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<BYTE>* data);
// The name of the key's index-th subkey, in the order they were made;
// ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyExA(HKEY key, DWORD index, std::string* name);
LONG RegFlushKey(HKEY key);
LONG RegCloseKey(HKEY key);

}  // namespace winsim
