#include "import3d/VrmlPrimitiveNodes.h"

#include "import3d/VrmlReader.h"

void VrmlBox::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"size", VrmlFieldType::SFVec3f, &size}};
    ScanFields(fields);
}

void VrmlCube::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"width", VrmlFieldType::SFFloat, &width},
        {"height", VrmlFieldType::SFFloat, &height},
        {"depth", VrmlFieldType::SFFloat, &depth},
    };
    ScanFields(fields);
}

void VrmlCone::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"bottomRadius", VrmlFieldType::SFFloat, &bottomRadius},
        {"height", VrmlFieldType::SFFloat, &height},
        {"side", VrmlFieldType::SFBool, &side},
        {"bottom", VrmlFieldType::SFBool, &bottom},
        {"parts", VrmlFieldType::Keyword, &parts},
    };
    ScanFields(fields);
}

void VrmlCylinder::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"bottom", VrmlFieldType::SFBool, &bottom},
        {"height", VrmlFieldType::SFFloat, &height},
        {"radius", VrmlFieldType::SFFloat, &radius},
        {"side", VrmlFieldType::SFBool, &side},
        {"top", VrmlFieldType::SFBool, &top},
        {"parts", VrmlFieldType::Keyword, &parts},
    };
    ScanFields(fields);
}

void VrmlSphere::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"radius", VrmlFieldType::SFFloat, &radius}};
    ScanFields(fields);
}
