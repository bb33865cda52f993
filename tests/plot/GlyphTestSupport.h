#pragma once

// The strokes of a table glyph, for tests that check drawn labels against
// the font tables rather than against copies of their numbers.

#include "plot/StrokeFont.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace glyphtest {

using Stroke = std::vector<std::pair<int, int>>;

// The strokes of a glyph, in its grid units; a cut-off stroke ends the list.
inline std::vector<Stroke> Strokes(StrokeGlyph glyph)
{
    std::vector<Stroke> strokes;
    std::size_t at = 0;
    while (at < glyph.size()) {
        const int count = glyph[at++];
        if (count <= 0 || glyph.size() - at < 2 * static_cast<std::size_t>(count))
            break;
        Stroke stroke;
        for (int i = 0; i < count; ++i, at += 2)
            stroke.emplace_back(glyph[at], glyph[at + 1]);
        strokes.push_back(stroke);
    }
    return strokes;
}

}  // namespace glyphtest
