// The binary STL reader: load, then the model checks.
#include "FuzzSupport.h"

#include "import3d/StlBinaryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<StlBinaryReader>(data, size, true);
}
