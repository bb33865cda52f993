// The bitmap reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/RasterReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A failed bitmap load leaves no image.
    return fuzz::FuzzRasterReader<RasterReader>(data, size, true);
}
