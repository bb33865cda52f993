#pragma once

// The installation setup runs when the install dialog is confirmed: the
// driver through the spooler, the "FILE:" port, the printer with its device
// mode, the paper form, the Start-menu shortcuts, then the package's driver
// files are deleted and the readme opened. A failed file, driver, port or
// printer step ends the program with exit code 1 after its message; form
// failures are only reported; a shortcut that cannot be made is reported,
// and the run ends with exit code 1 after the remaining steps.

#include "platform/winsim/Spooler.h"

#include <optional>
#include <string>

// Returns only when the installation went through.
void RunInstallation(winsim::HWND dialog);

void InstallPrinterDriver();
// Copies sourceDirectory + name to destinationDirectory + name (destination
// receives that path); false after the failure was shown.
bool CopyDriverFile(const std::string& destinationDirectory, std::string& destination, const char* name,
                    const std::string& sourceDirectory);
void EnsurePortExists(const char* portName);
bool AddLocalPort(const char* portName);
winsim::HANDLE CreatePrinter();
bool AddDriverForm(winsim::HANDLE printer);
// Makes the Start-menu folder, or takes the one there, and writes both
// shortcuts over any of their names; 1 when both were written, else 0 after
// each failure was shown.
int CreateStartMenuShortcuts(const char* folderName);
winsim::HRESULT CreateShortcut(const std::string& target, const std::string& linkPath, const char* description);
void DeleteSourceDriverFiles();
// 1 when directory + name is absent or was deleted, 0 when it stays.
int DeleteFileIfPresent(const std::string& directory, const char* name);
void ShowReadme();
// "<printer>:: <step> error: <last error>" in a warning box; returns true.
bool ShowApiError(const std::string& step);

// The spooler's driver folder with a trailing "/"; nullopt when the spooler
// gives none (never a guessed folder: the files there get deleted).
std::optional<std::string> DriverDirectoryPath();
