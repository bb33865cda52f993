#include "view3d/LwoModelWriter.h"

#include "view3d/ModelWriterWalk.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Below this a variable-length index takes 2 bytes; from here on 4, the
// first of them 0xFF.
constexpr uint32_t SHORT_INDEX_LIMIT = 0xFF00;
// Under this display total a material counts as black and its ratios as 0.
constexpr double BLACK_TOTAL = 1e-38;

void PutId(BinaryOutputFile& file, const char (&id)[5])
{
    file.PutBytes(id, 4);
}

void PutFloat(BinaryOutputFile& file, double value)
{
    file.PutU32BE(std::bit_cast<uint32_t>(static_cast<float>(value)));
}

void PutIndex(BinaryOutputFile& file, int value)
{
    const uint32_t index = static_cast<uint32_t>(value);
    if (index < SHORT_INDEX_LIMIT)
        file.PutU16BE(index);
    else
        file.PutU32BE(index | 0xFF000000u);
}

// A name with its terminating zero, padded to an even length as LWO strings
// are: "c%06d" names are 7 characters until a millionth material.
void PutName(BinaryOutputFile& file, const std::string& name)
{
    file.PutBytes(name.c_str(), name.size() + 1);
    if (name.size() % 2 == 0)
        file.PutU8(0);
}

std::string TagName(int material)
{
    char name[16];
    std::snprintf(name, sizeof name, "c%06d", material);
    return name;
}

std::string LayerName(int layer)
{
    char name[16];
    std::snprintf(name, sizeof name, "%07d", layer & 0xFFFF);
    return name;
}

// A chunk whose size field is written as 0 and filled in by End.
class Chunk {
public:
    Chunk(BinaryOutputFile& file, const char (&id)[5]) : file_(file)
    {
        PutId(file_, id);
        sizeAt_ = file_.Tell();
        file_.PutU32BE(0);
    }

    void End()
    {
        const int64_t end = file_.Tell();
        file_.Seek(sizeAt_);
        file_.PutU32BE(static_cast<uint32_t>(end - sizeAt_ - 4));
        file_.Seek(end);
    }

private:
    BinaryOutputFile& file_;
    int64_t sizeAt_;
};

double Total(const Vec3d& colour)
{
    return colour.x + colour.y + colour.z;
}

// A SURF sub-chunk of one float and its envelope index 0.
void PutSurfaceValue(BinaryOutputFile& file, const char (&id)[5], double value)
{
    PutId(file, id);
    file.PutU16BE(6);
    PutFloat(file, value);
    file.PutU16BE(0);
}

void PutSurface(BinaryOutputFile& file, int index, const Material& material)
{
    Chunk surface(file, "SURF");
    PutName(file, TagName(index));
    PutName(file, "");  // no source surface
    PutId(file, "COLR");
    file.PutU16BE(14);
    PutFloat(file, material.display.x);
    PutFloat(file, material.display.y);
    PutFloat(file, material.display.z);
    file.PutU16BE(0);
    const double display = Total(material.display);
    const auto share = [display](const Vec3d& colour) {
        return std::fabs(display) < BLACK_TOTAL ? 0.0 : Total(colour) / display;
    };
    PutSurfaceValue(file, "LUMI", share(material.ambient));
    PutSurfaceValue(file, "DIFF", share(material.diffuse));
    PutSurfaceValue(file, "SPEC", share(material.specular));
    PutSurfaceValue(file, "TRAN", material.transparency);
    PutSurfaceValue(file, "GLOS", material.shininess);
    surface.End();
}

void PutLayer(BinaryOutputFile& file, const WrittenObject& object, int layer)
{
    const ModelObject& o = object.object;

    Chunk header(file, "LAYR");
    file.PutU16BE(static_cast<uint32_t>(layer));
    file.PutU16BE(0);  // flags
    for (int k = 0; k < 3; ++k)
        PutFloat(file, 0.0);  // pivot
    PutName(file, LayerName(layer));
    header.End();

    Chunk points(file, "PNTS");
    for (int i = 0; i < o.vertexCount; ++i) {
        const Vec3d p = object.Position(i);
        PutFloat(file, p.x);
        PutFloat(file, p.y);
        PutFloat(file, -p.z);
    }
    points.End();

    Chunk polygons(file, "POLS");
    PutId(file, "FACE");
    for (int i = 0; i < o.triangleCount; ++i) {
        const Triangle& t = o.triangles.Get(i);
        file.PutU16BE(3);
        PutIndex(file, t.v0);
        PutIndex(file, t.v1);
        PutIndex(file, t.v2);
    }
    polygons.End();

    Chunk tags(file, "PTAG");
    PutId(file, "SURF");
    for (int i = 0; i < o.triangleCount; ++i) {
        PutIndex(file, i);
        // A corner's -1 (no material) tags the first surface.
        file.PutU16BE(static_cast<uint32_t>(std::max(0, object.TriangleMaterial(i))));
    }
    tags.End();
}

}  // namespace

void ModelView::WriteLwo(const std::string& path)
{
    // Each chunk's size is patched once its body is written.
    WriteModelBinaryFile(*this, path, WriteOrder::Patched, [&](const ModelWriterWalk& walk, BinaryOutputFile& file) {
        const int materials = Model().materialCount;

        Chunk form(file, "FORM");
        PutId(file, "LWO2");

        Chunk tags(file, "TAGS");
        for (int m = 0; m < materials; ++m)
            PutName(file, TagName(m));
        tags.End();

        int layer = 0;
        walk.ForEachVisible([&](const WrittenObject& object) { PutLayer(file, object, layer++); });

        for (int m = 0; m < materials; ++m)
            PutSurface(file, m, walk.MaterialAt(m));
        form.End();
    });
}
