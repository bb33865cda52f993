// The TIFF reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A failed TIFF load leaves no image.
    return fuzz::FuzzRasterReader<TiffReader>(data, size, true);
}
