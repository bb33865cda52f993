#pragma once

// PE numbers for test fixtures, written as plotter writers write them.

#include <initializer_list>
#include <string>

namespace petest {

// 7-bit (base 32) form: the sign in bit 0 of v (2x, or 1 - 2x below zero),
// then base-32 digits from the least significant, each (v mod 32) + 63, and
// the last one v + 95.
std::string Pe7(int x);

// 8-bit (base 64) form: the same digits in base 64, the last one with bit 7
// set.
std::string Pe8(int x);

// Several numbers one after the other.
std::string Pe7(std::initializer_list<int> values);
std::string Pe8(std::initializer_list<int> values);

}  // namespace petest
