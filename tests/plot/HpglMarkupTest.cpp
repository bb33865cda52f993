// Markup carried in WD and MG texts: hidden and visible forms, plain texts in
// the info text, nesting, and texts cut short by the end of the data.

#include "plot/HpglDispatcher.h"
#include "plot/HpglMarkup.h"
#include "plot/HpglTestSupport.h"

#include "harness/TestSupport.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hpgltest;

// "(none)" for an empty list, else its records; a list of PLOT_END alone is "".
std::string ListText(const DynArray<int>& list)
{
    return list.Count() == 0 ? "(none)" : Join(Records(list));
}

struct Parsed {
    std::unique_ptr<TestContext> ctx;
    std::string drawing;
    std::string markup;
    std::string info;  // as logged, CR LF kept
    std::string shown;
};

// Runs every command, then closes the page as the end of a parse does.
Parsed RunText(const std::string& bytes)
{
    Parsed p;
    testing::internal::CaptureStdout();
    p.ctx = Interpreter(bytes);
    RunAll(*p.ctx);
    p.ctx->builder.ClosePage();
    p.shown = testing::internal::GetCapturedStdout();
    p.drawing = ListText(p.ctx->builder.currentPage->words);
    p.markup = ListText(p.ctx->builder.currentPage->markup);
    if (const char* info = p.ctx->reader.InfoText())
        p.info = info;
    return p;
}

class HpglMarkup : public harness::CommandLineModeTest {};

const std::string LINE09 = "SP1;PA0,0;PD9,0;PU;";
const std::string DRAWING09 = "pen 1 0\npolyline 0,0 9,0 box -6 15 -6 6";
const std::string MARKUP55 = "pen 1 0\npolyline 0,0 5,5 box -6 11 -6 11";
const std::string MARKUP55_HPGL2 = "pen 1 3500\npolyline 0,0 5,5 box -7 12 -7 12";

struct MarkupCase {
    std::string name;
    std::string input;
    std::string drawing;
    std::string markup;
    std::vector<std::string> infoHas = {};
};

TEST_F(HpglMarkup, Table)
{
    const std::vector<MarkupCase> cases = {
        {"plain WD: the text, its ETX and CR LF", "WDhello\x03" + LINE09, DRAWING09, "(none)", {"hello\x03\r\n"}},
        {"plain WD with another terminator", "DT#;WDab#" + LINE09, DRAWING09, "(none)", {"ab#\r\n"}},
        {"empty WD text", "WD\x03" + LINE09, DRAWING09, "(none)", {"\x03\r\n"}},
        {"hidden markup", LINE09 + "WD Vantoric markup SP1;PA0,0;PD5,5;\x03", DRAWING09, MARKUP55},
        {"markup from its own defaults: no pen, frame or mode leaks in",
         "SP2;PA100,100;SC0,1,0,1;PR;WD Vantoric markup PD5,5;\x03", "pen 2 0", "polyline 0,0 5,5 box 0 5 0 5"},
        {"the second markup replaces the first",
         "WD Vantoric markup SP1;PA0,0;PD5,5;\x03WD Vantoric markup SP2;PA1,1;PD2,2;\x03" + LINE09, DRAWING09,
         "pen 2 0\npolyline 1,1 2,2 box -5 8 -5 8"},
        {"markup ending in PG: its last page is empty", LINE09 + "WD Vantoric markup SP1;PA0,0;PD5,5;PG;\x03",
         DRAWING09, ""},
        {"hidden MG markup", LINE09 + "MG\" Vantoric markup BP;SP1;PA0,0;PD5,5;\"", DRAWING09, MARKUP55_HPGL2},
        {"MG keeps doubled quotes in the info text", "MG\"say \"\"hi\"\" now\"" + LINE09, DRAWING09, "(none)",
         {"say \"\"hi\"\" now\"\r\n"}},
        {"MG without a quote takes nothing", "MG" + LINE09, DRAWING09, "(none)"},
        {"a marker nested twice: the inner markup is dropped, the commands after it count",
         "DT#;" + LINE09 + "WD Vantoric markup SP1;PA0,0;PD5,5;DT$;WD Vantoric markup SP2;PA1,1;PD2,2;$PD7,7;#",
         DRAWING09, "pen 1 0\npolyline 0,0 5,5 7,7 box -6 13 -6 13"},
        {"visible WD form: the visible commands go to the markup only",
         LINE09 + "WD Vantoric markup BP;IN;\x03;DT;WDMarkup start\x03SP1;PA0,0;PD5,5;;DT;WDMarkup end\x03" +
             "PA3,3;PD4,4;PU;",
         DRAWING09 + "\npolyline 3,3 4,4 box -3 10 -3 10", MARKUP55_HPGL2},
        {"visible MG form", LINE09 + "MG\" Vantoric markup BP;IN;\";MG\"Markup start\"SP1;PA0,0;PD5,5;;MG\"Markup end\"" +
                                "PA3,3;PD4,4;PU;",
         DRAWING09 + "\npolyline 3,3 4,4 box -3 10 -3 10", MARKUP55_HPGL2},
        {"a terminator inside the marker: a plain text", "DT ;WD Vantoric markup " + LINE09, DRAWING09, "(none)",
         {" \r\n"}},
    };
    for (const MarkupCase& c : cases) {
        const Parsed p = RunText(c.input);
        EXPECT_EQ(p.drawing, c.drawing) << c.name;
        EXPECT_EQ(p.markup, c.markup) << c.name;
        for (const std::string& text : c.infoHas)
            EXPECT_NE(p.info.find(text), std::string::npos) << c.name << ": no " << text;
        EXPECT_EQ(p.info.find("Vantoric"), std::string::npos) << c.name;
        EXPECT_EQ(p.shown, "") << c.name;
        EXPECT_EQ(p.ctx->reader.state, READER_OK) << c.name;
    }
}

TEST_F(HpglMarkup, NestedErrorsAreShownAndItsPageKept)
{
    // The nested reader's terminator is ETX, so the stored label runs into the end
    // of its copy (a drawn one there only warns).
    const Parsed p = RunText("DT#;" + LINE09 + "WD Vantoric markup SP1;PA0,0;PD5,5;BLabc#PA3,3;PD4,4;");
    EXPECT_EQ(p.shown, "Unexpected end of file!\n");
    EXPECT_TRUE(ErrorWasShown());
    EXPECT_EQ(p.markup, MARKUP55);
    EXPECT_EQ(p.drawing, DRAWING09 + "\npolyline 3,3 4,4 box -3 10 -3 10");
    // The nested reader's report went with its info text.
    EXPECT_EQ(p.info.find("Unexpected end of file!"), std::string::npos);
    EXPECT_EQ(p.ctx->reader.state, READER_OK);
}

TEST_F(HpglMarkup, DeepNestingCostsOneNestedParse)
{
    // A few levels show the count; many would overflow the stack without the rule.
    for (const int levels : {3, 100, 50000}) {
        std::string deep = "IN;SP1;PA0,0;PD10,0;PU;";
        for (int i = 0; i < levels; ++i)
            deep += "WD Vantoric markup ";
        deep += "SP1;PA0,0;PD5,5;\x03";
        const Parsed p = RunText(deep);
        EXPECT_EQ(p.drawing, "pen 1 0\npolyline 0,0 10,0 box -6 16 -6 6") << levels;
        EXPECT_EQ(p.markup, "") << levels;
        EXPECT_EQ(p.ctx->markup.nestedParses, 1) << levels;
        EXPECT_LE(p.ctx->markup.bytesCopied, static_cast<int64_t>(deep.size())) << levels;
        EXPECT_EQ(Rest(*p.ctx), "") << levels;
    }
}

// A visible form cut short: the outer reader stops at the end of the data,
// never past it, and what the markup got is parsed.
struct CutCase {
    std::string name;
    std::string input;
    std::string markup;
    std::string rest;  // after the first WD or MG
};

TEST_F(HpglMarkup, CutVisibleForms)
{
    const std::string wd = "WD Vantoric markup BP;IN;\x03";
    const std::string mg = "MG\" Vantoric markup BP;IN;\"";
    const std::vector<CutCase> cases = {
        // The label ends at the last byte: not the visible form, the label is read as commands.
        {"WD cut after the start label", wd + ";DT;WDMarkup start", "", ";DT;WDMarkup start"},
        {"WD cut after the start label's terminator", wd + ";DT;WDMarkup start\x03", "", ""},
        {"WD cut inside the visible commands", wd + ";DT;WDMarkup start\x03SP1;PA0,0;PD5,5", MARKUP55_HPGL2, ""},
        // A 0xFF inside the data ends the text; it is never skipped.
        {"WD start label followed by 0xFF", wd + ";DT;WDMarkup start\xFFSP1;", "", "\xFFSP1;"},
        {"MG cut after MG_START", mg + ";MG\"Markup start", "", ";MG\"Markup start"},
        {"MG cut after the start label's quote", mg + ";MG\"Markup start\"", "", ""},
        {"MG_START followed by 0xFF", mg + ";MG\"Markup start\xFF\"SP1;", "", "\xFF\"SP1;"},
        {"MG cut inside the visible commands", mg + ";MG\"Markup start\"SP1;PA0,0;PD5,5", MARKUP55_HPGL2, ""},
        // MG_END as the last bytes is not matched: the scan ends at the end of the data.
        {"MG_END at the very end", mg + ";MG\"Markup start\"SP1;PA0,0;PD5,5;;MG\"Markup end\"", MARKUP55_HPGL2,
         ""},
        {"MG_END with one byte after it", mg + ";MG\"Markup start\"SP1;PA0,0;PD5,5;;MG\"Markup end\";",
         MARKUP55_HPGL2, ";"},
        // Unterminated texts give an ESC back to the dispatcher.
        {"markup WD ended by an ESC", "WD Vantoric markup SP1;PA0,0;PD5,5;\x1b%0BPU;", MARKUP55, "\x1b%0BPU;"},
        {"plain WD ended by an ESC", "WDab\x1b" "E", "(none)", "\x1b" "E"},
        {"markup WD ended by the end of the data", "WD Vantoric markup SP1;PA0,0;PD5,5", MARKUP55, ""},
        {"markup MG ended by the end of the data", "MG\" Vantoric markup SP1;PA0,0;PD5,5", MARKUP55, ""},
    };
    for (const CutCase& c : cases) {
        testing::internal::CaptureStdout();
        auto ctx = Interpreter(c.input);
        ASSERT_TRUE(ParseCommand(*ctx)) << c.name;
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Rest(*ctx), c.rest) << c.name;
        EXPECT_LE(ctx->cursor, ctx->input.buffer.get() + ctx->input.length) << c.name;
        EXPECT_EQ(ListText(ctx->builder.currentPage->markup), c.markup) << c.name;
        EXPECT_EQ(shown, "") << c.name;
    }
}

}  // namespace
