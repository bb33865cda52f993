#include "import3d/VrmlAppearanceNodes.h"

#include "import3d/VrmlReader.h"
#include "raster/TextureLoader.h"

#include <algorithm>
#include <cmath>

namespace {

// The formats' own diffuse colour, for a node that gives none.
constexpr Vec3d DEFAULT_DIFFUSE{0.8, 0.8, 0.8};

// The model's copy of a texture node's image: one per node, shared by every
// material it textures, and made again once no material holds it.
std::shared_ptr<RasterImage> ModelCopy(const RasterImage& image, std::weak_ptr<RasterImage>& held)
{
    if (std::shared_ptr<RasterImage> copy = held.lock())
        return copy;
    auto copy = std::make_shared<RasterImage>();
    copy->CopyRect(image, 0, 0, image.width, image.height);
    held = copy;
    return copy;
}

void SetTexture(PolygonData& model, int index, std::shared_ptr<RasterImage> texture, bool repeatS, bool repeatT)
{
    if (index < 0 || index >= model.materialCount)
        return;
    Material& material = model.materials[index];
    material.texture = std::move(texture);
    material.repeatS = repeatS ? 1 : 0;
    material.repeatT = repeatT ? 1 : 0;
}

// A copy of a material without its texture, appended; its index.
int AppendUntextured(VrmlReader& reader, int index)
{
    PolygonData& model = reader.model;
    Material copy;
    if (index >= 0 && index < model.materialCount)
        copy = model.materials[index];
    copy.texture.reset();
    return reader.AddMaterial(copy);
}

// Whether the material at index already wears this texture so.
bool HasTexture(const PolygonData& model, int index, const std::shared_ptr<RasterImage>& texture, bool repeatS,
                bool repeatT)
{
    if (index < 0 || index >= model.materialCount)
        return false;
    const Material& material = model.materials[index];
    return material.texture == texture && material.repeatS == (repeatS ? 1 : 0) &&
           material.repeatT == (repeatT ? 1 : 0);
}

// A copy of a material with the texture, appended; its index. Earlier
// geometry keeps the material it has.
int AppendTextured(VrmlReader& reader, int index, std::shared_ptr<RasterImage> texture, bool repeatS, bool repeatT)
{
    const int copy = AppendUntextured(reader, index);
    SetTexture(reader.model, copy, std::move(texture), repeatS, repeatT);
    return copy;
}

// Gives every position of a Material the texture, or none: a position
// geometry used first moves to an untextured copy, so that geometry keeps
// its look. Each step counts as an application, so many uses of a long
// Material stay within the limit.
void Retexture(VrmlReader& reader, VrmlMaterial& material, const std::shared_ptr<RasterImage>& texture,
               bool repeatS, bool repeatT)
{
    PolygonData& model = reader.model;
    for (size_t i = material.materialIndices.size(); i-- > 0;) {
        reader.SpendApplication();
        int& index = material.materialIndices[i];
        if (i < material.usedFlags.size() && material.usedFlags[i]) {
            index = AppendUntextured(reader, index);
            material.usedFlags[i] = 0;
        }
        if (texture)
            SetTexture(model, index, texture, repeatS, repeatT);
        else if (index >= 0 && index < model.materialCount)
            model.materials[index].texture.reset();  // the repeat flags stay
    }
}

}  // namespace

void VrmlAppearance::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"material", VrmlFieldType::SFNode, &material},
        {"texture", VrmlFieldType::SFNode, &texture},
        {"textureTransform", VrmlFieldType::SFNode, &textureTransform},
    };
    ScanFields(fields);
}

void VrmlAppearance::Apply()
{
    reader.ReportProgress(nullptr, true);
    reader.ApplyNode(material);
    if (texture) {
        if (!material)
            reader.traversal.currentMaterial = reader.AddMaterial(Material(1.0, 1.0, 1.0));
        reader.ApplyNode(texture);
    }
    if (textureTransform)
        reader.ApplyNode(textureTransform);
    else
        reader.traversal.textureTransform = Matrix2x3{};
}

void VrmlMaterial::ReadFields()
{
    if (reader.version == 1) {
        const VrmlFieldDesc fields[] = {
            {"ambientIntensity", VrmlFieldType::SFFloat, &ambientIntensity},
            {"ambientColor", VrmlFieldType::MFColor, &ambientColor},
            {"diffuseColor", VrmlFieldType::MFColor, &diffuseColor},
            {"emissiveColor", VrmlFieldType::MFColor, &emissiveColor},
            {"shininess", VrmlFieldType::MFFloat, &shininess},
            {"specularColor", VrmlFieldType::MFColor, &specularColor},
            {"transparency", VrmlFieldType::MFFloat, &transparency},
        };
        ScanFields(fields);
        return;
    }
    // Each value starts at VRML 2.0's own default.
    ambientColor.assign(1, Vec3d{});
    diffuseColor.assign(1, DEFAULT_DIFFUSE);
    emissiveColor.assign(1, Vec3d{});
    shininess.assign(1, 0.2);
    specularColor.assign(1, Vec3d{});
    transparency.assign(1, 0.0);
    const VrmlFieldDesc fields[] = {
        {"ambientIntensity", VrmlFieldType::SFFloat, &ambientIntensity},
        {"ambientColor", VrmlFieldType::SFColor, &ambientColor[0]},
        {"diffuseColor", VrmlFieldType::SFColor, &diffuseColor[0]},
        {"emissiveColor", VrmlFieldType::SFColor, &emissiveColor[0]},
        {"shininess", VrmlFieldType::SFFloat, &shininess[0]},
        {"specularColor", VrmlFieldType::SFColor, &specularColor[0]},
        {"transparency", VrmlFieldType::SFFloat, &transparency[0]},
    };
    ScanFields(fields);
}

void VrmlMaterial::Apply()
{
    reader.ReportProgress(nullptr, true);
    const size_t count = std::max({ambientColor.size(), diffuseColor.size(), specularColor.size(),
                                   emissiveColor.size(), shininess.size(), transparency.size()});
    // A VRML 1.0 node with values but no diffuse colour has the default one.
    static const VrmlColorList defaultDiffuse{DEFAULT_DIFFUSE};
    const VrmlColorList& diffuse = diffuseColor.empty() ? defaultDiffuse : diffuseColor;
    reader.Spend(VrmlItem::Materials, static_cast<int64_t>(count));
    if (reader.Measuring())
        return;
    materialIndices.assign(count, -1);
    Material m;  // carried from position to position
    for (size_t i = 0; i < count; ++i) {
        const bool ambientGiven = i < ambientColor.size() &&
                                  (ambientColor[i].x > 0 || ambientColor[i].y > 0 || ambientColor[i].z > 0);
        if (ambientGiven) {
            m.ambient = ambientColor[i];
        } else {
            if (i < diffuse.size())
                m.ambient = diffuse[i];
            m.ambient.Scaled(m.ambient, ambientIntensity);
        }
        if (i < diffuse.size())
            m.diffuse = diffuse[i];
        if (i < specularColor.size())
            m.specular = specularColor[i];
        if (i < emissiveColor.size())
            m.emissive = emissiveColor[i];
        if (i < shininess.size())
            m.shininess = shininess[i];
        if (i < transparency.size())
            m.transparency = transparency[i];
        materialIndices[i] = reader.model.AppendMaterial(m);
        if (i == 0)
            reader.traversal.currentMaterial = materialIndices[0];
    }
    if (reader.version == 1) {
        usedFlags.assign(count, 0);
        VrmlTexture2* texture = reader.traversal.textureNode;
        if (texture && texture->image) {
            const std::shared_ptr<RasterImage> copy = ModelCopy(*texture->image, texture->modelCopy);
            for (size_t i = count; i-- > 0;)
                SetTexture(reader.model, materialIndices[i], copy, texture->wrapS == VRML_REPEAT,
                           texture->wrapT == VRML_REPEAT);
        }
    }
    reader.traversal.materialNode = this;
}

int VrmlMaterial::TakePosition(int64_t position)
{
    const int64_t n = static_cast<int64_t>(materialIndices.size());
    if (n == 0)
        return -1;
    int64_t at = position % n;
    if (at < 0)
        at = 0;
    if (static_cast<size_t>(at) < usedFlags.size())
        usedFlags[static_cast<size_t>(at)] = 1;
    return materialIndices[static_cast<size_t>(at)];
}

void VrmlColor::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"color", VrmlFieldType::MFColor, &color}};
    ScanFields(fields);
}

void VrmlMaterialBinding::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"value", VrmlFieldType::Keyword, &value}};
    ScanFields(fields);
}

void VrmlMaterialBinding::Apply()
{
    reader.traversal.materialBindingNode = this;
}

void VrmlImageTexture::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"url", VrmlFieldType::MFString, &url},
        {"repeatS", VrmlFieldType::SFBool, &repeatS},
        {"repeatT", VrmlFieldType::SFBool, &repeatT},
    };
    ScanFields(fields);
}

void VrmlImageTexture::Apply()
{
    if (url.empty() || reader.Measuring())
        return;
    // Each url in turn until one loads; a list that failed is tried again at
    // the next application. Every further url counts as an application, so
    // long lists used often stay within the limit.
    for (size_t i = 0; !loadedImage && i < url.size(); ++i) {
        if (i > 0)
            reader.SpendApplication();
        loadedImage = LoadTexture(reader, reader.fileName, url[i]);
    }
    if (!loadedImage)
        return;
    SetTexture(reader.model, reader.traversal.currentMaterial, ModelCopy(*loadedImage, modelCopy), repeatS, repeatT);
}

void VrmlPixelTexture::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"image", VrmlFieldType::SFImage, &image},
        {"repeatS", VrmlFieldType::SFBool, &repeatS},
        {"repeatT", VrmlFieldType::SFBool, &repeatT},
    };
    ScanFields(fields);
}

void VrmlPixelTexture::Apply()
{
    if (image && !reader.Measuring())
        SetTexture(reader.model, reader.traversal.currentMaterial, ModelCopy(*image, modelCopy), repeatS, repeatT);
}

void VrmlTexture2::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"filename", VrmlFieldType::SFString, &filename},
        {"image", VrmlFieldType::SFImage, &image},
        {"wrapS", VrmlFieldType::Keyword, &wrapS},
        {"wrapT", VrmlFieldType::Keyword, &wrapT},
    };
    ScanFields(fields);
}

void VrmlTexture2::Apply()
{
    // Its walks over the current Material's positions are counted as the build makes them.
    if (reader.Measuring())
        return;
    // Without a Material node's positions, shapes take the current material,
    // the default one included: that is what the texture applies to.
    VrmlMaterial* material = reader.MaterialPositionsCurrent() ? reader.traversal.materialNode : nullptr;
    int& current = reader.traversal.currentMaterial;
    if (filename && filename->empty()) {
        // Texturing off: materials geometry used keep their texture for it.
        if (reader.traversal.textureNode) {
            if (material)
                Retexture(reader, *material, nullptr, true, true);
            else if (reader.MaterialHasTexture(current))
                current = AppendUntextured(reader, current);
        }
        reader.traversal.textureNode = nullptr;
        return;
    }
    if (filename && !image)
        image = LoadTexture(reader, reader.fileName, *filename);
    if (image) {
        const bool repeatS = wrapS == VRML_REPEAT;
        const bool repeatT = wrapT == VRML_REPEAT;
        const std::shared_ptr<RasterImage> copy = ModelCopy(*image, modelCopy);
        if (material)
            Retexture(reader, *material, copy, repeatS, repeatT);
        else if (!HasTexture(reader.model, current, copy, repeatS, repeatT))
            current = AppendTextured(reader, current, copy, repeatS, repeatT);
    }
    reader.traversal.textureNode = this;
}

void VrmlTextureCoordinate::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"point", VrmlFieldType::MFVec2f, &point}};
    ScanFields(fields);
}

void VrmlTextureCoordinate::Apply()
{
    reader.traversal.textureCoordinateNode = this;
}

void VrmlTextureTransform::Apply()
{
    reader.ReportProgress(nullptr, true);
    // translation + center + R S (p - center); the rotation turns the
    // translation with the axes.
    Matrix2x3 local;
    local.t = {-center.x, -center.y};
    local.Scale(scale.x, scale.y);
    local.Rotate(rotation);
    local.t.Rotate(std::sin(rotation), std::cos(rotation));
    local.t = {local.t.x + center.x + translation.x, local.t.y + center.y + translation.y};
    if (reader.version == 1)
        local.Compose(reader.traversal.textureTransform);
    reader.traversal.textureTransform = local;
}

void VrmlTextureTransform::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"center", VrmlFieldType::SFVec2f, &center},
        {"rotation", VrmlFieldType::SFFloat, &rotation},
        {"scale", VrmlFieldType::SFVec2f, &scale},
        {"scaleFactor", VrmlFieldType::SFVec2f, &scale},
        {"translation", VrmlFieldType::SFVec2f, &translation},
    };
    ScanFields(fields);
}
