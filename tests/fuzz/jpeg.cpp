// The JPEG reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A failed JPEG load leaves no image.
    return fuzz::FuzzRasterReader<JpegReader>(data, size, true);
}
