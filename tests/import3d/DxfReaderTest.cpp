// The DXF reader on tiny drawings: the colour table and its materials, the
// rule that gives an entity its material, the layer lookup, the line of
// file text that every message carries, and what a load leaves for the next.
#include "import3d/DxfReader.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/TestSupport.h"
#include "model/ModelTestSupport.h"
#include "shell/ColorTables.h"

namespace {

const std::string ENTITIES = "0\nSECTION\n2\nENTITIES\n";
const std::string END = "0\nENDSEC\n0\nEOF\n";
// Three corners away from the origin, where a fourth left unset would lie;
// the colour and layer groups go before them.
const std::string CORNERS = "10\n1\n20\n1\n30\n0\n11\n2\n21\n1\n31\n0\n12\n1\n22\n2\n32\n0\n";

std::string Tables(const std::string& layers)
{
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n" + layers + "0\nENDTAB\n0\nENDSEC\n";
}

std::string Face(const std::string& groups)
{
    return "0\n3DFACE\n" + groups + CORNERS;
}

class DxfReaders : public harness::SandboxFilesTest {
protected:
    bool Load(const std::string& bytes) { return reader.Load(WriteFile("d.dxf", bytes)); }

    // The colour (ambient) of the one triangle's material, or "none" without
    // one: material 0, the model's own, is grey.
    std::string FaceColor()
    {
        const ModelObject* object = modeltest::OnlyObject(reader.model);
        if (!object || object->triangleCount != 1)
            return "none";
        const Vec3d& c = reader.model.materials[object->material].ambient;
        return std::to_string(c.x).substr(0, 3) + " " + std::to_string(c.y).substr(0, 3) + " " +
               std::to_string(c.z).substr(0, 3);
    }

    DxfReader reader;
};

TEST(DxfColorTable, RowsOfTheHueAndShadeRule)
{
    const struct {
        int number;
        UnitColor color;
    } rows[] = {
        {10, {1, 0, 0}},     {11, {0.9, 0, 0}},  {19, {0.1, 0, 0}},      {21, {0.9, 0.225, 0}},
        {50, {1, 1, 0}},     {140, {0, 0.75, 1}}, {249, {0.1, 0, 0.025}}, {8, {0.33, 0.33, 0.33}},
        {254, {0.66, 0.66, 0.66}}, {255, {1, 1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        const UnitColor& c = IndexedColorTable()[static_cast<size_t>(row.number)];
        // The nearest doubles, not merely close ones.
        EXPECT_EQ(c.r, row.color.r);
        EXPECT_EQ(c.g, row.color.g);
        EXPECT_EQ(c.b, row.color.b);
    }
}

TEST_F(DxfReaders, MaterialFromColorTakesTheTableAndWhiteOutside)
{
    reader.model.BeginLoad();
    const int white = reader.MaterialFromColor(255);
    const int black = reader.MaterialFromColor(0);
    EXPECT_NE(white, black);
    EXPECT_EQ(reader.MaterialFromColor(-1), white);
    EXPECT_EQ(reader.MaterialFromColor(300), white);
    EXPECT_EQ(reader.MaterialFromColor(7), white);  // an equal colour shares the material
    const Material& b = reader.model.materials[black];
    EXPECT_EQ(b.ambient.x + b.ambient.y + b.ambient.z, 0.0);
    EXPECT_EQ(b.diffuse.x + b.diffuse.y + b.diffuse.z, 0.0);
    EXPECT_EQ(b.shininess, 0.1);
    const Material& w = reader.model.materials[white];
    EXPECT_EQ(w.diffuse.x + w.diffuse.y + w.diffuse.z, 3.0);
    EXPECT_EQ(w.specular.x + w.specular.y + w.specular.z, 0.0);
}

TEST_F(DxfReaders, EndOfEntityRule)
{
    const std::string layers = Tables("0\nLAYER\n2\nON\n62\n1\n0\nLAYER\n2\nOFF\n62\n-1\n0\nLAYER\n2\nBIG\n62\n999\n"
                                      "0\nLAYER\n2\nTWICE\n62\n3\n0\nLAYER\n2\nTWICE\n62\n5\n0\nLAYER\n62\n-1\n");
    const struct {
        const char* what;
        std::string groups;
        const char* color;
    } cases[] = {
        {"own colour on a red layer", "8\nON\n62\n5\n", "0.0 0.0 1.0"},
        {"own colour on a layer that is off", "8\nOFF\n62\n5\n", "0.0 0.0 1.0"},
        {"256 takes the layer's colour", "8\nON\n62\n256\n", "1.0 0.0 0.0"},
        {"256 on a layer that is off", "8\nOFF\n62\n256\n", "none"},
        {"layer found", "8\nON\n", "1.0 0.0 0.0"},
        {"layer off", "8\nOFF\n", "none"},
        {"layer colour above 255", "8\nBIG\n", "1.0 1.0 1.0"},
        {"the first of two equal names", "8\nTWICE\n", "0.0 1.0 0.0"},
        {"names are case-sensitive", "8\non\n", "0.5 0.5 0.5"},
        {"an empty name finds nothing", "8\n\n", "0.5 0.5 0.5"},
        {"no layer", "", "0.5 0.5 0.5"},
        {"colour 0 is black", "62\n0\n", "0.0 0.0 0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(layers + ENTITIES + Face(c.groups) + END)) << reader.InfoText();
        EXPECT_EQ(FaceColor(), c.color);
    }
    EXPECT_EQ(Shown(), "");
}

TEST_F(DxfReaders, ContextLinesAtTheEdgesOfTheFile)
{
    // The end of the data: fewer than 10 bytes after the cursor, a DEL shown as a dot.
    EXPECT_FALSE(Load(ENTITIES + "0\nLINE\n\x7fx"));
    const std::string end = "N.2.ENTITIES.0.LINE.<Error>.x\r\n";
    EXPECT_NE(std::string(reader.InfoText()).find("\r\n" + end + "\r\nCan not read integer value!\r\n" + end +
                                                  "\r\nBad value!"),
              std::string::npos)
        << reader.InfoText();
    EXPECT_EQ(Shown(), "Can not read integer value!\nBad value!\n");

    // The start: fewer than 20 bytes before it, CR and LF as dots. A code
    // line that is no integer where a pair is searched is reported and
    // skipped with its value line.
    EXPECT_TRUE(Load("0\r\nSECTION\r\nx\r\nvalue\r\n2\r\nENTITIES\r\n" + Face("") + END));
    EXPECT_NE(std::string(reader.InfoText()).find("\r\n0..SECTION..<Error>x..value..\r\n\r\nCan not read integer value!"),
              std::string::npos)
        << reader.InfoText();
    EXPECT_EQ(Shown(), "Can not read integer value!\n");
    EXPECT_EQ(FaceColor(), "0.5 0.5 0.5");

    // No DXF at all: the whole short file before the cursor, nothing after it.
    EXPECT_FALSE(Load("hello\n"));
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nhello.<Error>\r\n\r\nFile is not a valid DXF file!"),
              std::string::npos)
        << reader.InfoText();
    EXPECT_TRUE(reader.model.Objects().IsEmpty());
    EXPECT_EQ(Shown(), "File is not a valid DXF file!\n");
}

TEST_F(DxfReaders, AStopKeepsWhatWasReadComplete)
{
    EXPECT_FALSE(Load(ENTITIES + Face("") + "0\nLINE\n10\nabc\n" + END));
    EXPECT_EQ(Shown(), "Can not read floating point value!\nBad value!\n");
    const ModelObject* object = modeltest::OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->triangleCount, 1);
    EXPECT_EQ(reader.model.homeBox.xmin, reader.model.viewBox.xmin);
    EXPECT_LT(reader.model.homeBox.xmin, 1.0);  // the extents were computed
    EXPECT_NE(std::string(reader.InfoText()).find(" Polygonal data sizes:"), std::string::npos);
    EXPECT_EQ(reader.buffer, nullptr);
}

TEST_F(DxfReaders, ASecondLoadStartsWithoutLayers)
{
    ASSERT_TRUE(Load(Tables("0\nLAYER\n2\nA\n62\n-1\n") + ENTITIES + Face("8\nA\n") + END));
    EXPECT_EQ(FaceColor(), "none");
    EXPECT_EQ(reader.LayerCount(), 0);  // emptied at the end of the load
    ASSERT_TRUE(Load(ENTITIES + Face("8\nA\n") + END));
    EXPECT_EQ(FaceColor(), "0.5 0.5 0.5");
}

TEST_F(DxfReaders, AStopRequestIsReportedAndReadingGoesOn)
{
    reader.stopRequested = 1;
    EXPECT_TRUE(Load(ENTITIES + Face("") + END));
    EXPECT_EQ(Shown(), "File parsing was stopped!\n");
    EXPECT_EQ(FaceColor(), "0.5 0.5 0.5");
}

}  // namespace
