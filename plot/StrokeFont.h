#pragma once

// The built-in stick fonts of labels and symbols. A glyph is a byte string
// of strokes: a count byte n (1 to 127), then n (x, y) pairs of signed bytes
// on a grid of 1/32 of the character width and height (a capital spans 0 to
// 32), and a count byte 0 after the last stroke. The empty glyph is the one
// byte 0.

#include <array>
#include <cstdint>
#include <span>

using StrokeGlyph = std::span<const int8_t>;

// A font: the glyphs of codes 0 to 255, one after another.
struct StrokeFont {
    const int8_t* bytes;
    std::array<uint16_t, 257> starts;  // code c's glyph is bytes[starts[c]] up to bytes[starts[c + 1]]

    StrokeGlyph Glyph(uint8_t code) const
    {
        return StrokeGlyph(bytes + starts[code], bytes + starts[code + 1]);
    }
};

// ISO 8859-1; 127 to 159 and 255 the box. Codes below 32 are never looked up.
extern const StrokeFont StandardStrokeFont;
// Code c is HP Roman-8's c + 128 for 33 to 126; the box from 127 on, 160 a space.
extern const StrokeFont AlternateStrokeFont;

// What a code without a glyph of its own draws when asked to (CM), and the space.
constexpr std::array<int8_t, 12> STROKE_BOX_GLYPH = {5, 0, 0, 0, 32, 32, 32, 32, 0, 0, 0, 0};
constexpr std::array<int8_t, 1> STROKE_EMPTY_GLYPH = {0};
