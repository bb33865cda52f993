#pragma once

#include "shell/DocumentWindow.h"
#include "shell/GlobalSettings.h"

#include <memory>
#include <string>

class RasterImage;
class Reader;

// The document kind that opens files of a type, and a new empty document of it.
enum class DocumentKind { Text, Hex, Raster, Plot, Model };

DocumentKind DocumentKindFor(FileType fileType);

// Makes a new empty document of one kind, owned by the caller, replace flag clear.
using DocumentMaker = std::unique_ptr<DocumentWindow> (*)(ZafWindow* owner);

std::unique_ptr<DocumentWindow> MakeTextDocument(ZafWindow* owner);
std::unique_ptr<DocumentWindow> MakeHexDocument(ZafWindow* owner);

// A raster layer writer (the image to the path in the colour mode), and the
// lookup of the one an export command selects (null for none).
using RasterImageWriter = void (*)(const RasterImage& image, const std::string& path, ColorMode mode);
using RasterWriterLookup = RasterImageWriter (*)(ExportCommand command);

// The 3D reader of a file type: a row with its maker, or with none for a
// type no reader reads yet; the lookup gives null for a type without a row.
// The model document sits beside the readers and cannot name them.
struct ModelReaderRow {
    FileType type;
    std::unique_ptr<Reader> (*make)();
};
using ModelReaderLookup = const ModelReaderRow* (*)(FileType fileType);

// One maker per document kind. Text and hex dumps are the shell's own; the
// kinds above the shell are filled in by the program's entry point.
struct DocumentMakers {
    DocumentMaker text = MakeTextDocument;
    DocumentMaker hex = MakeHexDocument;
    DocumentMaker raster = nullptr;
    DocumentMaker plot = nullptr;
    DocumentMaker model = nullptr;
    // The raster writers, for the plot rasteriser: the plot layer sits beside
    // the raster one and cannot name them.
    RasterWriterLookup rasterWriter = nullptr;
    ModelReaderLookup modelReader = nullptr;  // the 3D readers, for the model document
};

// A new document of the type's kind; std::logic_error when the table has no
// maker for that kind.
std::unique_ptr<DocumentWindow> CreateDocument(const DocumentMakers& makers, FileType fileType,
                                               ZafWindow* owner);
