// The GiD mesh reader: load, then the model checks. A failed load keeps
// what it built, so only the checks of every model apply.
#include "FuzzSupport.h"

#include "import3d/GidReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<GidReader>(data, size, false);
}
