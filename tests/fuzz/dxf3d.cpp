// The DXF model reader: load, then the model checks. A stopped load keeps
// what it read, so only the checks of every model apply.
#include "FuzzSupport.h"

#include "import3d/DxfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<DxfReader>(data, size, false);
}
