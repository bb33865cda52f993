// The Digital SURF reader: load, then the model checks.
#include "FuzzSupport.h"

#include "import3d/SurfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<SurfReader>(data, size, true);
}
