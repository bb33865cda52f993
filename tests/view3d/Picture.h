#pragma once

// A rendered picture as the black-box model tests judge it: raw RGB rows
// from the top, the box and count of the pixels of one colour, and a face
// seen straight on as a filled rectangle in the middle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace modeltest {

constexpr uint32_t FACE = 0xd8d8d8;  // a face seen straight on

// Raw RGB rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;

    // As many bytes as the size needs; a picture that fails this is empty to RegionOf.
    bool Whole() const { return width > 0 && height > 0 && rgb.size() == static_cast<size_t>(width) * height * 3; }

    uint32_t At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return uint32_t{static_cast<uint8_t>(rgb[i])} << 16 | uint32_t{static_cast<uint8_t>(rgb[i + 1])} << 8 |
               static_cast<uint8_t>(rgb[i + 2]);
    }
    // Colours and their counts; the last 16 pixels carry the writers'
    // signature bit and are left out.
    std::map<uint32_t, int> Colours() const
    {
        std::map<uint32_t, int> colours;
        const int n = width * height;
        for (int i = 0; i < n - 16; ++i)
            ++colours[At(i % width, i / width)];
        return colours;
    }
};

// The pixels of one colour: their box and count.
struct Region {
    int xmin = 1 << 30, xmax = -1, ymin = 1 << 30, ymax = -1, count = 0;
    int Width() const { return xmax - xmin + 1; }
    int Height() const { return ymax - ymin + 1; }
};

inline Region RegionOf(const Picture& p, uint32_t colour)
{
    Region r;
    EXPECT_TRUE(p.Whole()) << p.width << " x " << p.height << " in " << p.rgb.size() << " bytes";
    if (!p.Whole())
        return r;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) == colour) {
                r.xmin = std::min(r.xmin, x);
                r.xmax = std::max(r.xmax, x);
                r.ymin = std::min(r.ymin, y);
                r.ymax = std::max(r.ymax, y);
                ++r.count;
            }
    return r;
}

// A filled rectangle of the size (each side +-1) in the middle of the picture.
inline void ExpectCentredRectangle(const Picture& p, uint32_t colour, int width, int height,
                                   const std::string& where)
{
    const Region r = RegionOf(p, colour);
    EXPECT_NEAR(r.Width(), width, 1) << where;
    EXPECT_NEAR(r.Height(), height, 1) << where;
    EXPECT_EQ(r.count, r.Width() * r.Height()) << where << ": not filled";
    EXPECT_NEAR(r.xmin + r.xmax, p.width - 1, 2) << where << ": not centred across";
    EXPECT_NEAR(r.ymin + r.ymax, p.height - 1, 2) << where << ": not centred down";
}

// box.stl (openscad's 4 x 2 x 1 cube) at the output size, seen by each view
// word ("" is the default view): the size of the rectangle it fills.
struct BoxViewRectangle {
    const char* word;
    int width;
    int height;
};
inline constexpr BoxViewRectangle BOX_VIEW_RECTANGLES[] = {
    {"", 418, 209},       {"front", 418, 209}, {"rear", 418, 209}, {"top", 418, 105},
    {"bottom", 418, 105}, {"left", 105, 209},  {"right", 105, 209},
};

}  // namespace modeltest
