// Content detection on any bytes, loud and quiet.
#include "FuzzSupport.h"

#include "shell/FileTypeDetector.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SetUpProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::MemoryFile input("vantoric-fuzz-input");
    input.Replace(data, size);
    const FileType quiet = DetectFileType(input.Path(), true);
    const FileType loud = DetectFileType(input.Path(), false);
    // A readable file always gets a kind, and being quiet changes nothing else.
    FUZZ_CHECK(quiet >= FILE_TYPE_BINARY && quiet <= FILE_TYPE_LAST);
    FUZZ_CHECK(quiet == loud);
    if (size == 0)
        FUZZ_CHECK(quiet == FILE_TYPE_BINARY);
    return 0;
}
