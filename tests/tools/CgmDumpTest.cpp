// The cgmdump tool on hand-made binary metafiles: header words in their short
// and long forms, padding, the precisions that decide how wide a parameter is,
// parameters cut short, each structure error, and any bytes at all.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// "00 2F 0E" as three octets.
std::string Hex(const std::string& text)
{
    // Steps by three characters, two digits and a separator that is never looked at. "00 2F 0E"
    // has 8, so i takes 0, 3 and 6; a trailing space adds nothing.
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// Big-endian and cut to 16 bits, so Word(-5) is FF FB. Word(-1) and Word(65535) give the same
// octets; the element they sit in decides which is printed.
std::string Word(int value)
{
    return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// High word first. The 64-bit argument lets unsigned values beyond int through: 4000000000 is
// EE6B2800 in hex, split into EE6B and 2800.
std::string Long(std::int64_t value)
{
    return Word(static_cast<int>(value >> 16)) + Word(static_cast<int>(value & 0xFFFF));
}

std::string Octets(const std::vector<int>& values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// 16.16 fixed point.
std::string Fixed(double value)
{
    // Rounds to the nearest 1/65536: 0.5 becomes 32768, octets 00 00 80 00, and -3 becomes FF FD
    // 00 00.
    return Long(std::llround(value * 65536));
}

std::string Text(const std::string& text)
{
    // Keep the text under 255 characters: a count octet of FF opens the form in pieces, and a
    // larger size is cut to 8 bits.
    return static_cast<char>(text.size()) + text;
}

// An element in the short form up to 30 octets, else the long form; padded.
std::string Element(int elementClass, int id, const std::string& params)
{
    // The length leaves out the pad. It must stay below 32768, because the top bit of the long
    // form's length word marks a partition.
    const int n = static_cast<int>(params.size());
    // Class in the top four bits, id in the next seven, length in the low five: class 5, id 34
    // with 5 octets is 5445 in hex. A length of 31 announces a length word, so the short form ends
    // at 30.
    const int head = elementClass << 12 | id << 5;
    std::string bytes = n <= 30 ? Word(head | n) : Word(head | 31) + Word(n);
    bytes += params;
    // Keeps the next header on an even octet; a reader has to skip it unasked, since no length
    // counts it.
    if (n % 2)
        bytes += '\0';
    return bytes;
}

// Four octets, 00 22 01 6D. Neither this nor kEnd sets a precision, so elements put between them
// start from the tool's defaults.
const std::string kBegin = Element(0, 1, Text("m"));
const std::string kEnd = Element(0, 2, "");

// Checks only that the tool ended by itself, neither timed out nor killed. Status and output are
// left to the caller, as some tests want 0 and others 1.
harness::RunResult Dump(const harness::Sandbox& box, const std::string& bytes)
{
    box.Write("c.cgm", bytes);
    const harness::RunResult r = box.RunProgram(harness::ToolPath("cgmdump"), {"c.cgm"}, harness::GuardedRunOptions());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    return r;
}

struct Row {
    std::string name;
    std::string bytes;
    std::string out;
};

// Each row is a run of its own, so no precision carries over from one row to the next, although
// all write c.cgm in one sandbox.
void ExpectDumps(const std::vector<Row>& rows)
{
    harness::Sandbox box;
    for (const Row& row : rows) {
        const harness::RunResult r = Dump(box, row.bytes);
        EXPECT_EQ(r.status, 0) << row.name;
        EXPECT_EQ(r.err, "") << row.name;
        EXPECT_EQ(r.out, row.out) << row.name;
    }
}

// Order matters: the indices are words because COLOUR INDEX PRECISION 16 came first, and the
// coordinates are Longs because the defaults replacement set 32 bits. An element moved ahead of
// its precision would be read in other widths.
TEST(CgmDump, DecodesEveryNamedElement)
{
    std::string bytes = Element(0, 1, Text("Vantoric V3.20")) + Element(1, 1, Word(1)) + Element(1, 3, Word(0)) +
                        Element(1, 7, Word(8)) + Element(1, 8, Word(16)) + Element(1, 9, Word(256)) +
                        Element(1, 11, Word(1) + Word(-1) + Word(1)) + Element(1, 12, Element(3, 1, Word(32))) +
                        Element(0, 3, Text("picture 1")) + Element(2, 2, Word(0)) + Element(2, 3, Word(1)) +
                        Element(2, 4, Word(1)) + Element(2, 5, Word(1)) +
                        Element(2, 6, Long(0) + Long(0) + Long(40001) + Long(20001)) +
                        Element(2, 7, Octets({255, 255, 255})) + Element(0, 4, "") +
                        Element(5, 34, Word(1) + Octets({0, 0, 0})) + Element(5, 34, Word(16) + Octets({255, 255, 255})) +
                        Element(5, 22, Word(1)) + Element(5, 23, Word(9)) + Element(5, 24, Word(1)) +
                        Element(5, 27, Word(1)) + Element(5, 28, Fixed(1)) + Element(5, 29, Word(9)) +
                        Element(5, 30, Word(0)) + Element(4, 11, Long(0) + Long(0) + Long(40000) + Long(20000)) +
                        Element(5, 6, Word(1)) + Element(5, 7, Fixed(4)) + Element(5, 8, Word(2)) +
                        Element(4, 3, Long(7) + Long(7)) + Element(5, 2, Word(1)) + Element(5, 3, Fixed(0.5)) +
                        Element(5, 4, Word(15)) + Element(4, 1, Long(7) + Long(7) + Long(39993) + Long(7)) +
                        Element(0, 5, "") + kEnd;
    ExpectDumps({{"whole", bytes,
                  "BEGIN METAFILE \"Vantoric V3.20\"\n"
                  "METAFILE VERSION 1\n"
                  "VDC TYPE 0\n"
                  "COLOUR PRECISION 8\n"
                  "COLOUR INDEX PRECISION 16\n"
                  "MAXIMUM COLOUR INDEX 256\n"
                  "METAFILE ELEMENT LIST 1 -1 1\n"
                  "METAFILE DEFAULTS REPLACEMENT: VDC INTEGER PRECISION 32\n"
                  "BEGIN PICTURE \"picture 1\"\n"
                  "COLOUR SELECTION MODE 0\n"
                  "LINE WIDTH SPECIFICATION MODE 1\n"
                  "MARKER SIZE SPECIFICATION MODE 1\n"
                  "EDGE WIDTH SPECIFICATION MODE 1\n"
                  "VDC EXTENT 0 0 40001 20001\n"
                  "BACKGROUND COLOUR 255 255 255\n"
                  "BEGIN PICTURE BODY\n"
                  "COLOUR TABLE 1 0 0 0\n"
                  "COLOUR TABLE 16 255 255 255\n"
                  "INTERIOR STYLE 1\n"
                  "FILL COLOUR 9\n"
                  "HATCH INDEX 1\n"
                  "EDGE TYPE 1\n"
                  "EDGE WIDTH 1\n"
                  "EDGE COLOUR 9\n"
                  "EDGE VISIBILITY 0\n"
                  "RECTANGLE 0 0 40000 20000\n"
                  "MARKER TYPE 1\n"
                  "MARKER SIZE 4\n"
                  "MARKER COLOUR 2\n"
                  "POLYMARKER 7 7\n"
                  "LINE TYPE 1\n"
                  "LINE WIDTH 0.5\n"
                  "LINE COLOUR 15\n"
                  "POLYLINE 7 7 39993 7\n"
                  "END PICTURE\n"
                  "END METAFILE\n"}});
}

// Header words spelt out octet by octet, so the forms do not hang on the
// encoder of these tests.
TEST(CgmDump, ReadsShortAndLongFormsAndTheirPadding)
{
    // 545F is class 5, id 34 and length bits 31, so 0031 gives the length: 49 = 1 + 16 * 3. The
    // index takes one octet, its default width.
    std::string table = "54 5F 00 31 01";  // long form, 49 octets: an index and 16 colours
    std::string colours = "COLOUR TABLE 1";
    // The octets i * 16 + c all differ, from 0 to 15 * 16 + 2 = 242, so one lost, doubled or
    // swapped changes the line.
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            char octet[8];
            std::snprintf(octet, sizeof octet, " %02X", i * 16 + c);
            table += octet;
            colours += " " + std::to_string(i * 16 + c);
        }
    }
    const std::string forty(40, 'p');
    // An element stands behind each one under test, so a wrong length or a missed pad would read
    // the next header from the wrong octet. 403E is class 4, id 1, length 30; 4183 is class 4, id
    // 12, length 3, with a pad after 01 02 03.
    ExpectDumps({
        {"odd string padded", Hex("00 2F 0E") + "Vantoric V3.20" + Hex("00 10 22 00 01 00 40"),
         "BEGIN METAFILE \"Vantoric V3.20\"\nMETAFILE VERSION 1\nEND METAFILE\n"},
        {"even length unpadded", Hex("10 22 00 07 10 22 00 08 00 40"),
         "METAFILE VERSION 7\nMETAFILE VERSION 8\nEND METAFILE\n"},
        {"long form of a short length", Hex("10 3F 00 02 00 07 00 40"), "METAFILE VERSION 7\nEND METAFILE\n"},
        {"long form, odd length padded", Hex(table + " 00 00 40"), colours + "\nEND METAFILE\n"},
        {"long form, odd string padded", Hex("00 7F 00 29 28") + forty + Hex("00 00 40"),
         "BEGIN PICTURE \"" + forty + "\"\nEND METAFILE\n"},
        {"short form at 30 octets", Hex("40 3E 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B "
                                        "00 0C 00 0D 00 0E 00 0F 00 40"),
         "POLYLINE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\nEND METAFILE\n"},
        {"others by class, id and length",
         Hex("00 00 41 83 01 02 03 00 FF E0 13 FF 00 21 ") + std::string(33, 'x') + Hex("00 00 40"),
         "ELEMENT 0 0 0\nELEMENT 4 12 3\nELEMENT 15 127 0\nELEMENT 1 31 33\nEND METAFILE\n"},
    });
}

// Settings last for different spans. A coordinate precision or size mode set inside a picture ends
// with it: after the 24-bit picture the next one reads FF FE as a 16-bit -2. A precision set
// through the defaults replacement holds in each picture that follows, so both pictures of that
// row use Longs.
TEST(CgmDump, ParametersFollowTheirPrecisions)
{
    const auto file = [](const std::string& elements) { return kBegin + elements + kEnd; };
    const std::string head = "BEGIN METAFILE \"m\"\n";
    const std::string tail = "END METAFILE\n";
    const std::string picture = Element(0, 3, Text("p"));
    const std::string endPicture = Element(0, 5, "");
    // Coordinates are signed, colours and indices unsigned. A precision of 12 is printed but not
    // taken over: the FILL COLOUR after it is still read as 32 bits. Among the scaled sizes, 199A
    // is 6554 and prints as 0.1, because 0.1 * 65536 = 6553.6 rounds to it.
    ExpectDumps({
        {"defaults: 8-bit colours and indices, 16-bit VDC",
         file(Element(2, 7, Octets({255, 128, 0})) + Element(5, 4, Octets({200})) + Element(1, 9, Octets({255})) +
              Element(4, 1, Word(-5) + Word(32767))),
         head + "BACKGROUND COLOUR 255 128 0\nLINE COLOUR 200\nMAXIMUM COLOUR INDEX 255\nPOLYLINE -5 32767\n" + tail},
        {"colour index precision 16, then 32",
         file(Element(1, 8, Word(16)) + Element(5, 4, Word(257)) + Element(5, 34, Word(2) + Octets({1, 2, 3})) +
              Element(1, 8, Word(32)) + Element(1, 9, Long(70000)) + Element(1, 8, Word(12)) +
              Element(5, 23, Long(4000000000))),
         head + "COLOUR INDEX PRECISION 16\nLINE COLOUR 257\nCOLOUR TABLE 2 1 2 3\nCOLOUR INDEX PRECISION 32\n"
                "MAXIMUM COLOUR INDEX 70000\nCOLOUR INDEX PRECISION 12\nFILL COLOUR 4000000000\n" + tail},
        {"colour precision 16",
         file(Element(1, 7, Word(16)) + Element(2, 7, Word(65535) + Word(0) + Word(256)) +
              Element(5, 34, Octets({3}) + Word(1) + Word(2) + Word(3) + Word(4) + Word(5) + Word(6))),
         head + "COLOUR PRECISION 16\nBACKGROUND COLOUR 65535 0 256\nCOLOUR TABLE 3 1 2 3 4 5 6\n" + tail},
        {"32-bit VDC by defaults replacement, in every picture",
         file(Element(1, 12, Element(3, 1, Word(32))) + picture + Element(2, 6, Long(0) + Long(0) + Long(40001) + Long(20001)) +
              endPicture + picture + Element(4, 1, Long(-1) + Long(70000)) + endPicture),
         head + "METAFILE DEFAULTS REPLACEMENT: VDC INTEGER PRECISION 32\nBEGIN PICTURE \"p\"\n"
                "VDC EXTENT 0 0 40001 20001\nEND PICTURE\nBEGIN PICTURE \"p\"\nPOLYLINE -1 70000\nEND PICTURE\n" + tail},
        {"24-bit VDC within one picture",
         file(picture + Element(3, 1, Word(24)) + Element(4, 1, Octets({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF})) + endPicture +
              picture + Element(4, 1, Word(-2))),
         head + "BEGIN PICTURE \"p\"\nVDC INTEGER PRECISION 24\nPOLYLINE -1 8388607\nEND PICTURE\n"
                "BEGIN PICTURE \"p\"\nPOLYLINE -2\n" + tail},
        {"real VDC",
         file(Element(1, 3, Word(1)) + Element(2, 6, Fixed(0) + Fixed(-3) + Fixed(0.5) + Fixed(1.25))),
         head + "VDC TYPE 1\nVDC EXTENT 0 -3 0.5 1.25\n" + tail},
        {"scaled sizes as the shortest decimal",
         file(Element(5, 3, Fixed(4)) + Element(5, 7, Fixed(-0.5)) + Element(5, 28, Hex("00 00 19 9A")) +
              Element(5, 3, Hex("00 00 00 01")) + Element(5, 3, Hex("7F FF FF FF")) + Element(5, 3, Hex("80 00 00 00"))),
         head + "LINE WIDTH 4\nMARKER SIZE -0.5\nEDGE WIDTH 0.1\nLINE WIDTH 0.00002\nLINE WIDTH 32767.99998\n"
                "LINE WIDTH -32768\n" + tail},
        {"absolute sizes as VDC, until the next picture",
         file(picture + Element(2, 3, Word(0)) + Element(2, 5, Word(0)) + Element(5, 3, Word(3)) +
              Element(5, 7, Fixed(1)) + Element(5, 28, Word(-2)) + endPicture + picture + Element(5, 3, Fixed(1))),
         head + "BEGIN PICTURE \"p\"\nLINE WIDTH SPECIFICATION MODE 0\nEDGE WIDTH SPECIFICATION MODE 0\nLINE WIDTH 3\n"
                "MARKER SIZE 1\nEDGE WIDTH -2\nEND PICTURE\nBEGIN PICTURE \"p\"\nLINE WIDTH 1\n" + tail},
        {"direct colour selection",
         file(Element(2, 2, Word(1)) + Element(5, 4, Octets({1, 2, 3})) + Element(5, 29, Octets({4, 5, 6}))),
         head + "COLOUR SELECTION MODE 1\nLINE COLOUR 1 2 3\nEDGE COLOUR 4 5 6\n" + tail},
    });
}

// Parameters of the wrong length are no structure error: the status stays 0, whole values are
// printed, and octets that make up no value are counted in brackets.
TEST(CgmDump, ShowsParametersCutShortOrLeftOver)
{
    const auto file = [](const std::string& elements) { return kBegin + elements + kEnd; };
    const std::string head = "BEGIN METAFILE \"m\"\n";
    const std::string tail = "END METAFILE\n";
    // Five octets hold the 16-bit values 1 and 2 and leave one. The short colour leaves none, as
    // each octet is a whole component. The string asks for 5 characters and has 2, so its count
    // octet is left over too, 3 in all. In the pieces, 8003 means 3 characters with more to come
    // and 0002 the last 2. A replacement inside a replacement is not opened.
    ExpectDumps({
        {"half a coordinate", file(Element(4, 1, Hex("00 01 00 02 00"))), head + "POLYLINE 1 2 [1 octet left]\n" + tail},
        {"no parameters", file(Element(1, 1, "") + Element(5, 3, "")), head + "METAFILE VERSION\nLINE WIDTH\n" + tail},
        {"a real cut short", file(Element(5, 3, Word(1))), head + "LINE WIDTH [2 octets left]\n" + tail},
        {"a colour cut short", file(Element(2, 7, Octets({1, 2}))), head + "BACKGROUND COLOUR 1 2\n" + tail},
        {"a string longer than its element", file(Element(0, 3, Hex("05 61 62"))), head + "BEGIN PICTURE [3 octets left]\n" + tail},
        {"a string in pieces",
         file(Element(0, 3, Hex("FF 80 03") + "abc" + Hex("00 02") + "de") + Element(0, 3, Hex("FF 00 00"))),
         head + "BEGIN PICTURE \"abcde\"\nBEGIN PICTURE \"\"\n" + tail},
        {"a string with quotes and controls", file(Element(0, 3, Text("a\"b\\c\n\xE9"))),
         head + "BEGIN PICTURE \"a\\\"b\\\\c\\x0A\\xE9\"\n" + tail},
        {"defaults replacement: empty, several, nested",
         file(Element(1, 12, "") + Element(1, 12, Element(3, 1, Word(24)) + Element(5, 3, Fixed(2))) +
              Element(1, 12, Element(1, 12, ""))),
         head + "METAFILE DEFAULTS REPLACEMENT\n"
                "METAFILE DEFAULTS REPLACEMENT: VDC INTEGER PRECISION 24: LINE WIDTH 2\n"
                "METAFILE DEFAULTS REPLACEMENT: ELEMENT 1 12 0\n" + tail},
    });
}

// What was decoded before the error stays on standard output, and the error stream gets exactly
// one message.
TEST(CgmDump, StructureErrorsEndTheDumpWithStatusOne)
{
    struct ErrorRow {
        std::string name;
        std::string bytes;
        std::string out;
        std::string err;
    };
    const std::string past = " runs past the end\n";
    const std::string partitioned = " has a partitioned long form\n";
    const std::string noEnd = "cgmdump: no END METAFILE at the end\n";
    // Four octets long, so the element put behind it starts at octet 4, the offset its messages
    // name.
    const std::string version = Hex("10 22 00 01");
    // END METAFILE has to be the last element, not merely present. Offsets count from the start of
    // the file even for embedded elements: in the last row the holder's header takes 2 octets and
    // the first embedded element 4, so the bad one is at 6. An embedded element must also end
    // within its holder: 3022 wants 2 octets where the holder has 1 left, though the file goes on.
    const std::vector<ErrorRow> rows = {
        {"empty", "", "", noEnd},
        {"ends in a picture", version + Element(0, 5, ""), "METAFILE VERSION 1\nEND PICTURE\n", noEnd},
        {"an element after the end", kEnd + version, "END METAFILE\nMETAFILE VERSION 1\n", noEnd},
        {"half a header", version + Hex("00"), "METAFILE VERSION 1\n", "cgmdump: the element at octet 4" + past},
        {"a short form past the end", version + Hex("10 22 00"), "METAFILE VERSION 1\n",
         "cgmdump: the element at octet 4" + past},
        {"a long form without its length", version + Hex("10 3F 00"), "METAFILE VERSION 1\n",
         "cgmdump: the element at octet 4" + past},
        {"a long form past the end", version + Hex("10 3F 00 06 00 01 00 40"), "METAFILE VERSION 1\n",
         "cgmdump: the element at octet 4" + past},
        {"an odd length without its pad", Hex("10 23 00 01 02"), "", "cgmdump: the element at octet 0" + past},
        {"a partitioned long form", version + Hex("10 3F 80 02 00 01 00 40"), "METAFILE VERSION 1\n",
         "cgmdump: the element at octet 4" + partitioned},
        {"an empty first partition", Hex("10 3F 80 00 00 40"), "", "cgmdump: the element at octet 0" + partitioned},
        {"embedded past its holder", Hex("11 83 30 22 00 00 00 40"), "METAFILE DEFAULTS REPLACEMENT\n",
         "cgmdump: the element at octet 2" + past},
        {"embedded partitioned", Hex("11 88 10 22 00 01 30 3F 80 00 00 40"),
         "METAFILE DEFAULTS REPLACEMENT: METAFILE VERSION 1\n", "cgmdump: the element at octet 6" + partitioned},
    };
    harness::Sandbox box;
    for (const ErrorRow& row : rows) {
        const harness::RunResult r = Dump(box, row.bytes);
        EXPECT_EQ(r.status, 1) << row.name;
        EXPECT_EQ(r.out, row.out) << row.name;
        EXPECT_EQ(r.err, row.err) << row.name;
    }
}

// Each element takes at least its header word, so a file of n octets gives
// at most n / 2 lines, whatever it holds.
TEST(CgmDump, EndsOnAnyBytes)
{
    harness::Sandbox box;
    // The fixed seed, with % in place of a library distribution, gives the same files on every
    // run.
    std::mt19937 random(22);
    // Zeros are 50000 headers without parameters, which meets the bound below exactly. FFFF asks
    // for the long form, and its length word has the partition bit set. 1F1F is followed by a
    // length of 1F1F, 7967, so with header and pad an element takes 7972 octets and twelve fit
    // before one runs past the end.
    std::vector<std::string> files = {std::string(100000, '\0'), std::string(100000, '\xFF'),
                                      std::string(100000, '\x1F')};
    for (int i = 0; i < 150; ++i) {
        std::string bytes = i % 2 ? kBegin : "";
        const std::size_t size = random() % 700;
        for (std::size_t k = 0; k < size; ++k)
            bytes += static_cast<char>(random() % 256);
        files.push_back(bytes);
    }
    for (const std::string& bytes : files) {
        const harness::RunResult r = Dump(box, bytes);
        // Newlines can stand for elements because a control character in a string is printed as an
        // escape and breaks no line.
        const std::size_t lines = static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
        EXPECT_LE(lines, bytes.size() / 2);
        // The status doubles as the number of messages: none with 0, one with 1.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), r.status) << r.err;
    }
}

TEST(CgmDump, RefusesFilesItCannotHold)
{
    harness::Sandbox box;
    // truncate sets the size without writing data, so the file is quick to make. It must exist, or
    // its row would only repeat the missing-file case.
    ASSERT_EQ(box.Shell("truncate -s 65M big.cgm"), 0);
    const std::vector<std::string> names = {"big.cgm", "none.cgm", "."};
    for (const std::string& name : names) {
        const harness::RunResult r =
            box.RunProgram(harness::ToolPath("cgmdump"), {name}, harness::GuardedRunOptions());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << name << r.err;
    }
}

}  // namespace
