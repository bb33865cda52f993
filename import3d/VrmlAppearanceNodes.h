#pragma once

// The VRML nodes that describe surfaces: Appearance, Material, colours,
// the material binding, textures, texture coordinates and their transform.

#include "import3d/VrmlNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class VrmlAppearance : public VrmlNode {
public:
    explicit VrmlAppearance(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Appearance) {}

    void ReadFields() override;
    // The material, a white one for a texture without it, the texture, and
    // the texture transform (the identity without one).
    void Apply() override;

    VrmlNode* material = nullptr;
    VrmlNode* texture = nullptr;
    VrmlNode* textureTransform = nullptr;
};

class VrmlMaterial : public VrmlNode {
public:
    explicit VrmlMaterial(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Material) {}

    // VRML 2.0 gives each list one element and reads a single value into it.
    void ReadFields() override;
    // One model material per position of the lists; the first becomes
    // current. In VRML 1.0 the current Texture2 textures them all.
    void Apply() override;
    // The material of position p, taken modulo the number of positions (a
    // negative remainder is position 0), with its used flag set; -1 when
    // the node has no positions.
    int TakePosition(int64_t position);

    std::vector<int> materialIndices;
    std::vector<uint8_t> usedFlags;
    double ambientIntensity = 0.2;
    VrmlColorList ambientColor;
    VrmlColorList diffuseColor;
    VrmlColorList emissiveColor;
    VrmlFloatList shininess;
    VrmlColorList specularColor;
    VrmlFloatList transparency;
};

class VrmlColor : public VrmlNode {
public:
    explicit VrmlColor(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Color) {}

    void ReadFields() override;

    VrmlColorList color;
};

class VrmlMaterialBinding : public VrmlNode {
public:
    explicit VrmlMaterialBinding(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::MaterialBinding) {}

    void ReadFields() override;
    // Becomes the current material binding.
    void Apply() override;

    int value = VRML_KEYWORD_OTHER;
};

class VrmlImageTexture : public VrmlNode {
public:
    explicit VrmlImageTexture(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::ImageTexture) {}

    void ReadFields() override;
    // Textures the current material with the first url's file that loads.
    void Apply() override;

    VrmlStringList url;
    uint8_t repeatS = 1;
    uint8_t repeatT = 1;
    VrmlImage loadedImage;
    std::weak_ptr<RasterImage> modelCopy;  // the copy the model's materials share
};

class VrmlPixelTexture : public VrmlNode {
public:
    explicit VrmlPixelTexture(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::PixelTexture) {}

    void ReadFields() override;
    // Textures the current material with the inline image.
    void Apply() override;

    VrmlImage image;
    uint8_t repeatS = 1;
    uint8_t repeatT = 1;
    std::weak_ptr<RasterImage> modelCopy;
};

class VrmlTexture2 : public VrmlNode {
public:
    explicit VrmlTexture2(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Texture2) {}

    void ReadFields() override;
    // Becomes the current texture. The current Material's positions get it
    // through new materials where geometry used them already; without a
    // Material node, a textured copy of the current material becomes
    // current. An empty file name switches texturing off the same way.
    void Apply() override;

    VrmlString filename;
    VrmlImage image;
    int wrapS = VRML_REPEAT;
    int wrapT = VRML_REPEAT;
    std::weak_ptr<RasterImage> modelCopy;
};

class VrmlTextureCoordinate : public VrmlNode {
public:
    explicit VrmlTextureCoordinate(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::TextureCoordinate) {}

    void ReadFields() override;
    // Becomes the current texture coordinates.
    void Apply() override;

    VrmlVec2fList point;
};

class VrmlTextureTransform : public VrmlNode {
public:
    explicit VrmlTextureTransform(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::TextureTransform) {}

    void ReadFields() override;
    // VRML 1.0 composes into the texture transform; VRML 2.0 replaces it.
    void Apply() override;

    Vec2d center{0.0, 0.0};
    double rotation = 0.0;
    Vec2d scale{1.0, 1.0};
    Vec2d translation{0.0, 0.0};
};
