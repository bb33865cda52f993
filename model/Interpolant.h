#pragma once

// The record the software renderer steps along triangle edges and scan
// lines: 17 doubles that it interpolates and 4 ints that it carries. What
// each value stands for is the renderer's; a material's 17 doubles are copied
// in and out by it, never punned.

struct Interpolant {
    static constexpr int VALUE_COUNT = 17;
    static constexpr int TAG_COUNT = 4;

    double values[VALUE_COUNT] = {};
    int tags[TAG_COUNT] = {};

    // Element by element; the ints come from this (the left) operand.
    Interpolant Scaled(double factor) const;
    Interpolant Divided(double divisor) const;
    Interpolant Plus(const Interpolant& other) const;
    Interpolant Difference(const Interpolant& other) const;
};
