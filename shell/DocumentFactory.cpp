/*
 * Turns a file type into a new, empty document window in two steps: a table lookup gives the
 * document kind, and a switch on that kind picks one function pointer from the caller's set of
 * makers. The text and hex makers defined here are the defaults of that set, while the raster,
 * plot and model makers are null until they are filled in. No file is opened here, and no state is
 * kept between calls.
 */
#include "shell/DocumentFactory.h"

#include "shell/HexDocument.h"
#include "shell/TextDocument.h"

#include <stdexcept>
#include <string>

namespace {

struct FactoryEntry {
    FileType type;
    DocumentKind kind;
};

// Every type not listed opens as a hex dump.
constexpr FactoryEntry FACTORY_TABLE[] = {
    {FILE_TYPE_TEXT, DocumentKind::Text},       {FILE_TYPE_HTML, DocumentKind::Text},
    {FILE_TYPE_PS, DocumentKind::Text},         {FILE_TYPE_RTF, DocumentKind::Text},
    {FILE_TYPE_SAT, DocumentKind::Text},        {FILE_TYPE_IGES, DocumentKind::Text},
    {FILE_TYPE_HPGL, DocumentKind::Plot},
    {FILE_TYPE_BMP, DocumentKind::Raster},      {FILE_TYPE_GIF, DocumentKind::Raster},
    {FILE_TYPE_JPEG, DocumentKind::Raster},     {FILE_TYPE_PCX, DocumentKind::Raster},
    {FILE_TYPE_PNG, DocumentKind::Raster},      {FILE_TYPE_TIFF, DocumentKind::Raster},
    {FILE_TYPE_XPM, DocumentKind::Raster},
    {FILE_TYPE_AC3D, DocumentKind::Model},      {FILE_TYPE_3DS, DocumentKind::Model},
    {FILE_TYPE_SURF, DocumentKind::Model},      {FILE_TYPE_GID, DocumentKind::Model},
    {FILE_TYPE_LWO, DocumentKind::Model},       {FILE_TYPE_OBJ, DocumentKind::Model},
    {FILE_TYPE_STL_BINARY, DocumentKind::Model}, {FILE_TYPE_STL_TEXT, DocumentKind::Model},
    {FILE_TYPE_PLS, DocumentKind::Model},       {FILE_TYPE_DXF, DocumentKind::Model},
    {FILE_TYPE_VRML, DocumentKind::Model},
};

}  // namespace

DocumentKind DocumentKindFor(FileType fileType)
{
    // The first matching row wins. A type without a row, FILE_TYPE_NONE among them, leaves the
    // loop and becomes a hex dump.
    for (const FactoryEntry& e : FACTORY_TABLE)
        if (e.type == fileType)
            return e.kind;
    return DocumentKind::Hex;
}

std::unique_ptr<DocumentWindow> MakeTextDocument(ZafWindow* owner)
{
    return std::make_unique<TextDocument>(owner, 0);
}

std::unique_ptr<DocumentWindow> MakeHexDocument(ZafWindow* owner)
{
    return std::make_unique<HexDocument>(owner, 0);
}

std::unique_ptr<DocumentWindow> CreateDocument(const DocumentMakers& makers, FileType fileType,
                                               ZafWindow* owner)
{
    // Starting from the hex maker gives maker a value on every path, so the Hex case below has
    // nothing to do.
    DocumentMaker maker = makers.hex;
    switch (DocumentKindFor(fileType)) {
    case DocumentKind::Text:
        maker = makers.text;
        break;
    case DocumentKind::Raster:
        maker = makers.raster;
        break;
    case DocumentKind::Plot:
        maker = makers.plot;
        break;
    case DocumentKind::Model:
        maker = makers.model;
        break;
    case DocumentKind::Hex:
        break;
    }
    // Tested before the call because a null maker cannot be called; the exception names the type
    // number that led here.
    if (!maker)
        throw std::logic_error("no maker for the document kind of type " + std::to_string(fileType));
    return maker(owner);
}
