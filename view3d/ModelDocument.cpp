#include "view3d/ModelDocument.h"

void ModelDocument::CreateView() {}

bool ModelDocument::AcceptsType(FileType fileType) const
{
    return (fileType >= FILE_TYPE_AC3D && fileType <= FILE_TYPE_PLS) || fileType == FILE_TYPE_DXF ||
           fileType == FILE_TYPE_VRML;
}

void ModelDocument::Open(const std::string& path, FileType fileType)
{
    ShowOpenNotSupported(fileType, path);
}

void ModelDocument::SetViewOrientation(const Matrix3x4&) {}
