// The VRML reader: load (parse and build), then the model checks.
#include "FuzzSupport.h"

#include "import3d/VrmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A parse error empties the model but the load still succeeds.
    return fuzz::FuzzModelReader<VrmlReader>(data, size, true);
}
