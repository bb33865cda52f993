// The registry of the simulated Windows: its text form read and written
// back, the rules of names and order, the Win32 calls' refusals, and the
// file on disk (kept whole on failure, replaced atomically).
#include "harness/Harness.h"
#include "platform/winsim/Registry.h"
#include "platform/winsim/Winsim.h"
#include "platform/winsim/WinsimRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace winsim;
using namespace std::string_literals;

namespace {

std::vector<BYTE> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::unique_ptr<RegistryKey> Parse(const std::string& text)
{
    return ParseRegistry(text, "test.reg");
}

class RegistryFileTest : public ::testing::Test {
protected:
    // A fresh root, seeded, so that the calls below find it made.
    void SetUp() override
    {
        UseRoot(box.Dir());
        LoadedRegistry();
    }
    // Back to the default, so no later test works on this removed folder.
    void TearDown() override { UseRoot({}); }

    // Drops what the process has read, so the next call reads the files again.
    void Reload() { UseRoot(box.Dir()); }
    std::string FileText() const { return box.Read("registry.reg"); }

    HKEY Create(const char* path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                  &key, nullptr),
                  static_cast<LONG>(ERROR_SUCCESS));
        return key;
    }

    harness::Sandbox box;
};

// WINSIM_FAIL set for the life of the object; the layer reads it on UseRoot.
class InjectedFailures {
public:
    InjectedFailures(const char* setting, const std::filesystem::path& root)
        : setting_("WINSIM_FAIL", setting), root_(root)
    {
        UseRoot(root_);
    }
    ~InjectedFailures() { UseRoot(root_); }

private:
    winsimtest::ScopedEnv setting_;  // the process's own setting given back
    std::filesystem::path root_;
};

}  // namespace

TEST(RegistryText, WritesRegeditFormWithParentsFirstAndWrappedHex)
{
    RegistryKey root;
    RegistryKey& keltoline = root.AddSubkey("Software").AddSubkey("Keltoline");
    keltoline.SetValue({"UserPort", REG_SZ, Bytes(std::string("COM1:\0", 6))});
    keltoline.SetValue({"KelLanguage", REG_DWORD, {0xe8, 0x03, 0, 0}});
    std::vector<BYTE> block(30);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i);
    keltoline.SetValue({"Default DevMode", REG_BINARY, block});
    keltoline.SetValue({"", REG_MULTI_SZ, Bytes(std::string("a\0b\0\0", 5))});
    root.AddSubkey("SYSTEM");

    EXPECT_EQ(WriteRegistry(root),
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Keltoline]\n"
              "\"UserPort\"=\"COM1:\"\n"
              "\"KelLanguage\"=dword:000003e8\n"
              "\"Default DevMode\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,\\\n"
              "  12,13,14,15,16,17,18,19,1a,1b,1c,1d\n"
              "@=hex(7):61,00,62,00,00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SYSTEM]\n"
              "\n");
}

TEST(RegistryText, EveryTypeAndOddNameRoundTrips)
{
    const std::vector<std::string> names = {
        "", "with blanks ", "q\"uote", "back\\slash\\", "\x80\xa0\xff", "a=b", "x]y", "[z]", "@", ";semi"};
    const std::vector<RegistryValue> values = {
        {"", REG_SZ, Bytes(std::string("text\0", 5))},
        {"", REG_SZ, Bytes("no terminating zero")},
        {"", REG_SZ, Bytes(std::string("tab\there\0", 9))},
        {"", REG_SZ, Bytes(std::string("zero\0inside\0", 12))},
        {"", REG_SZ, {}},
        {"", REG_SZ, Bytes(std::string("\"quoted\\\" \x80\xff\0", 14))},
        {"", REG_DWORD, {1, 2, 3, 4}},
        {"", REG_DWORD, {1, 2, 3}},
        {"", REG_BINARY, {}},
        {"", REG_BINARY, std::vector<BYTE>(1000, 0xab)},
        {"", REG_MULTI_SZ, Bytes(std::string("one\0two\0\0", 9))},
        {"", REG_NONE, {7}},
        {"", 0x0b, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", 0xffffffff, {0}},
    };
    RegistryKey root;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // A key name cannot hold the path's backslash.
        std::string keyName = names[k].empty() ? "empty" : names[k];
        std::replace(keyName.begin(), keyName.end(), '\\', '/');
        RegistryKey& key = root.AddSubkey(keyName).AddSubkey("child " + keyName);
        for (std::size_t v = 0; v < values.size(); ++v) {
            RegistryValue value = values[v];
            value.name = names[(k + v) % names.size()] + std::to_string(v);
            key.SetValue(value);
        }
        key.SetValue({names[k], REG_SZ, Bytes(std::string("plain\0", 6))});
    }

    const std::string text = WriteRegistry(root);
    const auto back = Parse(text);
    EXPECT_EQ(WriteRegistry(*back), text);
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(k);
        const RegistryKey* key = back->Subkeys()[k]->Subkeys()[0].get();
        ASSERT_EQ(key->Values().size(), values.size() + 1);
        for (std::size_t v = 0; v < values.size(); ++v) {
            const RegistryValue& got = key->Values()[v];
            EXPECT_EQ(got.name, names[(k + v) % names.size()] + std::to_string(v));
            EXPECT_EQ(got.type, values[v].type);
            EXPECT_EQ(got.data, values[v].data);
        }
    }
    // regedit's width: no line runs past 80 columns but those of long names.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with("  ")) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        start = end + 1;
    }
}

TEST(RegistryText, ReadsTheFormsRegeditAndHandsAllow)
{
    const auto root = Parse(
        "REGEDIT4\r\n"
        "\r\n"
        "; a comment\n"
        "[hkey_local_machine\\\\A\\\\B\\]\n"  // empty parts, hive in any case, no section for A
        "\"v\"=\"first\"\r\n"
        "\"w\"=dword:DEADbeef\n"
        "\"V\"=\"second\"\n"                    // duplicate: the last wins, in the first place
        "@=hex(2):41,\\\r\n"
        "    42,\\\n"
        "\t43\n"
        "   \n"
        "[HKEY_LOCAL_MACHINE\\a]\n"             // the same key as A
        "\"x\"=hex:\n");
    const RegistryKey* a = root->Subkey("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(root->Subkeys().size(), 1u);
    ASSERT_EQ(a->Values().size(), 1u);
    EXPECT_EQ(a->Values()[0].type, REG_BINARY);
    EXPECT_TRUE(a->Values()[0].data.empty());
    const RegistryKey* b = a->Subkey("B");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Values().size(), 3u);
    EXPECT_EQ(b->Values()[0].name, "v");
    EXPECT_EQ(b->Values()[0].data, Bytes(std::string("second\0", 7)));
    EXPECT_EQ(b->Values()[1].data, (std::vector<BYTE>{0xef, 0xbe, 0xad, 0xde}));
    EXPECT_EQ(b->Values()[2].name, "");
    EXPECT_EQ(b->Values()[2].type, 2u);
    EXPECT_EQ(b->Values()[2].data, Bytes("ABC"));
}

TEST(RegistryText, MalformedFilesNameTheLine)
{
    const std::string longLine = "\"v\"=\"" + std::string(kMaxRegistryLine, 'x') + "\"\n";
    std::string deep = "[HKEY_LOCAL_MACHINE";
    for (std::size_t i = 0; i <= kMaxKeyDepth; ++i)
        deep += "\\k";
    struct Case {
        std::string text;
        int line;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"", 1, "REGEDIT4"},
        {"REGEDIT5\n", 1, "REGEDIT4"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"v\"=\"x\0y\"\n"s, 3, "NUL"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n" + longLine, 3, "longer"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"v\"=\"cut", 3, "line end"},
        {"REGEDIT4\nfoo\n", 2, "unknown line"},
        {"REGEDIT4\n [HKEY_LOCAL_MACHINE\\a]\n", 2, "unknown line"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a\n", 2, "unknown line"},
        {"REGEDIT4\n\n[HKEY_CURRENT_USER\\a]\n", 3, "outside HKEY_LOCAL_MACHINE"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINEX\\a]\n", 2, "outside HKEY_LOCAL_MACHINE"},
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\a]\n", 2, "outside HKEY_LOCAL_MACHINE"},
        {"REGEDIT4\n\"v\"=\"x\"\n", 2, "outside a section"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex:0g\n", 3, "bad hex"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex:0\n", 3, "bad hex"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex:00,\n", 3, "bad hex"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex:00;01\n", 3, "bad hex"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex:00,\\\n  01,\\\n  zz\n", 5, "bad hex"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex:00,\\\n", 3, "past the end"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex(x):00\n", 3, "bad hex type"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=hex(123456789):00\n", 3, "bad hex type"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=dword:1234567\n", 3, "8 hex digits"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=dword:123456789\n", 3, "8 hex digits"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=dword:1234567x\n", 3, "8 hex digits"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=qword:00\n", 3, "unknown value type"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=\"x\" \n", 3, "text after"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=\"x\n", 3, "closing quote"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\"=\"a\\nb\"\n", 3, "bad escape"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"v\" =\"x\"\n", 3, "'='"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"t\tab\"=\"x\"\n", 3, "control character"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\t\x01]\n", 2, "control character"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + std::string(kMaxKeyNameLength + 1, 'k') + "]\n", 2, "too long"},
        {"REGEDIT4\n" + deep + "]\n", 2, "too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        try {
            Parse(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const WinsimError& error) {
            EXPECT_EQ(error.File(), "test.reg");
            EXPECT_EQ(error.Line(), c.line);
            EXPECT_NE(std::string(error.what()).find(c.what), std::string::npos) << error.what();
        }
    }
    // The limits themselves are fine.
    std::string deepest = "REGEDIT4\n[HKEY_LOCAL_MACHINE";
    for (std::size_t i = 0; i < kMaxKeyDepth; ++i)
        deepest += "\\k";
    deepest += "]\n\"v\"=\"" + std::string(kMaxRegistryLine - 6, 'x') + "\"\n";
    const std::string written = WriteRegistry(*Parse(deepest));
    EXPECT_EQ(WriteRegistry(*Parse(written)), written);
}

TEST(RegistryText, NamesTheReaderWouldNotGiveBackAreNotWritten)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\\b", "v"}, {"", "v"}, {"line\nbreak", "v"}, {std::string(kMaxKeyNameLength + 1, 'k'), "v"},
        {"fine", "tab\tname"}, {"fine", std::string(kMaxValueNameLength + 1, 'n')}};
    for (const auto& [keyName, valueName] : cases) {
        SCOPED_TRACE(keyName.substr(0, 20) + " " + valueName.substr(0, 20));
        RegistryKey root;
        root.AddSubkey("Software").AddSubkey(keyName).SetValue({valueName, REG_DWORD, {0, 0, 0, 0}});
        EXPECT_THROW(WriteRegistry(root), WinsimError);
    }
}

TEST(RegistryText, HundredThousandKeysOrValuesTakeLinearWork)
{
    constexpr int kCount = 100000;
    std::string keys = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Parent]\n\n";
    std::string values = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Parent]\n";
    for (int i = 0; i < kCount; ++i) {
        keys += "[HKEY_LOCAL_MACHINE\\Parent\\Key" + std::to_string(i) + "]\n\n";
        values += "\"Value" + std::to_string(i) + "\"=dword:00000001\n";
    }
    values += "\n";
    for (const std::string* text : {&keys, &values}) {
        const std::uint64_t before = RegistryNameComparisons();
        const auto root = Parse(*text);
        EXPECT_EQ(WriteRegistry(*root), *text);
        const RegistryKey* parent = root->Subkey("PARENT");
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(parent->Subkey("key99999") || parent->Value("value99999"));
        // A lookup compares a name or two; a scan would make billions.
        EXPECT_LT(RegistryNameComparisons() - before, 4u * kCount);
    }
}

TEST(RegistryKeyIndex, RemovingKeepsTheOthersFound)
{
    RegistryKey key;
    for (const char* name : {"a", "B", "c", "D"}) {
        key.AddSubkey(name);
        key.SetValue({name, REG_DWORD, {1, 0, 0, 0}});
    }
    EXPECT_TRUE(key.RemoveSubkey("b"));
    EXPECT_TRUE(key.RemoveValue("A"));
    EXPECT_FALSE(key.RemoveSubkey("b"));
    EXPECT_FALSE(key.RemoveValue("a"));
    EXPECT_EQ(key.Subkey("d")->Name(), "D");
    EXPECT_EQ(key.Subkeys().size(), 3u);
    EXPECT_EQ(key.Value("c")->name, "c");
    EXPECT_EQ(key.Value("d")->name, "D");
    EXPECT_EQ(&key.AddSubkey("C"), key.Subkey("c"));
}

TEST_F(RegistryFileTest, NamesIgnoreCaseKeepCaseAndOrder)
{
    DWORD disposition = 0;
    HKEY first = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test\\Sub", 0, "key", 0, KEY_ALL_ACCESS, nullptr,
                              &first, &disposition),
              0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY second = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\\\test\\SUB\\", 0, "key", 0, KEY_ALL_ACCESS, nullptr,
                              &second, &disposition),
              0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    for (const char* name : {"Zeta", "alpha", "Mid"}) {
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueExA(first, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
    }
    const DWORD seven = 7;
    EXPECT_EQ(RegSetValueExA(second, "ZETA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), 0);
    Create("Software\\Test\\Another");
    Create("software\\test\\aardvark");
    RegCloseKey(first);
    RegCloseKey(second);

    Reload();
    EXPECT_EQ(RegistrySubkeyNames("SOFTWARE\\TEST"), (std::vector<std::string>{"Sub", "Another", "aardvark"}));
    EXPECT_EQ(RegistryValueNames("software\\test\\sub"), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    EXPECT_EQ(ReadRegistryDword("Software\\Test\\Sub", "zeta"), 7u);
    EXPECT_EQ(FindKey("SOFTWARE\\TEST\\SUB")->Name(), "Sub");
}

TEST_F(RegistryFileTest, QueryAndEnumerateTheWin32Way)
{
    HKEY key = Create("Software\\Test");
    const std::string text("COM1:\0", 6);
    ASSERT_EQ(RegSetValueExA(key, "UserPort", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), 6), 0);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_BINARY, nullptr, 0), 0);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "userport", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);
    BYTE small[3] = {9, 9, 9};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "UserPort", nullptr, nullptr, small, &size), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    BYTE exact[6] = {};
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExA(key, "UserPort", nullptr, nullptr, exact, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), 6), text);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    std::string name;
    std::vector<BYTE> data;
    EXPECT_EQ(RegEnumValueA(key, 0, &name, &type, &data), 0);
    EXPECT_EQ(name, "UserPort");
    EXPECT_EQ(data, Bytes(text));
    EXPECT_EQ(RegEnumValueA(key, 1, &name, &type, &data), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(RegEnumValueA(key, 2, &name, &type, &data), static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(ReadRegistryString("Software\\Test", "UserPort"), "COM1:");
    EXPECT_EQ(ReadRegistryBinary("Software\\Test", ""), std::vector<BYTE>{});
    EXPECT_EQ(ReadRegistryDword("Software\\Test", "UserPort"), std::nullopt);
    EXPECT_EQ(ReadRegistryString("Software\\Nothing", "UserPort"), std::nullopt);
    EXPECT_EQ(ReadRegistryMultiString("Software\\Test", "UserPort"), std::nullopt);
    const std::string list("KeltoDI.dll\0kelcnvrt.exe\0\0", 26);
    ASSERT_EQ(RegSetValueExA(key, "Dependent Files", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                             static_cast<DWORD>(list.size())),
              0);
    EXPECT_EQ(ReadRegistryMultiString("Software\\Test", "Dependent Files"),
              (std::vector<std::string>{"KeltoDI.dll", "kelcnvrt.exe"}));
    RegCloseKey(key);
}

// Subkeys in the order they were made; a deleted one moves the later ones
// up, so deleting index 0 again and again walks them all.
TEST_F(RegistryFileTest, SubkeysEnumerateInOrderUntilNoMoreItems)
{
    HKEY key = Create("Software\\Test");
    for (const char* name : {"Zeta", "alpha", "Mid"})
        RegCloseKey(Create((std::string("Software\\Test\\") + name).c_str()));
    std::vector<std::string> names;
    std::string name;
    DWORD index = 0;
    while (RegEnumKeyExA(key, index, &name) == ERROR_SUCCESS) {
        names.push_back(name);
        ++index;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    EXPECT_EQ(RegEnumKeyExA(key, 3, &name), static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    ASSERT_EQ(RegDeleteKeyA(key, "zeta"), 0);
    ASSERT_EQ(RegEnumKeyExA(key, 0, &name), 0);
    EXPECT_EQ(name, "alpha");
    EXPECT_EQ(RegEnumKeyExA(key, 2, &name), static_cast<LONG>(ERROR_NO_MORE_ITEMS));

    HKEY empty = Create("Software\\Test\\Mid");
    EXPECT_EQ(RegEnumKeyExA(empty, 0, &name), static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    ASSERT_EQ(RegDeleteKeyA(key, "Mid"), 0);
    EXPECT_EQ(RegEnumKeyExA(empty, 0, &name), static_cast<LONG>(ERROR_KEY_DELETED));
    RegCloseKey(empty);
    RegCloseKey(key);
}

TEST_F(RegistryFileTest, RefusalsLeaveTheRegistryAsItWas)
{
    HKEY writer = Create("Software\\Test\\Child");
    RegCloseKey(writer);
    HKEY reader = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, "key", 0, KEY_QUERY_VALUE, nullptr, &reader,
                              nullptr),
              0);
    const std::string before = FileText();
    const DWORD one = 1;
    const auto* data = reinterpret_cast<const BYTE*>(&one);
    const LONG denied = ERROR_ACCESS_DENIED;
    HKEY sub = nullptr;
    EXPECT_EQ(RegSetValueExA(reader, "v", 0, REG_DWORD, data, 4), denied);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(reader, "v"), denied);
    EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, "key", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), denied);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(RegDeleteKeyA(reader, "Child"), denied);
    // Opening an existing subkey through it is no write.
    EXPECT_EQ(RegCreateKeyExA(reader, "child", 0, "key", 0, KEY_QUERY_VALUE, nullptr, &sub, nullptr), 0);
    RegCloseKey(sub);

    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &sub),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Missing"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Test"), denied);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), denied);
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "bad\nname", 0, REG_DWORD, data, 4),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\bad\tname", 0, "key", 0, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    const std::string longName(kMaxKeyNameLength + 1, 'k');
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, longName.c_str(), 0, "key", 0, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(FileText(), before);

    // A handle whose key went away, and handles that are none.
    HKEY child = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test\\Child", 0, KEY_ALL_ACCESS, &child), 0);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\test\\child"), 0);
    EXPECT_EQ(FindKey("Software\\Test\\Child"), nullptr);
    const LONG deleted = ERROR_KEY_DELETED;
    EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_DWORD, data, 4), deleted);
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, nullptr), deleted);
    EXPECT_EQ(RegEnumValueA(child, 0, nullptr, nullptr, nullptr), deleted);
    EXPECT_EQ(RegCreateKeyExA(child, "x", 0, "key", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), deleted);
    EXPECT_EQ(GetLastError(), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), 0);
    const LONG invalid = ERROR_INVALID_HANDLE;
    EXPECT_EQ(RegCloseKey(child), invalid);
    EXPECT_EQ(RegSetValueExA(nullptr, "v", 0, REG_DWORD, data, 4), invalid);
    EXPECT_EQ(RegOpenKeyExA(child, "x", 0, KEY_READ, &sub), invalid);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    RegCloseKey(reader);
}

TEST_F(RegistryFileTest, InjectedFailuresChangeNothing)
{
    HKEY key = Create("Software\\Test");
    const std::string before = FileText();
    {
        InjectedFailures failing("RegSetValueEx=5;RegCreateKeyEx=8;RegDeleteKey=32", box.Dir());
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 5);
        EXPECT_EQ(GetLastError(), 5u);
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreateKeyExA(key, "New", 0, "key", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), 8);
        EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Test"), 32);
        EXPECT_EQ(GetLastError(), 32u);
    }
    EXPECT_EQ(FileText(), before);
    EXPECT_NE(FindKey("Software\\Test"), nullptr);
    EXPECT_EQ(FindKey("Software\\Test\\New"), nullptr);
    RegCloseKey(key);
}

TEST_F(RegistryFileTest, EveryChangeIsSavedWholeWithoutATemporaryFile)
{
    HKEY key = Create("Software\\Keltoline");
    const DWORD port = 0x3e8;
    ASSERT_EQ(RegSetValueExA(key, "KelLanguage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), 4), 0);
    EXPECT_NE(FileText().find("\\Keltoline]\n\"KelLanguage\"=dword:000003e8\n"),
              std::string::npos);
    ASSERT_EQ(RegDeleteValueA(key, "kellanguage"), 0);
    EXPECT_EQ(FileText().find("KelLanguage"), std::string::npos);
    RegCloseKey(key);
    EXPECT_EQ(FileText(), WriteRegistry(LoadedRegistry()));
    for (const auto& entry : std::filesystem::directory_iterator(box.Dir()))
        EXPECT_FALSE(entry.path().filename().string().find("registry.reg.") != std::string::npos) << entry.path();

    // A save that cannot rename over the file throws and leaves nothing behind.
    std::filesystem::remove(box.Path("registry.reg"));
    std::filesystem::create_directories(box.Path("registry.reg/inside"));
    EXPECT_THROW(SaveRegistry(), WinsimError);
    for (const auto& entry : std::filesystem::directory_iterator(box.Dir()))
        EXPECT_FALSE(entry.path().filename().string().find("registry.reg.") != std::string::npos) << entry.path();
    std::filesystem::remove_all(box.Path("registry.reg"));
    SaveRegistry();
    const std::string saved = FileText();
    MakeKey("Software\\Test").AddSubkey("bad\nname");
    try {
        SaveRegistry();
        ADD_FAILURE() << "saved";
    } catch (const WinsimError& error) {
        EXPECT_EQ(error.File(), box.Path("registry.reg").string());
    }
    EXPECT_EQ(FileText(), saved);
    FindKey("Software\\Test")->RemoveSubkey("bad\nname");

    // A folder in the file's place cannot be read.
    std::filesystem::remove(box.Path("registry.reg"));
    std::filesystem::create_directories(box.Path("registry.reg/inside"));
    Reload();
    EXPECT_THROW(LoadedRegistry(), WinsimError);
}

TEST_F(RegistryFileTest, MalformedFileIsAnErrorAndStaysAsItWas)
{
    const std::string broken = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"v\"=dword:12\n";
    box.Write("registry.reg", broken);
    Reload();
    HKEY key = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, "key", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const WinsimError& error) {
            EXPECT_EQ(error.File(), box.Path("registry.reg").string());
            EXPECT_EQ(error.Line(), 4);
            EXPECT_NE(error.Message().find("registry.reg:4: "), std::string::npos) << error.Message();
        }
    }
    EXPECT_EQ(FileText(), broken);
}
