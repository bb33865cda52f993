#include "raster/RasterDocument.h"

void RasterDocument::CreateView() {}

bool RasterDocument::AcceptsType(FileType fileType) const
{
    switch (fileType) {
    case FILE_TYPE_BMP:
    case FILE_TYPE_GIF:
    case FILE_TYPE_JPEG:
    case FILE_TYPE_PCX:
    case FILE_TYPE_PNG:
    case FILE_TYPE_TIFF:
    case FILE_TYPE_XPM:
        return true;
    default:
        return false;
    }
}

void RasterDocument::Open(const std::string& path, FileType fileType)
{
    ShowOpenNotSupported(fileType, path);
}
