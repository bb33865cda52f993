// The simulated print spooler: its seed, the Win32 buffer protocol of its
// enumerations, the checks of its Add calls (each refusal leaving the
// registry as it was), printer handles, and the test hook.
#include "platform/winsim/Registry.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"
#include "platform/winsim/WinsimRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace winsim;

// The driver and the printer share one text, so a test tells them apart only by the parent key,
// kDriversKey or kPrintersKey. Its 31 characters also matter to DevMode(), which copies them into
// a field of 32 bytes.
constexpr const char* kDriver = "Keltoline (driver by Ferndrake)";
constexpr const char* kPrinter = "Keltoline (driver by Ferndrake)";
const char kDependents[] = "kelcnvrt.exe\0KeltoDI.dll\0";  // the literal adds the list's second zero

// The whole loaded registry as text of our own, to see that a refused call changed nothing.
void Dump(const RegistryKey& key, const std::string& path, std::string& out)
{
    // Each key writes its path, then its values, then its subkeys depth first. The order of values
    // and keys is therefore part of what two dumps compare, not just their content.
    out += "[" + path + "]\n";
    // The type number goes in beside the data, so a value rewritten with the same bytes under
    // another type still shows. Building the string from iterators keeps zero bytes, which binary
    // and multi-string values contain.
    for (const RegistryValue& value : key.Values())
        out += value.name + "=" + std::to_string(value.type) + ":" +
               std::string(value.data.begin(), value.data.end()) + "\n";
    for (const auto& subkey : key.Subkeys())
        Dump(*subkey, path + "\\" + subkey->Name(), out);
}

std::string RegistryText()
{
    std::string out;
    Dump(LoadedRegistry(), "", out);
    return out;
}

// Builds a device mode block laid out as a DEVMODEA: a public part, then the driver's private
// bytes. The defaults give 148 + 36 = 184 bytes, the size the enumeration test expects back.
std::vector<BYTE> DevMode(std::size_t publicSize = 148, std::size_t extra = 36)
{
    std::vector<BYTE> block(publicSize + extra, 0);
    std::string name = kPrinter;
    // The 31 characters fill bytes 0 to 30 and leave byte 31 zero, the terminator of the 32-byte
    // device name. A longer name would run into the fields behind it, and past 36 characters into
    // the sizes written next.
    std::copy(name.begin(), name.end(), block.begin());
    // Both sizes are 16-bit and little-endian: 148 is stored as 0x94, 0x00 at bytes 36 and 37, and
    // 36 as 0x24, 0x00 at 38 and 39. publicSize must be at least 40 for these bytes to lie in the
    // public part.
    block[36] = static_cast<BYTE>(publicSize);
    block[37] = static_cast<BYTE>(publicSize >> 8);
    block[38] = static_cast<BYTE>(extra);
    block[39] = static_cast<BYTE>(extra >> 8);
    // This is the first private byte, index 148 by default, so extra must be at least 1 or the
    // write falls outside the block. Being non-zero, it makes a copy that stops at the public part
    // compare unequal.
    block[publicSize] = 'T';  // the driver's own part follows the public one
    return block;
}

// A DRIVER_INFO_3A whose strings live in the object.
struct DriverRequest {
    std::string name = kDriver;
    std::string environment = "Windows NT x86";
    std::string driverPath, dataFile, configFile, helpFile;
    // The explicit length takes in all 26 bytes, the inner zeros included. Built from the bare
    // pointer, the string would end after "kelcnvrt.exe".
    std::string dependents{kDependents, sizeof kDependents};
    std::string datatype = "RAW";

    explicit DriverRequest(const fs::path& package)
        : driverPath((package / "KeltoDI.dll").string()),
          dataFile((package / "KeltoS.pcd").string()),
          configFile((package / "KeltoUI.dll").string()),
          helpFile((package / "plotui.hlp").string())
    {
    }

    // The struct only borrows pointers into this object's strings. The request must outlive the
    // Add call, and a test that alters a field has to do so before calling Info(), since assigning
    // to a string can move its text.
    DRIVER_INFO_3A Info() const
    {
        // The values are positional, in DRIVER_INFO_3A's member order. The null is the monitor
        // name, which the registry is later expected to hold as an empty string.
        return {0x500,           name.c_str(),     environment.c_str(), driverPath.c_str(),
                dataFile.c_str(), configFile.c_str(), helpFile.c_str(),    dependents.data(),
                nullptr,          datatype.c_str()};
    }
};

// A PRINTER_INFO_2A as setup makes it, strings and device mode in the object.
struct PrinterRequest {
    std::string name = kPrinter;
    std::string port = "COM1:";
    std::string driver = kDriver;
    std::string processor = "winprint";
    std::string datatype = "RAW";
    std::vector<BYTE> devMode = DevMode();

    // Like DriverRequest::Info(), this hands out pointers into the object, so the request has to
    // stay alive and unchanged while the struct is in use.
    PRINTER_INFO_2A Info() const
    {
        // Zeroing first leaves the members not set below null or 0: server, share, separator file,
        // parameters, security descriptor and the counters. The enumeration test relies on that
        // when it expects empty strings and zeros for them.
        PRINTER_INFO_2A info{};
        info.pPrinterName = name.c_str();
        info.pPortName = port.c_str();
        info.pDriverName = driver.c_str();
        info.pComment = "Keltoline vinyl cutter";
        info.pLocation = "Local";
        info.pDevMode = devMode.data();
        // The block's real length travels beside the pointer, so it can disagree with the sizes
        // written inside the block. Two of the refused-printer cases are built on that.
        info.cbDevMode = static_cast<DWORD>(devMode.size());
        info.pPrintProcessor = processor.c_str();
        info.pDatatype = datatype.c_str();
        info.Attributes = 0x200;
        info.Priority = 1;
        return info;
    }
};

// One enumeration call with the buffer, size and needed count it is given.
using BufferCall = std::function<BOOL(BYTE*, DWORD, DWORD*)>;

// The size call, then a buffer of exactly that size.
std::vector<BYTE> Filled(const BufferCall& call)
{
    DWORD needed = 0;
    // The size call has to fail, so this helper suits only enumerations with something to return.
    // An empty result succeeds at once with a needed count of 0, as the printer enumeration with
    // no flags shows.
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    // The size is passed by value and the same variable receives the new count, so the check that
    // follows catches a second call that reports another size than the first.
    EXPECT_TRUE(call(buffer.data(), needed, &needed));
    EXPECT_EQ(needed, buffer.size());
    // Structs in the buffer hold pointers to strings in the same buffer. Returning the local
    // vector moves or elides it and keeps its heap block, so they stay valid; a copy of the vector
    // would still point into the old block.
    return buffer;
}

bool Inside(const void* pointer, const std::vector<BYTE>& buffer)
{
    // The addresses are compared as integers because ordering pointers into unrelated objects has
    // no defined meaning in C++. The range is half open, so one past the end counts as outside,
    // and so does null.
    auto at = reinterpret_cast<std::uintptr_t>(pointer);
    auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    return at >= start && at < start + buffer.size();
}

std::vector<std::string> PortNames()
{
    // The lambda captures the count by reference, and the loop reads what the second, successful
    // call left in it.
    DWORD count = 0;
    std::vector<BYTE> buffer = Filled([&count](BYTE* b, DWORD s, DWORD* n) {
        return EnumPortsA(nullptr, 1, b, s, n, &count);
    });
    // The names are copied into strings because the pName pointers die with the buffer when the
    // function returns.
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i)
        names.push_back(reinterpret_cast<const PORT_INFO_1A*>(buffer.data())[i].pName);
    return names;
}

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The package folder lies beside the simulated root, not in it, so a file found under the
        // driver directory can only have come there through an install. Each file's content names
        // the file, which keeps the five distinct.
        fs::create_directories(package_);
        for (const char* file : {"KeltoDI.dll", "KeltoUI.dll", "plotui.hlp", "KeltoS.pcd", "kelcnvrt.exe"})
            root_.Sandbox().Write(std::string("pkg/") + file, std::string("contents of ") + file);
    }

    fs::path InVersion3(const std::string& name) const { return DriverDirectory() / "3" / name; }

    // An ASSERT here returns from this helper only, not from the calling test. After a failed
    // install the test goes on and its later steps fail too, so the first failure reported is the
    // one to read.
    void InstallDriver()
    {
        DriverRequest request(package_);
        DRIVER_INFO_3A info = request.Info();
        ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&info))) << GetLastError();
    }

    // InstallDriver() has to run first, because a printer whose driver is not registered is
    // refused. The caller gets an open handle and closes it; closing leaves the printer itself in
    // place.
    HANDLE AddTestPrinter(const PrinterRequest& request = {})
    {
        PRINTER_INFO_2A info = request.Info();
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<const BYTE*>(&info));
        EXPECT_NE(printer, nullptr) << GetLastError();
        return printer;
    }

    std::vector<std::string> FormNames(HANDLE printer)
    {
        DWORD count = 0;
        std::vector<BYTE> buffer = Filled([&](BYTE* b, DWORD s, DWORD* n) {
            return EnumFormsA(printer, 1, b, s, n, &count);
        });
        std::vector<std::string> names;
        for (DWORD i = 0; i < count; ++i)
            names.push_back(reinterpret_cast<const FORM_INFO_1A*>(buffer.data())[i].pName);
        return names;
    }

    // root_ must stay declared before package_, whose initializer calls it: members are built in
    // declaration order. Each test gets a new fixture and so a freshly seeded root.
    winsimtest::WinsimRoot root_;
    fs::path package_ = root_.Outside("pkg");
};

TEST_F(SpoolerTest, SeedHoldsThePortsTheFormsAndEmptyKeys)
{
    EXPECT_EQ(PortNames(), (std::vector<std::string>{"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:",
                                                     "COM4:", "FILE:"}));
    // The read gives an optional, so this proves that the value is there with empty text; a
    // missing value would be nullopt and compare unequal.
    EXPECT_EQ(ReadRegistryString(kPortsKey, "FILE:"), "");
    EXPECT_TRUE(fs::is_directory(DriverDirectory() / "3"));
    EXPECT_EQ(DriverDirectory(), root_.Dir() / "spool/drivers/w32x86");

    EXPECT_EQ(RegistryValueNames(kFormsKey), (std::vector<std::string>{"Letter", "A4"}));
    auto letter = ReadRegistryBinary(kFormsKey, "Letter");
    ASSERT_TRUE(letter);
    // 215900 x 279400, area 0,0 to the whole sheet, FORM_BUILTIN, little-endian.
    EXPECT_EQ(*letter, (std::vector<BYTE>{0x5c, 0x4b, 0x03, 0x00, 0x68, 0x43, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0x5c, 0x4b, 0x03, 0x00, 0x68, 0x43, 0x04, 0x00, 1, 0, 0, 0}));

    // The keys are asserted to exist first, so the empty lists below speak of keys that are there
    // and hold nothing.
    ASSERT_NE(FindKey(kDriversKey), nullptr);
    ASSERT_NE(FindKey(kPrintersKey), nullptr);
    EXPECT_TRUE(RegistrySubkeyNames(kDriversKey).empty());
    EXPECT_TRUE(RegistrySubkeyNames(kPrintersKey).empty());
}

TEST_F(SpoolerTest, EnumerationsFollowTheBufferProtocol)
{
    InstallDriver();
    HANDLE printer = AddTestPrinter();
    DWORD returned = 0;
    // The calls share one returned count by reference, so each row needs just a name, a call and
    // the number of entries expected. The 2 forms are the seeded ones, and the 8 ports are the
    // seeded list.
    struct Case {
        const char* what;
        BufferCall call;
        DWORD count;
    } cases[] = {
        {"ports", [&](BYTE* b, DWORD s, DWORD* n) { return EnumPortsA(nullptr, 1, b, s, n, &returned); }, 8},
        {"printers",
         [&](BYTE* b, DWORD s, DWORD* n) { return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, s, n, &returned); },
         1},
        {"forms", [&](BYTE* b, DWORD s, DWORD* n) { return EnumFormsA(printer, 1, b, s, n, &returned); }, 2},
        {"driver folder",
         [&](BYTE* b, DWORD s, DWORD* n) {
             // This function has no count parameter, so the lambda sets the shared count itself to
             // let the common check below hold for it as well.
             returned = 1;
             return GetPrinterDriverDirectoryA(nullptr, nullptr, 1, b, s, n);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD needed = 0;
        EXPECT_FALSE(c.call(nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // This must be fatal: with needed at 0, needed - 1 would wrap to the largest DWORD and the
        // next line would ask for a buffer of about 4 GB.
        ASSERT_GT(needed, 0u);

        // One byte short is the closest miss there is. The 0xAA fill makes a partial write
        // visible, which zeros would hide.
        std::vector<BYTE> shortBuffer(needed - 1, 0xAA);
        DWORD shortNeeded = 0;
        EXPECT_FALSE(c.call(shortBuffer.data(), needed - 1, &shortNeeded));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(shortNeeded, needed);
        EXPECT_EQ(shortBuffer, std::vector<BYTE>(needed - 1, 0xAA));  // nothing written

        std::vector<BYTE> exact(needed);
        DWORD exactNeeded = 0;
        EXPECT_TRUE(c.call(exact.data(), needed, &exactNeeded));
        EXPECT_EQ(exactNeeded, needed);
        // The count is compared only after the call that succeeded; nothing is expected of it
        // after the two that fail.
        EXPECT_EQ(returned, c.count);
    }
    // The index is the driver folder's place in the table above, so adding or reordering rows
    // means changing it here.
    std::vector<BYTE> folder = Filled(cases[3].call);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(folder.data())), DriverDirectory().string());
    // The last byte is the text's terminator, so the size reported counts the terminating zero.
    EXPECT_EQ(folder.back(), 0);

    DWORD needed = 0;
    // A wrong level is reported although the buffer is also too small, so the arguments are
    // checked before the size is answered. The unknown environment below shows the same for the
    // driver folder.
    EXPECT_FALSE(EnumPortsA(nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, "Windows 4.0", 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
    EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(SpoolerTest, PrinterEnumerationFillsEveryFieldFromTheKey)
{
    InstallDriver();
    // Closing the handle does not remove the printer, which is why the enumeration still finds it.
    ClosePrinter(AddTestPrinter());
    PrinterRequest second;
    second.name = "Second";
    second.port = "file:";  // the port as it is registered
    ClosePrinter(AddTestPrinter(second));
    // The key is the printer, whatever its "Name" value says: the name
    // enumerated is the one OpenPrinterA takes.
    FindKey(kPrintersKey)->Subkey("Second")->SetValue(StringValue("Name", "Other Name"));
    SaveRegistry();

    DWORD returned = 0;
    std::vector<BYTE> buffer = Filled([&](BYTE* b, DWORD s, DWORD* n) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, s, n, &returned);
    });
    // Fatal, because both array elements are read below.
    ASSERT_EQ(returned, 2u);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    const PRINTER_INFO_2A& p = printers[0];
    // Text that was never given comes back as an empty string, but the server name and the
    // security descriptor come back null.
    EXPECT_EQ(p.pServerName, nullptr);
    EXPECT_STREQ(p.pPrinterName, kPrinter);
    EXPECT_STREQ(p.pShareName, "");
    EXPECT_STREQ(p.pPortName, "COM1:");
    EXPECT_STREQ(p.pDriverName, kDriver);
    EXPECT_STREQ(p.pComment, "Keltoline vinyl cutter");
    EXPECT_STREQ(p.pLocation, "Local");
    EXPECT_STREQ(p.pSepFile, "");
    EXPECT_STREQ(p.pPrintProcessor, "winprint");
    EXPECT_STREQ(p.pDatatype, "RAW");
    EXPECT_STREQ(p.pParameters, "");
    EXPECT_EQ(p.pSecurityDescriptor, nullptr);
    EXPECT_EQ(p.Attributes, 0x200u);
    EXPECT_EQ(p.Priority, 1u);
    EXPECT_EQ(p.DefaultPriority + p.StartTime + p.UntilTime + p.Status + p.cJobs + p.AveragePPM, 0u);
    for (const char* text : {p.pPrinterName, p.pShareName, p.pPortName, p.pDriverName, p.pComment, p.pLocation,
                             p.pSepFile, p.pPrintProcessor, p.pDatatype, p.pParameters})
        EXPECT_TRUE(Inside(text, buffer));
    // 148 public bytes plus 36 private ones: the driver's part is kept along with the public part.
    ASSERT_EQ(p.cbDevMode, 184u);
    ASSERT_TRUE(Inside(p.pDevMode, buffer));
    // The block has to start on an 8-byte boundary although strings of arbitrary length share the
    // buffer with it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.pDevMode) % 8, 0u);
    EXPECT_EQ(std::vector<BYTE>(p.pDevMode, p.pDevMode + p.cbDevMode), DevMode());

    EXPECT_STREQ(printers[1].pPrinterName, "Second");
    EXPECT_STREQ(printers[1].pPortName, "FILE:");
    // Both printers were added with equal device modes, yet each entry has to carry its own copy.
    EXPECT_NE(printers[1].pDevMode, p.pDevMode);
    HANDLE opened = nullptr;
    // The enumerated name is handed straight back to the spooler, which fails if the altered
    // "Name" value leaks into the result.
    EXPECT_TRUE(OpenPrinterA(printers[1].pPrinterName, &opened, nullptr));
    ClosePrinter(opened);

    // Only local printers are there.
    DWORD needed = 1;
    // With no flags nothing is asked for, so the call succeeds even without a buffer. needed
    // starts at 1 so that the 0 below must have been written by the call.
    EXPECT_TRUE(EnumPrintersA(0, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerTest, AddedDriverIsCopiedIntoVersion3AndRegistered)
{
    InstallDriver();
    for (const char* file : {"KeltoDI.dll", "KeltoUI.dll", "plotui.hlp", "KeltoS.pcd", "kelcnvrt.exe"})
        EXPECT_TRUE(fs::is_regular_file(InVersion3(file))) << file;
    std::string key = std::string(kDriversKey) + "\\" + kDriver;
    // The request gave full package paths; the key keeps bare file names, since the copies in "3"
    // are what counts from now on.
    EXPECT_EQ(ReadRegistryString(key, "Driver"), "KeltoDI.dll");
    EXPECT_EQ(ReadRegistryString(key, "Configuration File"), "KeltoUI.dll");
    EXPECT_EQ(ReadRegistryString(key, "Data File"), "KeltoS.pcd");
    EXPECT_EQ(ReadRegistryString(key, "Help File"), "plotui.hlp");
    // The zero-separated list is read back as two entries. KeltoDI.dll is both the driver file and
    // a dependent file, so an install has to cope with the same file named twice.
    EXPECT_EQ(ReadRegistryMultiString(key, "Dependent Files"),
              (std::vector<std::string>{"kelcnvrt.exe", "KeltoDI.dll"}));
    EXPECT_EQ(ReadRegistryString(key, "Datatype"), "RAW");
    EXPECT_EQ(ReadRegistryString(key, "Monitor"), "");
    EXPECT_EQ(ReadRegistryDword(key, "Version"), 0x500u);

    // Added again under another case: the same key, replaced.
    DriverRequest again(package_);
    again.name = "KELTOLINE (driver by ferndrake)";
    again.helpFile.clear();
    DRIVER_INFO_3A info = again.Info();
    // Overwriting the files works here because no printer has been added yet, so none of them is
    // held open.
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&info)));
    // The key keeps the spelling it was first made with, though the second install came under
    // other letter case.
    EXPECT_EQ(RegistrySubkeyNames(kDriversKey), std::vector<std::string>{kDriver});
    // The emptied help file replaces "plotui.hlp", so a second install does not merge with the
    // values of the first.
    EXPECT_EQ(ReadRegistryString(key, "Help File"), "");
}

TEST_F(SpoolerTest, RefusedDriverLeavesTheRegistryAsItWas)
{
    // The configuration file is already in "3", read-only or held open in turn.
    fs::path target = InVersion3("KeltoUI.dll");
    // The sandbox path goes through "win", the root's folder, so this is the same file as target.
    // Its content "old" is what later shows whether a refused install overwrote it.
    root_.Sandbox().Write("win/spool/drivers/w32x86/3/KeltoUI.dll", "old");

    struct Case {
        const char* what;
        std::function<void(DriverRequest&)> change;
        bool readOnly, holdOpen;
        DWORD error;
    } cases[] = {
        {"environment", [](DriverRequest& d) { d.environment = "Windows 4.0"; }, false, false,
         ERROR_INVALID_ENVIRONMENT},
        {"missing help file", [](DriverRequest& d) { d.helpFile += ".gone"; }, false, false, ERROR_FILE_NOT_FOUND},
        {"missing dependent file", [](DriverRequest& d) { d.dependents = std::string("gone.exe\0", 10); }, false,
         false, ERROR_FILE_NOT_FOUND},
        {"driver path a folder", [&](DriverRequest& d) { d.driverPath = package_.string(); }, false, false,
         ERROR_FILE_NOT_FOUND},
        {"no name", [](DriverRequest& d) { d.name.clear(); }, false, false, ERROR_INVALID_PARAMETER},
        {"name with a backslash", [](DriverRequest& d) { d.name = "a\\b"; }, false, false, ERROR_INVALID_PARAMETER},
        {"read-only target", [](DriverRequest&) {}, true, false, ERROR_ACCESS_DENIED},
        {"held-open target", [](DriverRequest&) {}, false, true, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The permission is set on each pass, so the pass after the read-only case makes the file
        // writable again.
        fs::permissions(target, fs::perms::owner_write,
                        c.readOnly ? fs::perm_options::remove : fs::perm_options::add);
        if (c.holdOpen)
            HoldOpen(target);
        // The text is taken after the target has been prepared, so a difference can only come from
        // the Add call.
        std::string before = RegistryText();
        DriverRequest request(package_);
        // The change comes before Info(), which would otherwise hand out pointers to the unchanged
        // or already released text.
        c.change(request);
        DRIVER_INFO_3A info = request.Info();
        EXPECT_FALSE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&info)));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(RegistryText(), before);
        EXPECT_EQ(root_.Sandbox().Read("win/spool/drivers/w32x86/3/KeltoUI.dll"), "old");
        // A hold lasts until a restart, so this one is ended here and does not reach past its own
        // case.
        if (c.holdOpen)
            Restart();
    }
    DriverRequest request(package_);
    DRIVER_INFO_3A info = request.Info();
    // The request is valid in itself and the file is writable and free again, so the level alone
    // causes this refusal.
    EXPECT_FALSE(AddPrinterDriverA(nullptr, 2, reinterpret_cast<const BYTE*>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(RegistrySubkeyNames(kDriversKey).empty());
}

TEST_F(SpoolerTest, RefusedPrinterLeavesTheRegistryAsItWas)
{
    InstallDriver();
    ClosePrinter(AddTestPrinter());
    // A request that would be accepted as it stands; each case copies it and spoils it, so the
    // error belongs to that case's change.
    PrinterRequest other;
    other.name = "Other";

    // Several cases carry a second mistake from a later check, which fixes the order: name taken,
    // driver, port, print processor, datatype, device mode. The block cut to 39 bytes ends inside
    // the second size field, which needs bytes 38 and 39.
    struct Case {
        const char* what;
        std::function<void(PrinterRequest&)> change;
        DWORD error;
    } cases[] = {
        // The checks run in order: a taken name is reported before everything else that is wrong.
        {"existing name, letter case aside",
         [](PrinterRequest& p) {
             p.name = "KELTOLINE (driver by ferndrake)";
             p.driver = "none";
             p.port = "none";
         },
         ERROR_PRINTER_ALREADY_EXISTS},
        {"unknown driver before port",
         [](PrinterRequest& p) {
             p.driver = "none";
             p.port = "none";
         },
         ERROR_UNKNOWN_PRINTER_DRIVER},
        {"unknown port",
         [](PrinterRequest& p) {
             p.port = "COM9:";
             p.processor = "none";
         },
         ERROR_UNKNOWN_PORT},
        {"print processor",
         [](PrinterRequest& p) {
             p.processor = "lpr";
             p.datatype = "EMF";
         },
         ERROR_UNKNOWN_PRINTPROCESSOR},
        {"datatype",
         [](PrinterRequest& p) {
             p.datatype = "EMF";
             // This device mode is wrong as well, so the datatype has to be judged before it.
             p.devMode = DevMode(148, 35);
             p.devMode.push_back(0);
         },
         ERROR_INVALID_DATATYPE},
        {"device mode longer than it says",
         [](PrinterRequest& p) {
             // The block says 148 + 35 = 183 bytes but is 184 long after the extra zero. Starting
             // from 35 keeps the total at the usual size, so only the disagreement is wrong.
             p.devMode = DevMode(148, 35);
             p.devMode.push_back(0);
         },
         ERROR_INVALID_PARAMETER},
        {"device mode too short to say", [](PrinterRequest& p) { p.devMode.resize(39); }, ERROR_INVALID_PARAMETER},
        {"no name", [](PrinterRequest& p) { p.name.clear(); }, ERROR_INVALID_PRINTER_NAME},
        {"name with a backslash", [](PrinterRequest& p) { p.name = "a\\b"; }, ERROR_INVALID_PRINTER_NAME},
        {"name over the registry's 255", [](PrinterRequest& p) { p.name.assign(256, 'P'); },
         ERROR_INVALID_PRINTER_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = RegistryText();
        PrinterRequest request = other;
        c.change(request);
        PRINTER_INFO_2A info = request.Info();
        // AddPrinterA gives a handle, so a refusal is a null pointer here and not FALSE.
        EXPECT_EQ(AddPrinterA(nullptr, 2, reinterpret_cast<const BYTE*>(&info)), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(RegistryText(), before);
    }
    EXPECT_EQ(RegistrySubkeyNames(kPrintersKey), std::vector<std::string>{kPrinter});
}

TEST_F(SpoolerTest, AddedPrinterHoldsTheDriverAndConfigurationFilesOpen)
{
    InstallDriver();
    // Installing alone holds nothing; the hold begins when a printer using the driver is added.
    // Only the driver and configuration files are held, not the data or help file.
    EXPECT_FALSE(IsHeldOpen(InVersion3("KeltoDI.dll")));
    HANDLE printer = AddTestPrinter();
    EXPECT_TRUE(IsHeldOpen(InVersion3("KeltoDI.dll")));
    EXPECT_TRUE(IsHeldOpen(InVersion3("KeltoUI.dll")));
    EXPECT_FALSE(IsHeldOpen(InVersion3("KeltoS.pcd")));
    EXPECT_FALSE(IsHeldOpen(InVersion3("plotui.hlp")));
    // Both the printer and the held files outlast the process.
    std::string written = RegistryText();
    // Reload() makes the layer read the root's files again, standing in for a new process. It is
    // not a restart, so the holds must survive it.
    root_.Reload();
    EXPECT_EQ(RegistryText(), written);
    EXPECT_TRUE(IsHeldOpen(InVersion3("KeltoUI.dll")));

    std::string key = std::string(kPrintersKey) + "\\" + kPrinter;
    EXPECT_EQ(RegistrySubkeyNames(key),
              (std::vector<std::string>{"DsDriver", "DsSpooler", "PnPData", "PrinterDriverData"}));
    EXPECT_EQ(ReadRegistryBinary(key, "Default DevMode"), DevMode());

    // The driver cannot be installed over itself until a restart.
    std::string before = RegistryText();
    DriverRequest request(package_);
    DRIVER_INFO_3A info = request.Info();
    EXPECT_FALSE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&info)));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(RegistryText(), before);
    // The handle was opened before Reload() and still closes properly after it.
    EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(SpoolerTest, FormsAreAddedOnceAndEnumerateAfterTheSeededOnes)
{
    InstallDriver();
    HANDLE printer = AddTestPrinter();
    // 600000 x 1000000 thousandths of a millimetre is the 600 x 1000 mm of the name. The flag is
    // FORM_BUILTIN although a caller adds the form, and it has to come back as given.
    FORM_INFO_1A form{FORM_BUILTIN, "Kelto 600 x 1000mm", {600000, 1000000}, {0, 0, 600000, 1000000}};
    ASSERT_TRUE(AddFormA(printer, 1, reinterpret_cast<const BYTE*>(&form)));
    EXPECT_EQ(FormNames(printer), (std::vector<std::string>{"Letter", "A4", "Kelto 600 x 1000mm"}));

    DWORD returned = 0;
    std::vector<BYTE> buffer =
        Filled([&](BYTE* b, DWORD s, DWORD* n) { return EnumFormsA(printer, 1, b, s, n, &returned); });
    // Index 2 follows the seeded Letter and A4. The reference points into the buffer, which must
    // outlive the checks below.
    const FORM_INFO_1A& added = reinterpret_cast<const FORM_INFO_1A*>(buffer.data())[2];
    EXPECT_EQ(added.Flags, FORM_BUILTIN);
    EXPECT_EQ(added.Size.cx, 600000);
    EXPECT_EQ(added.Size.cy, 1000000);
    EXPECT_EQ(added.ImageableArea.right, 600000);
    EXPECT_EQ(added.ImageableArea.bottom, 1000000);
    EXPECT_TRUE(Inside(added.pName, buffer));

    for (const char* name : {"Kelto 600 x 1000mm", "a4"}) {
        SCOPED_TRACE(name);
        // Size and flags differ from the existing forms, so the name alone makes the clash. "a4"
        // shows that seeded forms count and that letter case is ignored.
        FORM_INFO_1A again{FORM_USER, name, {1, 1}, {0, 0, 1, 1}};
        EXPECT_FALSE(AddFormA(printer, 1, reinterpret_cast<const BYTE*>(&again)));
        EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    }
    EXPECT_EQ(FormNames(printer).size(), 3u);
    EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(SpoolerTest, LocalPortsAreAddedOnceThroughTheLocalMonitor)
{
    PORT_INFO_1A port{"USB001"};
    ASSERT_TRUE(AddPortExA(nullptr, 1, reinterpret_cast<const BYTE*>(&port), "Local Port"));
    EXPECT_EQ(PortNames().back(), "USB001");

    // A taken name gives ERROR_ALREADY_EXISTS, for seeded and added ports alike and whatever the
    // letter case. Another monitor, no monitor or an empty name is an invalid parameter.
    struct Case {
        const char* name;
        const char* monitor;
        DWORD error;
    } cases[] = {
        {"FILE:", "Local Port", ERROR_ALREADY_EXISTS},
        {"usb001", "Local Port", ERROR_ALREADY_EXISTS},
        {"NEW:", "Standard TCP/IP Port", ERROR_INVALID_PARAMETER},
        {"NEW:", nullptr, ERROR_INVALID_PARAMETER},
        {"", "Local Port", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PORT_INFO_1A refused{c.name};
        EXPECT_FALSE(AddPortExA(nullptr, 1, reinterpret_cast<const BYTE*>(&refused), c.monitor));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The 8 seeded ports plus USB001; none of the five refusals added one.
    EXPECT_EQ(PortNames().size(), 9u);
}

TEST_F(SpoolerTest, DeletedPrinterLosesItsKeyTreeAndItsHandle)
{
    InstallDriver();
    ClosePrinter(AddTestPrinter());
    // The variable starts non-null so that the check below proves the failed open cleared it.
    HANDLE printer = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenPrinterA("Nobody", &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(printer, nullptr);

    ASSERT_TRUE(OpenPrinterA("keltoline (DRIVER BY FERNDRAKE)", &printer, nullptr));
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterA(kPrinter, &second, nullptr));
    // Deleting through one handle removes the printer for the other too: the loop below expects
    // both to be refused.
    ASSERT_TRUE(DeletePrinter(printer));
    EXPECT_EQ(FindKey(std::string(kPrintersKey) + "\\" + kPrinter), nullptr);
    EXPECT_TRUE(RegistrySubkeyNames(kPrintersKey).empty());
    EXPECT_NE(FindKey(std::string(kDriversKey) + "\\" + kDriver), nullptr);  // the driver stays

    DWORD needed = 0, returned = 0;
    for (HANDLE stale : {printer, second}) {
        EXPECT_FALSE(DeletePrinter(stale));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(EnumFormsA(stale, 1, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        // A handle whose printer is gone is refused for other work but still has to be closed, and
        // closing it succeeds once.
        EXPECT_TRUE(ClosePrinter(stale));
    }
    // Closed, or never a handle at all.
    int notAHandle = 0;
    // printer was closed in the loop above, so it stands for a used-up handle; the others are an
    // address the spooler never gave out and null. All three must be refused without being taken
    // for a live handle.
    for (HANDLE bad : {printer, static_cast<HANDLE>(&notAHandle), static_cast<HANDLE>(nullptr)}) {
        EXPECT_FALSE(ClosePrinter(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        FORM_INFO_1A form{FORM_USER, "X", {1, 1}, {0, 0, 1, 1}};
        EXPECT_FALSE(AddFormA(bad, 1, reinterpret_cast<const BYTE*>(&form)));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST_F(SpoolerTest, LongPortAndPrinterNamesAreKeptWhole)
{
    // 3 + 196 + 1 = 200 characters. The closing colon, like the "!" that ends the printer name,
    // makes a cut at the end visible.
    std::string portName = "COM" + std::string(196, 'x') + ":";
    ASSERT_EQ(portName.size(), 200u);
    PORT_INFO_1A port{portName.c_str()};
    ASSERT_TRUE(AddPortExA(nullptr, 1, reinterpret_cast<const BYTE*>(&port), "Local Port"));
    EXPECT_EQ(PortNames().back(), portName);

    InstallDriver();
    PrinterRequest request;
    request.name = std::string(199, 'P') + "!";
    request.port = portName;
    ClosePrinter(AddTestPrinter(request));

    DWORD returned = 0;
    std::vector<BYTE> buffer = Filled([&](BYTE* b, DWORD s, DWORD* n) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, s, n, &returned);
    });
    ASSERT_EQ(returned, 1u);
    const auto& printer = *reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    // One side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(printer.pPrinterName, request.name);
    EXPECT_EQ(printer.pPortName, portName);
    HANDLE opened = nullptr;
    EXPECT_TRUE(OpenPrinterA(request.name.c_str(), &opened, nullptr));
    EXPECT_TRUE(ClosePrinter(opened));
}

TEST_F(SpoolerTest, InjectedFailuresComeBeforeAnyCheckAndChangeNothing)
{
    // Each entry gives a call its own error code, so a wrong code shows which entry answered.
    // Those marked #1 fail the first call only, which lets the test repeat the same call and see
    // it succeed.
    winsimtest::ScopedEnv failures(
        "WINSIM_FAIL",
        "GetPrinterDriverDirectory=21;EnumPorts=22;AddPortEx=23;AddPrinterDriver#1=24;AddPrinter#1=25;"
        "EnumPrinters=26;EnumForms=27;AddForm=28;OpenPrinter=29;DeletePrinter#1=30;ClosePrinter#1=31");
    // The variable is read when the root is taken into use, so without this the failures would not
    // be in force.
    root_.Reload();
    DWORD needed = 7, returned = 7;
    BYTE buffer[64] = {};

    EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed));
    EXPECT_EQ(GetLastError(), 21u);
    EXPECT_FALSE(EnumPortsA(nullptr, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), 22u);
    // A size call normally writes the needed count even as it fails; the untouched 7 shows that
    // the injected failure came before that.
    EXPECT_EQ(needed, 7u);
    PORT_INFO_1A port{"NEW:"};
    EXPECT_FALSE(AddPortExA(nullptr, 1, reinterpret_cast<const BYTE*>(&port), "Local Port"));
    EXPECT_EQ(GetLastError(), 23u);
    // Compared with nullopt and not "", because a port's value can be present and empty, as
    // "FILE:" is.
    EXPECT_EQ(ReadRegistryString(kPortsKey, "NEW:"), std::nullopt);

    std::string before = RegistryText();
    DriverRequest request(package_);
    DRIVER_INFO_3A driver = request.Info();
    EXPECT_FALSE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&driver)));
    EXPECT_EQ(GetLastError(), 24u);
    EXPECT_EQ(RegistryText(), before);
    EXPECT_FALSE(fs::exists(InVersion3("KeltoDI.dll")));
    // The same struct is sent again, valid because request is still alive. Success shows that the
    // failed attempt left nothing in the way.
    ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&driver)));

    before = RegistryText();
    PrinterRequest printerRequest;
    PRINTER_INFO_2A info = printerRequest.Info();
    EXPECT_EQ(AddPrinterA(nullptr, 2, reinterpret_cast<const BYTE*>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), 25u);
    EXPECT_EQ(RegistryText(), before);
    // The failed call must not have taken hold of the driver's files either, since a hold would
    // block a later install.
    EXPECT_FALSE(IsHeldOpen(InVersion3("KeltoDI.dll")));
    HANDLE printer = AddTestPrinter();

    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), 26u);
    EXPECT_FALSE(EnumFormsA(printer, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), 27u);
    FORM_INFO_1A form{FORM_USER, "New", {1, 1}, {0, 0, 1, 1}};
    EXPECT_FALSE(AddFormA(printer, 1, reinterpret_cast<const BYTE*>(&form)));
    EXPECT_EQ(GetLastError(), 28u);
    // Only the two seeded forms are there, so the refused one was not stored.
    EXPECT_EQ(RegistryValueNames(kFormsKey).size(), 2u);
    HANDLE opened = nullptr;
    EXPECT_FALSE(OpenPrinterA(kPrinter, &opened, nullptr));
    EXPECT_EQ(GetLastError(), 29u);
    EXPECT_EQ(opened, nullptr);

    EXPECT_FALSE(DeletePrinter(printer));
    EXPECT_EQ(GetLastError(), 30u);
    EXPECT_EQ(RegistrySubkeyNames(kPrintersKey).size(), 1u);
    // The failed delete left both the printer and the handle usable, so the same handle deletes it
    // now.
    EXPECT_TRUE(DeletePrinter(printer));
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_EQ(GetLastError(), 31u);
    // The injected failure did not use the handle up; it is still known, though its printer is
    // deleted, and closes on the second try.
    EXPECT_TRUE(ClosePrinter(printer));
}

}  // namespace
