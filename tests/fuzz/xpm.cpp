// The XPM reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/XpmReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An XPM load that runs out of memory may keep the pixmaps before it.
    return fuzz::FuzzRasterReader<XpmReader>(data, size, false);
}
