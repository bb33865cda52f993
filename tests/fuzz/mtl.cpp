// The MTL reader on a library file of its own, with a small texture beside it
// for map_Kd: the entries as the OBJ reader relies on them, then each entry
// handed to a model by its name, as usemtl hands it over.
#include "FuzzSupport.h"

#include "import3d/MtlReader.h"

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// A 2x2 24-bit BMP, found by "map_Kd t.bmp".
constexpr unsigned char TEXTURE[] = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                            // file header
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header: size,
    0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // resolution, no palette
    0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0,                 // two rows, padded
};

struct Files {
    fuzz::TemporaryFolder folder;
    std::filesystem::path library = folder.Path() / "fuzz.mtl";

    Files()
    {
        fuzz::WriteWholeFile(folder.Path() / "t.bmp",
                             std::string_view(reinterpret_cast<const char*>(TEXTURE), sizeof TEXTURE));
    }
};

bool Finite(const Vec3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void CheckMaterial(const Material& m)
{
    for (double value : m.ComparedValues())
        FUZZ_CHECK(std::isfinite(value));
    FUZZ_CHECK(Finite(m.display));
    if (m.texture) {
        FUZZ_CHECK(m.texture->pixels != nullptr || m.texture->bits != nullptr);
        fuzz::CheckImage(*m.texture);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Files files;
    fuzz::WriteWholeFile(files.library, std::string_view(reinterpret_cast<const char*>(data), size));

    MtlReader reader;
    FUZZ_CHECK(reader.Load(files.library.string()));
    FUZZ_CHECK(reader.buffer == nullptr);
    FUZZ_CHECK(reader.model.Objects().IsEmpty() && reader.model.materialCount == 0);

    // A name is one token: no blank, no end byte, cut to the limit.
    for (const MtlEntry& entry : reader.entries) {
        FUZZ_CHECK(entry.name.size() <= static_cast<size_t>(MTL_NAME_LIMIT));
        FUZZ_CHECK(entry.name.find_first_of(std::string_view("\0\t\n\r \xff", 6)) == std::string::npos);
        CheckMaterial(entry.material);
    }

    // usemtl by each name: the first entry of that name, at an index of the
    // table. The table starts with the default grey as after BeginLoad, whose
    // normal bins would cost more than the whole library.
    PolygonData model;
    model.FindOrAddMaterial(Material(0.5, 0.5, 0.5));
    std::unordered_map<std::string, const MtlEntry*> firstOfName;
    for (const MtlEntry& entry : reader.entries) {
        const MtlEntry* first = firstOfName.emplace(entry.name, &entry).first->second;
        FUZZ_CHECK(reader.Find(entry.name) == first);
        const int index = model.FindOrAddMaterial(first->material);
        FUZZ_CHECK(index >= 0 && index < model.materialCount);
        FUZZ_CHECK(model.materials[index].Matches(first->material));
        CheckMaterial(model.materials[index]);
    }
    fuzz::CheckModel(model);
    return 0;
}
