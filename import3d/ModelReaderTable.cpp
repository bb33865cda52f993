#include "import3d/ModelReaderTable.h"

#include "import3d/Ac3dReader.h"
#include "import3d/StlBinaryReader.h"
#include "import3d/StlTextReader.h"

#include <array>

namespace {

template <class ReaderClass>
std::unique_ptr<Reader> Make()
{
    return std::make_unique<ReaderClass>();
}

// A null maker: the type is a model, but no reader reads it yet.
constexpr std::array<ModelReaderRow, 12> READERS = {{
    {FILE_TYPE_AC3D, Make<Ac3dReader>},
    {FILE_TYPE_3DS, nullptr},
    {FILE_TYPE_SURF, nullptr},
    {FILE_TYPE_GID, nullptr},
    {FILE_TYPE_LWO, nullptr},
    {FILE_TYPE_OBJ, nullptr},
    {FILE_TYPE_STL_BINARY, Make<StlBinaryReader>},
    {FILE_TYPE_STL_TEXT, Make<StlTextReader>},
    {FILE_TYPE_PLS, nullptr},
    {FILE_TYPE_SAT, nullptr},
    {FILE_TYPE_DXF, nullptr},
    {FILE_TYPE_VRML, nullptr},
}};

}  // namespace

const ModelReaderRow* FindModelReader(FileType fileType)
{
    for (const ModelReaderRow& row : READERS)
        if (row.type == fileType)
            return &row;
    return nullptr;
}
