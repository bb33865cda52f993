#pragma once

#include "shell/FileTypes.h"

#include <string>

// The type of a file found from its content; 0 when it cannot be found.
// Unless quiet, the reason is shown.
FileType DetectFileType(const std::string& path, bool quiet);
