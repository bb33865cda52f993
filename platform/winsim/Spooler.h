#pragma once

// The print spooler of the simulated Windows, kept in its registry and its
// driver folder:
//   SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\<driver>
//     "Configuration File", "Data File", "Driver", "Help File" (file names in
//     the "3" folder), "Dependent Files" (REG_MULTI_SZ), "Monitor",
//     "Datatype", "Version" (REG_DWORD, the cVersion given)
//   SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>
//     "Name", "Share Name", "Port", "Printer Driver", "Description",
//     "Location", "Separator File", "Print Processor", "Datatype",
//     "Parameters" (REG_SZ), "Attributes", "Priority", "Default Priority",
//     "StartTime", "UntilTime" (REG_DWORD), "Default DevMode" (REG_BINARY),
//     and the empty subkeys DsDriver, DsSpooler, PnPData, PrinterDriverData
//   SYSTEM\CurrentControlSet\Control\Print\Forms
//     one REG_BINARY value per form: seven little-endian 32-bit numbers,
//     width, height, left, top, right, bottom, flags
//   SOFTWARE\Microsoft\Windows NT\CurrentVersion\Ports
//     one REG_SZ value "" per port, in enumeration order
// "ControlSet001" is a plain key the spooler never reads.
//
// Enumerations fill the caller's buffer the Win32 way: the records first,
// their strings behind them; a buffer too small gives FALSE,
// ERROR_INSUFFICIENT_BUFFER and the size needed. Every call first asks
// InjectedFailure with its name without the A ("EnumPorts", "AddPrinter", ...).

#include "platform/winsim/WinTypes.h"

namespace winsim {

inline constexpr const char* kPrintKey = "SYSTEM\\CurrentControlSet\\Control\\Print";
inline constexpr const char* kDriversKey =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";
inline constexpr const char* kPrintersKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr const char* kFormsKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
inline constexpr const char* kPortsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x2;
inline constexpr DWORD PRINTER_ALL_ACCESS = 0xF000C;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;

struct PORT_INFO_1A {
    const char* pName;
};

// pDevMode is the device mode block as the printer keeps it; cbDevMode is its
// length (the spooler checks dmSize + dmDriverExtra against it).
struct PRINTER_INFO_2A {
    const char* pServerName;
    const char* pPrinterName;
    const char* pShareName;
    const char* pPortName;
    const char* pDriverName;
    const char* pComment;
    const char* pLocation;
    const BYTE* pDevMode;
    DWORD cbDevMode;
    const char* pSepFile;
    const char* pPrintProcessor;
    const char* pDatatype;
    const char* pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

// pDependentFiles: zero-terminated names, the list ended by a second zero.
struct DRIVER_INFO_3A {
    DWORD cVersion;
    const char* pName;
    const char* pEnvironment;
    const char* pDriverPath;
    const char* pDataFile;
    const char* pConfigFile;
    const char* pHelpFile;
    const char* pDependentFiles;
    const char* pMonitorName;
    const char* pDefaultDataType;
};

struct SIZEL {
    LONG cx, cy;
};
struct RECTL {
    LONG left, top, right, bottom;
};
struct FORM_INFO_1A {
    DWORD Flags;
    const char* pName;
    SIZEL Size;
    RECTL ImageableArea;
};
inline constexpr DWORD FORM_USER = 0;
inline constexpr DWORD FORM_BUILTIN = 1;

// Makes the spooler's part of a fresh root: the driver folder with "3", the
// ports "LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:",
// "FILE:" and the forms "Letter" and "A4". Called by Root() (Winsim.h).
void SeedSpooler();

// Level 1.
BOOL EnumPortsA(const char* server, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
// Level 2, PRINTER_ENUM_LOCAL; printers in the order they were made, each
// named by its key (the name OpenPrinterA takes).
BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned);
// The driver folder (DriverDirectory(), no trailing slash) as a zero-terminated string.
BOOL GetPrinterDriverDirectoryA(const char* server, const char* environment, DWORD level, BYTE* buffer,
                                DWORD size, DWORD* needed);
// Level 3. Environment "Windows NT x86" (else ERROR_INVALID_ENVIRONMENT);
// every named file must exist (dependent files in the driver path's folder;
// else ERROR_FILE_NOT_FOUND); all are copied into "3" (a target held open:
// ERROR_SHARING_VIOLATION) before the key is written.
BOOL AddPrinterDriverA(const char* server, DWORD level, const BYTE* info);
// Level 2. Checked in this order: a new name (ERROR_PRINTER_ALREADY_EXISTS),
// a known driver (ERROR_UNKNOWN_PRINTER_DRIVER), a known port
// (ERROR_UNKNOWN_PORT), "winprint" (ERROR_UNKNOWN_PRINTPROCESSOR), "RAW"
// (ERROR_INVALID_DATATYPE), a device mode whose dmSize + dmDriverExtra is its
// length (ERROR_INVALID_PARAMETER). On success the driver's driver and
// configuration files in "3" are held open. Null on failure.
HANDLE AddPrinterA(const char* server, DWORD level, const BYTE* info);
BOOL OpenPrinterA(const char* printerName, HANDLE* printer, void* defaults);  // ERROR_INVALID_PRINTER_NAME
BOOL DeletePrinter(HANDLE printer);  // removes the printer's key tree
BOOL ClosePrinter(HANDLE printer);
// Level 1.
BOOL EnumFormsA(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
BOOL AddFormA(HANDLE printer, DWORD level, const BYTE* form);  // ERROR_FILE_EXISTS when the name is there
// Level 1, monitor "Local Port" (else ERROR_INVALID_PARAMETER); an existing
// port gives ERROR_ALREADY_EXISTS. Reached through LoadLibraryA("winspool.drv").
BOOL AddPortExA(const char* server, DWORD level, const BYTE* info, const char* monitorName);
using AddPortExAFunction = BOOL (*)(const char*, DWORD, const BYTE*, const char*);

}  // namespace winsim
