#include "shell/HexDocument.h"

void HexDocument::CreateView() {}

bool HexDocument::AcceptsType(FileType fileType) const
{
    return fileType == FILE_TYPE_BINARY;
}

void HexDocument::Open(const std::string& path, FileType fileType)
{
    ShowOpenNotSupported(fileType, path);
}

void HexDocument::Export(ExportCommand, const std::string&) {}

bool HexDocument::PrintSetup()
{
    return false;
}
