#pragma once

// The printer models the package installs: one record, shared by setup and
// uninstall, and the index of the current one (always 0).

#include <cstdint>

struct ModelInfo {
    const char* printerName;  // also the Start-menu folder and a message caption
    const char* driverName;   // how an installed printer is found
    const char* formName;
    std::int32_t formWidth;   // thousandths of a millimetre
    std::int32_t formHeight;
    const char* dataFile;
};

inline constexpr ModelInfo kModels[] = {
    {"Keltoline (driver by Ferndrake)", "Keltoline (driver by Ferndrake)", "Kelto 600 x 1000mm", 600000,
     1000000, "KeltoS.pcd"},
};

// The package's driver files besides the model's data file, as the spooler
// and both programs name them.
inline constexpr const char* kDriverFile = "KeltoDI.dll";
inline constexpr const char* kConfigFile = "KeltoUI.dll";
inline constexpr const char* kHelpFile = "plotui.hlp";
inline constexpr const char* kConverterFile = "kelcnvrt.exe";

extern int currentModelIndex;

const ModelInfo& CurrentModel();
