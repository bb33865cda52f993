// The text STL reader: load, then the model checks.
#include "FuzzSupport.h"

#include "import3d/StlTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<StlTextReader>(data, size, true);
}
