// The PNG reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A failed PNG load leaves no image.
    return fuzz::FuzzRasterReader<PngReader>(data, size, true);
}
