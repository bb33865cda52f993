// Content detection on any bytes, loud and quiet.
#include "FuzzSupport.h"

#include "shell/FileTypeDetector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    const FileType quiet = DetectFileType(path, true);
    const FileType loud = DetectFileType(path, false);
    // A readable file always gets a kind, and being quiet changes nothing else.
    FUZZ_CHECK(quiet >= FILE_TYPE_BINARY && quiet <= FILE_TYPE_LAST);
    FUZZ_CHECK(quiet == loud);
    if (size == 0)
        FUZZ_CHECK(quiet == FILE_TYPE_BINARY);
    return 0;
}
