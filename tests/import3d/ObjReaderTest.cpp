// The OBJ and MTL readers on small files the tests write: which faces and
// lines reach the model (relative numbers, repeated corners, texture and
// normal numbers that count only on every corner), how usemtl finds its
// material (library entry, the library beside the file, colour names, grey
// with a warning), the MTL values, the error cap, and the cost of the
// repeated-corner test on a vast face.
#include "import3d/MtlReader.h"
#include "import3d/ObjReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelTestSupport.h"
#include "model/WorkScope.h"
#include "shell/RasterImage.h"

namespace {

using modeltest::Corners;
using modeltest::OnlyObject;
using modeltest::TriangleCorners;

const char* const TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string Le(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// A 24-bit BMP of one colour.
std::string Bmp(int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels += std::string("\x00\x00\xff", 3);
        pixels += std::string(static_cast<size_t>(stride - width * 3), '\0');
    }
    return "BM" + Le(54 + static_cast<uint32_t>(pixels.size()), 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) +
           Le(static_cast<uint32_t>(width), 4) + Le(static_cast<uint32_t>(height), 4) + Le(1, 2) + Le(24, 2) +
           Le(0, 4) + Le(static_cast<uint32_t>(pixels.size()), 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) +
           Le(0, 4) + pixels;
}

class ObjReaders : public harness::SandboxFilesTest {
protected:
    // Loads the text as m.obj; the load must succeed.
    const ModelObject* Load(const std::string& text)
    {
        EXPECT_TRUE(reader.Load(WriteFile("m.obj", text)));
        info = reader.InfoText() ? reader.InfoText() : "";
        return OnlyObject(reader.model);
    }

    // The material the object's triangles share.
    const Material* ObjectMaterial(const ModelObject* object)
    {
        if (!object || object->material < 0 || object->material >= reader.model.materialCount)
            return nullptr;
        return &reader.model.materials[object->material];
    }

    ObjReader reader;
    std::string info;
};

TEST_F(ObjReaders, FacesByTheirCornerNumbers)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<Corners> triangles;  // the corners, or as many triangles as a polygon is cut into
        const char* warning;
    } cases[] = {
        {"a quadrilateral", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", {{}, {}}, nullptr},
        {"two corners", std::string(TRIANGLE) + "f 1 2\n", {}, nullptr},
        {"a repeated corner", std::string(TRIANGLE) + "f 1 2 1\n", {},
         "\r\nIncorrect facet: vertex is used twice\r\nf 1 2 1"},
        {"a corner repeated far apart", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 3 1 2 4 3\n", {},
         "\r\nIncorrect facet: vertex is used twice\r\nf 3 1 2 4 3"},
        // Relative numbers count back from the last vertex read.
        {"relative corners", std::string(TRIANGLE) + "f -1 -2 -3\n", {{2, 1, 0}}, nullptr},
        {"relative, before the first vertex", std::string(TRIANGLE) + "f -4 1 2\n", {}, nullptr},
        {"relative to the vertices so far", std::string(TRIANGLE) + "f -3 -2 -1\nv 5 5 5\n", {{0, 1, 2}}, nullptr},
        // Numbers that name no vertex drop their face; the next one stays.
        {"zeros and a wrapped number", std::string(TRIANGLE) + "f 0 0 0\nf 2147483648 1 2\nf 1 2 3\n",
         {{0, 1, 2}}, nullptr},
        {"past the last vertex", std::string(TRIANGLE) + "f 1 2 4\nf 3 2 1\n", {{2, 1, 0}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ModelObject* object = Load(c.text);
        ASSERT_NE(object, nullptr);
        if (c.triangles.size() > 1)
            EXPECT_EQ(object->triangleCount, static_cast<int>(c.triangles.size()));
        else
            EXPECT_EQ(TriangleCorners(*object), c.triangles);
        if (c.warning) {
            EXPECT_NE(info.find(c.warning), std::string::npos) << info;
        } else {
            EXPECT_EQ(info.find("Incorrect"), std::string::npos) << info;
        }
    }
    // Index scans are silent: a face ends at the next word without a message.
    EXPECT_EQ(Shown(), "");
}

TEST_F(ObjReaders, TextureAndNormalNumbersCountOnlyOnEveryCorner)
{
    // The given normal leans towards +x, where the model would compute +z.
    const std::string head = std::string(TRIANGLE) + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0.6 0 0.8\n";
    const struct {
        const char* face;
        bool texCoords;
        bool normals;
    } cases[] = {
        {"f 1/1/1 2/2/1 3/3/1", true, true},
        {"f -3/-3/-1 -2/-2/-1 -1/-1/-1", true, true},
        {"f 1//1 2//1 3//1", false, true},
        {"f 1/1 2/2 3", false, false},
        {"f 1/1 2/2 3/4", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const ModelObject* object = Load(head + c.face + "\n");
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}}));
        const Triangle& t = object->triangles[0];
        if (c.texCoords) {
            ASSERT_EQ(object->triangleTexCoords.Count(), 1);
            const TriangleTexCoords& tc = object->triangleTexCoords[0];
            EXPECT_EQ(object->texCoords[tc.t1].u, 1.0f);
            EXPECT_EQ(object->texCoords[tc.t2].v, 1.0f);
            EXPECT_EQ(object->texCoords[tc.t0].u, 0.0f);
        } else if (object->triangleTexCoords.Count() > 0) {
            const TriangleTexCoords& tc = object->triangleTexCoords[0];
            EXPECT_EQ(std::vector<int>({tc.t0, tc.t1, tc.t2}), std::vector<int>({-1, -1, -1}));
        }
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(t.Normal(k), 0);
            EXPECT_FLOAT_EQ(object->normals[t.Normal(k)].x, c.normals ? 0.6f : 0.0f);
        }
    }
}

TEST_F(ObjReaders, LinesStepOnFromTheirPreviousNumber)
{
    const std::string seven = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\n";
    const struct {
        const char* line;
        std::vector<int> points;  // empty: no line
        const char* warning;
    } cases[] = {
        {"l 1 2 3", {0, 1, 2}, nullptr},
        {"l 5 -1 -1", {4, 5, 6}, nullptr},
        {"l 1/1 2/2", {0, 1}, nullptr},
        {"l 1 2 1", {}, "\r\nIncorrect line: vertex is used twice\r\nl 1 2 1"},
        {"l -1 2", {}, "\r\nFirst index in line is negative!"},
        {"l 1 999999", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ModelObject* object = Load(seven + c.line + "\n");
        ASSERT_NE(object, nullptr);
        if (c.points.empty()) {
            EXPECT_EQ(object->lineCount, 0);
        } else {
            ASSERT_EQ(object->lineCount, 1);
            const PolyLine& line = object->lines[0];
            EXPECT_EQ(std::vector<int>(line.points.begin(), line.points.begin() + line.pointCount), c.points);
        }
        if (c.warning) {
            EXPECT_NE(info.find(c.warning), std::string::npos) << info;
        }
    }
    EXPECT_EQ(Shown(), "");
}

TEST_F(ObjReaders, UsemtlTakesTheEntryThenTheColourNameThenGrey)
{
    const std::string face = std::string(TRIANGLE);
    // A named library entry, its MTL values as the model stores them.
    WriteFile("lib.mtl", "newmtl wood\nKa 0.25 0.25 0.25\nKd 0.5 0.25 1\nKs 0.125 0.125 0.125\nNs 64\nd 0.5\nillum 2\n");
    const Material* m = ObjectMaterial(Load("mtllib lib.mtl\n" + face + "usemtl wood\nf 1 2 3\n"));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.y, 0.25);
    EXPECT_DOUBLE_EQ(m->display.z, 1.0);  // 0.25 + 1, clamped
    EXPECT_DOUBLE_EQ(m->display.x, 0.75);
    EXPECT_DOUBLE_EQ(m->specular.x, 0.125);
    EXPECT_DOUBLE_EQ(m->shininess, 0.5);
    EXPECT_DOUBLE_EQ(m->transparency, 0.5);
    EXPECT_NE(info.find("\r\nFile: " + box.Path("lib.mtl").string() + "\r\n"), std::string::npos) << info;

    // Neither an entry nor a colour: grey and a warning, nothing shown.
    m = ObjectMaterial(Load("mtllib lib.mtl\n" + face + "usemtl oak\nf 1 2 3\n"));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.x, 0.5);
    EXPECT_DOUBLE_EQ(m->diffuse.z, 0.5);
    EXPECT_NE(info.find("\r\nCan't find material oak"), std::string::npos) << info;
    EXPECT_EQ(Shown(), "");

    // No library named: the one beside the file, tried once, whose entry
    // beats the colour name.
    WriteFile("m.mtl", "newmtl red\nKd 0 0 1\n");
    m = ObjectMaterial(Load(face + "usemtl red\nf 1 2 3\n"));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.z, 1.0);
    EXPECT_DOUBLE_EQ(m->diffuse.x, 0.0);
    EXPECT_EQ(info.find("m.mtl"), std::string::npos) << info;  // its lines stay out of the OBJ's

    box.Write("m.mtl", "newmtl other\n");
    m = ObjectMaterial(Load(face + "usemtl red\nf 1 2 3\n"));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.x, 1.0);
    EXPECT_DOUBLE_EQ(m->diffuse.z, 0.0);

    std::filesystem::remove(box.Path("m.mtl"));
    Shown();
    m = ObjectMaterial(Load(face + "usemtl red\nusemtl red\nf 1 2 3\n"));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.x, 1.0);
    // The library beside the file is only a guess: its absence is no longer an error.
    EXPECT_EQ(Shown(), "");
}

TEST_F(ObjReaders, LibraryPathsOnLinux)
{
    const std::string face = std::string(TRIANGLE) + "usemtl blue\nf 1 2 3\n";
    std::filesystem::create_directories(box.Path("d.v2/sub"));
    WriteFile("d.v2/sub/lib.mtl", "newmtl blue\nKd 0.25 0.25 0.25\n");
    // The name's backslash tried as a slash, from the OBJ's folder.
    const Material* m = ObjectMaterial([&] {
        EXPECT_TRUE(reader.Load(WriteFile("d.v2/m.obj", "mtllib sub\\lib.mtl\n" + face)));
        return OnlyObject(reader.model);
    }());
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.x, 0.25);

    // The library beside a file without extension: its name plus ".mtl",
    // not the folder's dot.
    WriteFile("d.v2/plain.mtl", "newmtl blue\nKd 0.75 0.75 0.75\n");
    m = ObjectMaterial([&] {
        EXPECT_TRUE(reader.Load(WriteFile("d.v2/plain", face)));
        return OnlyObject(reader.model);
    }());
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->diffuse.x, 0.75);
    EXPECT_EQ(Shown(), "");
}

TEST_F(ObjReaders, TheTwoHundredAndFirstErrorSaysTooManyOnce)
{
    WriteFile("m.mtl", "newmtl other\n");
    std::string text = TRIANGLE;
    for (int i = 0; i < 150; ++i)
        text += "usemtl nosuch\nf 1 2 1\n";
    text += "f 1 2 3\n";
    const ModelObject* object = Load(text);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->triangleCount, 1);
    // 300 events: 200 reported in file order, then the note, then nothing.
    EXPECT_EQ(Occurrences(info, "Can't find material nosuch"), 100u);
    EXPECT_EQ(Occurrences(info, "Incorrect facet: vertex is used twice"), 100u);
    EXPECT_EQ(Occurrences(info, "Too many errors!!!"), 1u);
    EXPECT_GT(info.find("Too many errors!!!"), info.rfind("Incorrect facet"));
}

TEST_F(ObjReaders, RepeatedCornersOfAVastFaceAreFoundWithoutPairs)
{
    // A closed ring written with its first corner again: dropped before any
    // triangulation, so the count is the repeat test's own.
    const int n = 20000;
    std::string vertices;
    for (int i = 0; i < n; ++i)
        vertices += "v " + std::to_string(std::cos(i * 2 * M_PI / n)) + " " +
                    std::to_string(std::sin(i * 2 * M_PI / n)) + " 0\n";
    std::string face = "f";
    for (int i = 1; i <= n; ++i)
        face += " " + std::to_string(i);

    // The same vertices without the face, for the steps that are not the test's.
    ObjReader plain;
    const modeltest::WorkScope without;
    ASSERT_TRUE(plain.Load(WriteFile("plain.obj", vertices)));
    const int64_t base = without.Steps();
    const modeltest::WorkScope with;
    const ModelObject* object = Load(vertices + face + " 1\n");
    const int64_t steps = with.Steps() - base;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->triangleCount, 0);
    EXPECT_NE(info.find("Incorrect facet: vertex is used twice"), std::string::npos);
    // A sort takes under 10^6 comparisons here; a pairwise test 2 * 10^8.
    EXPECT_LT(steps, int64_t{100} * n) << steps;
}

class MtlReaders : public ObjReaders {
protected:
    const MtlEntry* LoadLibrary(const std::string& text)
    {
        library = std::make_unique<MtlReader>();
        EXPECT_TRUE(library->Load(WriteFile("l.mtl", text)));
        libraryInfo = library->InfoText() ? library->InfoText() : "";
        return library->entries.First();
    }

    std::unique_ptr<MtlReader> library;
    std::string libraryInfo;
};

TEST_F(MtlReaders, TextureOptionsComeOffTheName)
{
    const struct {
        const char* line;  // after map_Kd
        const char* name;  // the texture looked for
    } cases[] = {
        {"-s 1 1 1 -bm 0.5 tex/wood.jpg", "tex/wood.jpg"},
        // -o, -s and -t take one to three numbers: what follows a number is the name.
        {"-s 2 wood.jpg", "wood.jpg"},
        {"-o 1 2 3 4.jpg", "4.jpg"},
        {"-t 0.5 0.5 1e-1 my wood.jpg", "my wood.jpg"},
        {"-mm 0 1 -imfchan l -clamp on -texres 256 -boost 1.5 -cc off -blendu on -blendv off a b.jpg", "a b.jpg"},
        {"\t-clamp on\twood.jpg", "wood.jpg"},
        // Not an option of the format: part of the name.
        {"-x 1 wood.jpg", "-x 1 wood.jpg"},
        {"-clamp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LoadLibrary(std::string("newmtl a\nmap_Kd ") + c.line + "\nKd 1 0 0\n");
        EXPECT_NE(libraryInfo.find(std::string("Texture: ") + c.name + " (can not find file)"), std::string::npos)
            << libraryInfo;
        // The line is the statement's: the colour after it is read.
        ASSERT_NE(library->entries.First(), nullptr);
        EXPECT_DOUBLE_EQ(library->entries.First()->material.diffuse.x, 1.0);
    }
    // Maps that are not drawn take their whole line, however it reads.
    LoadLibrary("newmtl a\nmap_Ks Kd.png\nmap_d d 0.5\nbump -bm 2 Ns.png\ndisp Ka.png\ndecal d.png\nrefl -type sphere K.png\n");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(libraryInfo.find("Texture: "), std::string::npos) << libraryInfo;
    EXPECT_DOUBLE_EQ(library->entries.First()->material.transparency, 0.0);
    EXPECT_DOUBLE_EQ(library->entries.First()->material.shininess, 0.1);
}

TEST_F(MtlReaders, ValuesOfAnEntry)
{
    const struct {
        const char* text;
        double shininess;
        double transparency;
    } cases[] = {
        {"Ns 64", 0.5, 0.0}, {"Ns 500", 1.0, 0.0}, {"Ns 128", 1.0, 0.0},
        {"d 1", 0.1, 0.0},   {"d 0.5", 0.1, 0.5},  {"Ni 1.5\nNx 9", 0.1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MtlEntry* entry = LoadLibrary(std::string("newmtl a\n") + c.text + "\n");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, "a");
        EXPECT_DOUBLE_EQ(entry->material.shininess, c.shininess);
        EXPECT_DOUBLE_EQ(entry->material.transparency, c.transparency);
        // Black until a colour is given.
        EXPECT_DOUBLE_EQ(entry->material.diffuse.x, 0.0);
        EXPECT_DOUBLE_EQ(entry->material.display.x, 0.0);
    }
    EXPECT_EQ(Shown(), "");

    // Names are cut to 255 characters; the first entry of a name wins.
    const std::string longName(300, 'n');
    LoadLibrary("newmtl " + longName + "\nnewmtl b\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
    ASSERT_EQ(library->entries.Count(), 3);
    EXPECT_EQ(library->entries.First()->name, longName.substr(0, 255));
    ASSERT_NE(library->Find("b"), nullptr);
    EXPECT_DOUBLE_EQ(library->Find("b")->material.diffuse.x, 1.0);
}

TEST_F(MtlReaders, AnInfiniteNumberLeavesTheValueAsItWas)
{
    // 310 digits overflow a double; the exponent alone is clamped.
    const std::string huge(310, '9');
    const MtlEntry* entry = LoadLibrary("newmtl a\nKd 0.5 " + huge + " 0.25\nKs -" + huge + " 1 1\nNs 64\nNs -" +
                                        huge + "\nd 0.75\nd " + huge + "\nKa " + huge + "e38 0.5 0.5\n");
    ASSERT_NE(entry, nullptr);
    const Material& m = entry->material;
    EXPECT_DOUBLE_EQ(m.diffuse.x, 0.5);
    EXPECT_DOUBLE_EQ(m.diffuse.y, 0.0);
    EXPECT_DOUBLE_EQ(m.diffuse.z, 0.25);
    EXPECT_DOUBLE_EQ(m.specular.x, 0.0);
    EXPECT_DOUBLE_EQ(m.specular.y, 1.0);
    EXPECT_DOUBLE_EQ(m.shininess, 0.5);
    EXPECT_DOUBLE_EQ(m.transparency, 0.25);
    EXPECT_DOUBLE_EQ(m.ambient.x, 0.0);
    EXPECT_DOUBLE_EQ(m.ambient.y, 0.5);
    EXPECT_EQ(Shown(), "");
}

TEST_F(MtlReaders, StatementsBeforeTheFirstEntryAreIgnored)
{
    WriteFile("tex.bmp", Bmp(4, 2));
    // A texture, a colour and a value that looks like a keyword, all before newmtl.
    const MtlEntry* entry = LoadLibrary("map_Kd tex.bmp\nKd 1 1 1\nNs newmtl bogus\nnewmtl a\nKa 0.5 0.5 0.5\n");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(library->entries.Count(), 1);
    EXPECT_EQ(entry->name, "a");
    EXPECT_EQ(entry->material.texture, nullptr);
    EXPECT_DOUBLE_EQ(entry->material.diffuse.x, 0.0);
    EXPECT_DOUBLE_EQ(entry->material.ambient.x, 0.5);
    EXPECT_EQ(libraryInfo.find("Texture:"), std::string::npos) << libraryInfo;
}

TEST_F(MtlReaders, ASecondTextureReplacesTheFirst)
{
    WriteFile("a.bmp", Bmp(4, 2));
    WriteFile("b.bmp", Bmp(3, 5));
    const MtlEntry* entry = LoadLibrary("newmtl a\nmap_Kd a.bmp\nmap_Kd b.bmp\n");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->material.texture, nullptr);
    EXPECT_EQ(entry->material.texture->width, 3);
    EXPECT_EQ(entry->material.texture.use_count(), 1);  // the entry alone holds the second
    EXPECT_NE(libraryInfo.find("Texture: a.bmp\r\nTexture: b.bmp\r\n"), std::string::npos) << libraryInfo;

    // A bare map_Kd takes no name from the next line.
    entry = LoadLibrary("newmtl a\nmap_Kd\nnewmtl b\n");
    EXPECT_EQ(library->entries.Count(), 2);
}

}  // namespace
