/*
 * Writes triangles as STL facets, in a text and a binary form that take normals and corners from
 * the same WrittenObject calls. Both run inside a callback that receives the walk over the visible
 * objects and the open file. The text form needs one pass, while the binary form walks twice
 * because its facet count comes before the facets.
 */
#include "view3d/StlModelWriter.h"

#include "platform/ProgramName.h"
#include "view3d/ModelWriterWalk.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int HEADER_SIZE = 80;

// The normal is computed from the object's own triangle first, then converted by the
// WrittenObject, as the corners are by Position.
Vec3d FacetNormal(const WrittenObject& object, const Triangle& triangle)
{
    Vec3d normal;
    object.object.TriangleNormal(normal, triangle);
    return object.Normal(normal);
}

void PutFloat(BinaryOutputFile& file, double value)
{
    // Narrowing to float comes before the bits are taken, so 1.0 is written as 0x3F800000.
    file.PutU32LE(std::bit_cast<uint32_t>(static_cast<float>(value)));
}

void PutFloats(BinaryOutputFile& file, const Vec3d& v)
{
    PutFloat(file, v.x);
    PutFloat(file, v.y);
    PutFloat(file, v.z);
}

}  // namespace

void ModelView::WriteStlText(const std::string& path)
{
    WriteModelTextFile(*this, path, [&](const ModelWriterWalk& walk, TextOutputFile& file) {
        file.PutString("solid ");
        file.PutString(PathInText(path));
        file.PutString(" created by ");
        file.PutString(PROGRAM_VERSION_TEXT);
        file.PutString("\n");
        walk.ForEachVisible([&](const WrittenObject& object) {
            for (int i = 0; i < object.object.triangleCount; ++i) {
                const Triangle& t = object.object.triangles.Get(i);
                file.PutString("facet normal ");
                file.PutDouble3(FacetNormal(object, t));
                file.PutString("\nouter loop\nvertex ");
                file.PutDouble3(object.Position(t.v0));
                file.PutString("\nvertex ");
                file.PutDouble3(object.Position(t.v1));
                file.PutString("\nvertex ");
                file.PutDouble3(object.Position(t.v2));
                file.PutString("\nendloop\nendfacet\n");
            }
        });
        file.PutString("endsolid\n");
    });
}

void ModelView::WriteStlBinary(const std::string& path)
{
    WriteModelBinaryFile(*this, path, WriteOrder::Sequential,
                         [&](const ModelWriterWalk& walk, BinaryOutputFile& file) {
        char header[HEADER_SIZE];
        // Spaces fill whatever the producer text leaves of the header; a longer text is cut at 80
        // bytes, and no terminator is written.
        std::memset(header, ' ', sizeof header);
        const std::string producer = std::string("Created by ") + PROGRAM_VERSION_TEXT;
        std::memcpy(header, producer.data(), std::min(producer.size(), sizeof header));
        file.PutBytes(header, sizeof header);

        uint32_t count = 0;
        walk.ForEachVisible([&](const WrittenObject& object) {
            // A negative count adds nothing, just as the facet loop below runs zero times for it,
            // so the total matches the facets written.
            count += static_cast<uint32_t>(std::max(0, object.object.triangleCount));
        });
        file.PutU32LE(count);
        walk.ForEachVisible([&](const WrittenObject& object) {
            for (int i = 0; i < object.object.triangleCount; ++i) {
                const Triangle& t = object.object.triangles.Get(i);
                PutFloats(file, FacetNormal(object, t));
                PutFloats(file, object.Position(t.v0));
                PutFloats(file, object.Position(t.v1));
                PutFloats(file, object.Position(t.v2));
                // Two zero bytes for the attribute count end each facet: 12 floats and these make
                // 50 bytes, so two triangles give a file of 84 + 100 = 184 bytes.
                file.PutU8(0);
                file.PutU8(0);
            }
        });
    });
}
