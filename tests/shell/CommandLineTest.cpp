/*
 * Feeds argument lists to ParseCommandLine and compares the CommandLine that comes back with
 * tables of expected values. Its road field says what the arguments ask for: Usage with a status,
 * Print or Convert; the remaining fields are compared for the last two. Parsed results then go
 * through ApplyCommandLineSettings to see what lands in a GlobalSettings object. The last tests
 * cover the view words, the matrices they select and the usage text. Tables are walked in loops,
 * so failure messages carry the arguments or the name of the row.
 */
#include "harness/ExpectedRun.h"
#include "harness/TestSupport.h"
#include "shell/CommandLine.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The rows below name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Args = std::vector<std::string>;

using harness::DescribeArgs;

// An empty argument list asks for the usage text and is no error, hence status 0; the lists in the
// next test take the same road with status 1.
TEST(CommandLineUsage, BareCommandLineGivesStatusZero)
{
    CommandLine c = ParseCommandLine({});
    EXPECT_EQ(c.road, CommandRoad::Usage);
    EXPECT_EQ(c.usageStatus, 0);
}

TEST(CommandLineUsage, CommandLinesThatDoNotParse)
{
    // Among the rules broken here: a conversion needs an output with a known type; a window needs
    // four numbers, so 1,2,3 fails; a size needs two, so 800 alone fails, and both must be at
    // least 1 and fit an int, so 0, -640 and 99999999999 fail. A trailing comma makes an empty
    // field, which is refused and not dropped. A blank before a comma fails too, though one before
    // a number is accepted, as the conversion table shows.
    const Args cases[] = {
        {"-x", "a"},
        {"-p"},
        {"-p1"},
        {"-"},
        {"-", "a"},
        {"-P", "a"},
        {"in.bmp"},
        {"in.bmp", "out.bmp"},
        {"in.bmp", "out.bmp,bmp,800"},
        {"in.plt,hpgl,ISO", "out.bmp,bmp"},
        {"in.bmp,bmp,Front", "out.png,png"},
        {"in.bmp,tif", "out.png,png"},
        {"in.bmp,", "out.png,png"},
        {"in.bmp,,iso", "out.png,png"},
        {"in.bmp,,", "out.png,png"},
        {"in,hpgl,", "out.png,png"},
        {"in,hpgl,1,2,3", "out.png,png"},
        {"in,hpgl,1;2;3;4", "out.png,png"},
        {"in,hpgl,1 ,2,3,4", "out.png,png"},
        {"in.bmp", "out.png,jpg2"},
        {"in.bmp", "out.png,"},
        {"in.bmp", ",,"},
        {"in.bmp", "out.png,png,0,600"},
        {"in.bmp", "out.png,png,600,0"},
        {"in.bmp", "out.png,png,-640,480"},
        {"in.bmp", "out.png,png,99999999999,1"},
        {"in.bmp", "out.png,png,1,99999999999"},
        {"in.bmp", "out.png,png,800 ,600"},
        {"in.bmp", "out.png,png,pupx"},
        {"in.bmp", "out.png,png,po"},
        {"in.bmp", "out.png,png,"},
        {"-p", "m.stl,stlt,ISO"},
        {"-p", "m.x,stlt,iso,x"},
        {"-p", "m.x,"},
        {"-p", "m.x,,iso"},
        {"-p", "m.x,bmp,"},
        {"-p1", "m.x,tif"},
        {"", ""},
        {",", ","},
    };
    // EXPECT and not ASSERT, so one bad list does not stop the others from being tried.
    for (const Args& args : cases) {
        CommandLine c = ParseCommandLine(args);
        EXPECT_EQ(c.road, CommandRoad::Usage) << DescribeArgs(args);
        EXPECT_EQ(c.usageStatus, 1) << DescribeArgs(args);
    }
}

// What a parsed command line must hold; the defaults are those of no option.
struct Expected {
    // Rows for conversions leave the road out; print rows have to set it.
    CommandRoad road = CommandRoad::Convert;
    std::string inputPath;
    // 0 stands for an argument that names no type, as in.bmp does, and is not a parse error on the
    // input side. The output side of a conversion has to name one.
    FileType inputType = 0;
    std::string outputPath;
    FileType outputType = 0;
    ViewKeyword view = VIEW_NONE;
    bool windowGiven = false;
    // Position first, then extent, in the order the four numbers have on the command line. The
    // extent may be negative: 1,1,-0.5,-0.5 is kept as written.
    double x = 0, y = 0, w = 0, h = 0;
    int rotation = 0;
    bool oneToOne = false;
    bool pos = false;
    bool pupd = false;
    bool sizeGiven = false;
    // These stay at 640 by 480 when no size is given, so sizeGiven is what tells a default from a
    // size that was typed.
    int width = 640, height = 480;
    int valueA = 0, valueB = 0;
};

// Both members are plain data, which lets the tables below write a row as a braced argument list
// followed by designated initializers.
struct Row {
    Args args;
    Expected expected;
};

// A NaN compares unequal even to itself, so EXPECT_EQ would fail on a correctly parsed nan; it is
// tested by kind instead. Infinities compare equal to themselves and take the exact branch, as do
// ordinary numbers.
void ExpectSameDouble(double actual, double expected, const std::string& where)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << where;
    else
        EXPECT_EQ(actual, expected) << where;
}

// Parses the row's arguments once and compares the result field by field, so a row also proves
// that the fields it does not name kept their defaults.
void Check(const Row& row)
{
    const std::string where = DescribeArgs(row.args);
    const Expected& e = row.expected;
    CommandLine c = ParseCommandLine(row.args);
    // A wrong road makes the other fields meaningless, so ASSERT leaves Check here. It ends this
    // call only; the caller's loop goes on to its next row.
    ASSERT_EQ(c.road, e.road) << where;
    EXPECT_EQ(c.inputPath, e.inputPath) << where;
    EXPECT_EQ(c.inputType, e.inputType) << where;
    EXPECT_EQ(c.outputPath, e.outputPath) << where;
    EXPECT_EQ(c.outputType, e.outputType) << where;
    EXPECT_EQ(c.view, e.view) << where;
    EXPECT_EQ(c.windowGiven, e.windowGiven) << where;
    ExpectSameDouble(c.windowX, e.x, where);
    ExpectSameDouble(c.windowY, e.y, where);
    ExpectSameDouble(c.windowW, e.w, where);
    ExpectSameDouble(c.windowH, e.h, where);
    EXPECT_EQ(c.rotation, e.rotation) << where;
    EXPECT_EQ(c.printOneToOne, e.oneToOne) << where;
    EXPECT_EQ(c.shiftToPositive, e.pos) << where;
    EXPECT_EQ(c.plainPenUpDown, e.pupd) << where;
    EXPECT_EQ(c.sizeGiven, e.sizeGiven) << where;
    EXPECT_EQ(c.outputWidth, e.width) << where;
    EXPECT_EQ(c.outputHeight, e.height) << where;
    EXPECT_EQ(c.hpglValueA, e.valueA) << where;
    EXPECT_EQ(c.hpglValueB, e.valueB) << where;
}

TEST(CommandLinePrint, Options)
{
    const CommandRoad P = CommandRoad::Print;
    // The option is recognised by its first two characters, and of what follows only a leading 1
    // counts: -p1x prints one to one, while -px and -pfoo act like -p. Arguments after the file
    // are not read, so "x,y" does no harm. An empty path parses too.
    const Row rows[] = {
        {{"-p", "d.plt"}, {.road = P, .inputPath = "d.plt"}},
        {{"-p1", "d.plt"}, {.road = P, .inputPath = "d.plt", .oneToOne = true}},
        {{"-px", "d.plt"}, {.road = P, .inputPath = "d.plt"}},
        {{"-pfoo", "d.plt"}, {.road = P, .inputPath = "d.plt"}},
        {{"-p1x", "d.x,hpgl"}, {.road = P, .inputPath = "d.x", .inputType = 15, .oneToOne = true}},
        {{"-p", "m.x,stlt,front"}, {.road = P, .inputPath = "m.x", .inputType = 34, .view = VIEW_FRONT}},
        {{"-p", "m.stl,STL(binary),rear"}, {.road = P, .inputPath = "m.stl", .inputType = 33, .view = VIEW_REAR}},
        // The parser keeps the word; printing a DXF model ignores it.
        {{"-p", "model.dxf,dxf,iso"}, {.road = P, .inputPath = "model.dxf", .inputType = 37, .view = VIEW_ISO}},
        {{"-p", "d.plt,hpgl", "more", "x,y"}, {.road = P, .inputPath = "d.plt", .inputType = 15}},
        {{"-p", ""}, {.road = P, .inputPath = ""}},
    };
    for (const Row& row : rows)
        Check(row);
}

TEST(CommandLineConvert, FormatsOptionsAndWindows)
{
    // Designated initializers take these for the row that types nan, inf and -inf as window
    // numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Type names match in either case, but options are matched by their beginning: pupdx counts as
    // pupd and position as pos. One option is read, so pos,pupd sets pos alone and 800,600,pos
    // sets the size alone. Numbers may have leading blanks or a plus sign, and text after the
    // height is dropped: " +600x" gives 600. In a window, 0x1p3 is 1 times 2 to the power 3, or 8.
    // A rotation of 45 leaves 0, while 90, 180 and 270 are kept; out-of-range values after it are
    // clamped to INT_MAX and INT_MIN.
    const Row rows[] = {
        {{"in.bmp,bmp", "out.png,png"}, {.inputPath = "in.bmp", .inputType = 17, .outputPath = "out.png", .outputType = 22}},
        {{"in.bmp", "out.bmp,bmp"}, {.inputPath = "in.bmp", .outputPath = "out.bmp", .outputType = 17}},
        {{"in.x,Jpeg", "o.x,PNG"}, {.inputPath = "in.x", .inputType = 20, .outputPath = "o.x", .outputType = 22}},
        {{"m.x,stl(binary)", "o.wrl,vrml 2.0"},
         {.inputPath = "m.x", .inputType = 33, .outputPath = "o.wrl", .outputType = 40}},
        {{"d.x,hp-gl", "o.x,hp-gl/2,pupd"},
         {.inputPath = "d.x", .inputType = 15, .outputPath = "o.x", .outputType = 16, .pupd = true}},
        {{"d.x,hpgl", "o.x,hpgl,pupdx"},
         {.inputPath = "d.x", .inputType = 15, .outputPath = "o.x", .outputType = 15, .pupd = true}},
        {{"d.x,hpgl", "o.x,hpgl,position"},
         {.inputPath = "d.x", .inputType = 15, .outputPath = "o.x", .outputType = 15, .pos = true}},
        {{"d.x,hpgl", "o.x,hpgl,pos,pupd"},
         {.inputPath = "d.x", .inputType = 15, .outputPath = "o.x", .outputType = 15, .pos = true}},
        {{"in.bmp", "out.bmp,bmp,800,600,pos"},
         {.inputPath = "in.bmp", .outputPath = "out.bmp", .outputType = 17, .sizeGiven = true, .width = 800, .height = 600}},
        {{"in,bmp", "out,bmp, 800, +600x"},
         {.inputPath = "in", .inputType = 17, .outputPath = "out", .outputType = 17, .sizeGiven = true, .width = 800, .height = 600}},
        {{"in,bmp", "out,bmp,2147483647,1"},
         {.inputPath = "in", .inputType = 17, .outputPath = "out", .outputType = 17, .sizeGiven = true, .width = INT_MAX, .height = 1}},
        // Window words
        {{"d.x,hpgl,0,0,0.5,0.5,45", "o.x,hpgl,position"},
         {.inputPath = "d.x", .inputType = 15, .outputPath = "o.x", .outputType = 15, .windowGiven = true, .w = 0.5, .h = 0.5, .pos = true}},
        {{"d,hpgl,0,0,0.5,0.5", "o.pdf,pdf"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o.pdf", .outputType = 11, .windowGiven = true, .w = 0.5, .h = 0.5}},
        {{"d,hpgl,1,1,-0.5,-0.5", "o,pdf"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 11, .windowGiven = true, .x = 1, .y = 1, .w = -0.5, .h = -0.5}},
        {{"d,hpgl,0,0,1,1,90,7,-3", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .w = 1, .h = 1, .rotation = 90, .valueA = 7, .valueB = -3}},
        {{"d,hpgl,0,0,1,1,180", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .w = 1, .h = 1, .rotation = 180}},
        {{"d,hpgl,0,0,1,1,270,5", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .w = 1, .h = 1, .rotation = 270, .valueA = 5}},
        // An unread rotation leaves the rest unread too.
        {{"d,hpgl,0,0,1,1,x,5,6", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .w = 1, .h = 1}},
        {{"d,hpgl,0,0,1,1,99999999999", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .w = 1, .h = 1}},
        {{"d,hpgl,0,0,1,1,90,99999999999,-99999999999", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .w = 1, .h = 1, .rotation = 90, .valueA = INT_MAX, .valueB = INT_MIN}},
        {{"d,hpgl,nan,inf,-inf,1e308", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .x = nan, .y = inf, .w = -inf, .h = 1e308}},
        {{"d,hpgl,0x1p3, 0.25,1e-1,1", "o,hpgl"},
         {.inputPath = "d", .inputType = 15, .outputPath = "o", .outputType = 15, .windowGiven = true, .x = 8, .y = 0.25, .w = 0.1, .h = 1}},
        // View words: exact case only; no effect on 2D input, but read.
        {{"model.stl,stlt,front", "out.png,png"},
         {.inputPath = "model.stl", .inputType = 34, .outputPath = "out.png", .outputType = 22, .view = VIEW_FRONT}},
        {{"m,obj,bottom", "o,png"}, {.inputPath = "m", .inputType = 32, .outputPath = "o", .outputType = 22, .view = VIEW_BOTTOM}},
        {{"in,bmp,iso", "o,png"}, {.inputPath = "in", .inputType = 17, .outputPath = "o", .outputType = 22, .view = VIEW_ISO}},
        // Extra arguments are ignored.
        {{"i,bmp", "o,png,pupd", "x", "-p"}, {.inputPath = "i", .inputType = 17, .outputPath = "o", .outputType = 22, .pupd = true}},
        // Refused pairs still parse; the conversion table judges them later.
        {{"m.dxf,dxf", "o.stl,stlt"}, {.inputPath = "m.dxf", .inputType = 37, .outputPath = "o.stl", .outputType = 34}},
        {{"d.plt,hpgl2", "o.plt,hpgl"}, {.inputPath = "d.plt", .inputType = 16, .outputPath = "o.plt", .outputType = 15}},
    };
    for (const Row& row : rows)
        Check(row);
}

TEST(CommandLineConvert, HugeAndHighByteArgumentsDoNotParseAsFormats)
{
    // 102400 letters without a comma, so the whole string is one path field.
    std::string big(100 * 1024, 'a');
    std::string high;
    // The counter is an int because an 8-bit one could not pass 0xFF and the loop would not end.
    // The string gets 128 bytes, none of them a comma, so it cannot split a field.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    // A single argument fails for want of an output, and the pairs after it fail because the
    // output names no known type or the input's third field is neither a view word nor a window.
    EXPECT_EQ(ParseCommandLine({big}).road, CommandRoad::Usage);
    EXPECT_EQ(ParseCommandLine({big, big}).road, CommandRoad::Usage);
    EXPECT_EQ(ParseCommandLine({high, high}).road, CommandRoad::Usage);
    EXPECT_EQ(ParseCommandLine({"i,bmp", "o," + high}).road, CommandRoad::Usage);
    EXPECT_EQ(ParseCommandLine({"i,bmp," + high, "o,png"}).road, CommandRoad::Usage);
    CommandLine c = ParseCommandLine({big + high + ",bmp", "o" + high + ",png," + big});
    EXPECT_EQ(c.road, CommandRoad::Usage);  // the option is no size
    // The same arguments without the option parse, which shows that neither the length nor the
    // high bytes of the paths caused the refusal above. Both paths must come back byte for byte.
    c = ParseCommandLine({big + high + ",bmp", "o" + high + ",png"});
    ASSERT_EQ(c.road, CommandRoad::Convert);
    EXPECT_EQ(c.inputPath, big + high);
    EXPECT_EQ(c.outputPath, "o" + high);
}

TEST(CommandLineSettings, WrittenOnlyOffTheUsageRoad)
{
    GlobalSettings s;
    // -p1 without a file takes the usage road, so the settings must keep their defaults even
    // though the option itself was recognised.
    ApplyCommandLineSettings(ParseCommandLine({"-p1"}), s);
    EXPECT_EQ(s.commandLineMode, 0);
    EXPECT_EQ(s.printFitToPage, 1);

    // One to one is stored as its opposite: printFitToPage drops from 1 to 0.
    ApplyCommandLineSettings(ParseCommandLine({"-p1", "d.plt"}), s);
    EXPECT_EQ(s.commandLineMode, 1);
    EXPECT_EQ(s.printFitToPage, 0);

    // Starts from defaults again, so the 0 that -p1 left in printFitToPage cannot carry over into
    // this case.
    s = GlobalSettings();
    ApplyCommandLineSettings(ParseCommandLine({"d,hpgl,0,0,1,1,90,3,4", "o,bmp,800,600"}), s);
    EXPECT_EQ(s.commandLineMode, 1);
    EXPECT_EQ(s.printFitToPage, 1);
    EXPECT_EQ(s.outputWidth, 800);
    EXPECT_EQ(s.outputHeight, 600);
    EXPECT_EQ(s.hpglValueA, 3);
    EXPECT_EQ(s.hpglValueB, 4);
    EXPECT_EQ(s.shiftToPositive, 0);
    EXPECT_EQ(s.plainPenUpDown, 0);

    // Fresh settings once more; otherwise the 800 by 600 of the case before could hide a missing
    // default.
    s = GlobalSettings();
    ApplyCommandLineSettings(ParseCommandLine({"d,hpgl", "o,hpgl,pos"}), s);
    EXPECT_EQ(s.shiftToPositive, 1);
    EXPECT_EQ(s.outputWidth, 640);
    EXPECT_EQ(s.outputHeight, 480);
    ApplyCommandLineSettings(ParseCommandLine({"d,hpgl", "o,hpgl,pupd"}), s);
    EXPECT_EQ(s.plainPenUpDown, 1);
}

TEST(CommandLineViews, WordsAreExact)
{
    // Whole words in lower case are the rule, unlike the type names: "iso " and "isometric" give
    // VIEW_NONE although both begin with iso.
    const std::pair<const char*, ViewKeyword> words[] = {
        {"iso", VIEW_ISO},   {"left", VIEW_LEFT},     {"right", VIEW_RIGHT}, {"top", VIEW_TOP},
        {"bottom", VIEW_BOTTOM}, {"front", VIEW_FRONT}, {"rear", VIEW_REAR},
        {"ISO", VIEW_NONE},  {"Front", VIEW_NONE},    {"iso ", VIEW_NONE},   {"", VIEW_NONE},
        {"isometric", VIEW_NONE}, {"back", VIEW_NONE},
    };
    for (const auto& [word, view] : words)
        EXPECT_EQ(ParseViewWord(word), view) << word;
}

// Flattens the matrix with the translation t first and then the X, Y and Z vectors, the order of
// the constructor arguments in IsoIsTheStoredMatrix. Taking the array by reference makes a table
// of another length a compile error.
void ExpectMatrix(const Matrix3x4& m, const double (&expected)[12], const char* name)
{
    const double actual[12] = {m.t.x, m.t.y, m.t.z, m.X.x, m.X.y, m.X.z, m.Y.x, m.Y.y, m.Y.z, m.Z.x, m.Z.y, m.Z.z};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(actual[i], expected[i]) << name << " element " << i;
}

TEST(CommandLineViews, OrientationsOfTheSevenWords)
{
    struct ViewRow {
        ViewKeyword view;
        const char* name;
        double m[12];
    };
    // Each row is a translation of zero followed by three unit vectors. For iso, X squares to
    // about 0.5 + 0.1667 + 0.3333 = 1. The comparison is exact, so the decimals must stay as
    // written; a value computed from a square root would differ in its last digits. No view word
    // gives the same matrix as front.
    const ViewRow rows[] = {
        {VIEW_LEFT, "left", {0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {VIEW_RIGHT, "right", {0, 0, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0}},
        {VIEW_TOP, "top", {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {VIEW_BOTTOM, "bottom", {0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {VIEW_FRONT, "front", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {VIEW_REAR, "rear", {0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {VIEW_ISO, "iso", {0, 0, 0, 0.7071067811865, -0.4082482904638, 0.5773502691896, 0, 0.8164965809277,
                           0.5773502691896, -0.7071067811865, -0.4082482904638, 0.5773502691896}},
        {VIEW_NONE, "none", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    for (const ViewRow& row : rows)
        ExpectMatrix(ViewMatrixFor(row.view), row.m, row.name);
}

TEST(CommandLineViews, IsoIsTheStoredMatrix)
{
    // The twelve distinct values show that the matrix is looked up at the time of the call and
    // that no element is swapped. The scope object needs a name to live until the check; a
    // temporary would be destroyed at the end of its own statement.
    const harness::SettingScope<Matrix3x4> iso(&GlobalSettings::isoViewMatrix,
                                               Matrix3x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
    const double changed[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ExpectMatrix(ViewMatrixFor(VIEW_ISO), changed, "iso");
}

TEST(CommandLineUsageText, ShapeOfTheText)
{
    std::string_view text = UsageText();
    // 40 is the length of the expected heading, its three line breaks included.
    EXPECT_EQ(text.substr(0, 40), "\nVantoric V3.20 (www.vantoric.example)\n\n");
    EXPECT_EQ(text.back(), '\n');
    // Lines end in a bare line feed, and the absence of percent signs means the text holds nothing
    // that printf would take for a conversion.
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_EQ(text.find('%'), std::string_view::npos);
    // These words are matched letter for letter, so changing their spelling in the usage text
    // breaks the test.
    EXPECT_NE(text.find("PC Paintbrash"), std::string_view::npos);
    EXPECT_NE(text.find("convertion"), std::string_view::npos);
}

}  // namespace
