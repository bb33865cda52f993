/*
 * Simulates the Win32 print spooler on top of the simulated registry and a driver folder.
 * SeedSpooler lays the ground; after that a printer needs its driver and port to be registered
 * before AddPrinterA accepts it. The Enum calls read registry keys and hand their items to
 * PackRecords, which measures, then writes them into the caller's buffer. AddPrinterA and
 * OpenPrinterA give out handles that are kept in one shared set, and the form calls and
 * DeletePrinter work only through a handle whose printer still exists. Calls that change the
 * registry check their input first and end their changes with SaveRegistry.
 */
#include "platform/winsim/Spooler.h"

#include "platform/winsim/Kernel.h"
#include "platform/winsim/Registry.h"
#include "platform/winsim/Winsim.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace winsim {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEnvironment = "Windows NT x86";
constexpr const char* kLocalMonitor = "Local Port";
constexpr const char* kPrintProcessor = "winprint";
constexpr const char* kDatatype = "RAW";
// Created empty under each new printer.
constexpr const char* kPrinterSubkeys[] = {"DsDriver", "DsSpooler", "PnPData", "PrinterDriverData"};
// dmSize and dmDriverExtra, the two WORDs at 36 and 38 of a DEVMODEA.
constexpr std::size_t kDevModeSizeOffset = 36;
// 36 plus two WORDs of 2 bytes: the shortest block in which both sizes can be read.
constexpr std::size_t kDevModeMinimum = 40;
// Width, height, four edges of the imageable area and the flags, 4 bytes each: 28 bytes.
constexpr std::size_t kFormBytes = 7 * 4;

// Returns FALSE so that a caller can set the error and leave in one statement; FailHandle does the
// same for calls that return a handle.
BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

HANDLE FailHandle(DWORD code)
{
    SetLastError(code);
    return nullptr;
}

// Asks the test hook on entry; true when the call is to fail (last error set).
bool Injected(const char* call)
{
    // Zero means no failure was asked for, and the last error is then left alone.
    DWORD code = InjectedFailure(call);
    if (code == 0)
        return false;
    SetLastError(code);
    return true;
}

// A name the registry can hold, not empty and without control characters:
// longer names are refused, never cut.
bool IsRegistryName(const char* name, std::size_t limit)
{
    if (!name || !*name)
        return false;
    std::size_t length = 0;
    // With a limit of 3, "abc" passes, while "abcd" fails at the "d", where length is already 3.
    // The cast matters: as signed chars, bytes from 0x80 up would be negative and be refused as
    // control characters.
    for (const char* c = name; *c; ++c, ++length)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f || length == limit)
            return false;
    return true;
}

// Ports and forms are stored as values, whose names may hold a backslash; drivers and printers are
// keys and need IsKeyName.
bool IsValueName(const char* name) { return IsRegistryName(name, kMaxValueNameLength); }

// A key name also holds no backslash, which would make it a path.
bool IsKeyName(const char* name)
{
    return IsRegistryName(name, kMaxKeyNameLength) && !std::strchr(name, '\\');
}

// Optional texts may be null in the caller's structures and are stored as empty strings.
std::string TextOf(const char* text) { return text ? text : ""; }

DWORD LittleEndian32(const BYTE* bytes)
{
    // Each byte is widened before the shift, so the top one cannot overflow an int. The bytes 50
    // 34 03 00 give 0x00033450, which is 210000, whatever the byte order of the host.
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

// A value that cannot be read as a string counts as empty, so an incomplete key still enumerates.
std::string StringOf(const RegistryKey& key, const char* name)
{
    return StringIn(key, name).value_or(std::string());
}

DWORD DwordOf(const RegistryKey& key, const char* name)
{
    return DwordIn(key, name).value_or(0);
}

// Driver files lie flat in this folder, and the registry keeps only their bare names.
fs::path VersionFolder() { return DriverDirectory() / "3"; }

// Lays an enumeration into the caller's buffer: the records at the start,
// then each record's blocks and strings behind all of them. With no buffer
// it only counts, so one fill function both measures and writes.
class BufferPacker {
public:
    // The tail starts behind the records: with two records of 8 bytes the first string goes to
    // offset 16.
    BufferPacker(BYTE* base, std::size_t recordBytes) : base_(base), tail_(recordBytes) {}

    // Advances the tail by the text and its terminator in both modes, so measuring and writing
    // agree: "LPT1:" moves it from 16 to 22. The pointer returned lies inside the caller's buffer
    // and lives no longer than that; while measuring it is null.
    const char* Put(const std::string& text)
    {
        std::size_t at = tail_;
        tail_ += text.size() + 1;
        if (!base_)
            return nullptr;
        std::memcpy(base_ + at, text.data(), text.size());
        base_[at + text.size()] = 0;
        return reinterpret_cast<const char*>(base_ + at);
    }

    // A block that callers read as a structure starts on an 8-byte boundary.
    const BYTE* PutBlock(const std::vector<BYTE>& block)
    {
        // An empty block takes no space, not even padding.
        if (block.empty())
            return nullptr;
        // Rounds up to a multiple of 8: 21 becomes 24, and 24 stays. The offset is rounded, not
        // the address, so the measured size holds for any buffer.
        tail_ = (tail_ + 7) / 8 * 8;
        std::size_t at = tail_;
        tail_ += block.size();
        if (!base_)
            return nullptr;
        std::memcpy(base_ + at, block.data(), block.size());
        return base_ + at;
    }

    // Through memcpy, so a caller's buffer of any alignment is written safely.
    template <class Record>
    void PutRecord(std::size_t index, const Record& record)
    {
        if (base_)
            std::memcpy(base_ + index * sizeof(Record), &record, sizeof(Record));
    }

    std::size_t Size() const { return tail_; }

private:
    BYTE* base_;
    std::size_t tail_;
};

// The Win32 buffer protocol over a list of items: fill(packer, item) gives
// the record of one item, putting its strings through the packer.
template <class Record, class Item, class Fill>
BOOL PackRecords(const std::vector<Item>& items, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned,
                 Fill fill)
{
    if (!needed || !returned)
        return Fail(ERROR_INVALID_PARAMETER);
    // The first pass has no buffer and only adds up sizes. fill must put the same texts in the
    // same order in both passes, or the second could run past the size checked below. Two records
    // of 8 bytes with the names "LPT1:" and "FILE:" need 16 + 6 + 6 = 28 bytes.
    BufferPacker measure(nullptr, items.size() * sizeof(Record));
    for (const Item& item : items)
        fill(measure, item);
    std::size_t total = measure.Size();
    // A larger total would wrap in the cast and report far too small a size.
    if (total > std::numeric_limits<DWORD>::max())
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *needed = static_cast<DWORD>(total);
    // The needed size is already stored, so the caller can allocate and ask again. An empty list
    // has a total of 0 and succeeds even with a null buffer.
    if ((!buffer && total > 0) || size < total) {
        *returned = 0;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    BufferPacker packer(buffer, items.size() * sizeof(Record));
    for (std::size_t i = 0; i < items.size(); ++i)
        packer.PutRecord(i, fill(packer, items[i]));
    *returned = static_cast<DWORD>(items.size());
    return TRUE;
}

// An open printer: the name it was opened with, until ClosePrinter. Only
// handles in this set are ever looked into, so a stray pointer is refused.
struct PrinterHandle {
    // The name is kept, not a pointer to the key, so a printer removed through another handle is
    // noticed at the next lookup.
    std::string printerName;
    // Set by DeletePrinter. It keeps this handle from reaching a printer added later under the
    // same name.
    bool deleted = false;
};

std::unordered_set<PrinterHandle*>& OpenHandles()
{
    // The set does not own the handles: NewHandle creates them and ClosePrinter frees them.
    static std::unordered_set<PrinterHandle*> handles;
    return handles;
}

PrinterHandle* LiveHandle(HANDLE printer)
{
    auto* handle = static_cast<PrinterHandle*>(printer);
    // Only the pointer value is compared, nothing behind it is read. Null is never in the set. A
    // handle whose printer was deleted is still found, so that it can be closed.
    return OpenHandles().count(handle) ? handle : nullptr;
}

// The printer's key, when the handle is open and its printer still there.
RegistryKey* PrinterKeyOf(HANDLE printer)
{
    PrinterHandle* handle = LiveHandle(printer);
    if (!handle || handle->deleted)
        return nullptr;
    RegistryKey* printers = FindKey(kPrintersKey);
    return printers ? printers->Subkey(handle->printerName) : nullptr;
}

HANDLE NewHandle(const std::string& printerName)
{
    // The unique_ptr frees the handle if the insertion throws; release then passes ownership to
    // the caller until ClosePrinter.
    auto handle = std::make_unique<PrinterHandle>();
    handle->printerName = printerName;
    OpenHandles().insert(handle.get());
    return handle.release();
}

// The order of the numbers is the stored format: EnumFormsA reads them back by position, so both
// must change together. Each is written lowest byte first, so 210000 (0x00033450) becomes 50 34 03
// 00. A negative number keeps its bits through the cast and comes back unchanged.
std::vector<BYTE> FormBytes(const FORM_INFO_1A& form)
{
    const DWORD numbers[] = {static_cast<DWORD>(form.Size.cx), static_cast<DWORD>(form.Size.cy),
                             static_cast<DWORD>(form.ImageableArea.left),
                             static_cast<DWORD>(form.ImageableArea.top),
                             static_cast<DWORD>(form.ImageableArea.right),
                             static_cast<DWORD>(form.ImageableArea.bottom), form.Flags};
    std::vector<BYTE> bytes;
    for (DWORD number : numbers)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>(number >> shift));
    return bytes;
}

void SetForm(RegistryKey& forms, const char* name, LONG width, LONG height, DWORD flags)
{
    // Sizes are in thousandths of a millimetre, so 210000 by 297000 is A4. The imageable area runs
    // from 0, 0 to the full width and height, the whole sheet.
    FORM_INFO_1A form{flags, name, {width, height}, {0, 0, width, height}};
    forms.SetValue({name, REG_BINARY, FormBytes(form)});
}

struct StoredForm {
    std::string name;
    std::vector<BYTE> bytes;
};

// A null environment means the default one.
bool IsDefaultEnvironment(const char* environment)
{
    return !environment || EqualsIgnoringAsciiCase(environment, kEnvironment);
}

// The part of a path behind its last "/": the name a driver file has in "3".
std::string FileNameOf(const std::string& path)
{
    // "/a/b.dll" gives "b.dll", a name without a slash is returned whole, and a path that ends in
    // a slash gives an empty name.
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A regular file (or a link to one) with a name of its own.
bool IsSourceFile(const std::string& path)
{
    std::string name = FileNameOf(path);
    // The name is later joined to the version folder, where these three would name a folder and
    // not a file.
    if (name.empty() || name == "." || name == "..")
        return false;
    // With an error code a missing file gives false here and not an exception.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

struct DriverFile {
    std::string source;
    std::string name;  // in "3"
};

}  // namespace

void SeedSpooler()
{
    fs::path version = VersionFolder();
    std::error_code error;
    fs::create_directories(version, error);
    // AddPrinterDriverA copies into this folder, so setup stops with an exception if it is not
    // there.
    if (error || !fs::is_directory(version))
        throw WinsimError(version.string(), 0, "cannot make the folder: " + error.message());

    RegistryKey& ports = MakeKey(kPortsKey);
    // A port is a value whose name is the port and whose text is empty; EnumPortsA lists the value
    // names.
    for (const char* port : {"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:"})
        ports.SetValue(StringValue(port, ""));
    RegistryKey& forms = MakeKey(kFormsKey);
    SetForm(forms, "Letter", 215900, 279400, FORM_BUILTIN);
    SetForm(forms, "A4", 210000, 297000, FORM_BUILTIN);
    MakeKey(kDriversKey);
    MakeKey(kPrintersKey);
    SaveRegistry();
}

BOOL EnumPortsA(const char*, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)
{
    if (Injected("EnumPorts"))
        return FALSE;
    if (level != 1)
        return Fail(ERROR_INVALID_PARAMETER);
    // A port record consists of the name alone, so the value names serve directly as the items.
    return PackRecords<PORT_INFO_1A>(RegistryValueNames(kPortsKey), buffer, size, needed, returned,
                                     [](BufferPacker& packer, const std::string& name) {
                                         return PORT_INFO_1A{packer.Put(name)};
                                     });
}

BOOL EnumPrintersA(DWORD flags, const char*, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned)
{
    if (Injected("EnumPrinters"))
        return FALSE;
    if (level != 2)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<const RegistryKey*> printers;
    // Without this flag the list stays empty and the call succeeds with no printers.
    if (flags & PRINTER_ENUM_LOCAL)
        if (const RegistryKey* key = FindKey(kPrintersKey))
            for (const auto& printer : key->Subkeys())
                printers.push_back(printer.get());
    // The lambda runs twice for each printer, once to measure and once to write, and must not
    // change anything in the registry: the list holds pointers into it.
    return PackRecords<PRINTER_INFO_2A>(
        printers, buffer, size, needed, returned, [](BufferPacker& packer, const RegistryKey* key) {
            std::vector<BYTE> devMode = BinaryIn(*key, "Default DevMode").value_or(std::vector<BYTE>());
            PRINTER_INFO_2A info{};
            info.pServerName = nullptr;
            // Null when no block is stored, and cbDevMode is then 0.
            info.pDevMode = packer.PutBlock(devMode);
            info.cbDevMode = static_cast<DWORD>(devMode.size());
            // The key is the printer: OpenPrinterA finds it by this name.
            info.pPrinterName = packer.Put(key->Name());
            // Missing texts come out as empty strings, not as null pointers.
            info.pShareName = packer.Put(StringOf(*key, "Share Name"));
            info.pPortName = packer.Put(StringOf(*key, "Port"));
            info.pDriverName = packer.Put(StringOf(*key, "Printer Driver"));
            info.pComment = packer.Put(StringOf(*key, "Description"));
            info.pLocation = packer.Put(StringOf(*key, "Location"));
            info.pSepFile = packer.Put(StringOf(*key, "Separator File"));
            info.pPrintProcessor = packer.Put(StringOf(*key, "Print Processor"));
            info.pDatatype = packer.Put(StringOf(*key, "Datatype"));
            info.pParameters = packer.Put(StringOf(*key, "Parameters"));
            info.pSecurityDescriptor = nullptr;
            info.Attributes = DwordOf(*key, "Attributes");
            info.Priority = DwordOf(*key, "Priority");
            info.DefaultPriority = DwordOf(*key, "Default Priority");
            info.StartTime = DwordOf(*key, "StartTime");
            info.UntilTime = DwordOf(*key, "UntilTime");
            return info;
        });
}

BOOL GetPrinterDriverDirectoryA(const char*, const char* environment, DWORD level, BYTE* buffer, DWORD size,
                                DWORD* needed)
{
    if (Injected("GetPrinterDriverDirectory"))
        return FALSE;
    if (level != 1 || !needed)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsDefaultEnvironment(environment))
        return Fail(ERROR_INVALID_ENVIRONMENT);
    // The size includes the terminator and is set before the buffer is tested, so a first call
    // without a buffer learns it.
    std::string folder = DriverDirectory().string();
    *needed = static_cast<DWORD>(folder.size() + 1);
    if (!buffer || size < *needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // With no records the tail starts at 0, so the text lands at the start of the buffer.
    BufferPacker(buffer, 0).Put(folder);
    return TRUE;
}

// Works in three stages: check the structure and every source file, copy the files, then write the
// registry. A missing source file is found before anything is changed, and a failed copy returns
// before the driver is registered.
BOOL AddPrinterDriverA(const char*, DWORD level, const BYTE* info)
{
    if (Injected("AddPrinterDriver"))
        return FALSE;
    if (level != 3 || !info)
        return Fail(ERROR_INVALID_PARAMETER);
    // The level tells which structure info points to, so it has to be tested before this cast.
    const auto& driver = *reinterpret_cast<const DRIVER_INFO_3A*>(info);
    if (!IsKeyName(driver.pName) || !driver.pDriverPath || !driver.pDataFile || !driver.pConfigFile)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsDefaultEnvironment(driver.pEnvironment))
        return Fail(ERROR_INVALID_ENVIRONMENT);

    // Every file is checked before the first copy; dependent files are names
    // in the driver path's folder.
    std::vector<DriverFile> files;
    auto add = [&files](const std::string& source) {
        files.push_back({source, FileNameOf(source)});
    };
    add(driver.pDriverPath);
    add(driver.pDataFile);
    add(driver.pConfigFile);
    if (driver.pHelpFile && *driver.pHelpFile)
        add(driver.pHelpFile);
    std::vector<std::string> dependents;
    std::string driverFolder = FolderOf(driver.pDriverPath);
    // The names stand one after another, each with its terminator, and an empty one ends the list.
    // For "a.dll", "b.dll" the step is 5 + 1 = 6 bytes each time, and the loop stops at the empty
    // name. A null list has no names.
    for (const char* name = driver.pDependentFiles; name && *name; name += std::strlen(name) + 1) {
        add(JoinPath(driverFolder, name));
        // Only the last part of the path is recorded, the name the file will have in the version
        // folder.
        dependents.push_back(files.back().name);
    }
    for (const DriverFile& file : files)
        if (!IsSourceFile(file.source))
            return Fail(ERROR_FILE_NOT_FOUND);

    std::unordered_set<std::string> copied;
    for (const DriverFile& file : files) {
        // A file may be listed twice, for example as the configuration file and as a dependent
        // one. The first source with a name is copied and later ones are skipped.
        if (!copied.insert(file.name).second)
            continue;
        std::string target = (VersionFolder() / file.name).string();
        // FALSE lets the copy replace a file that is already there, as when a driver is added
        // again.
        if (!CopyFileA(file.source.c_str(), target.c_str(), FALSE))
            return FALSE;  // CopyFileA set the last error
    }

    std::vector<BYTE> dependentList;
    for (const std::string& name : dependents) {
        dependentList.insert(dependentList.end(), name.begin(), name.end());
        dependentList.push_back(0);
    }
    // The extra zero ends the list: "a" and "b" are stored as a 0 b 0 0, and no names at all as a
    // single 0.
    dependentList.push_back(0);

    RegistryKey& drivers = MakeKey(kDriversKey);
    RegistryKey& key = drivers.AddSubkey(driver.pName);
    // A driver added again is replaced whole, keeping its place and name.
    while (!key.Values().empty())
        key.RemoveValue(key.Values().back().name);
    // Bare names, without the caller's folder, because AddPrinterA looks the files up in the
    // version folder.
    key.SetValue(StringValue("Configuration File", FileNameOf(driver.pConfigFile)));
    key.SetValue(StringValue("Data File", FileNameOf(driver.pDataFile)));
    key.SetValue(StringValue("Driver", FileNameOf(driver.pDriverPath)));
    key.SetValue(StringValue("Help File", driver.pHelpFile && *driver.pHelpFile ? FileNameOf(driver.pHelpFile) : ""));
    key.SetValue({"Dependent Files", REG_MULTI_SZ, dependentList});
    key.SetValue(StringValue("Monitor", TextOf(driver.pMonitorName)));
    key.SetValue(StringValue("Datatype", TextOf(driver.pDefaultDataType)));
    key.SetValue(DwordValue("Version", driver.cVersion));
    SaveRegistry();
    return TRUE;
}

// Tests run in a fixed order, each with its own error, and nothing is written until the last has
// passed. On success the caller gets an open handle and must close it.
HANDLE AddPrinterA(const char*, DWORD level, const BYTE* info)
{
    if (Injected("AddPrinter"))
        return nullptr;
    if (level != 2 || !info)
        return FailHandle(ERROR_INVALID_PARAMETER);
    const auto& printer = *reinterpret_cast<const PRINTER_INFO_2A*>(info);
    // A printer name must also be free of commas, beyond what a key name has to satisfy.
    if (!IsKeyName(printer.pPrinterName) || std::strchr(printer.pPrinterName, ','))
        return FailHandle(ERROR_INVALID_PRINTER_NAME);

    RegistryKey* printers = FindKey(kPrintersKey);
    if (printers && printers->Subkey(printer.pPrinterName))
        return FailHandle(ERROR_PRINTER_ALREADY_EXISTS);
    RegistryKey* drivers = FindKey(kDriversKey);
    // The driver must have been added before; a null name is treated like an unknown one.
    RegistryKey* driver = drivers && printer.pDriverName ? drivers->Subkey(printer.pDriverName) : nullptr;
    if (!driver)
        return FailHandle(ERROR_UNKNOWN_PRINTER_DRIVER);
    RegistryKey* ports = FindKey(kPortsKey);
    const RegistryValue* port = ports && printer.pPortName ? ports->Value(printer.pPortName) : nullptr;
    if (!port)
        return FailHandle(ERROR_UNKNOWN_PORT);
    if (!printer.pPrintProcessor || !EqualsIgnoringAsciiCase(printer.pPrintProcessor, kPrintProcessor))
        return FailHandle(ERROR_UNKNOWN_PRINTPROCESSOR);
    if (!printer.pDatatype || !EqualsIgnoringAsciiCase(printer.pDatatype, kDatatype))
        return FailHandle(ERROR_INVALID_DATATYPE);
    std::vector<BYTE> devMode;
    if (printer.pDevMode) {
        // Tested first, since the two sizes at 36 to 39 are read next.
        if (printer.cbDevMode < kDevModeMinimum)
            return FailHandle(ERROR_INVALID_PARAMETER);
        const BYTE* sizes = printer.pDevMode + kDevModeSizeOffset;
        // Each size is stored low byte first. The bytes DC 00 40 00 mean 220 and 64, so cbDevMode
        // has to be 284; any other length is refused.
        std::size_t declared = std::size_t(sizes[0] | sizes[1] << 8) + std::size_t(sizes[2] | sizes[3] << 8);
        if (declared != printer.cbDevMode)
            return FailHandle(ERROR_INVALID_PARAMETER);
        devMode.assign(printer.pDevMode, printer.pDevMode + printer.cbDevMode);
    } else if (printer.cbDevMode != 0) {
        // A length without a block contradicts itself.
        return FailHandle(ERROR_INVALID_PARAMETER);
    }

    RegistryKey& key = MakeKey(kPrintersKey).AddSubkey(printer.pPrinterName);
    key.SetValue(StringValue("Name", printer.pPrinterName));
    key.SetValue(StringValue("Share Name", TextOf(printer.pShareName)));
    // Port and driver are stored under the names the registry holds, not the caller's text.
    key.SetValue(StringValue("Port", port->name));
    key.SetValue(StringValue("Printer Driver", driver->Name()));
    key.SetValue(StringValue("Description", TextOf(printer.pComment)));
    key.SetValue(StringValue("Location", TextOf(printer.pLocation)));
    key.SetValue(StringValue("Separator File", TextOf(printer.pSepFile)));
    key.SetValue(StringValue("Print Processor", printer.pPrintProcessor));
    key.SetValue(StringValue("Datatype", printer.pDatatype));
    key.SetValue(StringValue("Parameters", TextOf(printer.pParameters)));
    key.SetValue(DwordValue("Attributes", printer.Attributes));
    key.SetValue(DwordValue("Priority", printer.Priority));
    key.SetValue(DwordValue("Default Priority", printer.DefaultPriority));
    key.SetValue(DwordValue("StartTime", printer.StartTime));
    key.SetValue(DwordValue("UntilTime", printer.UntilTime));
    // Written even when no block was given; the empty value is then reported as a null pointer by
    // EnumPrintersA.
    key.SetValue({"Default DevMode", REG_BINARY, devMode});
    for (const char* subkey : kPrinterSubkeys)
        key.AddSubkey(subkey);
    SaveRegistry();

    // The spooler loads the driver and its configuration module for the new printer.
    for (const char* file : {"Driver", "Configuration File"}) {
        std::string name = StringOf(*driver, file);
        // An empty name would stand for the version folder itself, so it is skipped.
        if (!name.empty())
            HoldOpen(VersionFolder() / name);
    }
    return NewHandle(printer.pPrinterName);
}

BOOL OpenPrinterA(const char* printerName, HANDLE* printer, void*)
{
    if (Injected("OpenPrinter"))
        return FALSE;
    if (!printer)
        return Fail(ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    RegistryKey* printers = FindKey(kPrintersKey);
    // A null name, which on Windows opens the print server, is refused here. The output handle is
    // already null by then, so a failed call leaves no stale one.
    RegistryKey* key = printers && printerName ? printers->Subkey(printerName) : nullptr;
    if (!key)
        return Fail(ERROR_INVALID_PRINTER_NAME);
    *printer = NewHandle(key->Name());
    return TRUE;
}

BOOL DeletePrinter(HANDLE printer)
{
    if (Injected("DeletePrinter"))
        return FALSE;
    RegistryKey* key = PrinterKeyOf(printer);
    if (!key)
        return Fail(ERROR_INVALID_HANDLE);
    // Cannot be null here, because PrinterKeyOf has just found the same handle.
    PrinterHandle* handle = LiveHandle(printer);
    MakeKey(kPrintersKey).RemoveSubkey(handle->printerName);
    SaveRegistry();
    // The handle stays in the set and must still be closed; its other uses now fail with
    // ERROR_INVALID_HANDLE. The driver and its files are not touched.
    handle->deleted = true;
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer)
{
    if (Injected("ClosePrinter"))
        return FALSE;
    // LiveHandle and not PrinterKeyOf, so a handle can be closed after its printer is gone.
    PrinterHandle* handle = LiveHandle(printer);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    // Taken out before it is freed, so the set never holds a pointer to freed memory.
    OpenHandles().erase(handle);
    delete handle;
    return TRUE;
}

BOOL EnumFormsA(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)
{
    if (Injected("EnumForms"))
        return FALSE;
    // The handle only has to be valid: forms are kept in one key shared by all printers.
    if (!PrinterKeyOf(printer))
        return Fail(ERROR_INVALID_HANDLE);
    if (level != 1)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<StoredForm> forms;
    if (const RegistryKey* key = FindKey(kFormsKey))
        for (const RegistryValue& value : key->Values())
            // A value of another shape is no form.
            if (value.type == REG_BINARY && value.data.size() == kFormBytes)
                forms.push_back({value.name, value.data});
    return PackRecords<FORM_INFO_1A>(forms, buffer, size, needed, returned,
                                     [](BufferPacker& packer, const StoredForm& form) {
                                         // Number 3 is read from bytes 12 to 15. The size test
                                         // above guarantees that indexes 0 to 6 stay inside the
                                         // data.
                                         auto number = [&form](int index) {
                                             return static_cast<LONG>(LittleEndian32(&form.bytes[index * 4]));
                                         };
                                         FORM_INFO_1A info{};
                                         info.pName = packer.Put(form.name);
                                         // The positions follow FormBytes: size, the four edges,
                                         // then flags.
                                         info.Size = {number(0), number(1)};
                                         info.ImageableArea = {number(2), number(3), number(4), number(5)};
                                         info.Flags = static_cast<DWORD>(number(6));
                                         return info;
                                     });
}

BOOL AddFormA(HANDLE printer, DWORD level, const BYTE* form)
{
    if (Injected("AddForm"))
        return FALSE;
    if (!PrinterKeyOf(printer))
        return Fail(ERROR_INVALID_HANDLE);
    if (level != 1 || !form)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto& info = *reinterpret_cast<const FORM_INFO_1A*>(form);
    if (!IsValueName(info.pName))
        return Fail(ERROR_INVALID_PARAMETER);
    RegistryKey& forms = MakeKey(kFormsKey);
    // An existing form is never overwritten, so adding "Letter" after seeding fails.
    if (forms.Value(info.pName))
        return Fail(ERROR_FILE_EXISTS);
    forms.SetValue({info.pName, REG_BINARY, FormBytes(info)});
    SaveRegistry();
    return TRUE;
}

BOOL AddPortExA(const char*, DWORD level, const BYTE* info, const char* monitorName)
{
    if (Injected("AddPortEx"))
        return FALSE;
    // Only the local port monitor is simulated; its name may be written in any case.
    if (level != 1 || !info || !monitorName || !EqualsIgnoringAsciiCase(monitorName, kLocalMonitor))
        return Fail(ERROR_INVALID_PARAMETER);
    const char* name = reinterpret_cast<const PORT_INFO_1A*>(info)->pName;
    if (!IsValueName(name))
        return Fail(ERROR_INVALID_PARAMETER);
    RegistryKey& ports = MakeKey(kPortsKey);
    // Seeded ports count too: adding "LPT1:" again fails.
    if (ports.Value(name))
        return Fail(ERROR_ALREADY_EXISTS);
    // Stored in the same shape as the seeded ports, so EnumPortsA lists it and AddPrinterA accepts
    // it at once.
    ports.SetValue(StringValue(name, ""));
    SaveRegistry();
    return TRUE;
}

}  // namespace winsim
