#include "plot/PlotDocument.h"

void PlotDocument::CreateView() {}

bool PlotDocument::AcceptsType(FileType fileType) const
{
    return fileType == FILE_TYPE_HPGL;
}

void PlotDocument::Open(const std::string& path, FileType fileType)
{
    ShowOpenNotSupported(fileType, path);
}
