#pragma once

// What setup keeps across its dialogs and the installation.

#include <string>

struct SetupState {
    std::string sourceDirectory;  // the package folder, with a trailing "/"
    std::string chosenPort;       // the port of the install dialog, whole
};

SetupState& State();
