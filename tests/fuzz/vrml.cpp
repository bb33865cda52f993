// The VRML reader: load (parse and build), then the model checks.
#include "FuzzSupport.h"

#include "import3d/VrmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A load fails only before parsing (no VRML header), with the model empty.
    return fuzz::FuzzModelReader<VrmlReader>(data, size, true);
}
