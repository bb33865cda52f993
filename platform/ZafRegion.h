#pragma once

// Rectangles and points of the GUI kit. Bounds are inclusive: a region from
// left 0 to right 9 is 10 pixels wide, and one whose right lies left of its
// left is empty.

enum ZafCoordinate {
    ZAF_PIXEL = 0,
    ZAF_CELL = 1,  // character cells, as dialogs are sized
};

struct ZafRegion {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    ZafCoordinate coordinateType = ZAF_PIXEL;

    // Widths and heights in 64 bits: the bounds may come from anywhere.
    long long Width() const { return static_cast<long long>(right) - left + 1; }
    long long Height() const { return static_cast<long long>(bottom) - top + 1; }
    bool IsEmpty() const { return right < left || bottom < top; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const ZafRegion& other) const = default;
};

// A region of width x height from (left, top); a size of 0 gives an empty region.
inline ZafRegion ZafRegionOf(int left, int top, int width, int height, ZafCoordinate type = ZAF_PIXEL)
{
    auto clamp = [](long long v) { return static_cast<int>(v > 2147483647LL ? 2147483647LL : v < -2147483647LL - 1 ? -2147483647LL - 1 : v); };
    ZafRegion region;
    region.left = left;
    region.top = top;
    region.right = clamp(static_cast<long long>(left) + width - 1);
    region.bottom = clamp(static_cast<long long>(top) + height - 1);
    region.coordinateType = type;
    return region;
}

struct ZafPosition {
    int x = 0;
    int y = 0;
    bool operator==(const ZafPosition& other) const = default;
};
