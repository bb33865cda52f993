#include "import3d/VrmlGeometryNodes.h"

#include "import3d/VrmlReader.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

void VrmlCoordinate::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"point", VrmlFieldType::MFVec3f, &point}};
    ScanFields(fields);
}

void VrmlCoordinate::Apply()
{
    reader.traversal.coordinateNode = this;
}

void VrmlNormal::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"vector", VrmlFieldType::MFVec3f, &vector}};
    ScanFields(fields);
}

void VrmlNormalBinding::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"value", VrmlFieldType::Keyword, &value}};
    ScanFields(fields);
}

void VrmlIndexedFaceSet::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"color", VrmlFieldType::SFNode, &color},
        {"coord", VrmlFieldType::SFNode, &coord},
        {"normal", VrmlFieldType::SFNode, &normal},
        {"texCoord", VrmlFieldType::SFNode, &texCoord},
        {"ccw", VrmlFieldType::SFBool, &ccw},
        {"colorIndex", VrmlFieldType::MFInt32, &colorIndex},
        {"materialIndex", VrmlFieldType::MFInt32, &materialIndex},
        {"colorPerVertex", VrmlFieldType::SFBool, &colorPerVertex},
        {"convex", VrmlFieldType::SFBool, &convex},
        {"coordIndex", VrmlFieldType::MFInt32, &coordIndex},
        {"creaseAngle", VrmlFieldType::SFFloat, &creaseAngle},
        {"normalIndex", VrmlFieldType::MFInt32, &normalIndex},
        {"normalPerVertex", VrmlFieldType::SFBool, &normalPerVertex},
        {"solid", VrmlFieldType::SFBool, &solid},
        {"texCoordIndex", VrmlFieldType::MFInt32, &texCoordIndex},
        {"textureCoordIndex", VrmlFieldType::MFInt32, &texCoordIndex},
    };
    ScanFields(fields);
}

void VrmlIndexedFaceSet::Apply()
{
    reader.BeginShape();
    PolygonData& model = reader.model;
    model.weldVertices = 1;
    model.binNormals = 1;
    model.weldTexCoords = 1;

    // The coord node, applied first, becomes the current coordinates.
    if (coord)
        reader.ApplyNode(coord);
    VrmlNode* source = coord ? coord : reader.traversal.coordinateNode;
    const VrmlCoordinate* coordinates =
        source && source->type == VrmlNodeType::Coordinate ? static_cast<const VrmlCoordinate*>(source) : nullptr;
    if (coordinates && !coordIndex.empty() && coordIndex.front() != -1) {
        // Every entry is walked once: the walk is counted as corners before it starts.
        reader.Spend(VrmlItem::Vertices, static_cast<int64_t>(coordIndex.size()));
        const VrmlVec3fList& points = coordinates->point;
        // Point number to vertex number, for the numbers the faces use (not
        // a slot per point: the work stays that of the index list); every
        // number beyond the list shares the one origin vertex.
        const int origin = -1;
        std::unordered_map<int, int> vertexMap;
        vertexMap.reserve(std::min(coordIndex.size(), points.size() + 1));
        auto vertexOf = [&](int index) {
            const int key = static_cast<size_t>(index) < points.size() ? index : origin;
            auto [slot, added] = vertexMap.try_emplace(key, -1);
            if (added) {
                const Vec3f p = key == origin ? Vec3f{} : points[static_cast<size_t>(key)];
                slot->second = model.AddVertex(p.x, p.y, p.z, -1);
            }
            return slot->second;
        };
        for (int index : coordIndex)
            if (index >= 0)
                vertexOf(index);
        std::vector<int> corners;
        auto addFace = [&] {
            if (corners.size() >= 3) {
                reader.Spend(VrmlItem::Triangles, static_cast<int64_t>(corners.size()) - 2);
                model.AddPolygon(corners, {}, -1, {});
            }
            corners.clear();
        };
        for (int index : coordIndex) {
            if (index < 0) {
                addFace();
                continue;
            }
            corners.push_back(vertexOf(index));
        }
        addFace();
    }
    model.weldVertices = 0;
    model.binNormals = 0;
    model.weldTexCoords = 0;
    reader.EndShape(true);
}

void VrmlIndexedLineSet::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"color", VrmlFieldType::SFNode, &color},
        {"coord", VrmlFieldType::SFNode, &coord},
        {"colorIndex", VrmlFieldType::MFInt32, &colorIndex},
        {"materialIndex", VrmlFieldType::MFInt32, &materialIndex},
        {"colorPerVertex", VrmlFieldType::SFBool, &colorPerVertex},
        {"coordIndex", VrmlFieldType::MFInt32, &coordIndex},
    };
    ScanFields(fields);
}

void VrmlPointSet::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"startIndex", VrmlFieldType::SFInt32, &startIndex},
        {"numPoints", VrmlFieldType::SFInt32, &numPoints},
        {"coord", VrmlFieldType::SFNode, &coord},
    };
    ScanFields(fields);
}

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
