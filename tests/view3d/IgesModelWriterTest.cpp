// The IGES model writer on models built by hand, and the record layout it
// shares with the plot writer: a small file line for line, the order and
// pointers of the entities, colours, polylines, the plane of a stretched
// triangle, file names of any length and with line breaks, values that no
// line can hold, and the failures a user can meet. Every file written goes
// through the structure check.
#include "harness/IgesStructure.h"
#include "harness/TestSupport.h"
#include "import3d/StlTextReader.h"
#include "model/ModelStatistics.h"
#include "model/PolygonData.h"
#include "platform/ZafDate.h"
#include "plot/IgesRecords.h"
#include "view3d/ModelView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using igestest::CheckIgesStructure;
using igestest::CrLf;
using igestest::IgesEntity;
using igestest::IgesFile;

// The numbers of a record's parameter text, its type first.
std::vector<double> Numbers(const std::string& parameters)
{
    std::vector<double> values;
    size_t at = 0;
    while (at < parameters.size()) {
        const size_t end = parameters.find_first_of(",;", at);
        values.push_back(std::strtod(parameters.substr(at, end - at).c_str(), nullptr));
        at = end == std::string::npos ? parameters.size() : end + 1;
    }
    return values;
}

// Runs in the folder, so a writer given a bare name puts exactly it into the file.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

class IgesModelWriterTest : public harness::ShownMessagesTest {
protected:
    // The model the function builds between BeginLoad and EndLoad, with its
    // bounding cube, and the view ready on it.
    void Build(const std::function<void(PolygonData&)>& objects)
    {
        PolygonData& model = reader.model;
        model.BeginLoad();
        objects(model);
        model.EndLoad();
        ComputeBoundingCube(model, model.homeBox);
        view.modelReader = &reader;
        view.MarkDirty();
    }

    // One object of the points and triangles, in the triangles' material.
    static ModelObject* AddObject(PolygonData& model, const std::vector<Vec3d>& points,
                                  const std::vector<std::array<int, 3>>& triangles, int material)
    {
        ModelObject* object = model.BeginObject();
        for (const Vec3d& p : points)
            model.AddVertexFrom(p);
        for (const auto& t : triangles)
            model.AddTriangle(t[0], t[1], t[2], -1, -1, -1, material);
        return object;
    }

    // The file written at the name in the sandbox, checked for its structure.
    std::string Written(const std::string& name = "o.igs")
    {
        const std::string path = box.Path(name).string();
        view.WriteIges(path);
        EXPECT_TRUE(box.Exists(name)) << name;
        const std::string bytes = box.Exists(name) ? box.Read(name) : std::string();
        file = CheckIgesStructure(bytes, name);
        return bytes;
    }

    std::vector<const IgesEntity*> OfType(int type) const
    {
        std::vector<const IgesEntity*> found;
        for (const IgesEntity& e : file.entities)
            if (e.type == type)
                found.push_back(&e);
        return found;
    }

    ZafFixedDate date{ZafDateData{2024, 2, 9, 7, 5, 3}};
    harness::Sandbox box;
    StlTextReader reader;
    ModelView view{false};
    IgesFile file;
};

const std::vector<Vec3d> CORNERS = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST_F(IgesModelWriterTest, OneTriangleLineForLine)
{
    Build([](PolygonData& model) {
        AddObject(model, CORNERS, {{0, 1, 2}}, 0);
        model.EndObject();
    });
    {
        InFolder here(box.Dir());
        view.WriteIges("a.igs");
    }
    const std::string bytes = box.Read("a.igs");
    CheckIgesStructure(bytes, "a.igs");
    using igestest::ParameterLine;
    using igestest::TextLine;
    // The bounding cube of the unit right triangle reaches x = 0.5 + sqrt(2) / 2.
    const std::string expected =
        CrLf({
            TextLine("Vantoric V3.20", "S0000001"),
            TextLine(",,7Hunnamed,5Ha.igs,", "G0000001"),
            TextLine("14HVantoric V3.20,14HVantoric V3.20,32,38,6,99,15,7Hunnamed,1.0,2,2HMM,", "G0000002"),
            TextLine("32767,327.67,15H20240209.070503,1.20711e-06,", "G0000003"),
            TextLine("1.20711,,,11,0,15H20240209.070503,;", "G0000004"),
            "     314       1       0       0       0       0       0       000000200D0000001",
            "     314       0       8       1       0                COLOR          0D0000002",
            "     106       2       0       0       0       0       0       001010000D0000003",
            "     106       0       0       1      12                CURVE          0D0000004",
            "     108       3       0       0       0       0       0       000000000D0000005",
            "     108       0      -1       1       1                PLANE          0D0000006",
            ParameterLine("314,100.000000,100.000000,100.000000,;", 1, 1),
            ParameterLine("106,2,4,0,0,0,1,0,0,0,1,0,0,0,0;", 3, 2),
            ParameterLine("108,0,0,1,0,3,0,0,0,0;", 5, 3),
        }) +
        "S0000001G0000004D0000006P0000003" + std::string(40, ' ') + "T0000001";
    EXPECT_EQ(bytes, expected);
}

TEST_F(IgesModelWriterTest, EntitiesInOrderWithTheirColours)
{
    // Materials: 0 the builder's grey, 1 red, 2 blue (object material), 3
    // green that nothing uses. Objects: two triangles of object material 2,
    // a hidden triangle, polylines of red, and a triangle whose object has no
    // material at all.
    Build([](PolygonData& model) {
        model.AppendMaterial(Material(1, 0, 0));
        model.AppendMaterial(Material(0, 0, 1));
        model.AppendMaterial(Material(0, 1, 0));
        AddObject(model, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, -1)->material = 2;
        model.EndObject();
        AddObject(model, CORNERS, {{0, 1, 2}}, 1)->flags |= OBJECT_HIDDEN;
        model.EndObject();
        model.BeginObject();
        for (const Vec3d& p : std::vector<Vec3d>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})
            model.AddVertexFrom(p);
        const std::vector<int> square = {0, 1, 2, 3};
        model.AddPolyline(square, 1, 0.0, POLYLINE_CLOSED);
        model.AddPolyline(square, 1, 0.0, 0);
        model.EndObject();
        // An object left without any material (the builder gives one 0).
        ModelObject* bare = AddObject(model, CORNERS, {{0, 1, 2}}, -1);
        model.EndObject();
        bare->material = -1;
    });
    Written();
    std::vector<int> types;
    for (const IgesEntity& e : file.entities)
        types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<int>{314, 314, 314, 314, 106, 108, 106, 108, 110, 110, 110, 110, 110, 110, 110,
                                       106, 108}));
    // Colour numbers: white (grey's display is ambient + diffuse), red, blue, green.
    const std::vector<const IgesEntity*> colors = OfType(314);
    ASSERT_EQ(colors.size(), 4u);
    const int numbers[] = {8, 2, 4, 3};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(colors[m]->color, numbers[m]) << m;
        EXPECT_EQ(colors[m]->status, IGES_STATUS_DEFINITION);
    }
    EXPECT_EQ(colors[2]->parameters, "314,0.000000,0.000000,100.000000,;");
    const std::vector<const IgesEntity*> planes = OfType(108);
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[0]->color, -5);
    EXPECT_EQ(planes[1]->color, -5);
    EXPECT_EQ(planes[2]->color, 0);  // no material anywhere: no colour
    for (const IgesEntity& e : file.entities) {
        if (e.type == 110) {
            EXPECT_EQ(e.color, -3);
            EXPECT_EQ(e.weight, 1);
            EXPECT_EQ(e.form, 0);
        }
        if (e.type == 106) {
            EXPECT_EQ(e.form, 12);
            EXPECT_EQ(e.status, IGES_STATUS_DEPENDENT);
        }
    }
    // Each plane is bounded by the curve just before it.
    for (size_t i = 0; i < file.entities.size(); ++i)
        if (file.entities[i].type == 108) {
            ASSERT_EQ(file.entities[i - 1].type, 106);
            EXPECT_EQ(Numbers(file.entities[i].parameters)[5], static_cast<double>(2 * i - 1));
        }
    // The closed square's last line returns to its first corner.
    EXPECT_EQ(file.entities[11].parameters, "110,0,1,0,0,0,0;");
}

TEST_F(IgesModelWriterTest, AMaterialOutsideTheTableReadsMaterialZero)
{
    // Material 7 of a table of two: the colour field still names a colour
    // definition, material 0's, as every writer reads such an index.
    Build([](PolygonData& model) {
        model.AppendMaterial(Material(1, 0, 0));
        AddObject(model, CORNERS, {{0, 1, 2}}, 7);
        const std::vector<int> line = {0, 1};
        model.AddPolyline(line, 9, 0.0, 0);
        model.EndObject();
    });
    Written();
    ASSERT_EQ(file.entities.size(), 5u);
    EXPECT_EQ(file.entities[3].type, 108);
    EXPECT_EQ(file.entities[3].color, -1);
    EXPECT_EQ(file.entities[4].type, 110);
    EXPECT_EQ(file.entities[4].color, -1);
}

TEST_F(IgesModelWriterTest, PlanesHoldTheirTrianglesUnderAnyTransform)
{
    struct Case {
        const char* name;
        Vec3d objectScale;
        Vec3d viewScale;
        bool turnsInside = false;  // a mirror turns the corners' winding
    };
    const Case cases[] = {
        {"stretched object", {2, 1, 1}, {1, 1, 1}},
        {"stretched view", {1, 1, 1}, {1, 3, 0.5}},
        {"mirrored and stretched", {-2, 1, 1}, {1, 1, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader.model.Clear();
        Build([&](PolygonData& model) {
            AddObject(model, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}, 0)->transform.Scale(c.objectScale);
            model.EndObject();
        });
        view.viewTransform.SetIdentity();
        view.viewTransform.Scale(c.viewScale);
        Written();
        ASSERT_EQ(file.entities.size(), 3u);
        const std::vector<double> curve = Numbers(file.entities[1].parameters);
        const std::vector<double> plane = Numbers(file.entities[2].parameters);
        ASSERT_EQ(curve.size(), 15u);
        ASSERT_EQ(plane.size(), 10u);
        const Vec3d n{plane[1], plane[2], plane[3]};
        Vec3d corner[3];
        for (int i = 0; i < 3; ++i) {
            corner[i] = Vec3d{curve[3 + 3 * i], curve[4 + 3 * i], curve[5 + 3 * i]};
            EXPECT_NEAR(n.Dot(corner[i]), plane[4], 1e-5) << "corner " << i;
        }
        // And it faces the side the corners wound around before the transforms.
        const Vec3d ab{corner[1].x - corner[0].x, corner[1].y - corner[0].y, corner[1].z - corner[0].z};
        const Vec3d ac{corner[2].x - corner[0].x, corner[2].y - corner[0].y, corner[2].z - corner[0].z};
        Vec3d face;
        face.SetCross(ab, ac);
        EXPECT_GT(c.turnsInside ? -n.Dot(face) : n.Dot(face), 0.0);
    }
}

TEST_F(IgesModelWriterTest, DegenerateTriangleKeepsItsZeroNormal)
{
    Build([](PolygonData& model) {
        AddObject(model, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{0, 1, 2}}, 0);
        model.EndObject();
    });
    Written();
    ASSERT_EQ(file.entities.size(), 3u);
    EXPECT_EQ(file.entities[2].parameters, "108,0,0,0,0,3,0,0,0,0;");
}

TEST_F(IgesModelWriterTest, FileNamesOfAnyLengthAndWithLineBreaks)
{
    Build([](PolygonData& model) {
        AddObject(model, CORNERS, {{0, 1, 2}}, 0);
        model.EndObject();
    });
    // The first global piece: ",,7Hunnamed," (12), the count, the name and a comma.
    const std::string longFolder = std::string(200, 'd');
    box.Shell("mkdir " + longFolder);
    struct Case {
        std::string name;  // relative to the sandbox
        std::string written;
        size_t pieceLines;
    };
    const Case cases[] = {
        {std::string(96, 'n') + ".igs", std::string(96, 'n') + ".igs", 2},  // 117 characters
        {std::string(52, 'n') + ".igs", std::string(52, 'n') + ".igs", 1},  // 72: one full line
        {std::string(53, 'n') + ".igs", std::string(53, 'n') + ".igs", 2},  // 73
        {longFolder + "/" + std::string(200, 'e') + ".igs", longFolder + "/" + std::string(200, 'e') + ".igs", 6},
        {"a\nb\r.igs", "a b .igs", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        {
            InFolder here(box.Dir());
            view.WriteIges(c.name);
        }
        ASSERT_TRUE(box.Exists(c.name));
        const IgesFile written = CheckIgesStructure(box.Read(c.name), c.written);
        ASSERT_EQ(written.global.size(), 3 + c.pieceLines);
        std::string piece;
        for (size_t i = 0; i < c.pieceLines; ++i)
            piece += written.global[i];
        const std::string whole = ",,7Hunnamed," + std::to_string(c.name.size()) + "H" + c.written + ",";
        EXPECT_EQ(piece, igestest::Filled(whole, 72 * c.pieceLines));
        EXPECT_TRUE(written.global[c.pieceLines].starts_with("14HVantoric V3.20,"));
    }
}

TEST_F(IgesModelWriterTest, ValuesNoLineCanHoldKeepTheLayout)
{
    // A colour far outside 0..1 prints hundreds of digits; corners near a
    // float's range print long too. NaN and infinite corners never reach
    // the model, so their object is not written at all.
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    Build([&](PolygonData& model) {
        Material wild(1, 0, 0);
        wild.ambient = Vec3d{-1e300, 0.5, 0};
        wild.diffuse = Vec3d{0, 0, 0};
        model.AppendMaterial(wild);
        AddObject(model, {{nan, 0, 0}, {inf, 1, 0}, {-inf, 0, 1}}, {{0, 1, 2}}, 1);
        model.EndObject();
        AddObject(model,
                  {{-1.234567e38, -2.5e-300, -9.87654e37},
                   {-1.1e38, -2.2e-300, -3.3e37},
                   {-3.4e38, -5.5e-300, -6.6e37}},
                  {{0, 1, 2}}, 1);
        model.EndObject();
    });
    const std::string bytes = Written();
    EXPECT_EQ(bytes.find("nan"), std::string::npos);
    EXPECT_EQ(bytes.find("inf"), std::string::npos);
    ASSERT_EQ(OfType(314).size(), 2u);
    EXPECT_GT(OfType(314)[1]->parameterLines, 4);
    EXPECT_TRUE(OfType(314)[1]->parameters.starts_with("314,-1000000000000"));
    ASSERT_EQ(OfType(106).size(), 1u);
    const IgesEntity& curve = *OfType(106)[0];
    EXPECT_EQ(curve.parameterLines, 3);
    EXPECT_EQ(Numbers(curve.parameters).size(), 15u);
}

TEST_F(IgesModelWriterTest, FailuresLeaveNoFileOrShowOneMessage)
{
    view.WriteIges(box.Path("none.igs").string());
    EXPECT_FALSE(box.Exists("none.igs"));
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    Build([](PolygonData& model) {
        AddObject(model, CORNERS, {{0, 1, 2}}, 0);
        model.EndObject();
    });
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/nonexistent-folder/o.igs", "Can't open /nonexistent-folder/o.igs!\n"},
        {"/dev/full", "Can't write to /dev/full!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResetErrorShown();
        view.WriteIges(c.path);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(view.outputFile.IsOpen());
    }
    // The view writes again afterwards.
    Written();
    EXPECT_EQ(file.entities.size(), 3u);
}

// The parameter-line builder both writers share.
TEST(IgesParameterLines, AParameterIsNeverSplit)
{
    struct Case {
        const char* name;
        std::vector<size_t> lengths;  // of the parameters, each ending in a comma
        std::vector<size_t> lineTexts;
    };
    const Case cases[] = {
        {"exactly 64", {60, 4}, {64}},
        {"one past", {60, 5}, {60, 5}},
        {"several", {30, 30, 30, 30, 5}, {60, 60, 5}},
        {"wider than a line", {10, 150}, {10, 64, 64, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        IgesParameterLines lines(text, 6, 4);
        char letter = 'a';
        for (size_t length : c.lengths)
            lines.Add(std::string(length - 1, letter++) + ",");
        EXPECT_EQ(lines.Finish(), static_cast<int>(c.lineTexts.size()));
        ASSERT_EQ(text.size(), 81 * c.lineTexts.size());
        for (size_t i = 0; i < c.lineTexts.size(); ++i) {
            const std::string line = text.substr(81 * i, 81);
            const std::string parameters = line.substr(0, 65);
            EXPECT_EQ(parameters.find_last_not_of(' ') + 1, c.lineTexts[i]) << line;
            char end[20];
            std::snprintf(end, sizeof end, "      7P%07d\n", static_cast<int>(7 + i));
            EXPECT_EQ(line.substr(65), end);
        }
    }
}

}  // namespace
