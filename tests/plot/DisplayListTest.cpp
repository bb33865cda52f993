// The record walk over display lists: every record kind, the skip rule, and
// lists that end early or hold words past their end.

#include "plot/DisplayList.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies the words of a brace list into the DynArray the walker reads. An empty vector gives a
// list with no words, not even an end word.
DynArray<int> List(const std::vector<int>& words)
{
    DynArray<int> list;
    list.SetSize(static_cast<int>(words.size()));
    for (int i = 0; i < list.Count(); ++i)
        list[i] = words[i];
    return list;
}

// The words are laid out as a display list stores them, and the records are the texts expected in
// walk order. A walk that runs out of words before PLOT_END adds "cut short" as its last text.
struct WalkCase {
    const char* name;
    std::vector<int> words;
    std::vector<std::string> records;
};

TEST(DisplayListWalk, RecordKindsAndSkipRule)
{
    // The operand sets how many words follow. Two points take four words plus a box of x min, x
    // max, y min, y max, while a single dot has no box. A colour takes one word when that word is
    // -1, three otherwise, and none with operand 0. "polyline cut short" needs 4 + 4 words after
    // its header and has 5. An unknown word counts as a record of one word, so the walk goes on
    // behind it.
    const std::vector<WalkCase> cases = {
        {"dot", {PLOT_POINTS | 1, 5, 6, PLOT_END}, {"points 5,6"}},
        {"dots with box", {PLOT_POINTS | 2, 1, 2, 3, 4, 1, 3, 2, 4, PLOT_END}, {"points 1,2 3,4 box 1 3 2 4"}},
        {"polyline", {PLOT_POLYLINE | 2, 0, 0, 10, 0, -1, 11, -1, 1, PLOT_END}, {"polyline 0,0 10,0 box -1 11 -1 1"}},
        {"pen", {PLOT_SELECT_PEN | 3, 2500, PLOT_END}, {"pen 3 2500"}},
        {"colours",
         {PLOT_PEN_COLOR | 2, -1, PLOT_PEN_COLOR | 4, 255, 0, 128, PLOT_PEN_COLOR, PLOT_END},
         {"color 2 default", "color 4 255 0 128", "color all"}},
        {"merge and unknown", {PLOT_MERGE_CONTROL | 0xA8, 0x00090007, PLOT_END}, {"merge 168", "word 0x00090007"}},
        {"stops at the end word", {PLOT_SELECT_PEN | 1, 0, PLOT_END, PLOT_SELECT_PEN | 2, 0}, {"pen 1 0"}},
        {"empty list", {PLOT_END}, {}},
        {"no end word", {PLOT_SELECT_PEN | 1, 0}, {"pen 1 0", "cut short"}},
        {"polyline cut short", {PLOT_POLYLINE | 2, 0, 0, 10, 0, 1}, {"cut short"}},
        {"colour cut short", {PLOT_PEN_COLOR | 1, 7, 8}, {"cut short"}},
        {"colour without its word", {PLOT_PEN_COLOR | 1}, {"cut short"}},
        {"huge operand", {PLOT_POLYLINE | 0xFFFF, 1, 2, PLOT_END}, {"cut short"}},
        {"nothing", {}, {"cut short"}},
    };
    for (const WalkCase& c : cases)
        EXPECT_EQ(hpgltest::Records(List(c.words)), c.records) << c.name;
}

TEST(DisplayListWalk, PositionAfterEachRecord)
{
    // The dot takes words 0 to 2 and the colour words 3 to 6, which puts the end word at index 7.
    const DynArray<int> list = List({PLOT_POINTS | 1, 5, 6, PLOT_PEN_COLOR | 1, 1, 2, 3, PLOT_END});
    DisplayListWalker walker(list);
    DisplayListRecord record;
    ASSERT_TRUE(walker.Next(record));
    EXPECT_EQ(walker.Position(), 3);
    ASSERT_TRUE(walker.Next(record));
    EXPECT_EQ(walker.Position(), 7);
    // Next returns false both at the end word and on a cut list, so AtEnd and CutShort must tell
    // the two apart.
    EXPECT_FALSE(walker.Next(record));
    EXPECT_TRUE(walker.AtEnd());
    EXPECT_FALSE(walker.CutShort());
    // A further call after the end must go on returning false.
    EXPECT_FALSE(walker.Next(record));
}

TEST(DisplayListWalk, WordFormat)
{
    EXPECT_EQ(PLOT_END, static_cast<int>(0xFFFF0000u));
    // PLOT_END is negative as an int, so the opcode has to come out as 0xFFFF and not as a
    // sign-extended -1.
    EXPECT_EQ(PlotOpcode(PLOT_END), 0xFFFF);
    EXPECT_EQ(PlotOperand(PLOT_POLYLINE | 200), 200);
    EXPECT_EQ(PlotOpcode(PLOT_PEN_COLOR | 5), PLOT_OPCODE_PEN_COLOR);
    // The shift is done in 64 bits because 1 << 40 does not fit an int. Values beyond 2^30 on
    // either side are held at that limit, and smaller ones pass unchanged.
    EXPECT_EQ(ClampPlotCoordinate(int64_t{1} << 40), 1 << 30);
    EXPECT_EQ(ClampPlotCoordinate(-(int64_t{1} << 40)), -(1 << 30));
    EXPECT_EQ(ClampPlotCoordinate(-5), -5);
}

// A packed run walks as the records it holds, whatever their values.
TEST(DisplayListPacking, RunsWalkAsTheirRecords)
{
    struct PackCase {
        const char* name;
        std::vector<int> words;  // whole records, no end word
    };
    // The mixed case holds a record of each kind in the walk test, among them ones without data
    // words. In the extreme case INT_MAX - INT_MIN does not fit an int, and the polyline with no
    // points still carries its four box words.
    std::vector<PackCase> cases = {
        {"mixed records",
         {PLOT_SELECT_PEN | 1, 3500, PLOT_PEN_COLOR | 2, -1, PLOT_PEN_COLOR | 4, 255, 0, 128, PLOT_PEN_COLOR,
          PLOT_MERGE_CONTROL | 0xFFFF, 0x00090007, PLOT_POINTS | 1, 7, 8, PLOT_POINTS | 2, 1, 2, 3, 4, -5, 9, -4, 10,
          PLOT_POLYLINE | 2, 0, 0, 10, 0, -1, 11, -1, 1}},
        // Differences that wrap in 32 bits, and boxes unlike their points.
        {"extreme values",
         {PLOT_POLYLINE | 3, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0, -1, INT_MAX, INT_MIN, 5, 5, PLOT_POINTS | 1,
          INT_MAX, INT_MAX, PLOT_POLYLINE | 0, 1, 2, 3, 4}},
    };
    // Many short strokes, as a label's glyphs make them.
    PackCase strokes{"strokes", {}};
    for (int i = 0; i < 2000; ++i) {
        // Fifty strokes stand in a row, and i % 7 keeps the steps between them from being all
        // equal. For i = 57 this gives x = 7 * 8000 + 1 = 56001 and y = 300.
        const int x = (i % 50) * 8000 + i % 7;
        const int y = (i / 50) * 300;
        strokes.words.insert(strokes.words.end(),
                             {PLOT_POLYLINE | 2, x, y, x + 3, y + 9, x - 6, x + 9, y - 6, y + 15});
    }
    cases.push_back(strokes);
    for (const PackCase& c : cases) {
        // A plain record stands before the packed one, so PackRecords must append to what the
        // vector holds, and the walk must enter the packed record from a position other than 0.
        std::vector<int> packed = {PLOT_SELECT_PEN | 9, 0};
        // Only full copies of the case are added, so the run stays made of whole records. The 32
        // mixed words grow to 64, the 19 extreme ones to 76, and the strokes are long enough
        // already.
        std::vector<int> run = c.words;
        // Repeated until packing pays, as long runs do.
        while (run.size() < 64)
            run.insert(run.end(), c.words.begin(), c.words.end());
        ASSERT_TRUE(PackRecords(run.data(), static_cast<int>(run.size()), packed)) << c.name;
        // The plain record behind the packed one shows that the walk returns to the list's own
        // words once the run is used up.
        packed.push_back(PLOT_SELECT_PEN | 3);
        packed.push_back(0);
        packed.push_back(PLOT_END);
        std::vector<int> raw = {PLOT_SELECT_PEN | 9, 0};
        raw.insert(raw.end(), run.begin(), run.end());
        raw.insert(raw.end(), {PLOT_SELECT_PEN | 3, 0, PLOT_END});
        EXPECT_EQ(hpgltest::Records(List(packed)), hpgltest::Records(List(raw))) << c.name;
        EXPECT_EQ(hpgltest::WalkedWords(List(packed)), hpgltest::WalkedWords(List(raw))) << c.name;
        // Record by record, the walked position is the raw list's position.
        const DynArray<int> packedList = List(packed);
        const DynArray<int> rawList = List(raw);
        DisplayListWalker packedWalk(packedList);
        DisplayListWalker rawWalk(rawList);
        DisplayListRecord record;
        bool more = true;
        while (more) {
            // The raw walk decides when to stop. The body also runs for the call that returns
            // false, so the positions after the end word are compared too.
            more = rawWalk.Next(record);
            EXPECT_EQ(packedWalk.Next(record), more) << c.name;
            ASSERT_EQ(packedWalk.WalkedPosition(), rawWalk.Position()) << c.name;
        }
        // WalkedPosition counts words as if nothing were packed, while Position counts the words
        // really stored. Both include the end word once the walk has reached it.
        EXPECT_EQ(packedWalk.WalkedPosition(), static_cast<int64_t>(raw.size())) << c.name;
        EXPECT_EQ(packedWalk.Position(), packedList.Count()) << c.name;
    }
    // Label strokes pack to a small part of their words.
    std::vector<int> out;
    ASSERT_TRUE(PackRecords(strokes.words.data(), static_cast<int>(strokes.words.size()), out));
    // The 2000 strokes take 9 words each, 18000 in all, so the packed record must stay below 6000
    // words.
    EXPECT_LT(out.size() * 3, strokes.words.size());
}

TEST(DisplayListPacking, OnlyWholeRecordsThatShrinkArePacked)
{
    struct RejectCase {
        const char* name;
        std::vector<int> words;
    };
    std::vector<int> many;
    // These 80 words do pack by themselves, as the assertion for the nested case shows. What is
    // added to them below is therefore the reason for the refusal.
    for (int i = 0; i < 40; ++i)
        many.insert(many.end(), {PLOT_SELECT_PEN | 1, 0});
    std::vector<int> cut = many;
    // A polyline of two points needs eight words after its header and gets three.
    cut.insert(cut.end(), {PLOT_POLYLINE | 2, 0, 0, 10});
    std::vector<int> withEnd = many;
    withEnd.push_back(PLOT_END);
    // Records follow the end word as well, so it stands inside the run and not just at its tail.
    withEnd.insert(withEnd.end(), many.begin(), many.end());
    std::vector<int> nested = many;
    ASSERT_TRUE(PackRecords(many.data(), static_cast<int>(many.size()), nested));
    const std::vector<RejectCase> cases = {
        {"nothing", {}},
        {"too short to gain", {PLOT_SELECT_PEN | 1, 0}},
        {"a record cut short", cut},
        {"an end word", withEnd},
        {"a packed record", nested},
    };
    for (const RejectCase& c : cases) {
        // The 42 shows that a refused run leaves the output as it was, with no half-written record
        // behind. For the empty case the data pointer may be null, with a count of 0.
        std::vector<int> out = {42};
        EXPECT_FALSE(PackRecords(c.words.data(), static_cast<int>(c.words.size()), out)) << c.name;
        EXPECT_EQ(out, std::vector<int>{42}) << c.name;
    }
}

// Lines of text as the label code strokes them: each glyph the same short
// strokes, offset by where it stands.
std::vector<int> LabelStrokes(int characters)
{
    // Both ends of a stroke, as offsets from the glyph's origin.
    struct Stroke {
        int dx0, dy0, dx1, dy1;
    };
    const std::vector<std::vector<Stroke>> glyphs = {
        {{0, 0, 40, 120}, {40, 120, 80, 0}, {20, 60, 60, 60}},
        {{0, 0, 0, 120}, {0, 120, 60, 110}, {60, 110, 0, 60}, {0, 60, 70, 0}},
        {{70, 10, 0, 30}, {0, 30, 20, 110}},
        {{0, 0, 80, 120}},
        {{10, 0, 10, 120}, {0, 120, 20, 120}, {0, 0, 20, 0}},
    };
    std::vector<int> words;
    for (int i = 0; i < characters; ++i) {
        // A label has 45 characters 96 units apart, and 50 labels stand 8000 units apart in a row,
        // so a new row starts every 2250 characters. For i = 100, x = 10 * 96 + 2 * 8000 = 16960
        // and y = 0.
        const int x = (i % 45) * 96 + (i / 45 % 50) * 8000;
        const int y = i / 2250 * 300;
        // The remainders give an index from 0 to 4 in a mixed order that repeats after 11
        // characters. For i = 3, 21 % 11 % 5 = 0 picks the first glyph.
        for (const Stroke& s : glyphs[static_cast<size_t>(i * 7 % 11 % 5)]) {
            const int x0 = x + s.dx0, y0 = y + s.dy0, x1 = x + s.dx1, y1 = y + s.dy1;
            // The box is the stroke's extent widened by 6 on each side. The very first stroke,
            // from 0,0 to 40,120, gets -6 46 -6 126.
            words.insert(words.end(), {PLOT_POLYLINE | 2, x0, y0, x1, y1, std::min(x0, x1) - 6, std::max(x0, x1) + 6,
                                       std::min(y0, y1) - 6, std::max(y0, y1) + 6});
        }
    }
    return words;
}

// Deflated runs give back exactly their words, and runs with few repeats stay plain.
TEST(DisplayListPacking, DeflatedRunsGiveBackTheirWords)
{
    // The deflated flag is the form the packer is expected to choose. The words must come back the
    // same in either form.
    struct DeflateCase {
        const char* name;
        std::vector<int> words;
        bool deflated;
    };
    // The fixed seed makes the same numbers in each run, so the choice between plain and deflated
    // can't vary from one run to the next.
    std::mt19937 random(7);
    std::vector<int> noise;
    for (int i = 0; i < 3000; ++i) {
        const int x = static_cast<int>(random()), y = static_cast<int>(random());
        noise.insert(noise.end(), {PLOT_POINTS | 1, x, y});
    }
    std::vector<int> repeated;
    for (int i = 0; i < 3000; ++i)
        repeated.insert(repeated.end(),
                        {PLOT_SELECT_PEN | (i % 3 + 1), 2500, PLOT_POLYLINE | 2, 5, 5, 9, 9, 0, 14, 0, 14});
    // Repeats out of the reach of one short sample still count once it halves.
    std::vector<int> lateRepeats = noise;
    // Ninety words are 30 whole dots of three words. A size that is not a multiple of 3 would
    // split a dot and make the run unfit for packing.
    lateRepeats.resize(90);
    lateRepeats.insert(lateRepeats.end(), repeated.begin(), repeated.end());
    const std::vector<DeflateCase> cases = {
        {"random dots", noise, false},
        {"repeated records", repeated, true},
        {"label strokes", LabelStrokes(800), true},
        {"labels at the longest run", LabelStrokes(4000), true},
        {"repeats after a little noise", lateRepeats, true},
    };
    // One packer and one unpacker serve all the cases in turn, so anything left over from an
    // earlier run would show up in a later one.
    RecordPacker packer;
    RecordUnpacker unpacker;
    for (const DeflateCase& c : cases) {
        std::vector<int> packed;
        ASSERT_TRUE(packer.Pack(c.words.data(), static_cast<int>(c.words.size()), packed)) << c.name;
        EXPECT_EQ(PlotOpcode(packed[0]), PLOT_OPCODE_PACKED) << c.name;
        EXPECT_EQ(PlotOperand(packed[0]) == PLOT_PACKED_DEFLATED, c.deflated) << c.name;
        // The one-off functions and a reused packer make the same record.
        std::vector<int> once;
        ASSERT_TRUE(PackRecords(c.words.data(), static_cast<int>(c.words.size()), once)) << c.name;
        EXPECT_EQ(once, packed) << c.name;
        std::vector<int> words;
        // Unpack takes the header by itself, then the words behind it and their count. The end
        // word is added only afterwards, for the walk.
        ASSERT_TRUE(unpacker.Unpack(packed[0], packed.data() + 1, static_cast<int>(packed.size()) - 1, words))
            << c.name;
        EXPECT_EQ(words, c.words) << c.name;
        packed.push_back(PLOT_END);
        std::vector<int> raw = c.words;
        raw.push_back(PLOT_END);
        EXPECT_EQ(hpgltest::WalkedWords(List(packed)), hpgltest::WalkedWords(List(raw))) << c.name;
    }
    // The same glyphs wherever they stand: a small part of even the plain form.
    const std::vector<int> labels = LabelStrokes(800);
    std::vector<int> packed;
    ASSERT_TRUE(PackRecords(labels.data(), static_cast<int>(labels.size()), packed));
    // The 800 characters make 2109 strokes, or 18981 words, so at most 474 packed words pass.
    EXPECT_LT(packed.size() * 40, labels.size());
}

TEST(DisplayListPacking, DamagedDeflatedRecordsEndTheWalk)
{
    const std::vector<int> run = LabelStrokes(300);
    std::vector<int> packed = {PLOT_SELECT_PEN | 1, 0};
    ASSERT_TRUE(PackRecords(run.data(), static_cast<int>(run.size()), packed));
    // The cases below address words by index and hold only for the deflated form. After the two
    // words of the pen record come the header at 2, the payload length at 3, the word count at 4,
    // the byte count at 5 and the stream from 6.
    ASSERT_EQ(packed[2], PLOT_PACKED | PLOT_PACKED_DEFLATED);
    const int payload = packed[3];
    const int byteCount = packed[5];
    struct DamageCase {
        const char* name;
        int index;  // of the list's words; -1 for all the deflated stream
        int value;
    };
    // The payload length includes the byte count, so a length of 1 leaves nothing for the stream
    // and 2 leaves a single word. The last case starts its zeros at about the middle of the
    // stream.
    const std::vector<DamageCase> cases = {
        {"an unknown form", 2, PLOT_PACKED | 2},
        {"no room for the stream", 3, 1},
        {"stream cut to one word", 3, 2},
        {"more bytes than it inflates to", 5, byteCount + 1},
        {"fewer bytes than it inflates to", 5, byteCount - 1},
        {"no bytes", 5, 0},
        {"more bytes than any stream gives", 5, INT_MAX},
        {"more words than the bytes hold", 4, byteCount * 16 + 1},
        {"a stream of invalid blocks", -1, -1},
        {"a stream of zeros", -1, 0},
        {"a stream ended early", 6 + payload / 2, 0},
    };
    for (const DamageCase& c : cases) {
        std::vector<int> list = packed;
        // An index below 6 replaces just that word, while one inside the stream overwrites
        // everything from there on. The end word is added after the damage, so it stays intact.
        if (c.index < 0)
            std::fill(list.begin() + 6, list.end(), c.value);
        else
            std::fill(list.begin() + c.index, c.index >= 6 ? list.end() : list.begin() + c.index + 1, c.value);
        list.push_back(PLOT_END);
        const DynArray<int> damaged = List(list);
        DisplayListWalker walker(damaged);
        DisplayListRecord record;
        ASSERT_TRUE(walker.Next(record)) << c.name;
        EXPECT_TRUE(record.IsSelectPen()) << c.name;
        // Not one record of the damaged run may come out, although the pen record before it is
        // still read.
        EXPECT_FALSE(walker.Next(record)) << c.name;
        EXPECT_TRUE(walker.CutShort()) << c.name;
        // Left on the damaged header, as at any record cut short.
        EXPECT_EQ(walker.Position(), 2) << c.name;
        // The record keeps the opcode of the header that stopped the walk, so a caller can see
        // what it was.
        EXPECT_EQ(record.opcode, PLOT_OPCODE_PACKED) << c.name;
    }
}

TEST(DisplayListPacking, DamagedPackedRecordsEndTheWalk)
{
    // Dots with no repeats, so that the bytes stay plain.
    std::mt19937 random(3);
    std::vector<int> run;
    for (int i = 0; i < 40; ++i)
        run.insert(run.end(), {PLOT_POINTS | 1, static_cast<int>(random() % 2000), -static_cast<int>(random() % 2000)});
    std::vector<int> packed;
    ASSERT_TRUE(PackRecords(run.data(), static_cast<int>(run.size()), packed));
    // An operand of 0 marks the plain form, which has no byte count: the payload length is at 1,
    // the word count at 2 and the packed bytes start at 3.
    ASSERT_EQ(packed[0], PLOT_PACKED);
    struct DamageCase {
        const char* name;
        int index;  // of the packed record's words; -1 for all its payload
        int value;
    };
    // The run has 40 dots of three words, so a count of 119 leaves the last dot without its y. A
    // payload of -1 sets each byte to 0xFF.
    const std::vector<DamageCase> cases = {
        {"payload claimed longer than the list", 1, 1000},
        {"negative payload", 1, -1},
        {"more words than bytes", 2, 1 << 20},
        {"fewer words: a record left unfinished", 2, 40 * 3 - 1},
        {"no words", 2, 0},
        {"bytes that never end a number", -1, -1},
    };
    for (const DamageCase& c : cases) {
        std::vector<int> list = packed;
        if (c.index < 0)
            std::fill(list.begin() + 3, list.end(), c.value);
        else
            list[static_cast<size_t>(c.index)] = c.value;
        list.push_back(PLOT_END);
        const std::vector<std::string> records = hpgltest::Records(List(list));
        // Calling back() on an empty vector is undefined, so the test must stop here if there are
        // no texts.
        ASSERT_FALSE(records.empty()) << c.name;
        EXPECT_EQ(records.back(), "cut short") << c.name;
        // The walk stops on the damaged header, as at any record cut short.
        const DynArray<int> damaged = List(list);
        DisplayListWalker walker(damaged);
        DisplayListRecord record;
        // Unlike the deflated test, this one lets records come out before the damage is met. Even
        // then the position must still be that of the packed header.
        while (walker.Next(record)) {
        }
        EXPECT_TRUE(walker.CutShort()) << c.name;
        EXPECT_EQ(walker.Position(), 0) << c.name;
        EXPECT_EQ(record.header, PLOT_PACKED) << c.name;
    }
}

}  // namespace
