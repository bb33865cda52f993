#include "shell/TextDocument.h"

void TextDocument::CreateView() {}

bool TextDocument::AcceptsType(FileType fileType) const
{
    return fileType == FILE_TYPE_TEXT;
}

void TextDocument::Open(const std::string& path, FileType fileType)
{
    ShowOpenNotSupported(fileType, path);
}

void TextDocument::Export(ExportCommand, const std::string&) {}

bool TextDocument::PrintSetup()
{
    return false;
}
