#include "shell/FileTypeDetector.h"

#include "shell/ErrorReport.h"

FileType DetectFileType(const std::string& path, bool quiet)
{
    if (!quiet)
        ShowError("Content detection is not supported yet: " + path);
    return FILE_TYPE_NONE;
}
