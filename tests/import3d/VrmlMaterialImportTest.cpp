// VRML materials and textures through the built program: a textured Box
// with an empty Material, as Coin writes it and by hand, against the values
// Coin itself reads; textures shared by many materials within a small
// address space; textures that cannot be had; textures of VRML 1.0 before
// any Material and of url lists, seen in the rendered pixels.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "import3d/ModelImportSuite.h"
#include "import3d/VrmlTestTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::Lines;
using harness::LinesStarting;
using modeltest::NumberAfter;

// Coin's reading of the first shape's Material: diffuse r g b, ambient
// intensity, shininess, transparency.
const char* const COIN_MATERIAL = R"(import sys
from pivy import coin
coin.SoDB.init()
i = coin.SoInput()
i.openFile(sys.argv[1])
root = coin.SoDB.readAll(i)
root.ref()
m = root.getChild(0).appearance.getValue().material.getValue()
d = m.diffuseColor.getValue()
print("%.9g %.9g %.9g %.9g %.9g %.9g" % (d[0], d[1], d[2], m.ambientIntensity.getValue(),
      m.shininess.getValue(), m.transparency.getValue()))
)";

const std::string V1_TRIANGLE = vrmltest::V1 + vrmltest::COORDS1;
const std::string& FACE = vrmltest::FACE1;

std::string TexturedTriangle(const std::string& texture)
{
    return vrmltest::V2 + vrmltest::TriangleWith("material Material { } texture " + texture);
}

}  // namespace

TEST_F(ModelImport, VrmlEmptyMaterialTakesCoinsDefaultsAndTheTexture)
{
    box_->Write("coinmat.py", COIN_MATERIAL);
    for (const char* file : {"cbox.wrl", "hbox.wrl"}) {
        SCOPED_TRACE(file);
        int status = 0;
        std::istringstream coin(box_->ShellOutput(std::string("/usr/bin/python3 coinmat.py ") + file, &status));
        ASSERT_EQ(status, 0);
        double diffuse[3] = {}, intensity = 0, shininess = 0, transparency = 0;
        coin >> diffuse[0] >> diffuse[1] >> diffuse[2] >> intensity >> shininess >> transparency;
        ASSERT_TRUE(coin) << "no Coin material";
        ASSERT_NEAR(diffuse[0], 0.8, 1e-6);  // Coin's own defaults, so the check below means something
        ASSERT_NEAR(shininess, 0.2, 1e-6);

        const harness::RunResult r = harness::RunModelDump(*box_, file);
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> textured;
        for (const std::string& line : LinesStarting(Lines(r.out), "material "))
            if (line.find(" texture 4x2 ") != std::string::npos)
                textured.push_back(line);
        ASSERT_EQ(textured.size(), 1u) << r.out;
        const std::string& m = textured[0];
        // Grey: the first channel after each label stands for all three.
        EXPECT_NEAR(NumberAfter(m, " diffuse"), diffuse[0], 1e-6) << m;
        EXPECT_NEAR(NumberAfter(m, " ambient"), diffuse[0] * intensity, 1e-6) << m;
        EXPECT_NEAR(NumberAfter(m, " display"), std::min(1.0, diffuse[0] * (1 + intensity)), 1e-6) << m;
        EXPECT_NE(m.find("display 0.96 0.96 0.96 ambient 0.16 0.16 0.16 diffuse 0.8 0.8 0.8 "), std::string::npos)
            << m;
        EXPECT_NEAR(NumberAfter(m, " shininess"), shininess, 1e-6) << m;
        EXPECT_NEAR(NumberAfter(m, " transparency"), transparency, 1e-6) << m;
        EXPECT_NE(m.find(" repeat 1 1 "), std::string::npos) << m;
        // The Box under it takes the four corners of the texture.
        EXPECT_EQ(LinesStarting(Lines(r.out), "texcoord ").size(), 4u) << r.out;
    }
}

TEST_F(ModelImport, VrmlOneTextureForManyMaterialsFitsASmallAddressSpace)
{
    // 10^4 materials of one 512 x 512 texture, as positions of one Material
    // and as 10^4 uses of one Texture2 with a shape after each: a copy per
    // material would take 7.5 GB.
    std::string colours;
    for (int i = 0; i < 10000; ++i)
        colours += "0 0 " + std::to_string(i % 100) + "e-2,";
    box_->Write("many.wrl",
                V1_TRIANGLE + "Material { diffuseColor [ " + colours + " ] }\nTexture2 { filename \"big.png\" }\n" + FACE);
    std::string uses = V1_TRIANGLE + "Material { diffuseColor 1 0 0 }\nDEF T Texture2 { filename \"big.png\" }\n" + FACE;
    for (int i = 0; i < 10000; ++i)
        uses += "Group { USE T }\n" + FACE;
    box_->Write("uses.wrl", uses);
    box_->Write("cube.wrl", "#VRML V1.0 ascii\nMaterial { diffuseColor [ " + colours +
                                " ] }\nTexture2 { filename \"big.png\" }\nCube { }\n");

    harness::RunOptions options = harness::GuardedRunOptions();
    // A sanitizer needs a vast address space; its run still checks the rest.
    if (options.addressSpaceLimitMb > 0)
        options.addressSpaceLimitMb = 200;
    for (const char* file : {"many.wrl", "uses.wrl", "cube.wrl"}) {
        SCOPED_TRACE(file);
        const harness::RunResult r = box_->Run({file, "o.stl,stlb"}, options);
        harness::ExpectCleanEnd(r, file);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(box_->Exists("o.stl"));
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlTexturesThatCannotBeHadLeaveTheShapeUntextured)
{
    const struct {
        const char* file;
        std::string text;
        const char* info;
    } cases[] = {
        {"missing.wrl", TexturedTriangle("ImageTexture { url \"nosuch.png\" }"),
         "Texture: nosuch.png (can not find file)\\r\\n"},
        {"folder.wrl", TexturedTriangle("ImageTexture { url [ \"folder\" ] }"),
         "Texture: folder (can not find file)\\r\\n"},
        {"words.wrl", TexturedTriangle("ImageTexture { url \"notes.txt\" }"),
         "Texture: notes.txt (unsupported format)\\r\\n"},
        {"missing1.wrl", V1_TRIANGLE + "Texture2 { filename \"nosuch.png\" }\nMaterial { }\n" + FACE,
         "Texture: nosuch.png (can not find file)\\r\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Write(c.file, c.text);
        harness::ExpectCleanConversion(*box_, {c.file, "o.stl,stlt"});
        box_->Shell("rm -f o.stl");
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        EXPECT_EQ(LinesStarting(lines, "Texture: ").size(), 1u) << r.out;
        EXPECT_TRUE(harness::HasLine(lines, c.info)) << r.out;
        EXPECT_EQ(LinesStarting(lines, "object ").size(), 1u) << r.out;
        for (const std::string& m : LinesStarting(lines, "material "))
            EXPECT_NE(m.find(" texture no "), std::string::npos) << m;
    }
}

TEST_F(ModelImport, VrmlTexturesReachTheShapesThatFollow)
{
    // tex.png is red; rendered alone, the untextured cube is grey.
    const std::string cube1 = "#VRML V1.0 ascii\n";
    const std::string box2 = "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url ";
    const struct {
        const char* file;
        std::string text;
        bool red;                             // the centre pixel of the rendering
        std::vector<std::string> textureInfo;  // the "Texture: " lines, in order
    } cases[] = {
        // A Texture2 before any Material textures the default one, once applying to nothing.
        {"bare1.wrl", cube1 + "Texture2 { filename \"tex.png\" }\nCube { }\n", true, {"Texture: tex.png\\r\\n"}},
        {"inside1.wrl", cube1 + "Separator { Texture2 { filename \"tex.png\" } Cube { } }\n", true,
         {"Texture: tex.png\\r\\n"}},
        {"plain1.wrl", cube1 + "Cube { }\n", false, {}},
        // Each url in turn, once only the first was tried: the info names the one that loaded.
        {"second2.wrl", box2 + "[ \"nosuch.png\" \"tex.png\" ] } } geometry Box { } }\n", true,
         {"Texture: nosuch.png (can not find file)\\r\\n", "Texture: tex.png\\r\\n"}},
        {"first2.wrl", box2 + "[ \"tex.png\" \"nosuch.png\" ] } } geometry Box { } }\n", true,
         {"Texture: tex.png\\r\\n"}},
        {"none2.wrl", box2 + "[ \"a.png\" \"b.png\" ] } } geometry Box { } }\n", false,
         {"Texture: a.png (can not find file)\\r\\n", "Texture: b.png (can not find file)\\r\\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Write(c.file, c.text);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(LinesStarting(Lines(r.out), "Texture: "), c.textureInfo) << r.out;

        harness::ExpectCleanConversion(*box_, {c.file, "o.png,png,100,100"});
        const std::string rgb = harness::DecodeRgb(*box_, "o.png");
        ASSERT_EQ(rgb.size(), 100u * 100u * 3u);
        const size_t centre = (50 * 100 + 50) * 3;
        const int red = static_cast<unsigned char>(rgb[centre]);
        const int green = static_cast<unsigned char>(rgb[centre + 1]);
        const int blue = static_cast<unsigned char>(rgb[centre + 2]);
        if (c.red) {
            EXPECT_GT(red, 150) << red << " " << green << " " << blue;
            EXPECT_LT(green, 40) << red << " " << green << " " << blue;
            EXPECT_LT(blue, 40) << red << " " << green << " " << blue;
        } else {
            EXPECT_GT(green, 40) << red << " " << green << " " << blue;
            EXPECT_NEAR(red, green, 8) << red << " " << green << " " << blue;
        }
        box_->Shell("rm -f o.png");
    }
}
