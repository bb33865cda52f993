/*
 * Maps a file type to the row holding the function that creates its reader. The table stores
 * function pointers, so a lookup constructs nothing; a reader exists only once a row's maker is
 * called. A new reader needs its include, a row and a larger array count.
 */
#include "import3d/ModelReaderTable.h"

#include "import3d/Ac3dReader.h"
#include "import3d/AcisReader.h"
#include "import3d/DxfReader.h"
#include "import3d/GidReader.h"
#include "import3d/LightWaveReader.h"
#include "import3d/ObjReader.h"
#include "import3d/PlsReader.h"
#include "import3d/StlBinaryReader.h"
#include "import3d/StlTextReader.h"
#include "import3d/SurfReader.h"
#include "import3d/ThreeDsReader.h"
#include "import3d/VrmlReader.h"

#include <array>

namespace {

// Gives every reader class the same function signature, so one table can hold them; the caller
// owns the result.
template <class ReaderClass>
std::unique_ptr<Reader> Make()
{
    return std::make_unique<ReaderClass>();
}

// A null maker: the type is a model, but no reader reads it yet.
constexpr std::array<ModelReaderRow, 12> READERS = {{
    {FILE_TYPE_AC3D, Make<Ac3dReader>},
    {FILE_TYPE_3DS, Make<ThreeDsReader>},
    {FILE_TYPE_SURF, Make<SurfReader>},
    {FILE_TYPE_GID, Make<GidReader>},
    {FILE_TYPE_LWO, Make<LightWaveReader>},
    {FILE_TYPE_OBJ, Make<ObjReader>},
    {FILE_TYPE_STL_BINARY, Make<StlBinaryReader>},
    {FILE_TYPE_STL_TEXT, Make<StlTextReader>},
    {FILE_TYPE_PLS, Make<PlsReader>},
    {FILE_TYPE_SAT, Make<AcisReader>},
    {FILE_TYPE_DXF, Make<DxfReader>},
    {FILE_TYPE_VRML, Make<VrmlReader>},
}};

}  // namespace

const ModelReaderRow* FindModelReader(FileType fileType)
{
    // The returned row lies in the constant table: it stays valid and must not be freed.
    for (const ModelReaderRow& row : READERS)
        if (row.type == fileType)
            return &row;
    return nullptr;
}
