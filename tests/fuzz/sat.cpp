// The SAT model reader: load, then the model checks. A record loop broken by
// a scanner error still builds what it read, so only the checks of every
// model apply.
#include "FuzzSupport.h"

#include "import3d/AcisReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<AcisReader>(data, size, false);
}
