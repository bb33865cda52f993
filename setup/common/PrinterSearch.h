#pragma once

// Finding an installed printer by its driver.

#include <optional>
#include <string>
#include <vector>

// With a driver name: 1 when a local printer's driver is exactly that name.
// Without one: 1 when a local printer's driver is the model's driver, letter
// case ignored, and the model index 0 is stored in *modelIndex when given,
// the printer's own name in *printerName. A failed enumeration counts as no
// printer.
int FindPrinterByDriver(const char* driverName, int* modelIndex = nullptr, std::string* printerName = nullptr);

// The names of the local printers whose driver is the model's driver, letter
// case ignored; nullopt with the last error set when the printers cannot be
// listed, so a caller never takes a failed enumeration for "none left".
std::optional<std::vector<std::string>> PrintersUsingModelDriver();
