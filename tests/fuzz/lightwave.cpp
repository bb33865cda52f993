// The LightWave reader: load, then the model checks.
#include "FuzzSupport.h"

#include "import3d/LightWaveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::FuzzModelReader<LightWaveReader>(data, size, true);
}
