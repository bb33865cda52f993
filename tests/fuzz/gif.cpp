// The GIF reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/GifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A failed GIF load keeps the frames read before it.
    return fuzz::FuzzRasterReader<GifReader>(data, size, false);
}
