// The two STL readers on small hand-made files: what reaches the model (one
// welded object of material 0, corners in file order, the file's normals
// ignored), the keyword test of the text form, the header text of the
// binary form, its count against the records held, and the facets that the
// model drops or keeps; and on files larger than the window they read
// through, which must load as a whole file would.
#include "import3d/StlBinaryReader.h"
#include "import3d/StlTextReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelDump.h"
#include "platform/ZafEvents.h"
#include "shell/Reader.h"
#include "model/ModelTestSupport.h"

namespace {

using modeltest::Corners;
using modeltest::OnlyObject;
using modeltest::TriangleCorners;

using Facet = std::array<float, 12>;  // normal, then three corners

std::string Le32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

std::string BinaryStl(const std::string& header, const std::vector<Facet>& facets)
{
    std::string bytes = header;
    bytes.resize(80, ' ');
    bytes += Le32(static_cast<uint32_t>(facets.size()));
    for (const Facet& facet : facets) {
        for (float value : facet) {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            bytes += Le32(bits);
        }
        bytes += std::string(2, '\0');
    }
    return bytes;
}

class StlReaders : public harness::SandboxFilesTest {};

TEST_F(StlReaders, BinaryCornersInFileOrderWeldedWithFileNormalsIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two facets sharing an edge; the second's normal is nonsense.
    const std::string path = WriteFile("two.stl", BinaryStl("two", {
        {0, 0, 1, 0, 0, 0, 1, 0, 0, 0.1f, 1, 0},
        {nan, 7, 7, 1, 0, 0, 1, 1, 0, 0.1f, 1, 0},
    }));
    StlBinaryReader reader;
    ASSERT_TRUE(reader.Load(path));
    EXPECT_EQ(Shown(), "");
    const ModelObject* object = OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->material, 0);
    EXPECT_EQ(object->vertexCount, 4);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {1, 3, 2}}));
    // Widened from the float, not read as the decimal.
    EXPECT_EQ(object->vertices[2].x, static_cast<double>(0.1f));
    // Both faces lie in z = 0: the model's own normal, shared through its bin.
    ASSERT_EQ(object->normalCount, 1);
    EXPECT_FLOAT_EQ(object->normals[0].z, 1.0f);
    EXPECT_EQ(reader.model.materialCount, 1);
}

TEST_F(StlReaders, BinaryHeaderIsShownUpToItsFirstNul)
{
    std::string cut = "ABCDE";
    cut += '\0';
    cut += "hidden";
    const std::string full(80, 'h');
    const struct {
        std::string header;
        std::string shown;
    } cases[] = {{cut, "ABCDE"}, {full, full}, {"", std::string(80, ' ')}};
    for (const auto& c : cases) {
        StlBinaryReader reader;
        ASSERT_TRUE(reader.Load(WriteFile("h.stl", BinaryStl(c.header, {}))));
        const std::string info = reader.InfoText();
        EXPECT_NE(info.find("\r\nFormat: STL binary\r\nComments: " + c.shown +
                            "\r\nNumber of facets in file: 0\r\n"),
                  std::string::npos)
            << info;
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
    }
}

TEST_F(StlReaders, BinaryCountAgainstTheRecordsHeld)
{
    const Facet a = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Facet b = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::string two = BinaryStl("two", {a, b});
    const auto counting = [&](uint32_t count) { return std::string(two).replace(80, 4, Le32(count)); };
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
        size_t triangles;
        std::string shown;
        std::string warning;
    } cases[] = {
        {"count 0", counting(0), true, 2, "", "The header counts 0 facets, the file holds 2"},
        // Far above what the file holds: no allocation follows the count.
        {"count 0x80000001", counting(0x80000001u), true, 2, "",
         "The header counts 2147483649 facets, the file holds 2"},
        {"count below the records", counting(1), false, 0, "Uncorrect file size!\n", ""},
        {"cut inside a record", two.substr(0, two.size() - 20), false, 0, "Unexpected end of file!\n", ""},
        {"cut inside the attribute bytes", two.substr(0, two.size() - 1), false, 0, "Unexpected end of file!\n", ""},
        {"count 0, cut", counting(0).substr(0, two.size() - 1), false, 0, "Unexpected end of file!\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StlBinaryReader reader;
        EXPECT_EQ(reader.Load(WriteFile("c.stl", c.bytes)), c.loads);
        EXPECT_EQ(Shown(), c.shown);
        const std::string info = reader.InfoText() ? reader.InfoText() : "";
        if (!c.loads) {
            EXPECT_TRUE(reader.model.Objects().IsEmpty());
            EXPECT_EQ(reader.buffer, nullptr);
            // Refused from the size, before the records are described or read.
            EXPECT_EQ(info.find("Number of facets"), std::string::npos) << info;
            continue;
        }
        const ModelObject* object = OnlyObject(reader.model);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(TriangleCorners(*object).size(), c.triangles);
        EXPECT_NE(info.find("Number of facets in file: 2\r\n"), std::string::npos) << info;
        EXPECT_NE(info.find("\r\n" + c.warning + "\r\n"), std::string::npos) << info;
    }
}

TEST_F(StlReaders, TextKeywordsAreTheirFirstSixCharacters)
{
    // "vertex" on the first line is the comment; "vertexes" and "normals"
    // count; "facet", "loop", names and the rest are skipped.
    const std::string path = WriteFile("k.stl",
        "solid vertex 9 9 9\n"
        "facet normals 0 0 1\n outer loop\n"
        "  vertexes 0 0 0\n  vertex\t1 0 0\r\n  vertexXYZ 0 1 0\n"
        " endloop\nendfacet\nendsolid name\n");
    StlTextReader reader;
    ASSERT_TRUE(reader.Load(path));
    EXPECT_EQ(Shown(), "");
    const ModelObject* object = OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}}));
    EXPECT_EQ(object->material, 0);
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: STL ASCII\r\nComments: solid vertex 9 9 9\r\n"), std::string::npos) << info;
}

TEST_F(StlReaders, TextNumberAfterAKeywordMustBeThere)
{
    // "normals" is a keyword, so the word after it must be a number; the
    // failed load leaves no model.
    for (const char* text : {"solid\nfacet normals x 0 0\n", "solid\nvertex 1 2 x\n", "solid\nvertex 1 2"}) {
        SCOPED_TRACE(text);
        StlTextReader reader;
        EXPECT_FALSE(reader.Load(WriteFile("bad.stl", text)));
        EXPECT_EQ(Shown(), "Can not read floating point value!\n");
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(reader.model.materialCount, 0);
    }
}

TEST_F(StlReaders, EmptyTextInputsGiveAnEmptyModel)
{
    for (const char* text : {"", "solid x", "solid x\nendsolid x\n"}) {
        SCOPED_TRACE(text);
        StlTextReader reader;
        EXPECT_TRUE(reader.Load(WriteFile("e.stl", text)));
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(reader.model.materialCount, 1);
    }
    EXPECT_EQ(Shown(), "");
}

TEST_F(StlReaders, WeldedAwayFacetIsDroppedAndIdenticalFacetsAreKept)
{
    const std::string facet = "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n";
    // Two corners within the weld distance of each other.
    const std::string sliver =
        "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 1.0000001 0 0 endloop endfacet\n";
    StlTextReader text;
    ASSERT_TRUE(text.Load(WriteFile("t.stl", "solid t\n" + facet + sliver + facet)));
    const ModelObject* object = OnlyObject(text.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {0, 1, 2}}));

    const Facet same = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Facet flat = {0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    StlBinaryReader binary;
    ASSERT_TRUE(binary.Load(WriteFile("b.stl", BinaryStl("b", {same, flat, same}))));
    object = OnlyObject(binary.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {0, 1, 2}}));
}

class RecordingStatusWindow : public ZafStatusWindow {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    void Redraw() override {}

    std::vector<std::string> texts;
};

// Facet i of a large file: its own corners, which no weld merges.
Facet NumberedFacet(int i)
{
    const float x = static_cast<float>(i);
    return {0, 0, 1, x, 0, 0, x, 1, 0, x, 0, 1};
}

TEST_F(StlReaders, BinaryRecordsAcrossTheWindowReachTheModelAndTheProgress)
{
    // Three windows' worth; record 20969 straddles the first window's edge.
    constexpr int FACETS = 60000;
    std::vector<Facet> facets;
    for (int i = 0; i < FACETS; ++i)
        facets.push_back(NumberedFacet(i));
    const std::string exact = BinaryStl("big", facets);
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
        std::string warning;
    } cases[] = {
        {"exact", exact, true, ""},
        // The file's size decides, not the bytes in the window.
        {"count 0", std::string(exact).replace(80, 4, Le32(0)), true,
         "\r\nThe header counts 0 facets, the file holds 60000\r\n"},
        {"cut in the last window", exact.substr(0, exact.size() - 30), false, ""},
        {"count below the records", std::string(exact).replace(80, 4, Le32(FACETS - 1)), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStatusWindow status;
        int64_t now = 0;
        SetProgressClock([&now] { return now += 1000; });
        StlBinaryReader reader;
        reader.statusWindow = &status;
        const bool loaded = reader.Load(WriteFile("big.stl", c.bytes));
        SetProgressClock({});
        reader.statusWindow = nullptr;
        ASSERT_EQ(loaded, c.loads);
        if (!c.loads) {
            EXPECT_EQ(Shown(), c.bytes.size() < exact.size() ? "Unexpected end of file!\n" : "Uncorrect file size!\n");
            EXPECT_TRUE(reader.model.Objects().IsEmpty());
            continue;
        }
        EXPECT_EQ(Shown(), "");
        const ModelObject* object = OnlyObject(reader.model);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->vertexCount, 3 * FACETS);
        ASSERT_EQ(object->triangleCount, FACETS);
        for (const int i : {0, 20968, 20969, 20970, 41939, FACETS - 1}) {
            const Corners corners = TriangleCorners(*object)[static_cast<size_t>(i)];
            EXPECT_EQ(object->vertices[corners[0]].x, i) << i;
            EXPECT_EQ(object->vertices[corners[1]].y, 1) << i;
            EXPECT_EQ(object->vertices[corners[2]].z, 1) << i;
        }
        const std::string info = reader.InfoText();
        EXPECT_NE(info.find("Number of facets in file: 60000\r\n" + c.warning), std::string::npos) << info;
        // Every percent once, counted on the file's offsets.
        std::vector<std::string> percents;
        for (const std::string& text : status.texts)
            if (text.rfind("Reading file... ", 0) == 0)
                percents.push_back(text);
        ASSERT_EQ(percents.size(), 101u);
        for (int p = 0; p <= 100; ++p)
            EXPECT_EQ(percents[static_cast<size_t>(p)], "Reading file... " + std::to_string(p) + "%");
    }
}

// Text facets of corners (i, 0, 0), (i, 1, 0), (i, 0, 1), as exporters lay them out.
std::string TextFacets(int from, int to)
{
    std::string text;
    char line[96];
    for (int i = from; i < to; ++i) {
        text += "  facet normal 0 0 1\n    outer loop\n";
        for (const char* corner : {"%d 0 0", "%d 1 0", "%d 0 1"}) {
            std::snprintf(line, sizeof line, corner, i);
            text += std::string("      vertex ") + line + "\n";
        }
        text += "    endloop\n  endfacet\n";
    }
    return text;
}

TEST_F(StlReaders, TextScansLongerThanTheWindowMarginLoadAsTheWholeFile)
{
    // Each insert begins some 100 KB before the first window's end and runs
    // past it, so the windowed pass cannot finish it; the load must end as
    // the same text with a short insert ends.
    const std::string before = "solid w\n" + TextFacets(0, 7600);
    ASSERT_GT(before.size(), (1u << 20) - 110000);
    ASSERT_LT(before.size(), (1u << 20) - 90000);
    const std::string after = TextFacets(7600, 8600) + "endsolid w\n";
    const std::string blanks(200000, ' ');
    const std::string crs(200000, '\r');
    const std::string bom = "\xEF\xBB\xBF";
    const auto crlf = [](std::string text) {
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
            text.replace(at, 1, "\r\n");
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string same;  // the text a whole load ends the same on
    } cases[] = {
        {"a token", before + " facet" + std::string(200000, 'x') + " " + after, before + " facetxx " + after},
        {"a run of blanks", before + blanks + after, before + " " + after},
        {"a run of CR", before + crs + after, before + "\r" + after},
        {"blanks inside a number's exponent", before + " vertex 1 2 3E" + blanks + "4 " + after,
         before + " vertex 1 2 3E 4 " + after},
        {"blanks before a missing number", before + " vertex 1 2" + blanks + "x " + after,
         before + " vertex 1 2 x " + after},
        // Shown by the windowed pass, and not again by the whole one.
        {"a bad exponent shown before", "solid w\nvertex 1 2 3Ex vertex 0 0 0 vertex 1 1 1\n" + before + blanks + after,
         "solid w\nvertex 1 2 3Ex vertex 0 0 0 vertex 1 1 1\n" + before + after},
        {"CR LF and a byte-order mark", bom + crlf(before) + blanks + crlf(after), before + after},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StlTextReader same;
        const bool sameLoaded = same.Load(WriteFile("same.stl", c.same));
        const std::string sameShown = Shown();
        StlTextReader reader;
        EXPECT_EQ(reader.Load(WriteFile("long.stl", c.text)), sameLoaded);
        EXPECT_EQ(Shown(), sameShown);
        // Compared whole, but too long to show.
        EXPECT_TRUE(DumpModel(reader.model) == DumpModel(same.model));
        // The same info but for the file's name.
        const std::string info = reader.InfoText();
        const std::string sameInfo = same.InfoText();
        EXPECT_EQ(info.substr(info.find("\r\nFormat")), sameInfo.substr(sameInfo.find("\r\nFormat")));
        if (sameLoaded) {
            EXPECT_EQ(OnlyObject(reader.model)->triangleCount, 8600 + (c.text[8] == 'v' ? 1 : 0));
        }
    }
}

}  // namespace
