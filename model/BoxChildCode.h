#pragma once

// The child code that sorts a box into one of sixteen subtrees of a box
// search tree node, and the pruning that a query derives from it. Shared by
// every box tree (float view boxes, double edge boxes), so the box types need
// only xmin, xmax, ymin and ymax; z plays no part.
//
// Code bits: 8 when b.xmin >= p.xmin, 4 when b.ymin >= p.ymin,
// 2 when b.xmax <= p.xmax, 1 when b.ymax <= p.ymax (a box inside p is 15).
// Masks hold code c at bit (15 - c), so lower codes sit in higher bits.

#include <cstdint>

template <class Box>
constexpr int BoxChildCode(const Box& b, const Box& p)
{
    return (b.xmin >= p.xmin ? 8 : 0) | (b.ymin >= p.ymin ? 4 : 0) | (b.xmax <= p.xmax ? 2 : 0) |
           (b.ymax <= p.ymax ? 1 : 0);
}

// Bit of code c in a 16-bit child mask.
constexpr uint32_t BoxChildBit(int code)
{
    return uint32_t{0x8000} >> code;
}

// The 16-bit mask of child codes whose subtrees may still hold boxes that
// overlap query (closed intervals), given the node box p; nodeOverlaps tells
// whether p itself overlaps query in x and y (touching counts).
template <class Box>
constexpr uint32_t BoxChildPruneMask(const Box& query, const Box& p, bool& nodeOverlaps)
{
    uint32_t keep = 0xffff;
    nodeOverlaps = true;
    if (query.xmax < p.xmin) {
        keep &= 0xff00;  // boxes starting at or right of p.xmin lie beyond the query
        nodeOverlaps = false;
    } else if (query.xmin > p.xmax) {
        keep &= 0xcccc;  // boxes ending at or left of p.xmax lie before it
        nodeOverlaps = false;
    }
    if (query.ymax < p.ymin) {
        keep &= 0xf0f0;
        nodeOverlaps = false;
    } else if (query.ymin > p.ymax) {
        keep &= 0xaaaa;
        nodeOverlaps = false;
    }
    return keep;
}
