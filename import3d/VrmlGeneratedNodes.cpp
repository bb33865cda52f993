#include "import3d/VrmlGeneratedNodes.h"

#include "import3d/VrmlReader.h"

void VrmlElevationGrid::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"color", VrmlFieldType::SFNode, &color},
        {"normal", VrmlFieldType::SFNode, &normal},
        {"texCoord", VrmlFieldType::SFNode, &texCoord},
        {"height", VrmlFieldType::MFFloat, &height},
        {"ccw", VrmlFieldType::SFBool, &ccw},
        {"colorPerVertex", VrmlFieldType::SFBool, &colorPerVertex},
        {"creaseAngle", VrmlFieldType::SFFloat, &creaseAngle},
        {"normalPerVertex", VrmlFieldType::SFBool, &normalPerVertex},
        {"solid", VrmlFieldType::SFBool, &solid},
        {"xDimension", VrmlFieldType::SFInt32, &xDimension},
        {"xSpacing", VrmlFieldType::SFFloat, &xSpacing},
        {"zDimension", VrmlFieldType::SFInt32, &zDimension},
        {"zSpacing", VrmlFieldType::SFFloat, &zSpacing},
    };
    ScanFields(fields);
}

void VrmlExtrusion::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"beginCap", VrmlFieldType::SFBool, &beginCap},
        {"ccw", VrmlFieldType::SFBool, &ccw},
        {"convex", VrmlFieldType::SFBool, &convex},
        {"creaseAngle", VrmlFieldType::SFFloat, &creaseAngle},
        {"crossSection", VrmlFieldType::MFVec2f, &crossSection},
        {"endCap", VrmlFieldType::SFBool, &endCap},
        {"orientation", VrmlFieldType::MFRotation, &orientation},
        {"scale", VrmlFieldType::MFVec2f, &scale},
        {"solid", VrmlFieldType::SFBool, &solid},
        {"spine", VrmlFieldType::MFVec3f, &spine},
    };
    ScanFields(fields);
}
