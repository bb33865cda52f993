#pragma once

#include "model/ModelReader.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RasterImage;

// MATERIAL lines name each colour by an abbreviation; the specular
// colour's is the word's first four letters.
inline constexpr std::string_view AC3D_SPECULAR_KEY = std::string_view("specular").substr(0, 4);

// AC3D text: MATERIAL lines and a tree of OBJECT blocks. Every block with
// vertices becomes one welded object, placed by its rotation, then its loc,
// then its parent's placement; surfaces become polygons (textured when the
// object names a texture) or closed and open polylines.
class Ac3dReader : public ModelReader {
public:
    Ac3dReader() : ModelReader(FILE_TYPE_AC3D) {}

    bool Load(const std::string& path) override;

private:
    bool Parse();
    // The rest of a MATERIAL line, appended to the file's materials.
    void ReadMaterial();
    // One OBJECT block and, depth first, its kids; the top level is depth 1.
    void ReadObject(const Matrix3x4& parent, int depth);
    void ReadVertices();
    // False once a coordinate could not be read (the scanner has said why).
    bool ReadVertex();
    void ReadSurfaces(const std::string& texture);
    std::string ReadTextureName();
    // "data n": its line, then n bytes and their line end.
    void SkipData();
    // The model material of a file material, with or without the object's texture.
    int ModelMaterial(int entry, const std::string& texture);
    std::shared_ptr<RasterImage> Texture(const std::string& name);

    std::string path_;
    std::vector<Material> materials_;
    // Each texture name is read once a load, found or not; its materials share the image.
    std::map<std::string, std::shared_ptr<RasterImage>> textures_;
    std::vector<int> refs_;       // vertex numbers of the surface being read
    std::vector<int> texCoords_;  // its texture numbers, when textured
    char statement_[80] = {};     // kept out of ReadObject's frame, which recurses
};
