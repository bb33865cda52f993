#include "import3d/VrmlAppearanceNodes.h"

#include "import3d/VrmlReader.h"

void VrmlAppearance::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"material", VrmlFieldType::SFNode, &material},
        {"texture", VrmlFieldType::SFNode, &texture},
        {"textureTransform", VrmlFieldType::SFNode, &textureTransform},
    };
    ScanFields(fields);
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
    // Shininess starts at VRML 2.0's own default; the colours at black.
    ambientColor.assign(1, Vec3d{});
    diffuseColor.assign(1, Vec3d{});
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
        {"url", VrmlFieldType::SFString, &url},
        {"repeatS", VrmlFieldType::SFBool, &repeatS},
        {"repeatT", VrmlFieldType::SFBool, &repeatT},
    };
    ScanFields(fields);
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

void VrmlTextureCoordinate::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"point", VrmlFieldType::MFVec2f, &point}};
    ScanFields(fields);
}

void VrmlTextureCoordinate::Apply()
{
    reader.traversal.textureCoordinateNode = this;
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
