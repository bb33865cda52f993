// Content detection: one fixture per detectable type (images from ImageMagick,
// the rest as byte strings), the order conflicts between tests, their limits,
// and inputs that must neither crash nor overrun.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "shell/ErrorReport.h"
#include "shell/FileReader.h"
#include "shell/FileTypeDetector.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the content detector on small files and compares the type number it returns with the
// expected one. Most tests build a table of named byte strings, write each to a scratch file
// through the fixture and check that detection prints nothing. Small builder functions lay out the
// headers and records whose offsets matter. Other tests call the detector directly, on files made
// by shell commands or on paths that cannot be opened. In the tables, 1 is the answer for
// unrecognised binary data and 6 for unrecognised text, so these two also show that a specific
// format was refused; 0 is the answer when opening fails.
class FileTypeDetectorTest : public harness::CommandLineModeTest {
protected:
    // The bytes always go to the same name "f", so each call replaces the previous input and the
    // last one stays on disk; TextOrBinary relies on that when it opens "f" again. With false as
    // second argument an open failure would print a message, which the check for empty output
    // would catch.
    FileType Detect(const std::string& bytes)
    {
        sandbox.Write("f", bytes);
        testing::internal::CaptureStdout();
        FileType type = DetectFileType(sandbox.Path("f").string(), false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        return type;
    }

    // GoogleTest builds a new fixture object for every test, so each test has its own sandbox
    // object, while the cases within one test share it.
    harness::Sandbox sandbox;
};

// Taking int values lets bytes above 0x7F be listed without narrowing errors, and appending one by
// one keeps zeros that a C string literal would end at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}

std::string LittleEndian32(uint32_t n)
{
    // The lowest byte comes first whatever the host's byte order: 124 gives 7C 00 00 00. The last
    // shift needs no mask because n is unsigned and has 32 bits.
    return Bytes({static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF), static_cast<int>((n >> 16) & 0xFF),
                  static_cast<int>(n >> 24)});
}

// "BM", the file header's other words, then the info header's size.
std::string BmpHeader(uint32_t headerSize)
{
    // 2 + 12 bytes put the header size at offset 14, the same offset that the V5 check in the
    // ImageMagick test reads back.
    return "BM" + Zeros(12) + LittleEndian32(headerSize) + Zeros(40);
}

// An IGES line: 72 columns of data, the section letter, the sequence number.
std::string IgesLine(char section, int sequence)
{
    std::string number = std::to_string(sequence);
    // The number is right-aligned in 7 columns, which makes 72 + 1 + 7 = 80 columns before the
    // newline, with the section letter in column 73. A sequence of more than 7 digits would wrap
    // the unsigned subtraction and ask for a huge string.
    return std::string(72, ' ') + section + std::string(7 - number.size(), ' ') + number + "\n";
}

struct Case {
    const char* name;
    // A std::string can hold zeros, but one made from a plain literal stops at the first. Inputs
    // with zeros therefore need Bytes, Zeros or an explicit length.
    std::string bytes;
    FileType type;
};

TEST_F(FileTypeDetectorTest, ImagesMadeByImageMagick)
{
    struct ImageCase {
        const char* file;
        FileType type;
    };
    // "BMP3:" is an ImageMagick prefix that selects the older BMP header and is not part of the
    // file name written.
    const ImageCase cases[] = {
        {"f.gif", 19}, {"f.jpg", 20}, {"f.png", 22}, {"f.tiff", 24}, {"f.pcx", 21}, {"f.xpm", 25},
        {"BMP3:f.bmp", 17}, {"v5.bmp", 17},
    };
    for (const ImageCase& c : cases) {
        ASSERT_EQ(sandbox.Shell(std::string("convert-im6.q16 -size 4x3 xc:red ") + c.file), 0) << c.file;
        std::string name = c.file;
        // Drops the format prefix. Without a colon, find returns npos, and npos + 1 wraps to 0, so
        // the whole name is kept.
        name = name.substr(name.find(':') + 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(DetectFileType(sandbox.Path(name).string(), false), c.type) << c.file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // The default BMP of current tools has the 124-byte V5 header.
    EXPECT_EQ(sandbox.Read("v5.bmp").substr(14, 4), LittleEndian32(124));
}

TEST_F(FileTypeDetectorTest, EveryOtherTypeFromItsSignature)
{
    // One vertex is written with an exponent, 1e0, so the number parsing must accept that form
    // too.
    const std::string stlFacet =
        "solid s\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1e0 0\n"
        "  endloop\n endfacet\nendsolid s\n";
    // Sizes matter in some rows. The binary STL has 80 + 4 + 50 bytes, exactly the one record its
    // count announces. In the PCL row the literal is split before "E" because E is a hex digit and
    // would otherwise become part of the \x1b escape.
    const Case cases[] = {
        {"BMP core header", BmpHeader(12), 17},
        {"BMP 64", BmpHeader(64), 17},
        {"BMP V4", BmpHeader(108), 17},
        {"HTML", "<html>\n<body></body></html>\n", 10},
        {"HTML with doctype", "<!DOCTYPE html>\n<html>\n", 10},
        {"HTML head", "  <!-- c --> <head>\n", 10},
        {"TIFF MM", "MM" + Bytes({0, 0x2A}) + Zeros(8), 24},
        {"3D Studio", Bytes({0x4D, 0x4D, 0x10, 0x00, 0, 0}) + Zeros(10), 28},
        {"PDF", "  %pdf-1.4\n", 11},
        {"PostScript", "%!PS-Adobe-3.0\n", 12},
        {"PSD", "8BPS" + Zeros(22), 13},
        {"VRML", "#vrml V2.0 utf8\n", 39},
        {"DXF", "  0\nSECTION\n  2\nHEADER\n", 37},
        {"DXF after comments", "999\nmade by hand\n999\nagain\n0\nsection\n", 37},
        {"XPM", "  # XPM\n", 25},
        {"Digital SURF", "DIGITAL SURF" + std::string(500, ' '), 29},
        {"LightWave", "FORM" + Zeros(4) + "LWOBxx", 31},
        {"AC3D", "AC3Db\nMATERIAL\n", 27},
        {"GiD", "MESH dimension 3 ElemType Triangle Nnode 3\n", 30},
        {"GiD named", "mesh \"part\" dimension = 2 elemtype quadrilateral nnode = 4\n", 30},
        {"AVI", "RIFF" + Zeros(4) + "AVI LIST", 4},
        {"OLE2", Bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), 7},
        {"executable", Bytes({0x4D, 0x5A, 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0}), 2},
        {"archive", "!<arch>\n", 3},
        {"WinHelp", Bytes({0x3F, 0x5F, 3, 0}), 9},
        {"RTF", " { \\rtf1\\ansi hello}\n", 14},
        {"WAVE", "RIFF" + Zeros(4) + "WAVEfmt ", 5},
        {"SGI", Bytes({0x01, 0xDA}) + Zeros(510), 23},
        {"SWF", "FWS" + Zeros(18), 26},
        {"compressed SWF", "CWS" + Zeros(18), 26},
        {"PLS", "1 3 0 0 0 0\n1 0 0 0\n2 1.5 0 0\n3 0 1 0\n", 35},
        {"ACIS SAT old", "106 0 1 0\n", 36},
        {"ACIS SAT", "700 0 1 0\n7 unknown 4 ACIS 5 Linux\n1 9.9999999999999995e-07 1e-10\n", 36},
        {"IGES", IgesLine('S', 1) + IgesLine('G', 1) + IgesLine('D', 1), 38},
        {"binary STL", Zeros(80) + LittleEndian32(1) + Zeros(50), 33},
        {"text STL", stlFacet, 34},
        {"OBJ", "# cube\nmtllib x.mtl\nv 0 0 0\nvt 0.5 0.5\nvn 0 0 1\nv 1 0 0\nf 1 2 3\n", 32},
        {"HP-GL", "IN;SP1;PA0,0;PD100,0;PU;\n", 15},
        {"HP-GL polyline encoded", "IN;PE7", 15},
        {"HP-GL arcs", "AR 10, 20;30 EA 1 2 PD1", 15},
        {"PCL job", "\x1b%-12345X\x1b" "E" "PD1;", 15},
        {"text", "hello\n", 6},
        {"binary", "hello\x80", 1},
        {"empty", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;
}

TEST_F(FileTypeDetectorTest, OrderDecidesBetweenLookAlikes)
{
    // TIFF and 3D Studio both start with "MM", and the next two bytes decide: 00 2A is TIFF, 2A 00
    // is not. The 3D Studio test accepts other bytes after "MM", so it would claim the TIFF if it
    // ran first. Header size 65 is refused although the file starts with "BM", and the zeros in it
    // then make it binary.
    const Case cases[] = {
        {"TIFF before 3D Studio", "MM" + Bytes({0x00, 0x2A, 0x00, 0x00}), 24},
        {"3D Studio without the TIFF mark", "MM" + Bytes({0x2A, 0x00, 0x00, 0x00}), 28},
        {"doctype then html", "<!DOCTYPE html><html>", 10},
        {"html with attributes", "<HTML lang=en>\n<body>\n", 6},
        {"PostScript before HP-GL", "  %!PS-Adobe-3.0\nPA0,0;PD10,10;PU;\n", 12},
        {"BMP signature with a bad header", BmpHeader(65), 1},
        {"BMP signature with a V3 header", BmpHeader(56), 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;
}

TEST_F(FileTypeDetectorTest, Limits)
{
    const std::string comments(10240, '#');
    // 80 + 4 + 2 * 50 = 184 bytes, the exact size for a count of 2. With that match even records
    // of zeros pass as STL; one byte more or less and they do not.
    const std::string stl = Zeros(80) + LittleEndian32(2) + Zeros(100);
    // Pairs of rows sit on either side of a limit. With 10200 filler bytes and a newline, the two
    // OBJ vertices lie at offsets 10201 to 10216, inside the first 10240; with 10240 filler bytes
    // they lie outside. The HP-GL commands after 1000 bytes end at 1012, inside 1024.
    const Case cases[] = {
        {"OBJ vertex after 10240 bytes", comments + "\nv 0 0 0\nv 1 0 0\n", 6},
        {"OBJ vertex just inside", std::string(10200, '#') + "\nv 0 0 0\nv 1 0 0\n", 32},
        {"OBJ needs two vertices", "v 0 0 0\nf 1 1 1\n", 6},
        {"HP-GL beyond 1024 bytes", std::string(1024, 'x') + "SP1;PA0,0;PD10,10;", 6},
        {"HP-GL just inside", std::string(1000, 'x') + "SP1;PA0;PD0;", 15},
        {"HP-GL two commands only", "PA 10,20;PD 30,40;PU;", 6},
        {"binary STL one byte long", stl + "x", 1},
        // Cut short, but records of zeros do not look like facets.
        {"binary STL one byte short", stl.substr(0, stl.size() - 1), 1},
        {"binary STL exact", stl, 33},
        {"text STL outer too late", "solid\n" + std::string(1030, 'a') + " outer loop", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;
}

// n binary STL records: a triangle along x with a unit normal, the attribute bytes 0.
std::string StlRecords(int n, float normalZ = 1.0f)
{
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        // The order is normal, then three vertices: (i,0,0), (i+1,0,0), (i,1,0). Twelve floats of
        // 4 bytes and the 2 attribute bytes make a 50-byte record, on which the size sums in the
        // tests depend. A normalZ other than 0 or 1 gives records that should not pass as facets.
        const float values[12] = {0, 0, normalZ, float(i), 0, 0, float(i) + 1, 0, 0, float(i), 1, 0};
        for (float value : values) {
            uint32_t bits;
            // Copying the bits avoids reading a float through an integer pointer, which is
            // undefined, and lets LittleEndian32 fix the byte order.
            std::memcpy(&bits, &value, 4);
            bytes += LittleEndian32(bits);
        }
        bytes += Zeros(2);
    }
    return bytes;
}

TEST_F(FileTypeDetectorTest, BinaryStlCountThatDisagreesWithTheSize)
{
    const std::string header = std::string(80, ' ');
    // The text has 18 characters, so 62 blanks fill the 80-byte header exactly. Any other number
    // would shift the count and the records.
    const std::string solid = std::string("solid made by hand").append(62, ' ');
    // A text STL padded so that its size is 84 plus whole records: its count
    // (bytes 80 to 83, text) is far above what the file holds.
    std::string text = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                       "endloop\nendfacet\nendsolid t\n";
    // The text has 105 bytes, 21 past offset 84, so 29 blanks complete a record and 50 more add
    // another: 184 bytes in all. Bytes 80 to 83 are then "loop", which reads as a count of about
    // 1.9 billion. The text must stay at least 84 bytes long, or the unsigned subtraction wraps.
    text.append((50 - (text.size() - 84) % 50) % 50 + 50, ' ');
    // A count of 0 or one above the records is accepted if the records look like facets, but one
    // below them is not. The cuts leave 60 whole records and 17 bytes, 2 and 49 bytes, 7 and 49
    // bytes, and no whole record at all. The HP-GL row has 24 + 110 = 134 bytes, the size of a
    // one-record STL.
    const Case cases[] = {
        {"count 0", header + LittleEndian32(0) + StlRecords(100), 33},
        {"count above the records", header + LittleEndian32(120) + StlRecords(100), 33},
        {"count far above the records", header + LittleEndian32(0xFFFFFFFF) + StlRecords(3), 33},
        {"count below the records", header + LittleEndian32(50) + StlRecords(100), 1},
        {"header that starts solid", solid + LittleEndian32(0) + StlRecords(2), 33},
        {"text STL of such a size", text, 34},
        // Cut inside a record: recognised when the whole records look like facets.
        {"cut inside a record", (header + LittleEndian32(100) + StlRecords(61)).substr(0, 84 + 50 * 60 + 17), 33},
        {"cut inside the attribute bytes", (header + LittleEndian32(3) + StlRecords(3)).substr(0, 84 + 149), 33},
        {"cut, normals of no length 0 or 1", (header + LittleEndian32(9) + StlRecords(8, 3.0f)).substr(0, 84 + 399), 1},
        {"cut before the first whole record", header + LittleEndian32(9) + StlRecords(1).substr(0, 49), 1},
        // Text whose size is 84 plus whole records: its "count" is text, far
        // above the records, which do not look like facets.
        {"HP-GL of such a size", "IN;SP1;PA0,0;PD100,0;PU;" + std::string(110, ';'), 15},
        {"count 0, records of zeros", header + LittleEndian32(0) + Zeros(100), 1},
    };
    // Guards the padding sum above: if the text were edited to another size, its row could pass
    // without testing the look-alike layout.
    ASSERT_EQ((text.size() - 84) % 50, 0u);
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;
}

TEST_F(FileTypeDetectorTest, ByteOrderMarkIsSkippedBeforeTextOnly)
{
    const std::string mark = "\xEF\xBB\xBF";
    // A text STL behind the mark, laid out as a binary one of the right
    // count: only its first word, read after the mark, makes it text.
    std::string both = mark + "solid\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    // The mark and text take 76 bytes, so this adds 4 blanks. Text longer than 80 bytes would be
    // cut here instead.
    both.resize(80, ' ');
    both += LittleEndian32(1) + StlRecords(1);
    const std::string count = LittleEndian32(2);
    // Two rows have "solid" after the mark and a matching binary layout, yet differ in type: the
    // one followed by facet text is a text STL, the one followed by blanks is binary. Signatures
    // such as JPEG and PNG are not looked for behind the mark, so those rows end as plain binary.
    const Case cases[] = {
        {"VRML", mark + "#VRML V2.0 utf8\n", 39},
        {"DXF", mark + "0\nSECTION\n2\nENTITIES\n", 37},
        {"AC3D", mark + "AC3Db\n", 27},
        {"GiD", mark + "MESH dimension 3 ElemType Triangle Nnode 3\n", 30},
        {"PLS", mark + "1 3 0 0 0 0\n1 0 0 0\n2 1.5 0 0\n3 0 1 0\n", 35},
        {"text STL", mark + "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                            "endloop\nendfacet\n", 34},
        {"OBJ", mark + "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nf 1 2 3\n", 32},
        {"XPM", mark + "/* XPM */\nstatic char *x[] = {\n", 25},
        {"HP-GL", mark + "IN;SP1;PA0,0;PD100,0;", 15},
        {"text", mark + "hello\n", 6},
        {"the mark alone", mark, 1},
        {"text STL of a binary layout", both, 34},
        // A binary STL's header is free: one that starts with the mark's bytes
        // is that STL, read from its first byte.
        {"binary STL", mark + std::string(77, ' ') + count + StlRecords(2), 33},
        {"binary STL whose header is the mark and solid", mark + std::string("solid").append(72, ' ') + count +
                                                               StlRecords(2), 33},
        // Binary signatures hold at the first byte only.
        {"JPEG", mark + "\xFF\xD8\xFF\xE0" + Zeros(16), 1},
        {"PNG", mark + "\x89PNG\r\n\x1a\n" + Zeros(16), 1},
        {"the mark later", "hello" + mark, 1},
        {"half a mark", "\xEF\xBB" "hello\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;
}

TEST_F(FileTypeDetectorTest, TextOrBinary)
{
    // The \x1a control passes as text while \x1b and \x7f do not. A 0xFF ends the scan, so the
    // 0x80 after it goes unnoticed, but as the first byte it leaves no text and the result is
    // binary. Blanks alone count as text, unlike an empty file.
    const Case cases[] = {
        {"controls that text may hold", "a\a\b\t\n\v\f\r\x1a~", 6},
        {"NUL in text", std::string("hel\0lo\n", 7), 1},
        {"escape", "hello\x1b", 1},
        {"byte 127", "hello\x7f", 1},
        {"the scan stops at 0xFF", "hello\xff\x80", 6},
        {"0xFF first", "\xff" "hello", 1},
        {"blanks only", "  \n", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;

    // Only the first 102400 bytes are looked at; fileSize is still the whole size.
    const std::string long_text = std::string(102400, 'a') + "\x80\x81";
    // The two bytes after the limit would make the file binary if they were read.
    EXPECT_EQ(Detect(long_text), 6);
    FileReader reader;
    // Opens the file that the Detect call just above left behind, so no other Detect may come
    // between them.
    ASSERT_TRUE(reader.OpenBuffer(sandbox.Path("f").string(), DETECTION_BYTES));
    EXPECT_EQ(reader.fileSize, 102402);
    EXPECT_EQ(reader.length, 102400);
}

TEST_F(FileTypeDetectorTest, HostileInputsNeitherCrashNorOverrun)
{
    // The count is 85899346, and 50 times that is 4294967300, which is 4 more than 2^32. Exactly 4
    // bytes follow the count, so a size check in 32 bits would find a match; the expected 1
    // requires the product not to wrap.
    const std::string wrappingCount = Zeros(80) + Bytes({0122, 0270, 036, 05}) + Zeros(4);  // 50 n wraps to 4
    // 26 + 221 + 8 characters make 255, a length that must still be recognised. The check below
    // keeps the row at that length if the wording changes.
    std::string gidLong = "MESH DIMENSION 3 ELEMTYPE " + std::string(221, 'T') + " NNODE 3";
    ASSERT_EQ(gidLong.size(), 255u);
    const std::string gidWord = "MESH " + std::string(250, 'D');
    // Besides the type, each row checks that parsing stops at the end of the data: several inputs
    // end right after a keyword, inside a declaration or at the very column a test reads. Counts
    // that are negative or huge, and numbers too long for their type, must lead to refusal rather
    // than a match.
    const Case cases[] = {
        {"STL count that wraps", wrappingCount, 1},
        {"255-character GiD line", gidLong + "\n", 30},
        {"GiD line of one long word", gidWord + "\n", 6},
        {"GiD line far too long", "MESH DIMENSION 3 ELEMTYPE " + std::string(5000, 'T') + " NNODE 3\n", 6},
        {"IGES data ending after column 73",
         IgesLine('S', 1) + std::string(72, ' ') + "G      2" + std::string(150, ' ') + "\n" + std::string(10, 'x'), 6},
        {"IGES column 73 is the last byte",
         IgesLine('S', 1) + std::string(72, ' ') + "G      2      \n" + std::string(72, ' ') + "S", 6},
        {"ACIS count of -5", "700 0 1 0\n-5 unknown 4 ACIS 5 Linux\n1 1 1\n", 6},
        {"ACIS count of 2147483647", "700 0 1 0\n2147483647 unknown\n1 1 1\n", 6},
        {"30-digit integers", "123456789012345678901234567890 123456789012345678901234567890 0 0 0 0\n", 6},
        {"400-digit reals", "1 3 0 0 0 0\n1 " + std::string(400, '9') + " 0 0\n", 6},
        {"unterminated HTML declaration", "<!DOCTYPE html", 6},
        {"lone Entrust header", "[ENTRUST SIGNED FILE]\n", 6},
        {"HP-GL mnemonic as the last bytes", "xxxxxxxxxxPD", 6},
        {"OBJ vertex at the end of data", "v", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.bytes), c.type) << c.name;
}

TEST_F(FileTypeDetectorTest, EntrustWrapperIsSkipped)
{
    // The 1100 filler bytes push the HP-GL commands past the first 1024 bytes, where the Limits
    // test shows they are not found. They are recognised only if the search starts after the end
    // line of the wrapper.
    const std::string wrapped =
        "[ENTRUST SIGNED FILE]\n" + std::string(1100, 'x') + "\n[ENTRUST HEADER END]\nIN;PA0,0;PD10,10;PA5,5;\n";
    EXPECT_EQ(Detect(wrapped), 15);
}

TEST_F(FileTypeDetectorTest, OpenFailures)
{
    const std::string missing = sandbox.Path("missing").string();
    testing::internal::CaptureStdout();
    // The quiet call comes first because the later one sets the error state; in the other order,
    // the check that no error was shown would fail.
    EXPECT_EQ(DetectFileType(missing, true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ErrorWasShown());

    testing::internal::CaptureStdout();
    EXPECT_EQ(DetectFileType(missing, false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + missing + "\n");
    EXPECT_TRUE(ErrorWasShown());

    ASSERT_EQ(sandbox.Shell("mkdir d && mkfifo p"), 0);
    // None of these is a regular file. An ordinary blocking open of a pipe without a writer would
    // wait forever, and /dev/zero has no end, so a detector that did not refuse them could hang
    // the test.
    for (const std::string& path : {sandbox.Path("d").string(), sandbox.Path("p").string(), std::string("/dev/zero")}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(DetectFileType(path, false), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + path + "\n");
    }
}

TEST_F(FileTypeDetectorTest, SparseFileIsReadOnlyAtItsStart)
{
    // truncate sets the size without writing data, so the file takes almost no disk space. Its
    // size does not fit in 32 bits, and reading all of it would take 5 GB of zeros.
    ASSERT_EQ(sandbox.Shell("truncate -s 5G big.bin"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DetectFileType(sandbox.Path("big.bin").string(), false), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(UpperCase, ChangesOnlyAsciiLetters)
{
    // The array is writable because the change is made in place. The characters `, { and @ lie
    // directly beside the letter ranges and catch bounds that are off by one. The bytes above 0x7F
    // are negative where char is signed and must stay as they are.
    char text[] = "abz AZ {}`@ \xe1\xff 09";
    UpperCase(text);
    EXPECT_STREQ(text, "ABZ AZ {}`@ \xe1\xff 09");
    // A null pointer must be accepted; the test passes if the call returns.
    UpperCase(nullptr);
}

}  // namespace
