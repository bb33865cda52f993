#pragma once

// Finding an installed printer by its driver.

// With a driver name: 1 when a local printer's driver is exactly that name.
// Without one: 1 when a local printer's driver is the model's driver, letter
// case ignored, and the model index 0 is stored in *modelIndex when given.
// A failed enumeration counts as no printer.
int FindPrinterByDriver(const char* driverName, int* modelIndex = nullptr);
