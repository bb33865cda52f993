/*
 * Maps an export command to the function that writes it, by a linear search of a constant table
 * whose entries share one signature. The two XPM commands both end in WriteXpm, through adapters
 * that differ only in the form they pass.
 */
#include "raster/RasterExportTable.h"

#include "raster/BmpWriter.h"
#include "raster/CArrayWriter.h"
#include "raster/JpegWriter.h"
#include "raster/PcxWriter.h"
#include "raster/PdfImageWriter.h"
#include "raster/PngWriter.h"
#include "raster/TiffWriter.h"
#include "raster/XpmWriter.h"

namespace {

struct RasterExportEntry {
    ExportCommand command;
    RasterWriter write;
};

// The table holds plain function pointers with three parameters, so the fourth argument of
// WriteXpm has to be fixed in a function of its own.
void WriteXpmSource(const RasterImage& image, const std::string& path, ColorMode mode)
{
    WriteXpm(image, path, mode, XPM_FORM_C);
}

void WriteXpmList(const RasterImage& image, const std::string& path, ColorMode mode)
{
    WriteXpm(image, path, mode, XPM_FORM_LIST);
}

constexpr RasterExportEntry RASTER_EXPORTS[] = {
    {EXPORT_PS, WritePostScript}, {EXPORT_EPS, WriteEps},       {EXPORT_BMP, WriteBmp},
    {EXPORT_PCX, WritePcx},       {EXPORT_JPEG, WriteJpeg},     {EXPORT_TIFF, WriteTiff},
    {EXPORT_PNG, WritePng},       {EXPORT_C_ARRAY, WriteCArray}, {EXPORT_PDF, WritePdf},
    {EXPORT_XPM, WriteXpmSource}, {EXPORT_XPM_LIST, WriteXpmList},
};

}  // namespace

RasterWriter FindRasterWriter(ExportCommand command)
{
    for (const RasterExportEntry& entry : RASTER_EXPORTS)
        if (entry.command == command)
            return entry.write;
    return nullptr;
}
