// The AC3D reader: load, then the model checks.
#include "FuzzSupport.h"

#include "import3d/Ac3dReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<Ac3dReader>(data, size, true);
}
