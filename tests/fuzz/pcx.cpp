// The PCX reader: load, then the BMP export round of every image.
#include "FuzzSupport.h"

#include "raster/PcxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A PCX load that runs short keeps the rows decoded so far.
    return fuzz::FuzzRasterReader<PcxReader>(data, size, false);
}
