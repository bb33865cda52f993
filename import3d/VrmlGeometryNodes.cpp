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

void VrmlNormal::Apply()
{
    reader.traversal.normalNode = this;
}

void VrmlNormalBinding::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"value", VrmlFieldType::Keyword, &value}};
    ScanFields(fields);
}

void VrmlNormalBinding::Apply()
{
    reader.traversal.normalBindingNode = this;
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
    const VrmlCoordinate* coordinates =
        VrmlNodeAs<VrmlCoordinate>(coord ? coord : reader.traversal.coordinateNode, VrmlNodeType::Coordinate);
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

