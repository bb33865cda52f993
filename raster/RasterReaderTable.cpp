/*
 * Creates the reader for a file type by searching a constant table that pairs types with factory
 * functions, all instances of one template; each successful call builds a new reader, which the
 * caller owns.
 */
#include "raster/RasterReaderTable.h"

#include "raster/GifReader.h"
#include "raster/JpegReader.h"
#include "raster/PcxReader.h"
#include "raster/PngReader.h"
#include "raster/TiffReader.h"
#include "raster/XpmReader.h"

namespace {

// The return type names the base whatever Format is, so every instance fits the table's pointer
// type; Format must derive from RasterReader and be default-constructible.
template <class Format>
std::unique_ptr<RasterReader> Make()
{
    return std::make_unique<Format>();
}

struct RasterReaderEntry {
    FileType type;
    std::unique_ptr<RasterReader> (*create)();
};

// RasterReader itself reads bitmaps.
constexpr RasterReaderEntry RASTER_READERS[] = {
    {FILE_TYPE_BMP, Make<RasterReader>},  {FILE_TYPE_GIF, Make<GifReader>}, {FILE_TYPE_JPEG, Make<JpegReader>},
    {FILE_TYPE_PCX, Make<PcxReader>},     {FILE_TYPE_PNG, Make<PngReader>}, {FILE_TYPE_TIFF, Make<TiffReader>},
    {FILE_TYPE_XPM, Make<XpmReader>},
};

}  // namespace

std::unique_ptr<RasterReader> CreateRasterReader(FileType type)
{
    for (const RasterReaderEntry& entry : RASTER_READERS)
        if (entry.type == type)
            return entry.create();
    return nullptr;
}
