// The ASCII85 encoder of PDF and PostScript streams: groups of four bytes
// as five digits, "z" for a group of zeros.

#include "shell/Ascii85.h"

#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class Ascii85Test : public harness::CommandLineModeTest {};

TEST_F(Ascii85Test, Ascii85Groups)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x80, 0x10, 0x60, 0x20}, "J.Q*2"},
        // Zero groups become "z"; a last partial group of zeros never does.
        {{0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0}, "z!<N?+z!!!"},
        {{1, 2, 3, 4, 5}, "!<N?+\"T"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harness::WrittenText([&](TextOutputFile& f) { WriteAscii85(f, c.bytes.size(), c.bytes.data()); }),
                  c.text);
}

}  // namespace
