#pragma once

// The spooler's printer-driver folder, as setup and uninstall both ask for it.

#include <optional>
#include <string>

// The folder whole, without a trailing "/"; nullopt when the spooler gives
// none (never a guessed folder: the files there get deleted).
std::optional<std::string> PrinterDriverDirectory();
