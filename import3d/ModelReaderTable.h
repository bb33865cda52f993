#pragma once

#include "shell/DocumentFactory.h"

// The 3D reader of each model file type, for the model document.
const ModelReaderRow* FindModelReader(FileType fileType);
