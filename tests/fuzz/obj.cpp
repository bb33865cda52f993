// The OBJ reader: load, then the model checks. A failed load keeps what it built.
#include "FuzzSupport.h"

#include "import3d/ObjReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<ObjReader>(data, size, false);
}
