/*
 * RunInstallation drives the other functions here: it cleans up an earlier installation, stops for
 * a reboot if that is needed, and otherwise goes on to the driver, port, printer and shortcuts.
 * They share State(): the dialog must have set chosenPort before the call, and sourceDirectory is
 * set first because the copying, shortcut, deletion and readme steps build their paths from it.
 * Failures go through ShowApiError, which reads the last error, so it has to run before any call
 * that could overwrite that value.
 */
#include "setup/Installation.h"

#include "platform/winsim/Kernel.h"
#include "platform/winsim/Shell.h"
#include "setup/Cleanup.h"
#include "setup/SetupState.h"
#include "setup/common/DeviceMode.h"
#include "setup/common/DriverDirectory.h"
#include "setup/common/Enumeration.h"
#include "setup/common/MessageFormat.h"
#include "setup/common/ModelInfo.h"
#include "setup/common/ProgramExit.h"
#include "setup/common/StringTable.h"

#include <array>
#include <cstring>
#include <vector>

using namespace winsim;

namespace {

// The driver files in the order they are copied: driver, configuration
// module, help file, the model's data file, the dependent converter.
std::array<const char*, 5> DriverFiles()
{
    // InstallPrinterDriver relies on these positions: entries 0 to 3 become the driver,
    // configuration, help and data paths it gives the spooler. Reordering the list means changing
    // those indexes too.
    return {kDriverFile, kConfigFile, kHelpFile, CurrentModel().dataFile, kConverterFile};
}

constexpr const char* kPackageFolder = "Keltoline";

}  // namespace

// The trailing "/" matters because callers append bare file names by plain concatenation.
std::optional<std::string> DriverDirectoryPath()
{
    const std::optional<std::string> folder = PrinterDriverDirectory();
    return folder ? std::optional<std::string>(*folder + "/") : std::nullopt;
}

bool ShowApiError(const std::string& step)
{
    // Read first, since formatting and loading the caption may change the last error. With step
    // "AddPrinter" and error 5 the text ends in ":: AddPrinter error: 5".
    const DWORD error = GetLastError();
    const std::string text = Format("%s:: %s error: %d", CurrentModel().printerName, step, error);
    const std::string caption = LoadLocalizedString(6);
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_TASKMODAL | MB_ICONWARNING);
    // The constant true lets EnsurePortExists report and mark the failure in one assignment.
    return true;
}

bool CopyDriverFile(const std::string& destinationDirectory, std::string& destination, const char* name,
                    const std::string& sourceDirectory)
{
    const std::string source = sourceDirectory + name;
    // Set even when the copy fails. The FALSE below lets the copy replace a file already there,
    // and the message names the source path.
    destination = destinationDirectory + name;
    if (CopyFileA(source.c_str(), destination.c_str(), FALSE))
        return true;
    ShowApiError(source);
    return false;
}

void InstallPrinterDriver()
{
    const std::optional<std::string> driverDirectory = DriverDirectoryPath();
    if (!driverDirectory) {
        ShowApiError("GetPrinterDriverDirectory");
        // The code below dereferences driverDirectory, so it depends on EndProgram not returning.
        EndProgram(1);
    }
    const std::string& source = State().sourceDirectory;
    const std::array<const char*, 5> files = DriverFiles();
    // Holds the full destination paths. The driver record keeps raw pointers into these strings,
    // so they must live until AddPrinterDriverA has returned.
    std::array<std::string, 5> copied;
    // The copies in the driver folder only stage the spooler's own; a failed
    // step leaves none of them behind.
    auto removeCopies = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            DeleteFileIfPresent(*driverDirectory, files[i]);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!CopyDriverFile(*driverDirectory, copied[i], files[i], source)) {
            // Only the files before the failed one are removed: a failure at i = 2 deletes entries
            // 0 and 1.
            removeCopies(i);
            EndProgram(1);
        }
    }

    const ModelInfo& model = CurrentModel();
    // A list of zero-terminated names needs an empty name at its end. The written \0 ends the last
    // name, and the literal's own terminator supplies the second zero.
    static constexpr char kDependentFiles[] = "kelcnvrt.exe\0KeltoDI.dll\0";
    DRIVER_INFO_3A info{};
    info.cVersion = 0x500;
    info.pName = model.driverName;
    info.pEnvironment = "Windows NT x86";
    info.pDriverPath = copied[0].c_str();
    info.pConfigFile = copied[1].c_str();
    info.pHelpFile = copied[2].c_str();
    info.pDataFile = copied[3].c_str();
    info.pDependentFiles = kDependentFiles;
    info.pMonitorName = nullptr;
    info.pDefaultDataType = "RAW";
    // The level 3 must match DRIVER_INFO_3A, since the record is passed as plain bytes.
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<const BYTE*>(&info))) {
        // Shown before the copies are removed, because deleting them could replace the error to
        // report.
        ShowApiError("AddPrinterDriver");
        removeCopies(files.size());
        EndProgram(1);
    }
    // The spooler keeps its own copies in "3".
    removeCopies(files.size());
}

// AddPortExA is looked up in winspool.drv at run time, so a missing library or function ends as an
// ordinary failure with a message.
bool AddLocalPort(const char* portName)
{
    bool added = false;
    if (HMODULE spooler = LoadLibraryA("winspool.drv")) {
        const auto addPortEx = reinterpret_cast<AddPortExAFunction>(GetProcAddress(spooler, "AddPortExA"));
        if (addPortEx) {
            const PORT_INFO_1A port{portName};
            added = addPortEx(nullptr, 1, reinterpret_cast<const BYTE*>(&port), "Local Port") != FALSE;
        }
        // Kept across FreeLibrary, which could otherwise overwrite the error of the lookup or of
        // AddPortExA.
        const DWORD error = GetLastError();
        FreeLibrary(spooler);
        SetLastError(error);
    }
    if (!added)
        ShowApiError(LoadLocalizedString(24));
    return added;
}

void EnsurePortExists(const char* portName)
{
    const auto ports = Enumerate<PORT_INFO_1A>([](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPortsA(nullptr, 1, buffer, size, needed, returned);
    });
    // An enumeration failure counts as a failure of the whole step, because without the list
    // nobody can tell whether the port exists. The "1." and "2." in the messages separate the
    // measuring call from the filling one.
    bool failed = false;
    if (ports.fault == EnumerationFault::Measure)
        failed = ShowApiError("1. EnumPorts");
    else if (ports.fault == EnumerationFault::Allocate)
        failed = ShowApiError("EnumPorts ");
    else if (ports.fault == EnumerationFault::Fill)
        failed = ShowApiError("2. EnumPorts");
    else {
        // The name must match exactly, including case and colon; records without a name are
        // skipped.
        bool found = false;
        for (const PORT_INFO_1A& port : ports.Records())
            found = found || (port.pName && std::strcmp(port.pName, portName) == 0);
        // An existing port is never added again. When adding fails, the user sees two messages,
        // one from AddLocalPort and then "AddPort".
        if (!found && !AddLocalPort(portName))
            failed = ShowApiError("AddPort");
    }
    if (failed)
        EndProgram(1);
}

// The caller owns the returned handle and must close it. The driver named here has to be installed
// already.
HANDLE CreatePrinter()
{
    const ModelInfo& model = CurrentModel();
    // The device mode and both texts are locals because info only points at them; they must
    // outlive the AddPrinterA call.
    const std::vector<BYTE> deviceMode = BuildDeviceMode(model);
    const std::string comment = LoadLocalizedString(16);
    const std::string location = LoadLocalizedString(17);
    PRINTER_INFO_2A info{};
    info.pPrinterName = model.printerName;
    info.pPortName = State().chosenPort.c_str();
    info.pDriverName = model.driverName;
    info.pComment = comment.c_str();
    info.pLocation = location.c_str();
    info.pDevMode = deviceMode.data();
    info.cbDevMode = static_cast<DWORD>(deviceMode.size());
    info.pPrintProcessor = "winprint";
    info.pDatatype = "RAW";
    info.Attributes = 0x200;
    info.Priority = 1;
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<const BYTE*>(&info));
    if (!printer) {
        ShowApiError("AddPrinter");
        EndProgram(1);
    }
    return printer;
}

// The result is true in every case, so a form problem does not stop the installation.
bool AddDriverForm(HANDLE printer)
{
    const ModelInfo& model = CurrentModel();
    const auto forms =
        Enumerate<FORM_INFO_1A>([printer](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
            return EnumFormsA(printer, 1, buffer, size, needed, returned);
        });
    if (forms.fault == EnumerationFault::Measure)
        ShowApiError("1. EnumForms");
    else if (forms.fault == EnumerationFault::Allocate)
        ShowApiError("EnumForms Allokieren");
    else if (forms.fault == EnumerationFault::Fill)
        ShowApiError("2. EnumForms");

    // Without a list the form is added anyway: the device mode names it, and
    // an existing one only makes AddForm refuse.
    bool present = false;
    for (const FORM_INFO_1A& form : forms.Records())
        present = present || (form.pName && std::strcmp(form.pName, model.formName) == 0);
    if (!present) {
        FORM_INFO_1A form{};
        form.Flags = 1;
        form.pName = model.formName;
        form.Size = {model.formWidth, model.formHeight};
        // The printable area is the whole sheet, without margins. Sizes are in thousandths of a
        // millimetre, so a width of 210000 means 210 mm.
        form.ImageableArea = {0, 0, model.formWidth, model.formHeight};
        if (!AddFormA(printer, 1, reinterpret_cast<const BYTE*>(&form)))
            ShowApiError("AddForm");
    }
    return true;
}

// COM must be initialised on the calling thread, as CreateStartMenuShortcuts does around its
// calls.
HRESULT CreateShortcut(const std::string& target, const std::string& linkPath, const char* description)
{
    IShellLinkA* link = nullptr;
    HRESULT result =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&link));
    // Success without an object becomes E_FAIL, so the caller cannot take it for a written
    // shortcut.
    if (result != S_OK || !link)
        return result != S_OK ? result : E_FAIL;
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(FolderOf(target).c_str());
    link->SetDescription(description);
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    // Removes an old shortcut so that Save writes a new file. The result is ignored, since usually
    // nothing is there.
    DeleteFileA(linkPath.c_str());
    if (result == S_OK && file) {
        result = file->Save(linkPath.c_str(), TRUE);
        file->Release();
    }
    link->Release();
    return result;
}

int CreateStartMenuShortcuts(const char* folderName)
{
    std::string programs;
    if (!SHGetSpecialFolderPathA(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE)) {
        ShowApiError("SHGetSpecialFolderPath");
        return 0;
    }
    const std::string folder = JoinPath(programs, folderName);
    // A folder left by an earlier installation gets fresh shortcuts; a file
    // or a link in its place is no folder to write them into.
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        // Saved because GetFileAttributesA may change the last error; it is restored before the
        // message below.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        // Both bits are masked and only the directory bit may remain: a plain folder gives 0x10
        // and is accepted, a junction gives 0x410 and a file 0, and both are refused.
        if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY) {
            SetLastError(error);
            ShowApiError(folder);
            return 0;
        }
    }
    const HRESULT com = CoInitialize(nullptr);
    // S_FALSE means COM was already initialised on this thread. It still needs its own
    // CoUninitialize, so it is treated like S_OK.
    if (com != S_OK && com != S_FALSE) {
        SetLastError(Win32ErrorOf(com));
        ShowApiError("CoInitialize");
        return 0;
    }
    const std::string package = State().sourceDirectory + kPackageFolder;
    auto shortcut = [&](const char* target, const char* link, const char* description) {
        const std::string linkPath = JoinPath(folder, link);
        const HRESULT saved = CreateShortcut(package + "/" + target, linkPath, description);
        if (saved != S_OK) {
            // ShowApiError reads only the last error, so the HRESULT has to be converted and
            // stored there first.
            SetLastError(Win32ErrorOf(saved));
            ShowApiError(linkPath);
        }
        return saved == S_OK;
    };
    // Both calls are made before the results are combined, so a failure of the first does not skip
    // the second.
    const bool uninstall = shortcut("Uninstal.exe", "Uninstall.lnk", "Uninstall Keltoline");
    const bool readme = shortcut("Readme.htm", "Readme.lnk", "Readme Keltoline");
    CoUninitialize();
    return uninstall && readme ? 1 : 0;
}

// The directory must end in a separator, because the name is appended directly.
int DeleteFileIfPresent(const std::string& directory, const char* name)
{
    const std::string path = directory + name;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    FindClose(find);
    return DeleteFileA(path.c_str()) ? 1 : 0;
}

// Must run after InstallPrinterDriver, which copies from these files. A file that cannot be
// deleted is ignored.
void DeleteSourceDriverFiles()
{
    const std::string& source = State().sourceDirectory;
    for (const char* name : DriverFiles())
        DeleteFileIfPresent(source, name);
}

void ShowReadme()
{
    const std::string readme = State().sourceDirectory + kPackageFolder + "/Readme.htm";
    ShellExecuteA(nullptr, "open", readme.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void RunInstallation(HWND dialog)
{
    SetupState& state = State();
    state.sourceDirectory = FolderOf(ModuleFileName()) + "/";
    MakeShortPath(state.sourceDirectory);

    bool reboot = !DeleteOldDriverFiles();
    // An entry of this program means this run follows the reboot it asked
    // for; a foreign one is removed, and this run starts from the beginning.
    const bool resumed = ResumeEntry(0) && ResumeEntry(1) == 0;
    // A resumed run skips the registry cleanup, so that cannot ask for a second reboot; driver
    // files still held open can.
    if (!resumed && RemoveStaleDriverEntries())
        reboot = true;
    if (reboot) {
        // Mode 1 would consume an existing entry instead of registering one, so it is called only
        // when none is left.
        if (!ResumeEntry(0))
            ResumeEntry(1);
        SetupPromptReboot(nullptr, dialog, FALSE);
        // Waiting for the reboot is no failure, hence exit code 0.
        EndProgram(0);
    }

    // The order matters: the printer refers to the driver by name, and the form needs the open
    // printer handle.
    InstallPrinterDriver();
    EnsurePortExists("FILE:");
    HANDLE printer = CreatePrinter();
    AddDriverForm(printer);
    ClosePrinter(printer);
    // The result is kept until the end so that the remaining steps run even without shortcuts.
    const int shortcuts = CreateStartMenuShortcuts(CurrentModel().printerName);
    DeleteSourceDriverFiles();
    ShowReadme();
    // Installed, but a shortcut is missing (perhaps the one the user
    // uninstalls with): the failure was shown, and the run is no success.
    if (!shortcuts)
        EndProgram(1);
}
