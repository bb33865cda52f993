// The CGM picture library: the bytes of a small metafile as the binary
// encoding lays them out, each refused value, the colour table's bound and
// lookup, the picture's edges, the switch to 32-bit coordinates, and a
// stream that fails.
#include "platform/CgmImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Image = CgmImagePtr;

Image Make(int width, int height)
{
    return Image(CreateCgmImage(width, height));
}

// Writes the picture to a temporary file and reads the whole of it back, so a comparison covers
// what really reached the stream. A failed open gives an empty vector besides the reported
// failure.
std::vector<uint8_t> Bytes(const CgmImage* image)
{
    FILE* file = std::tmpfile();
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and does not compile
    // in a function that returns a vector. The test of the pointer below does the early return
    // instead.
    EXPECT_NE(file, nullptr);
    if (!file)
        return {};
    EXPECT_EQ(WriteCgmImage(image, file), 1);
    // The write began at offset 0, so the position after it is the length of the metafile. It has
    // to be taken before the rewind.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Takes ints so that a list can hold expressions such as width >> 8, which would be a narrowing
// error in a braced list of uint8_t. The cast keeps the low eight bits, so 4015 given as width >>
// 8, width & 0xFF becomes 0x0F, 0xAF.
std::vector<uint8_t> Octets(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Looks for the part as one unbroken run at any offset, not just where an element starts. The
// parts searched for therefore carry their header word, which keeps a chance match in the
// parameters unlikely.
bool Contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Everything up to BEGIN PICTURE BODY of a picture with 16-bit VDC, the
// header words worked out by hand from class, id and length.
std::vector<uint8_t> ShortHead(int width, int height)
{
    // A header word holds the class in its top four bits, the id in the next seven and the length
    // in the last five. 0x002F is class 0, id 1, length 15: one count octet and 14 characters. The
    // odd length is why a pad octet follows that the length does not count.
    std::vector<uint8_t> b = Octets({0x00, 0x2F, 14});
    AppendText(b, "Vantoric V3.20");
    Append(b, Octets({0x00,                                            // pad after 15 octets
                      0x10, 0x22, 0x00, 0x01,                          // METAFILE VERSION 1
                      0x10, 0x62, 0x00, 0x00,                          // VDC TYPE integer
                      0x10, 0xE2, 0x00, 0x08,                          // COLOUR PRECISION 8
                      0x11, 0x02, 0x00, 0x10,                          // COLOUR INDEX PRECISION 16
                      0x11, 0x22, 0x01, 0x00,                          // MAXIMUM COLOUR INDEX 256
                      0x11, 0x66, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x01,  // ELEMENT LIST 1, -1, 1
                      0x00, 0x6A, 9}));
    AppendText(b, "picture 1");
    // The extent element 0x20C8 carries eight octets, two corners of two 16-bit values. The second
    // corner is the full width and height, one more than the last coordinate a shape may use.
    Append(b, Octets({0x20, 0x42, 0x00, 0x00,  // COLOUR SELECTION MODE indexed
                      0x20, 0x62, 0x00, 0x01,  // line width mode: scaled
                      0x20, 0x82, 0x00, 0x01,  // marker size mode: scaled
                      0x20, 0xA2, 0x00, 0x01,  // edge width mode: scaled
                      0x20, 0xC8, 0, 0, 0, 0, width >> 8, width & 0xFF, height >> 8, height & 0xFF,
                      0x20, 0xE3, 0xFF, 0xFF, 0xFF, 0x00,  // BACKGROUND COLOUR white, padded
                      0x00, 0x80}));                       // BEGIN PICTURE BODY
    return b;
}

// Both elements have length 0, so each is a bare header word: class 0 with id 5, then class 0 with
// id 2.
const std::vector<uint8_t> TAIL = Octets({0x00, 0xA0, 0x00, 0x40});  // END PICTURE, END METAFILE

TEST(CgmImage, WritesTheElementsInCallOrder)
{
    // 4015 is 0x0FAF, with two different nonzero octets, so a swapped or dropped octet in a
    // coordinate shows up in the comparison.
    Image image = Make(4015, 15);
    ASSERT_TRUE(image);
    // An untouched picture is head and tail alone. Because this write comes before the drawing
    // calls, the later comparison also shows that the tail is not stored in the picture: new
    // elements still go in front of it.
    EXPECT_EQ(Bytes(image.get()), [] {
        auto b = ShortHead(4015, 15);
        Append(b, TAIL);
        return b;
    }());

    // Calls number colours from 0 but the file numbers them from 1, so index 0 here appears as 1
    // in the expected octets, both in the colour table and in each attribute that uses it.
    ASSERT_EQ(AllocateCgmColor(image.get(), 0, 0, 0), 0);
    ASSERT_EQ(AllocateCgmColor(image.get(), 255, 128, 1), 1);
    ASSERT_EQ(SetCgmFillAttributes(image.get(), 3, 1, 6), 1);
    // The visibility argument is 7 on purpose: a nonzero value has to reach the file as plain 1.
    ASSERT_EQ(SetCgmEdgeAttributes(image.get(), 2, 3, 0, 7), 1);
    ASSERT_EQ(SetCgmMarkerAttributes(image.get(), 5, 0, 1), 1);
    ASSERT_EQ(SetCgmLineAttributes(image.get(), 1, 4, 0), 1);
    ASSERT_EQ(DrawCgmRectangle(image.get(), 0, 0, 4014, 14), 1);
    ASSERT_EQ(DrawCgmMarker(image.get(), 3, 4), 1);
    ASSERT_EQ(DrawCgmLine(image.get(), 7, 7, 4007, 7), 1);

    std::vector<uint8_t> expected = ShortHead(4015, 15);
    // Each attribute call yields several elements, in a fixed order that differs from the argument
    // order: the fill call takes style, colour, hatch and writes them so, while the edge call
    // writes type, width, colour, visibility. Widths and sizes are 16.16 fixed point, so 3 becomes
    // 0x0003 and then 0x0000.
    Append(expected, Octets({
        0x54, 0x45, 0x00, 0x01, 0, 0, 0, 0x00,         // COLOUR TABLE at 1 (index 0), padded
        0x54, 0x45, 0x00, 0x02, 255, 128, 1, 0x00,     // COLOUR TABLE at 2
        0x52, 0xC2, 0x00, 0x03,                        // INTERIOR STYLE hatch
        0x52, 0xE2, 0x00, 0x02,                        // FILL COLOUR 2
        0x53, 0x02, 0x00, 0x06,                        // HATCH INDEX 6
        0x53, 0x62, 0x00, 0x02,                        // EDGE TYPE 2
        0x53, 0x84, 0x00, 0x03, 0x00, 0x00,            // EDGE WIDTH 3.0 in 16.16
        0x53, 0xA2, 0x00, 0x01,                        // EDGE COLOUR 1
        0x53, 0xC2, 0x00, 0x01,                        // EDGE VISIBILITY on
        0x50, 0xC2, 0x00, 0x05,                        // MARKER TYPE 5
        0x50, 0xE4, 0x00, 0x00, 0x00, 0x00,            // MARKER SIZE 0.0
        0x51, 0x02, 0x00, 0x02,                        // MARKER COLOUR 2
        0x50, 0x42, 0x00, 0x01,                        // LINE TYPE 1
        0x50, 0x64, 0x00, 0x04, 0x00, 0x00,            // LINE WIDTH 4.0
        0x50, 0x82, 0x00, 0x01,                        // LINE COLOUR 1
        0x41, 0x68, 0, 0, 0, 0, 0x0F, 0xAE, 0, 14,     // RECTANGLE
        0x40, 0x64, 0, 3, 0, 4,                        // POLYMARKER
        0x40, 0x28, 0, 7, 0, 7, 0x0F, 0xA7, 0, 7}));   // POLYLINE
    Append(expected, TAIL);
    EXPECT_EQ(Bytes(image.get()), expected);
    // Writing leaves the picture as it was.
    EXPECT_EQ(Bytes(image.get()), expected);
}

TEST(CgmImage, RefusesWhatItCannotWrite)
{
    // The first element fixes the type of the list, which lets the others be written as bare
    // braces.
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-5, 10}, {10, -5}})
        EXPECT_EQ(CreateCgmImage(w, h), nullptr) << w << " x " << h;

    Image image = Make(100, 50);
    ASSERT_TRUE(image);
    // Two colours make 0 and 1 the valid indices and 2 the first one that must be refused.
    ASSERT_EQ(AllocateCgmColor(image.get(), 1, 2, 3), 0);
    ASSERT_EQ(AllocateCgmColor(image.get(), 4, 5, 6), 1);
    // Taken before the array of refused calls below, whose initialisers already run the calls.
    const size_t before = Bytes(image.get()).size();

    struct Case {
        const char* what;
        int answer;
    };
    CgmImage* p = image.get();
    // The calls run while the array is filled, and the loop after it only compares answers. Each
    // case breaks one argument and keeps the others valid. The hatch index is checked even for
    // style 1, which is not the hatch style. A refused colour answers -1, since 0 is a real index,
    // so adding 1 brings it to the common 0.
    const Case refused[] = {
        {"fill style 2 (pattern)", SetCgmFillAttributes(p, 2, 0, 1)},
        {"fill style 5", SetCgmFillAttributes(p, 5, 0, 1)},
        {"fill style -1", SetCgmFillAttributes(p, -1, 0, 1)},
        {"hatch 0", SetCgmFillAttributes(p, 1, 0, 0)},
        {"hatch 7", SetCgmFillAttributes(p, 1, 0, 7)},
        {"fill colour 2, not allocated", SetCgmFillAttributes(p, 1, 2, 1)},
        {"fill colour -1", SetCgmFillAttributes(p, 1, -1, 1)},
        {"edge type 0", SetCgmEdgeAttributes(p, 0, 1, 0, 1)},
        {"edge type 6", SetCgmEdgeAttributes(p, 6, 1, 0, 1)},
        {"edge width -1", SetCgmEdgeAttributes(p, 1, -1, 0, 1)},
        {"edge width 32768", SetCgmEdgeAttributes(p, 1, 32768, 0, 1)},
        {"edge colour 2", SetCgmEdgeAttributes(p, 1, 1, 2, 1)},
        {"marker type 0", SetCgmMarkerAttributes(p, 0, 1, 0)},
        {"marker type 6", SetCgmMarkerAttributes(p, 6, 1, 0)},
        {"marker size -1", SetCgmMarkerAttributes(p, 1, -1, 0)},
        {"marker colour 2", SetCgmMarkerAttributes(p, 1, 1, 2)},
        {"line type 0", SetCgmLineAttributes(p, 0, 1, 0)},
        {"line type 6", SetCgmLineAttributes(p, 6, 1, 0)},
        {"line width -1", SetCgmLineAttributes(p, 1, -1, 0)},
        {"line width 32768", SetCgmLineAttributes(p, 1, 32768, 0)},
        {"line colour 2", SetCgmLineAttributes(p, 1, 1, 2)},
        {"line colour -1", SetCgmLineAttributes(p, 1, 1, -1)},
        {"red 256", AllocateCgmColor(p, 256, 0, 0) + 1},
        {"green -1", AllocateCgmColor(p, 0, -1, 0) + 1},
        {"blue 256", AllocateCgmColor(p, 0, 0, 256) + 1},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.answer, 0) << c.what;
    // A refusal writes nothing.
    EXPECT_EQ(Bytes(p).size(), before);

    // The operator & runs every call, where && would stop at the first 0, and leaves 1 only if all
    // of them answered 1. Width 32767 is the largest that fits: shifted left by 16 it is
    // 2147418112, still within a signed 32-bit value, while 32768 would go past it.
    const Case accepted[] = {
        {"fill styles 0, 1, 3, 4 and hatches 1, 6",
         SetCgmFillAttributes(p, 0, 0, 1) & SetCgmFillAttributes(p, 1, 1, 6) & SetCgmFillAttributes(p, 3, 0, 1) &
             SetCgmFillAttributes(p, 4, 0, 1)},
        {"edge types 1 and 5, widths 0 and 32767",
         SetCgmEdgeAttributes(p, 1, 0, 1, 0) & SetCgmEdgeAttributes(p, 5, 32767, 0, 1)},
        {"marker types 1 and 5", SetCgmMarkerAttributes(p, 1, 0, 1) & SetCgmMarkerAttributes(p, 5, 32767, 0)},
        {"line types 1 and 5", SetCgmLineAttributes(p, 1, 0, 1) & SetCgmLineAttributes(p, 5, 32767, 0)},
    };
    for (const Case& c : accepted)
        EXPECT_EQ(c.answer, 1) << c.what;

    // No picture: every call refuses.
    EXPECT_EQ(AllocateCgmColor(nullptr, 0, 0, 0), -1);
    // The colour functions answer -1 for a missing picture, because 0 would read as a found index;
    // the others answer 0.
    EXPECT_EQ(FindCgmColor(nullptr, 0, 0, 0), -1);
    EXPECT_EQ(SetCgmLineAttributes(nullptr, 1, 1, 0), 0);
    EXPECT_EQ(DrawCgmLine(nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(WriteCgmImage(nullptr, stdout), 0);
}

TEST(CgmImage, ColourTableHoldsTwoHundredFiftySixEntries)
{
    Image image = Make(10, 10);
    // Each pass allocates a different red, and the index returned has to follow the order of
    // allocation.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(AllocateCgmColor(image.get(), i, 0, 0), i);
    EXPECT_EQ(AllocateCgmColor(image.get(), 0, 0, 1), -1);
    // The last entry is written at 256, the file's maximum colour index.
    EXPECT_TRUE(Contains(Bytes(image.get()), Octets({0x54, 0x45, 0x01, 0x00, 255, 0, 0, 0})));
    // The limit applies to the index the caller passes, not to the one in the file: 255 is valid
    // and written as 256, while 256 itself is refused.
    EXPECT_EQ(SetCgmLineAttributes(image.get(), 1, 1, 255), 1);
    EXPECT_EQ(SetCgmLineAttributes(image.get(), 1, 1, 256), 0);
}

TEST(CgmImage, FindsTheLowestExactMatch)
{
    Image image = Make(10, 10);
    // An empty table matches nothing, not even black, which unused entries filled with zeros could
    // seem to hold.
    EXPECT_EQ(FindCgmColor(image.get(), 0, 0, 0), -1);
    AllocateCgmColor(image.get(), 9, 9, 9);
    AllocateCgmColor(image.get(), 1, 2, 3);
    AllocateCgmColor(image.get(), 1, 2, 3);
    EXPECT_EQ(FindCgmColor(image.get(), 1, 2, 3), 1);
    EXPECT_EQ(FindCgmColor(image.get(), 9, 9, 9), 0);
    // Near misses: one component off by one, and the components of an existing colour in reverse
    // order.
    for (auto [r, g, b] : {std::tuple{1, 2, 4}, {3, 2, 1}, {9, 9, 8}})
        EXPECT_EQ(FindCgmColor(image.get(), r, g, b), -1) << r << "," << g << "," << b;
}

TEST(CgmImage, ShapesStayInsideThePicture)
{
    Image image = Make(30, 20);
    struct Case {
        int x;
        int y;
        int answer;
    };
    // The picture is 30 by 20, so the last valid point is 29,19. Each refused point leaves the
    // picture on one side only, so every edge is tested by itself.
    const Case cases[] = {{0, 0, 1}, {29, 19, 1}, {29, 0, 1}, {0, 19, 1},
                          {30, 0, 0}, {0, 20, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.x) + "," + std::to_string(c.y);
        // Each point is tried in both positions of a shape, so a check of just the first or the
        // second point would fail. The corner 29,19 paired with 1,1 also shows that a rectangle's
        // corners may come in either order, and 0,0 to 0,0 that a line may have no length.
        EXPECT_EQ(DrawCgmMarker(image.get(), c.x, c.y), c.answer) << at;
        EXPECT_EQ(DrawCgmLine(image.get(), 0, 0, c.x, c.y), c.answer) << at;
        EXPECT_EQ(DrawCgmLine(image.get(), c.x, c.y, 0, 0), c.answer) << at;
        EXPECT_EQ(DrawCgmRectangle(image.get(), c.x, c.y, 1, 1), c.answer) << at;
        EXPECT_EQ(DrawCgmRectangle(image.get(), 1, 1, c.x, c.y), c.answer) << at;
    }
}

TEST(CgmImage, CoordinatesTakeThirtyTwoBitsBeyond32767)
{
    const std::vector<uint8_t> replacement = Octets({0x11, 0x84, 0x30, 0x22, 0x00, 0x20});

    // 32767 is the largest signed 16-bit value, so both sides at that size must still give the
    // short form, with 32766 written as 0x7FFE.
    Image narrow = Make(32767, 32767);
    ASSERT_EQ(DrawCgmLine(narrow.get(), 0, 32766, 32766, 1), 1);
    const std::vector<uint8_t> narrowBytes = Bytes(narrow.get());
    EXPECT_FALSE(Contains(narrowBytes, replacement));
    EXPECT_TRUE(Contains(narrowBytes, Octets({0x20, 0xC8, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF})));
    EXPECT_TRUE(Contains(narrowBytes, Octets({0x40, 0x28, 0, 0, 0x7F, 0xFE, 0x7F, 0xFE, 0, 1})));

    // One long side is enough to switch the coordinates of both axes, so each side is tried alone
    // with the other at 1.
    for (auto [w, h] : {std::pair{32768, 1}, {1, 32768}}) {
        Image wide = Make(w, h);
        // The far corner is at most 32767, which would still fit in 16 bits; it is the extent of
        // 32768 that forces the wider form.
        ASSERT_EQ(DrawCgmLine(wide.get(), w - 1, h - 1, 0, 0), 1);
        const std::vector<uint8_t> bytes = Bytes(wide.get());
        const std::string size = std::to_string(w) + " x " + std::to_string(h);
        // METAFILE DEFAULTS REPLACEMENT holding VDC INTEGER PRECISION 32,
        // right after the element list and before BEGIN PICTURE.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 46, bytes.begin() + 54),
                  Octets({0x11, 0x84, 0x30, 0x22, 0x00, 0x20, 0x00, 0x6A}))
            << size;
        // The length in the header grows from 8 to 16 octets, four coordinates of four octets
        // each. 32768 is 0x00008000, so its upper two octets are 0 and w >> 8 gives 0x80.
        EXPECT_TRUE(Contains(bytes, Octets({0x20, 0xD0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, w >> 8, w & 0xFF, 0, 0,
                                            h >> 8, h & 0xFF})))
            << size;
        EXPECT_TRUE(Contains(bytes, Octets({0x40, 0x30, 0, 0, (w - 1) >> 8, (w - 1) & 0xFF, 0, 0, (h - 1) >> 8,
                                            (h - 1) & 0xFF, 0, 0, 0, 0, 0, 0, 0, 0})))
            << size;
    }
}

TEST(CgmImage, AFailingStreamGivesZeroAndStaysOpen)
{
    Image image = Make(10, 10);
    // This device opens normally but fails when data is really written. The metafile is just 96
    // octets, which stdio would usually keep in its buffer, so an answer of 0 depends on flushing
    // before the function returns.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(WriteCgmImage(image.get(), full), 0);
    std::fclose(full);

    FILE* readOnly = std::tmpfile();
    ASSERT_NE(readOnly, nullptr);
    // Opening the descriptor's path again gives a second stream on the same unnamed file, this
    // time for reading only, so writing to it fails. The first stream must stay open until then,
    // as its descriptor is what the path refers to.
    FILE* reader = std::fopen(("/proc/self/fd/" + std::to_string(fileno(readOnly))).c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(WriteCgmImage(image.get(), reader), 0);
    std::fclose(reader);
    std::fclose(readOnly);

    // The stream stays the caller's: it takes more after the metafile.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(WriteCgmImage(image.get(), file), 1);
    EXPECT_EQ(std::fputc('x', file), 'x');
    EXPECT_EQ(std::fflush(file), 0);
    // 92 octets of head, 4 of tail and the extra one make 97.
    EXPECT_EQ(std::ftell(file), static_cast<long>(ShortHead(10, 10).size() + TAIL.size() + 1));
    std::fclose(file);
}

}  // namespace
