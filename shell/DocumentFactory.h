#pragma once

#include "shell/DocumentWindow.h"

#include <memory>

// The document kind that opens files of a type, and a new empty document of it.
enum class DocumentKind { Text, Hex, Raster, Plot, Model };

DocumentKind DocumentKindFor(FileType fileType);

// A new document for the type, owned by the caller, replace flag clear.
std::unique_ptr<DocumentWindow> CreateDocument(FileType fileType, ZafWindow* owner);
