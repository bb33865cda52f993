/*
 * Measures a loaded model in two independent passes over its objects, neither of which changes the
 * model. One pass places the vertices with their object's transform and grows a box that is then
 * widened to a cube; the other sums counts and multiplies them by the fixed record sizes below to
 * make the text. LoadModel runs the cube first, then appends the text to the info.
 */
#include "model/ModelStatistics.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "model/PolygonData.h"

namespace {

// Byte sizes of the records as the statistics text counts them.
constexpr int64_t MATERIAL_BYTES = 152;
constexpr int64_t LINE_STYLE_BYTES = 12;
constexpr int64_t VERTEX_BYTES = 24;
constexpr int64_t NORMAL_BYTES = 12;
constexpr int64_t TRIANGLE_BYTES = 24;
// Charged to the vertex and triangle rows; material entries have no row of their own.
constexpr int64_t MATERIAL_ENTRY_BYTES = 4;
constexpr int64_t POLYLINE_BYTES = 20;
constexpr int64_t POINT_BYTES = 4;
constexpr int64_t OBJECT_BYTES = 200;

void AppendRow(std::string& text, const char* label, int64_t count, int64_t bytes)
{
    char row[128];
    std::snprintf(row, sizeof row, "\t%s - %" PRId64 " (%" PRId64 " bytes);\r\n", label, count, bytes);
    text += row;
}

} // namespace

Box3d& ComputeBoundingCube(const PolygonData& model, Box3d& out)
{
    // Kept apart from out, which may be the model's own homeBox and is written only once the walk
    // is done.
    Box3d box;
    for (const ModelObject& object : model.Objects()) {
        const int count = object.UsableVertexCount();
        for (int i = 0; i < count; ++i) {
            Vec3d placed;
            object.transform.Apply(placed, object.vertices[i]);
            box.Extend(placed);
        }
    }
    const double cx = (box.xmin + box.xmax) * 0.5;
    const double cy = (box.ymin + box.ymax) * 0.5;
    const double cz = (box.zmin + box.zmax) * 0.5;
    const double dx = box.xmax - cx, dy = box.ymax - cy, dz = box.zmax - cz;
    // Half the diagonal, so the cube holds the box however it is turned about its centre: a 2 x 4
    // x 4 box gives sqrt(1 + 4 + 4) = 3, a cube of side 6. Squaring also drops the sign of the
    // negative half-widths an empty box has.
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    out = Box3d{cx - r, cx + r, cy - r, cy + r, cz - r, cz + r};
    return out;
}

std::string FormatStatistics(const PolygonData& model)
{
    // Totals in 64 bits: a large model passes 2^31 bytes.
    int64_t vertices = 0, vertexMaterialEntries = 0, normals = 0, triangles = 0, triangleMaterialEntries = 0;
    int64_t lines = 0, points = 0, objects = 0;
    for (const ModelObject& object : model.Objects()) {
        ++objects;
        vertices += object.vertexCount;
        vertexMaterialEntries += object.vertexMaterials.Count();
        normals += object.normalCount;
        triangles += object.triangleCount;
        triangleMaterialEntries += object.triangleMaterials.Count();
        lines += object.lineCount;
        // Bounded by the usable count, as each polyline is indexed here, while the line total
        // takes lineCount as it stands.
        for (int i = 0; i < object.UsableLineCount(); ++i)
            points += object.lines[i].pointCount;
    }
    const int64_t colorBytes = MATERIAL_BYTES * model.materialCount;
    const int64_t attributeBytes = LINE_STYLE_BYTES * model.lineStyleCount;
    const int64_t vertexBytes = VERTEX_BYTES * vertices + MATERIAL_ENTRY_BYTES * vertexMaterialEntries;
    const int64_t normalBytes = NORMAL_BYTES * normals;
    const int64_t triangleBytes = TRIANGLE_BYTES * triangles + MATERIAL_ENTRY_BYTES * triangleMaterialEntries;
    // Two polylines of 5 and 3 points count 20 * 2 + 4 * 8 = 72 bytes.
    const int64_t lineBytes = POLYLINE_BYTES * lines + POINT_BYTES * points;
    const int64_t objectBytes = OBJECT_BYTES * objects;
    const int64_t total =
        colorBytes + attributeBytes + vertexBytes + normalBytes + triangleBytes + lineBytes + objectBytes;

    std::string text = "\r\n Polygonal data sizes:\r\n\r\n";
    // Labels are padded to ten characters so that the dashes line up, with the total's too.
    AppendRow(text, "colors    ", model.materialCount, colorBytes);
    AppendRow(text, "attributes", model.lineStyleCount, attributeBytes);
    AppendRow(text, "vertexes  ", vertices, vertexBytes);
    AppendRow(text, "normals   ", normals, normalBytes);
    AppendRow(text, "triangles ", triangles, triangleBytes);
    AppendRow(text, "lines     ", lines, lineBytes);
    AppendRow(text, "objects   ", objects, objectBytes);
    char last[96];
    std::snprintf(last, sizeof last, "\r\n\tTotal      - %" PRId64 " bytes.\r\n", total);
    text += last;
    return text;
}
