// LightWave objects through the built program and the modeldump tool: the
// cubes and the textured quad written with Python's struct, checked against
// what assimp and osgconv make of them, and the hostile inputs the reader
// must end on with one message or a plain conversion.
#include "import3d/LightWaveFileBuilder.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace lightwavetest;

namespace {

using Point = std::array<long, 3>;

// Points to a micro-unit grid, so that -0 and float noise compare equal.
Point Rounded(double x, double y, double z)
{
    // A coordinate of 0.9999999 becomes 1000000, the same key as an exact 1, and -0.0 becomes 0,
    // so points can be set members and map keys without a tolerance.
    return {std::lround(x * 1e6), std::lround(y * 1e6), std::lround(z * 1e6)};
}

// The vertices of a modeldump listing.
std::set<Point> DumpedVertices(const std::string& dump)
{
    // Being a set, it drops repeated positions and the listing's order: its size counts distinct
    // corners, and two readers that number vertices differently still compare equal.
    std::set<Point> points;
    for (const std::string& line : harness::Lines(dump)) {
        if (line.rfind("vertex ", 0) != 0)
            continue;
        // The vertex number before the colon is skipped. On a line without a colon, find gives
        // npos, which plus one wraps to 0, so the whole line is read.
        std::istringstream in(line.substr(line.find(':') + 1));
        double x, y, z;
        in >> x >> y >> z;
        points.insert(Rounded(x, y, z));
    }
    return points;
}

// The "v" lines of an OBJ file, z times zSign.
std::set<Point> ObjVertices(const std::string& obj, double zSign)
{
    std::set<Point> points;
    std::istringstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        // The blank after the v matters: it keeps out "vn" and "vt" lines, whose numbers are not
        // positions.
        if (line.rfind("v ", 0) != 0)
            continue;
        std::istringstream values(line.substr(2));
        double x, y, z;
        values >> x >> y >> z;
        points.insert(Rounded(x, y, z * zSign));
    }
    return points;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// Checks the fixtures and the reference OBJ with outside tools alone, without running our reader,
// so a bad fixture shows up here and not only as a mismatch in the tests that compare against it.
TEST_F(ModelImport, LightWaveFixturesReadByOutsideReaders)
{
    const std::string cube = box_->ShellOutput("assimp info cube2.lwo");
    // A cube's six sides, each split in two, make 12 triangles. The run of blanks is part of
    // assimp's column layout and must match exactly.
    EXPECT_TRUE(Has(cube, "Faces:              12")) << cube;
    EXPECT_TRUE(Has(cube, "Materials:          2")) << cube;
    const std::string quad = box_->ShellOutput("assimp info quadtex.lwo");
    EXPECT_TRUE(Has(quad, "Faces:              2")) << quad;
    EXPECT_EQ(ObjVertices(box_->Read("lwb.obj"), 1).size(), 8u);
}

// Each cube is checked twice: through the model dump against the outside reader's vertices, then
// through a full STL conversion that assimp reads back.
TEST_F(ModelImport, LightWaveCubesReachTheViewWithTheirSurfaces)
{
    const struct {
        const char* file;
        const char* outside;  // the outside reader's OBJ of it
        double zSign;         // assimp negates z as we do; osgconv keeps the file's
    } cases[] = {
        {"cube2.lwo", "lwa.obj", 1},
        {"cubeb.lwo", "lwb.obj", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Has(r.out, "model: objects 1 materials 3 styles 0\n")) << r.out;
        EXPECT_TRUE(Has(r.out, "material 1: display 1 0 0 ambient 0 0 0 diffuse 1 0 0 specular 0 0 0 emissive 0 0 0 "
                               "shininess 0 transparency 0 flag 1 texture no"))
            << r.out;
        EXPECT_TRUE(Has(r.out, "material 2: display 0 0 1 ambient 0 0 0 diffuse 0 0 1 specular 0 0 0 emissive 0 0 0 "
                               "shininess 0 transparency 0 flag 1 texture no"))
            << r.out;
        // Corners and normals are shared: 12 triangles use 8 vertices and 6 normals, one for each
        // side of the cube.
        EXPECT_TRUE(Has(r.out, "object 0: material -1 flags 0 vertices 8 normals 6 texcoords 0 triangles 12 lines 0"))
            << r.out;
        // The dump shows line breaks as the visible characters \r\n, hence the doubled
        // backslashes.
        EXPECT_TRUE(Has(r.out, "Format: LightWave 3D\\r\\n")) << r.out;
        const std::set<Point> ours = DumpedVertices(r.out);
        // Pins the count apart from the comparison below, which two empty sets would pass.
        EXPECT_EQ(ours.size(), 8u);
        EXPECT_EQ(ours, ObjVertices(box_->Read(c.outside), c.zSign));

        const harness::RunResult stl = box_->Run({c.file, "o.stl,stlb"}, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(stl, c.file);
        ASSERT_EQ(stl.status, 0) << stl.out;
        const std::string info = box_->ShellOutput("assimp info o.stl");
        EXPECT_TRUE(Has(info, "Faces:              12")) << info;
    }
}

TEST_F(ModelImport, LightWaveQuadTakesItsUvMapAndImage)
{
    const harness::RunResult r = harness::RunModelDump(*box_, "quadtex.lwo");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "texture 4x2")) << r.out;
    // The map's entry of each point, as the fixture wrote it.
    const std::map<Point, std::array<double, 2>> uvOfPoint = {
        {Rounded(0, 0, 0), {0.1, 0.9}},
        {Rounded(1, 0, 0), {0.2, 0.8}},
        {Rounded(1, 1, 0), {0.3, 0.7}},
        {Rounded(0, 1, 0), {0.4, 0.6}},
    };
    // The three lists are filled in listing order and joined only after the whole dump is read,
    // because triangle lines refer to vertices and texcoords by index.
    std::vector<Point> vertices;
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::array<int, 6>> triangles;
    for (const std::string& line : harness::Lines(r.out)) {
        std::istringstream in(line.substr(line.find(':') + 1));
        if (line.rfind("vertex ", 0) == 0) {
            double x, y, z;
            in >> x >> y >> z;
            vertices.push_back(Rounded(x, y, z));
        } else if (line.rfind("texcoord ", 0) == 0) {
            double u, v;
            in >> u >> v;
            uvs.push_back({u, v});
        } else if (line.rfind("triangle ", 0) == 0) {
            std::array<int, 6> t{};
            // Takes, one after another, the five fields between a triangle's vertex indices and
            // its texcoord indices; their values are not used.
            std::string word;
            in >> t[0] >> t[1] >> t[2] >> word >> word >> word >> word >> word >> t[3] >> t[4] >> t[5];
            triangles.push_back(t);
        }
    }
    // Must stop the test here, since with no triangles the loop below would check nothing and
    // pass.
    ASSERT_EQ(triangles.size(), 2u) << r.out;
    for (const auto& t : triangles)
        for (int corner = 0; corner < 3; ++corner) {
            ASSERT_LT(t[corner], static_cast<int>(vertices.size()));
            ASSERT_LT(t[3 + corner], static_cast<int>(uvs.size())) << r.out;
            // Looks the corner up by position, not by index, so the reader may reorder points.
            // Position (1, 1, 0) has the key {1000000, 1000000, 0} and expects 0.3, 0.7. A
            // position the fixture never wrote makes at() throw, which fails the test.
            const auto expected = uvOfPoint.at(vertices[t[corner]]);
            EXPECT_NEAR(uvs[t[3 + corner]][0], expected[0], 1e-6);
            EXPECT_NEAR(uvs[t[3 + corner]][1], expected[1], 1e-6);
        }
}

TEST_F(ModelImport, LightWaveRefusesBrokenObjectsWithOneMessage)
{
    const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The size 0xFFFFFFF0 is -16 when taken as a signed 32-bit number, and no body follows it.
    box_->Write("negative.lwo", Form("LWO2", Points(square) + ChunkSized("XXXX", 0xFFFFFFF0, "")));
    // The tag list names only "a", so surface "b" has no tag to belong to.
    box_->Write("untagged.lwo", Form("LWO2", Tags({"a"}) + Points(square) + Surface2("b", "")));
    box_->Write("points.lwo", Form("LWO2", ChunkSized("PNTS", 0x7FFFFFFE, std::string(88, '\0'))));
    // The file ends after eight bytes: the size promises 12 more, but not even the form type is
    // there.
    box_->Write("form.lwo", "FORM" + U32(12));
    // A well-formed object without points or faces, so the complaint comes from having nothing to
    // export, not from reading.
    box_->Write("empty.lwo", Form("LWO2", Tags({"a"})));
    harness::ExpectRuns(*box_,
                        {
                            {{"negative.lwo", "o.stl,stlb"}, "Corrupted file!\n", 1},
                            {{"untagged.lwo", "o.stl,stlb"}, "Corrupted file!\n", 1},
                            // 2 GB of points in 100 bytes: nothing is sized for them.
                            {{"points.lwo", "o.stl,stlb"}, "Unexpected end of file!\n", 1},
                            {{"form.lwo,lwo", "o.stl,stlb"}, "Unexpected end of file!\n", 1},
                            {{"empty.lwo", "o.stl,stlb"}, "No drawing to export.\n", 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, LightWaveHostileButReadableObjectsConvert)
{
    const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::string quad = Faces({{0, 1, 2, 3}});
    // 1000 maps whose points all claim number 0xFFFFFF.
    std::string maps;
    // A first byte of 0xFF marks a four-byte index whose low 24 bits are the number, here
    // 16777215. An array sized by it would be needed for each of the 1000 maps, while the object
    // has four points.
    for (int i = 0; i < 1000; ++i)
        maps += Chunk("VMAP", "TXUV" + U16({2}) + Name("uv") + U32(0xFFFFFFFF) + F32({0.5f, 0.5f}));
    // 1023 corners, all at 0xFFFFFF, besides the quad.
    std::string corners = "FACE" + U16({1023});
    // No corner names an existing point, so this polygon must add no triangles to the quad's two.
    for (int i = 0; i < 1023; ++i)
        corners += U32(0xFFFFFFFF);
    // A cylindrical image texture of size 0 and one of size -1e30.
    auto cylinder = [&](float size) {
        // The older LWOB layout: the POLS numbers are a corner count of 4, the corners 0 to 3,
        // then surface 1, which counts from one and so means the first SRFS name.
        return Form("LWOB", Points(square) + Chunk("SRFS", Name("a")) + Chunk("POLS", U16({4, 0, 1, 2, 3, 1})) +
                                Chunk("SURF", Name("a") + Sub("CTEX", Name("Cylindrical Image Map")) +
                                                  Sub("TSIZ", F32({size, size, size})) + Sub("TFLG", U16({2})) +
                                                  Sub("TIMG", Name("tex.png"))));
    };
    // Every row expects the quad's two triangles and nothing more. The last chunk of lastchunk.lwo
    // claims 0x7FFFFFFF bytes but holds three, and what came before it must be kept.
    const struct {
        const char* file;
        std::string bytes;
        int triangles;
    } cases[] = {
        {"lastchunk.lwo", Form("LWO2", Points(square) + quad + ChunkSized("XXXX", 0x7FFFFFFF, "abc")), 2},
        {"maps.lwo", Form("LWO2", Points(square) + maps + quad), 2},
        {"corners.lwo", Form("LWO2", Points(square) + Chunk("POLS", corners) + quad), 2},
        {"cylinder0.lwo", cylinder(0), 2},
        {"cylinderhuge.lwo", cylinder(-1e30f), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Write(c.file, c.bytes);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Has(r.out, "triangles " + std::to_string(c.triangles) + " lines 0")) << r.out;
        // Dividing by a texture size of 0 would put such values in the dump. The blank or minus in
        // front ties the match to the start of a number, not the middle of a word.
        for (const char* bad : {" nan", "-nan", " inf", "-inf"})
            EXPECT_FALSE(Has(r.out, bad)) << r.out;
    }
}

TEST_F(ModelImport, LightWaveRandomBytesEndWithOneMessage)
{
    // With a fixed seed, mt19937 gives the same sequence everywhere, so a failing run can be
    // repeated with the same megabyte of bytes.
    std::mt19937 random(26);
    std::string bytes(1 << 20, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    box_->Write("random.bin", bytes);
    const harness::RunResult r = box_->Run({"random.bin,lwo", "o.stl,stlb"}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, "random.bin");
    EXPECT_EQ(r.status, 1) << r.out;
    // Only the number of lines is pinned, not the wording, since which check stops the reader
    // depends on the bytes.
    EXPECT_EQ(harness::Lines(r.out).size(), 1u) << r.out;
}
