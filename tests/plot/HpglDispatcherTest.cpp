// Finding and running commands: mnemonic folding, skipping, the bytes that
// text-carrying commands consume, escape sequences and Entrust trailers.

#include "harness/TestSupport.h"
#include "plot/HpglTestSupport.h"
#include "plot/HpglCommands.h"
#include "plot/HpglDispatcher.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Rest;
using hpgltest::RunAll;

// Held in upper case only: the tests below derive the lower and mixed spellings themselves, so a
// new command needs one entry here, one in ACTIVE and a new count in AllSeventyOneInBothCases.
const std::vector<std::string> ALL_MNEMONICS = {
    "AA", "AC", "AD", "AF", "AR", "AT", "BL", "BP", "CA", "CI", "CM", "CP", "CS", "CT", "DF", "DI", "DL", "DR",
    "DT", "DV", "EA", "EP", "ER", "ES", "EW", "FP", "FT", "IN", "IP", "IR", "IW", "LB", "LO", "LT", "MC", "MG",
    "NP", "PA", "PB", "PC", "PD", "PE", "PG", "PM", "PR", "PT", "PU", "PW", "RA", "RF", "RO", "RR", "RT", "SA",
    "SC", "SD", "SI", "SL", "SM", "SP", "SR", "SS", "TL", "UC", "UF", "UL", "WD", "WG", "WU", "XT", "YT",
};

// The commands that run now or consume their own bytes; the rest are skipped.
// Every command but CO has a handler of its own; unknown mnemonics are skipped.
const std::vector<std::string> ACTIVE = {
    "AA", "AC", "AD", "AF", "AR", "AT", "BL", "BP", "CA", "CI", "CM", "CP", "CS", "CT", "DF", "DI", "DL", "DR",
    "DT", "DV", "EA", "EP", "ER", "ES", "EW", "FP", "FT", "IN", "IP", "IR", "IW", "LB", "LO", "LT", "MC", "MG",
    "NP", "PA", "PB", "PC", "PD", "PE", "PG", "PM", "PR", "PT", "PU", "PW", "RA", "RF", "RO", "RR", "RT", "SA",
    "SC", "SD", "SI", "SL", "SM", "SP", "SR", "SS", "TL", "UC", "UF", "UL", "WD", "WG", "WU", "XT", "YT"};

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a signed char of 128 or more would give.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Converts through uint8_t so that a byte of 128 or more is not sign-extended on its way into
// HpglMnemonic. The index is not checked, so callers pass at least two characters.
uint8_t Byte(const std::string& s, int i)
{
    return static_cast<uint8_t>(s[i]);
}

TEST(HpglDispatcherMnemonics, AllSeventyOneInBothCases)
{
    // Pins the table's size, since a dropped entry would otherwise just shorten the loop and go
    // unnoticed.
    ASSERT_EQ(ALL_MNEMONICS.size(), 71u);
    for (const std::string& m : ALL_MNEMONICS) {
        const HpglCommand command = FindHpglCommand(HpglMnemonic(Byte(m, 0), Byte(m, 1)));
        ASSERT_NE(command, HpglCommand::Unknown) << m;
        EXPECT_EQ(HpglCommandName(command), m);
        const std::string lower = Lower(m);
        EXPECT_EQ(FindHpglCommand(HpglMnemonic(Byte(lower, 0), Byte(lower, 1))), command) << lower;
        // Upper then lower case, such as "Pa": each letter has to fold on its own, not the pair as
        // a whole.
        EXPECT_EQ(FindHpglCommand(HpglMnemonic(Byte(m, 0), Byte(lower, 1))), command) << m;
    }
    for (const char* other : {"LA", "PS", "QL", "ZZ", "P ", "P;"})
        EXPECT_EQ(FindHpglCommand(HpglMnemonic(Byte(other, 0), Byte(other, 1))), HpglCommand::Unknown) << other;
    // A second byte of 128 or more matches nothing, even one that folds onto a letter.
    EXPECT_EQ(FindHpglCommand(HpglMnemonic('P', 0xC1)), HpglCommand::Unknown);
    // 0xC1 and 0xE1 are 'A' (0x41) and 'a' (0x61) plus 0x80, so a lookup that dropped the top bit
    // would wrongly find PA for both.
    EXPECT_EQ(FindHpglCommand(HpglMnemonic('P', 0xE1)), HpglCommand::Unknown);
}

TEST(HpglDispatcherMnemonics, SkippedCommandsStopBeforeTheNext)
{
    std::vector<std::string> skipped = {"QL", "ZZ", "KY"};
    // A mnemonic taken out of ACTIVE joins the unknown ones here without further edits.
    for (const std::string& m : ALL_MNEMONICS)
        if (std::find(ACTIVE.begin(), ACTIVE.end(), m) == ACTIVE.end())
            skipped.push_back(m);
    for (const std::string& m : skipped) {
        for (const std::string& spelled : {m, Lower(m)}) {
            // Two ways for parameters to end. Here the ';' belongs to the skipped command and is
            // consumed; in the second input the letter P ends them and must stay unread, or PA
            // would be lost.
            auto ctx = Interpreter(spelled + "1,2.5 -3;PA5,5;");
            ASSERT_TRUE(ParseCommand(*ctx)) << spelled;
            EXPECT_EQ(Rest(*ctx), "PA5,5;") << spelled;
            auto other = Interpreter(spelled + "1,2PA5,5;");
            ASSERT_TRUE(ParseCommand(*other)) << spelled;
            EXPECT_EQ(Rest(*other), "PA5,5;") << spelled;
        }
    }
}

TEST(HpglDispatcherMnemonics, EscapeAsSecondLetterIsGivenBack)
{
    // The first call drops the lone O but leaves the ESC unread. The second call can then take the
    // whole sequence as an escape, which the hpgl2 flag proves.
    auto ctx = Interpreter("O\x1b%0BIN;");
    ASSERT_TRUE(ParseCommand(*ctx));
    EXPECT_EQ(Rest(*ctx), "\x1b%0BIN;");
    ASSERT_TRUE(ParseCommand(*ctx));
    EXPECT_EQ(ctx->hpgl2, 1);
}

struct RestCase {
    std::string input;
    std::string rest;  // after one command
};

TEST(HpglDispatcherTextCommands, BytesTheyConsume)
{
    // Literals are split after some hex escapes because "\x1bE" would be read as one longer hex
    // number. In the PE case, 0xBB less its top bit is 0x3B, the code of ';'.
    const std::vector<RestCase> cases = {
        {"LBab;PA1,1;\x03PA", "PA"},
        {"BLtext\x03SP1;", "SP1;"},
        {"LB\x03PA", "PA"},
        {"WDab;PA\x03PA", "PA"},
        {"WDab\x1b" "E", "\x1b" "E"},  // an ESC ends the text and stays
        {"WDab", ""},
        {"MG\"a\"\"b;PA\"PA", "PA"},
        {"MG\"\"PA", "PA"},
        {"MGPA", "PA"},                // no quote: nothing is taken
        {"MG \"x\"PA", " \"x\"PA"},    // the string must follow at once
        {"PE<=ab\xBBPA", "PA"},        // ';' counted by its low seven bits
        {"PE:1<=ab;PA", "PA"},
        {"PE<=ab", ""},
        {"SM*PA", "PA"},
        {"SM;PA", "PA"},
        {"SM", ""},
        {"DT#PA", "PA"},
        {"DT;PA", "PA"},
    };
    for (const RestCase& c : cases) {
        auto ctx = Interpreter(c.input);
        // True is expected even where the data ends inside the command, as in "WDab" or "SM":
        // running out of bytes there does not count as a failed command.
        EXPECT_TRUE(ParseCommand(*ctx)) << c.input;
        EXPECT_EQ(Rest(*ctx), c.rest) << c.input;
        EXPECT_EQ(ctx->labels.symbolChar, c.input == "SM*PA" ? '*' : 0) << c.input;
    }
}

TEST(HpglDispatcherTextCommands, LabelTerminatorAndLabelBuffer)
{
    // With '#' as terminator, ETX is ordinary text: it lands in the buffer between "ab" and "c",
    // and the label ends only at '#'. The final PA1,1 shows that reading resumes right behind it.
    auto ctx = Interpreter("DT#;LBab\x03" "c#PA1,1;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->labels.labelTerminator, '#');
    EXPECT_STREQ(ctx->labels.labelBuffer.data(), "ab\x03" "c");
    EXPECT_EQ(ctx->motion.current.x, 1.0);

    // DT; restores ETX; NUL, ENQ, LF and ESC are refused with a warning.
    for (const std::string& bad : {std::string("DT\0", 3), std::string("DT\x05"), std::string("DT\n"),
                                   std::string("DT\x1b")}) {
        // Starting from '#' makes a refusal visible: the value is neither the default ETX nor the
        // refused byte. The NUL case needs an explicit length of 3, as a plain literal would stop
        // at the NUL.
        auto r = Interpreter("DT#;" + bad + "PA;");
        RunAll(*r);
        EXPECT_EQ(r->labels.labelTerminator, '#');
        // InfoText() is checked for null because std::string cannot be built from a null pointer;
        // a missing warning then fails the expectation instead of crashing the test.
        EXPECT_NE(std::string(r->reader.InfoText() ? r->reader.InfoText() : "").find("Illegal label terminator"),
                  std::string::npos);
    }
}

TEST(HpglDispatcherTextCommands, LongLabelKeepsItsFirst4095Bytes)
{
    // The 905 bytes beyond the limit must still be read up to the ETX. Were they left in the
    // input, they would be parsed as commands before PA2,2.
    auto ctx = Interpreter("LB" + std::string(5000, 'x') + "\x03PA2,2;");
    RunAll(*ctx);
    EXPECT_EQ(std::string(ctx->labels.labelBuffer.data()).size(), 4095u);
    EXPECT_EQ(ctx->motion.current.x, 2.0);
}

class HpglDispatcherErrors : public harness::ShownMessagesTest {};

TEST_F(HpglDispatcherErrors, EndOfDataInsideACommand)
{
    // Each input breaks off where a further byte is required: the second letter, the end of a BL
    // text, the DT character, or the rest of an ESC-dot sequence. Compare SilentEnds, where WD,
    // MG, PE and SM may break off unreported.
    for (const char* input : {"P", "IN;P", "BLabc", "DT", "\x1b.", "\x1b.@12"}) {
        auto ctx = Interpreter(input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->reader.state, READER_ERROR) << input;
        EXPECT_NE(std::string(ctx->reader.InfoText()).find("Unexpected end of file!"), std::string::npos) << input;
        EXPECT_EQ(Rest(*ctx), "") << input;
    }
}

TEST_F(HpglDispatcherErrors, EndOfDataInsideADrawnLabelOnlyWarns)
{
    // The label is drawn as far as it goes; the plot before it is complete.
    auto ctx = Interpreter("SP1;LBabc");
    RunAll(*ctx);
    EXPECT_EQ(ctx->reader.state, READER_WARNING);
    EXPECT_TRUE(hpgltest::Logged(*ctx, "Unexpected end of file!"));
    EXPECT_EQ(std::string(ctx->labels.labelBuffer.data()), "abc");
    // Only a lower bound, so the test does not depend on how many strokes the font gives these
    // letters.
    EXPECT_GT(ctx->builder.wordIndex, 10);
    EXPECT_EQ(Rest(*ctx), "");
    EXPECT_FALSE(ErrorWasShown());
}

TEST_F(HpglDispatcherErrors, SilentEnds)
{
    // A bare ESC ends quietly, while ESC followed by a dot is an error in EndOfDataInsideACommand.
    for (const char* input : {"", "IN;", "BP1,\"abc", "PE<=ab", "WDabc", "MG\"abc", "\x1b", "\x1b&", "\x1b%",
                              "\x1b%1", "SM", "ZZ1,2"}) {
        auto ctx = Interpreter(input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->reader.state, READER_OK) << input;
        EXPECT_EQ(Rest(*ctx), "") << input;
    }
    EXPECT_FALSE(ErrorWasShown());
}

TEST(HpglDispatcherSteps, Table)
{
    struct Case {
        std::string input;
        double x, y;  // the current point at the end
    };
    // The NUL case is split so that "\0" and "2" do not merge into one octal escape. Its length of
    // 8 leaves out the last ';', so the number 3 ends with the data. For PR, the offset 1,1 is
    // added to 1,2 and gives 2,3.
    const std::vector<Case> cases = {
        {"sp1;pa10,10;", 10, 10},
        {std::string("P\0A1\0" "2,3;", 8), 12, 3},  // NUL inside a mnemonic and a number
        {"P\r\nA4,5;", 4, 5},
        {"P A6,7;", 0, 0},           // P-blank is skipped up to the A, which starts AX...
        {"ZZ1,2,3;PA8,9;", 8, 9},
        {"QQ1,2PA3,4;", 3, 4},
        {"PA10,20,30;", 10, 20},
        {"pa1,2;pR1,1;", 2, 3},
        {"9PA1,1;", 1, 1},           // digits, separators and control bytes between commands
        {"\x80\x01;PA1,1;", 1, 1},
    };
    for (const Case& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->motion.current.x, c.x) << c.input;
        EXPECT_EQ(ctx->motion.current.y, c.y) << c.input;
    }
}

TEST(HpglDispatcherSteps, OddCoordinateCountWarns)
{
    // The pair 10,20 is drawn and the lone 30 is dropped. The box is the line's extent with 6
    // added on each side: x from 0-6 to 10+6, y from 0-6 to 20+6.
    auto ctx = Interpreter("PD;PA10,20,30;PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->reader.state, READER_WARNING);
    EXPECT_NE(std::string(ctx->reader.InfoText()).find("X without Y!"), std::string::npos);
    // Drawn with the default pen 1 (0.3 mm): its selection first, the box widened by 6.
    EXPECT_EQ(hpgltest::OpenPageRecords(*ctx),
              (std::vector<std::string>{"pen 1 0", "polyline 0,0 10,20 box -6 16 -6 26"}));
}

TEST(HpglDispatcherSteps, SelectedPenIsRecorded)
{
    // PD and PU without a move between them leave a single dot at the origin, so the page holds
    // one points record, after one pen record.
    auto ctx = Interpreter("SP3;PD;SP17;SP-1;PU;");
    RunAll(*ctx);
    // SP17 and SP-1 are out of the HP-GL range and ignored silently.
    EXPECT_EQ(ctx->pens.currentPen, 3);
    EXPECT_EQ(ctx->reader.state, READER_OK);
    EXPECT_EQ(hpgltest::OpenPageRecords(*ctx), (std::vector<std::string>{"pen 3 0", "points 0,0"}));
}

TEST(HpglDispatcherSteps, PenSelectionContinuesARun)
{
    auto ctx = Interpreter("BP;");
    RunAll(*ctx);
    // No width command runs yet: pen 1 gets 0.25 mm (margin 5), pen 2 gets 1 mm (margin 20).
    ctx->pens.penWidths[1] = 0.25;
    // The margin is half the width in plotter units of 0.025 mm: 0.25 mm is 10 units, so 5, and 1
    // mm is 40 units, so 20. Pen 2's box thus runs from 100-20 to 200+20.
    ctx->pens.penWidths[2] = 1.0;
    // SetText feeds new input to the same context, so the widths set above are still in force when
    // SP1 and SP2 select the pens.
    hpgltest::SetText(*ctx, "SP1;PD100,0;SP2;PD200,0;PU;");
    RunAll(*ctx);
    // The run so far is closed after the pen changed, but keeps the margin of the pen that drew it.
    EXPECT_EQ(hpgltest::OpenPageRecords(*ctx),
              (std::vector<std::string>{"pen 1 2500", "polyline 0,0 100,0 box -5 105 -5 5", "pen 2 10000",
                                        "polyline 100,0 200,0 box 80 220 -20 20"}));
}

TEST(HpglDispatcherEscapes, Table)
{
    // The raster case skips by count: 5W takes exactly the bytes 12345, and PA stays. The
    // ESC-dot-@ case runs on past its ';' and ends at the ':'.
    const std::vector<RestCase> cases = {
        {"\x1b" "E;PA", ";PA"},
        {"\x1b&l1O", ""},
        {"\x1b*b5W12345PA", "PA"},
        {"\x1bZPA", "PA"},
        {"\x1b.(PA", "PA"},
        {"\x1b.@1;2:PA", "PA"},
        {"\x1b.zPA", "PA"},
        {"\x1b%-12345X@PJL", ""},
        {"\x1b%1BPA", "PA"},
    };
    for (const RestCase& c : cases) {
        auto ctx = Interpreter(c.input);
        EXPECT_TRUE(ParseCommand(*ctx)) << c.input;
        EXPECT_EQ(Rest(*ctx), c.rest) << c.input;
    }
}

TEST(HpglDispatcherEscapes, PclModeSkipsToTheNextEscape)
{
    std::string input = "\x1b%1APA1,1;";
    // 0xFF equals -1 in a signed char, the usual EOF value, and NUL would end a C string; neither
    // may stop the skipping early. They are appended one by one because a NUL inside the literal
    // would cut the std::string short.
    input += '\xFF';
    input += '\0';
    input += "\x1b*rCPA2,2;\x1b%1BPA3,3;";
    auto ctx = Interpreter(input);
    ASSERT_TRUE(ParseCommand(*ctx));
    EXPECT_EQ(ctx->pclMode, 1);
    // The skipping stops in front of the ESC, not behind it, so the next call can recognise the
    // sequence that may lead back to HP-GL.
    EXPECT_EQ(Rest(*ctx), "\x1b*rCPA2,2;\x1b%1BPA3,3;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->pclMode, 0);
    EXPECT_EQ(ctx->hpgl2, 1);
    EXPECT_EQ(ctx->motion.current.x, 3.0);
}

TEST(HpglDispatcherEscapes, PageBreaksAndReset)
{
    auto ctx = Interpreter("SP1;PD;PU;\x1b.(SP2;\x1b.Y\x1b" "E");
    RunAll(*ctx);
    // Only the total is checked, not which of the escape sequences begins a page.
    EXPECT_EQ(ctx->builder.pages.Count(), 3);
}

TEST_F(HpglDispatcherErrors, StrayBracketIsALetter)
{
    // The second bracket starts like the archive marker but departs from it after ENTRU. The
    // failed match must not swallow the PA2,2 that follows.
    auto ctx = Interpreter("[;PA1,1;[ENTRUPA2,2;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.current.x, 2.0);
    EXPECT_EQ(ctx->reader.state, READER_OK);
    EXPECT_FALSE(ErrorWasShown());
}

TEST(HpglDispatcherEntrust, TrailerIsSkipped)
{
    // PA7,7 and the control bytes lie between the two markers and must not run. Parsing resumes
    // directly after the closing bracket of the END marker, so the point ends at 2,3.
    auto ctx = Interpreter("PA1,1;[ENTRUST ARCHIVE START]PA7,7;\x01\x02[ENTRUST ARCHIVE END]PA2,3;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.current.x, 2.0);
    EXPECT_EQ(ctx->motion.current.y, 3.0);
}

}  // namespace
