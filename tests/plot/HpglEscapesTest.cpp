// Escape sequences in the command stream: PCL mode, the universal exit and
// its PJL lines, PCL parameters and payloads skipped by position, device
// control; and CO, whose comment text must never run as commands.

#include "harness/TestSupport.h"
#include "plot/HpglCommands.h"
#include "plot/HpglDispatcher.h"
#include "plot/HpglFrameCommands.h"
#include "plot/HpglTestSupport.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::OpenPageRecords;
using hpgltest::Rest;
using hpgltest::RunAll;

using Records = std::vector<std::string>;

// Bytes with NUL and 0xFF inside, which string literals cannot hold plainly.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

struct RestCase {
    std::string input;
    std::string rest;  // after one command
};

// Each input is one sequence that ends well: what follows it stays unread.
void ExpectRests(const std::vector<RestCase>& cases)
{
    for (const RestCase& c : cases) {
        auto ctx = Interpreter(c.input);
        EXPECT_TRUE(ParseCommand(*ctx)) << c.input;
        EXPECT_EQ(Rest(*ctx), c.rest) << c.input;
        EXPECT_EQ(ctx->reader.state, READER_OK) << c.input;
    }
}

// Errors are shown on the command line, not in a window; stdout is kept quiet.
class HpglEscapeErrors : public harness::ShownMessagesTest {};

TEST(HpglEscapes, ListedSequences)
{
    ExpectRests({
        {"\x1b*b5W" + Bytes({1, 0, 0xFF, 27, 'P'}) + "PA", "PA"},  // exactly five bytes, whatever they are
        {"\x1b*b0m2V;;PA", "PA"},
        {"\x1b*c3Wabc\x1b", "\x1b"},
        {"\x1b*v2WPDPA", "PA"},
        {"\x1b&b4WPD1,PA", "PA"},
        {"\x1b&a1r2C;PA", ";PA"},  // groups go on only while a number follows
        {"\x1b*t300R\x1b*r1A", "\x1b*r1A"},
        {"\x1b*rCPA", "PA"},
        {"\x1b*l1o2OPA", "PA"},
        {"\x1b*p10x20YPA", "PA"},
        // A listed sequence cut at the end of the data leaves the end unread.
        {"\x1b*b5", ""},
        {"\x1b*b", ""},
    });
}

TEST(HpglEscapes, UniversalExitAndPjlLines)
{
    ExpectRests({
        {"\x1b%-12345X@PJL JOB NAME=\"p\"\r\n@PJL ENTER LANGUAGE=HPGL2\r\n  \r\nIN;SP1;", "IN;SP1;"},
        {"\x1b%-12345x@PJL\n@PJL EOJ\n\rPA", "PA"},
        {"\x1b%-12345X@PJL EOJ\r\n", ""},
        {"\x1b%-12345X", ""},
        // Any other token is read again from where it began, whatever its length.
        {"\x1b%-12345X@ABC;PA", "@ABC;PA"},
        {"\x1b%-12345X@PJL COMMENT PD\n@ ;IN;", "@ ;IN;"},
        {"\x1b%-12345X@PJL x\r\n@PJLX PD1,1", "@PJLX PD1,1"},
        {"\x1b%-12345X@PJ\r\nPD", "@PJ\r\nPD"},
        {"\x1b%-12345XPA", "PA"},
    });
}

TEST(HpglEscapes, ManyPjlLinesAreOneSequence)
{
    std::string input = "\x1b%-12345X";
    for (int i = 0; i < 100000; ++i)
        input += "@PJL SET COPIES=1\r\n";
    input += "IN;";
    auto ctx = Interpreter(input);
    ASSERT_TRUE(ParseCommand(*ctx));
    EXPECT_EQ(Rest(*ctx), "IN;");
}

TEST(HpglEscapes, PclModeSkipsRasterDataUpToItsEnd)
{
    // Between ESC%1A and ESC%1B nothing is read as HP-GL, 0xFF bytes included.
    auto ctx = Interpreter("IN;SP1;PA0,0;\x1b%1A\x1b*r1APD9,9;" + Bytes({0xFF, 'P', 'D'}) +
                           "\x1b*rC\x1b%1BPD10,0;PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->pclMode, 0);
    EXPECT_EQ(ctx->hpgl2, 1);
    EXPECT_EQ(ctx->reader.state, READER_OK);
    EXPECT_EQ(OpenPageRecords(*ctx), (Records{"pen 1 0", "polyline 0,0 10,0 box -6 16 -6 6"}));
}

TEST(HpglEscapes, PclModeSurvivesResets)
{
    auto ctx = Interpreter("\x1b%1A");
    ASSERT_TRUE(ParseCommand(*ctx));
    ASSERT_EQ(ctx->pclMode, 1);
    // Commands at the cursor still run; none of them leaves PCL mode.
    hpgltest::SetText(*ctx, "IN;BP;DF;\x1b" "E");
    RunAll(*ctx);
    EXPECT_EQ(ctx->pclMode, 1);
    EXPECT_EQ(ctx->hpgl2, 1);
}

TEST(HpglEscapes, PageBreaksAndReset)
{
    // ESC.( breaks the page like PG; ESC E mid-drawing is IN: the pen goes up.
    auto ctx = Interpreter("IN;SP1;PA0,0;PD10,0;\x1b" "EPA20,0;PD30,0;PU;");
    RunAll(*ctx);
    EXPECT_EQ(OpenPageRecords(*ctx),
              (Records{"pen 1 0", "polyline 0,0 10,0 box -6 16 -6 6", "polyline 20,0 30,0 box 14 36 -6 6"}));
    auto pages = Interpreter("SP1;PD;PU;\x1b.(SP1;PD;PU;");
    RunAll(*pages);
    EXPECT_EQ(pages->builder.pages.Count(), 2);
    ExpectRests({
        {"\x1b.@1;2:PA", "PA"},
        {"\x1b.zPA", "PA"},
        {"\x1bZPA", "PA"},  // a two-byte sequence
    });
}

TEST(HpglEscapes, NegativeAndWrappedPayloadsSkipNothing)
{
    ExpectRests({
        {"\x1b*b-6WPU;", "PU;"},
        {"\x1b*b-100WPU;", "PU;"},
        {"\x1b*c4294967290WPU;", "PU;"},  // wraps to -6
        {"\x1b)s-5WPU;", "PU;"},
    });
    // Before, the cursor went back onto its own ESC and the parse never ended.
    auto ctx = Interpreter("IN;SP1;PA0,0;PD10,0;\x1b*b-6WPU;");
    RunAll(*ctx);
    EXPECT_EQ(Rest(*ctx), "");
    EXPECT_EQ(OpenPageRecords(*ctx), (Records{"pen 1 0", "polyline 0,0 10,0 box -6 16 -6 6"}));
}

TEST(HpglEscapes, UnlistedSequencesAreSkippedWhole)
{
    ExpectRests({
        {"\x1b&l1OPA", "PA"},
        {"\x1b(s0p12h10v0s0b3TPA", "PA"},
        {"\x1b(8UPA", "PA"},
        {"\x1b(s1.5.2hPA", ".2hPA"},  // a second '.' stops the skip
        {"\x1b&l-1.5O+2APA", "+2APA"},
        {"\x1b&lOPA", "PA"},        // a group without digits
        {"\x1b&l1;PA", ";PA"},      // any other byte stays unread
        {"\x1b&k2_PA", "_PA"},
        {"\x1b&l1\x1b" "E", "\x1b" "E"},
        {"\x1b(s0p12h", ""},        // cut at the end: nothing more to skip
        {"\x1b)s12WIN;PD500,500PA", "PA"},
        {"\x1b&p5XPD1,1PA", "PA"},  // transparent print data
        {"\x1b&l5XPA", "PA"},       // an 'X' elsewhere carries nothing
        {"\x1b*o3WPD1PA", "PA"},
        {"\x1b!p2WPDPA", "PA"},
        {"\x1b)s2w2WabPA", "PA"},
    });
}

TEST(HpglEscapes, SoftFontDataDoesNotDraw)
{
    // The glyph bytes of a soft font would be PD500,500 if they leaked.
    auto ctx = Interpreter("IN;SP1;PA0,0;PD10,0;PU;\x1b)s12WIN;PD500,500\x1b%1BPU;");
    RunAll(*ctx);
    EXPECT_EQ(OpenPageRecords(*ctx), (Records{"pen 1 0", "polyline 0,0 10,0 box -6 16 -6 6"}));
}

TEST(HpglEscapes, FFInsideAPayloadIsSkippedByPosition)
{
    auto ctx = Interpreter("IN;SP1;PA0,0;\x1b*b4W" + Bytes({1, 0xFF, 0xFF, 2}) + "PD10,0;PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->reader.state, READER_OK);
    EXPECT_EQ(OpenPageRecords(*ctx), (Records{"pen 1 0", "polyline 0,0 10,0 box -6 16 -6 6"}));
}

TEST_F(HpglEscapeErrors, PayloadsPastTheEnd)
{
    struct Case {
        std::string input;
        std::string rest;  // where the cursor stops
    };
    const std::vector<Case> cases = {
        {"\x1b*b3Wabc", "abc"},  // ending exactly at the end of the data
        {"\x1b*b2147483647Wab", "ab"},
        {"\x1b)s9WAB", "AB"},
        {"\x1b&p9XAB", "AB"},
        {"\x1b)s99999999999999999999WAB", "AB"},
    };
    for (const Case& c : cases) {
        auto ctx = Interpreter(c.input);
        EXPECT_FALSE(ParseCommand(*ctx)) << c.input;
        EXPECT_EQ(Rest(*ctx), c.rest) << c.input;
        EXPECT_EQ(ctx->reader.state, READER_ERROR) << c.input;
        EXPECT_TRUE(Logged(*ctx, "Unexpected end of file!")) << c.input;
    }
    // One byte more and the payload fits.
    auto fits = Interpreter("\x1b*b3Wabcd");
    EXPECT_TRUE(ParseCommand(*fits));
    EXPECT_EQ(Rest(*fits), "d");
}

TEST_F(HpglEscapeErrors, WrongUniversalExitStops)
{
    for (const char* input : {"\x1b%12XIN;", "\x1b%Xa", "\x1b%-12344x"}) {
        auto ctx = Interpreter(input);
        EXPECT_FALSE(ParseCommand(*ctx)) << input;
        EXPECT_EQ(ctx->reader.state, READER_ERROR) << input;
        EXPECT_TRUE(Logged(*ctx, "Unexpected command!")) << input;
    }
    EXPECT_TRUE(ErrorWasShown());
}

TEST(HpglComment, IsOneOfTheCommands)
{
    EXPECT_EQ(FindHpglCommand(HpglMnemonic('c', 'o')), HpglCommand::CO);
    EXPECT_EQ(HpglCommandName(HpglCommand::CO), "CO");
}

TEST(HpglComment, TextIsSkippedUnread)
{
    ExpectRests({
        {"CO\"move PA 4000,4000 first\";PD", ";PD"},
        {"CO\"say \"\"PA9,9;\"\" twice\";PD", ";PD"},
        {"CO \"blank first\"PD", "PD"},
        {"CO\"\"PD", "PD"},
        {"CO no quote PA9,9;PD", "PD"},
        {"CO;PD", "PD"},
        {"CO\"unterminated PA9,9", ""},
        {"COunterminated", ""},
        // An escape sequence ends an unterminated comment and is read.
        {"CO\"abc\x1b%1BPA", "\x1b%1BPA"},
        {"COabc\x1b%1BPA", "\x1b%1BPA"},
    });
}

TEST(HpglComment, CommandsInsideDoNotRun)
{
    auto ctx = Interpreter("IN;SP1;PA0,0;CO\"move PA 4000,4000 first\";CO\"scale IP 0,0,10,10 and SC 0,1,0,1\";"
                           "PD100,0;PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.scalingOn, 0);
    EXPECT_EQ(OpenPageRecords(*ctx), (Records{"pen 1 0", "polyline 0,0 100,0 box -6 106 -6 6"}));
}

}  // namespace
