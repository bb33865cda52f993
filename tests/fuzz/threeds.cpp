// The 3D Studio reader: load, then the model checks. A failed read keeps
// nothing, since the model is built only after the whole chunk tree is read.
#include "FuzzSupport.h"

#include "import3d/ThreeDsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<ThreeDsReader>(data, size, true);
}
