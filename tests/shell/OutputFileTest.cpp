// Output files: the bytes each put writes, and how every failure is shown
// once and ends the run through Main's guard.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/Main.h"
#include "shell/OutputFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// Drives the text and binary output classes against sandbox files, pipes and /dev/full, then
// compares bytes, offsets and printed messages with expected values. The usual path is Open, some
// puts, Close, and then a read of the file, because a regular file gets its new content at a
// successful Close. Pipes and devices are written in place, so they show what leaves the buffer
// earlier. Failure tests capture standard output around the failing call, since the message is
// printed as well as OutputFailure thrown. gtest builds a new fixture for each test, so no state
// passes through it from one test to the next.
class OutputFileTest : public harness::CommandLineModeTest {
protected:
    // The output classes and their messages use this full path, while sandbox.Read and
    // sandbox.Write take the bare name.
    std::string PathOf(const std::string& name) const { return sandbox.Path(name).string(); }

    harness::Sandbox sandbox;
};

TEST_F(OutputFileTest, TextLineFeedsBecomeCrLf)
{
    TextOutputFile file;
    file.Open(PathOf("t.txt"));
    file.PutString("a\nb");
    // Tell counts bytes after line feed translation: a, CR, LF, b make 4, though three characters
    // were put.
    EXPECT_EQ(file.Tell(), 4);
    file.PutChar('\n');
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(sandbox.Read("t.txt"), "a\r\nb\r\n");  // no Ctrl-Z at the end
    EXPECT_EQ(file.Close(), 0);                      // closing twice is harmless
    EXPECT_EQ(file.Path(), PathOf("t.txt"));
}

TEST_F(OutputFileTest, TextFormats)
{
    TextOutputFile file;
    file.Open(PathOf("f.txt"));
    file.PutInt(-5);
    file.PutChar(' ');
    file.PrintInt("%04d|", 7);
    file.PutDouble(0.5);
    file.PutChar(' ');
    file.PutDouble(1e-7);
    file.PrintInt2(" %d,%d ", 1, -2);
    file.PrintDouble("%.6ff ", 1.5);
    // The width 8 adds no padding here: -0.250000 already takes nine characters. The line feed
    // inside the format is translated like one put directly.
    file.PrintDouble("%8.6ff\n", -0.25);
    IntPoint p;
    p.x = 3;
    p.y = -4;
    file.PutIntPair(p);
    file.PutChar(';');
    Vec2f uv;
    uv.u = 0.25f;
    uv.v = 1.0f / 3.0f;
    file.PutFloatPair(uv);
    file.PutChar(';');
    Vec3f n;
    n.Set(0, -1, 2.5);
    file.PutFloat3(n);
    file.PutChar(';');
    // Six significant digits are printed, and negative zero keeps its sign, so the last number
    // reads -0.
    file.PutDouble3(Vec3d(1.0 / 3.0, 1e300, -0.0));
    // The explicit length 2 keeps the leading NUL; built from the literal alone, the string would
    // end before it.
    file.PutString(std::string("\0z", 2));  // a NUL is written as it is
    file.Close();
    EXPECT_EQ(sandbox.Read("f.txt"), "-5 0007|0.5 1e-07 1,-2 1.500000f -0.250000f\r\n"
                                     "3 -4;0.25 0.333333;0 -1 2.5;0.333333 1e+300 -0" +
                                         std::string(1, '\0') + "z");
}

// The text's bytes and offsets as printf and a CR before every LF give
// them, over many buffer blocks: numbers, lines and long texts split at
// every place, the formats printf alone writes among them.
TEST_F(OutputFileTest, TextAsPrintfAcrossBufferBlocks)
{
    // A fixed seed gives the same sequence of puts on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(3);
    std::string expected;
    // Models the translation separately from the class: text goes in as printf gives it, and each
    // LF gains a CR. Its size is therefore also the offset Tell must report.
    auto expect = [&](const std::string& printed) {
        for (char c : printed) {
            if (c == '\n')
                expected += '\r';
            expected += c;
        }
    };
    // snprintf returns the full length even when it cuts the text, so a format used here must
    // print fewer than 400 characters.
    auto printed = [](const char* format, auto... values) {
        char text[400];
        return std::string(text, static_cast<size_t>(std::snprintf(text, sizeof text, format, values...)));
    };
    TextOutputFile file;
    file.Open(PathOf("blocks.txt"));
    for (int i = 0; i < 100000; ++i) {
        // Any 64 bits may come up, so x covers huge and tiny magnitudes, both signs, infinities
        // and NaNs.
        const double x = std::bit_cast<double>(random());
        // Stays within plus or minus 524288 (2^31 / 4096) and has a binary fraction, which suits
        // the fixed-point formats below.
        const float f = static_cast<float>(static_cast<int32_t>(random())) / 4096.0f;
        switch (random() % 9) {
        case 0: {
            // Line feeds at random places, now and then a text longer than a block.
            std::string text(random() % 500 == 0 ? random() % 200000 : random() % 12, 'a');
            // About one character in five becomes a line feed, so runs of them occur and a CR LF
            // pair can fall across a block's end.
            for (char& c : text)
                if (random() % 5 == 0)
                    c = '\n';
            file.PutString(text);
            expect(text);
            break;
        }
        case 1:
            file.PutDouble(x);
            expect(printed("%lg", x));
            break;
        case 2:
            file.PutDouble3(Vec3d(x, -x / 3, f));
            expect(printed("%lg %lg %lg", x, -x / 3, static_cast<double>(f)));
            break;
        case 3: {
            Vec3f v;
            // The factors push y towards tiny and z towards huge values, up to about 1.6e26, so %g
            // uses exponents in both directions without overflowing a float.
            v.Set(f, -f * 1e-7f, f * 3e20f);
            file.PutFloat3(v);
            // Reads the values back from v, so any rounding done when they were stored is in both
            // texts.
            expect(printed("%g %g %g", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)));
            break;
        }
        case 4: {
            Vec2f uv;
            uv.u = f;
            uv.v = -f;
            file.PutFloatPair(uv);
            expect(printed("%g %g", static_cast<double>(uv.u), static_cast<double>(uv.v)));
            break;
        }
        case 5: {
            const int n = static_cast<int>(static_cast<uint32_t>(random()));
            file.PutInt(n);
            // The mask leaves 24 bits, so a negative n still prints exactly six hex digits.
            file.PrintInt("0x%06X", n & 0xFFFFFF);
            file.PrintInt("%+d\n", n);  // printf's own
            expect(printed("%d", n) + printed("0x%06X", n & 0xFFFFFF) + printed("%+d\n", n));
            break;
        }
        case 6:
            file.PrintDouble("%8.6ff\n", f);
            file.PrintDouble("%G,,,11,0,", x);  // printf's own
            expect(printed("%8.6ff\n", static_cast<double>(f)) + printed("%G,,,11,0,", x));
            break;
        case 7: {
            file.PutFixed3(f);
            // As the truncated parts were printed before.
            const double whole = std::trunc(static_cast<double>(f));
            // The sign must come from f, not from the whole part: -0.25 has whole part zero and
            // thousandths -250, and prints as -0.250. A tiny negative such as -1/4096 prints as
            // -0.000.
            const double thousandths = std::trunc((static_cast<double>(f) - whole) * 1000.0);
            expect(printed("%s%llu.%03llu", f < 0 ? "-" : "", static_cast<unsigned long long>(std::fabs(whole)),
                           static_cast<unsigned long long>(std::fabs(thousandths))));
            break;
        }
        default:
            file.PutChar('\n');
            expect("\n");
            break;
        }
        // Checked after each step, so the run stops at the first put whose length is wrong. Bytes
        // still in the buffer must be counted too.
        ASSERT_EQ(file.Tell(), static_cast<int64_t>(expected.size()));
    }
    EXPECT_EQ(file.Close(), 0);
    const std::string written = sandbox.Read("blocks.txt");
    ASSERT_EQ(written.size(), expected.size());
    // Compared as a bool so that a mismatch does not print both long strings.
    EXPECT_TRUE(written == expected);
}

TEST_F(OutputFileTest, PutFixed3)
{
    struct Case {
        double x;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Digits past the third are cut, not rounded: 1.9999 gives 1.999. Negative zero has no sign,
    // NaN gives zero, and values beyond the signed 64-bit range stop at its limits, so -1e19 gives
    // -9223372036854775808.000.
    const Case cases[] = {
        {2.5, "2.500"},     {1.9999, "1.999"},    {-0.25, "-0.250"},   {-1.5, "-1.500"},
        {0.0005, "0.000"},  {-3, "-3.000"},       {-0.0, "0.000"},     {123456.789, "123456.789"},
        // Bounded text for values no int can hold.
        {std::nan(""), "0.000"},
        {inf, "9223372036854775807.000"},
        {-inf, "-9223372036854775808.000"},
        {1e300, "9223372036854775807.000"},
        {-1e19, "-9223372036854775808.000"},
    };
    for (const Case& c : cases) {
        TextOutputFile file;
        file.Open(PathOf("x.txt"));
        file.PutFixed3(c.x);
        file.Close();
        EXPECT_EQ(sandbox.Read("x.txt"), c.text) << c.x;
    }
}

TEST_F(OutputFileTest, BinaryByteOrders)
{
    BinaryOutputFile file;
    file.Open(PathOf("b.bin"));
    file.PutU16BE(0x1234);
    file.PutU32LE(0x01020304);
    // Only the low eight bits are written, so 0x1FF becomes FF.
    file.PutU8(0x1FF);
    file.PutU16LE(0xABCD);
    file.PutU32BE(0x05060708);
    // Binary output adds no CR before the line feed. The total is 2 + 4 + 1 + 2 + 4 + 2 = 15
    // bytes.
    file.PutBytes("\n\0", 2);
    EXPECT_EQ(file.Tell(), 15);
    file.Seek(2);
    // Replaces the 04 that began the little-endian 0x01020304; the position then moves on by one
    // and the later bytes stay.
    file.PutU8(0xEE);
    EXPECT_EQ(file.Tell(), 3);
    file.Seek(15);
    EXPECT_EQ(file.Tell(), 15);
    file.Close();
    EXPECT_EQ(sandbox.Read("b.bin"),
              std::string("\x12\x34\xEE\x03\x02\x01\xFF\xCD\xAB\x05\x06\x07\x08\n\0", 15));
}

TEST_F(OutputFileTest, BinaryPutsAcrossBufferBlocksWithPatches)
{
    // Puts of every size around the buffer's, blocks larger than it, and
    // patches behind and ahead of the buffered bytes: the file is the
    // bytes as put, in place.
    std::mt19937 random(7);
    std::string expected;
    BinaryOutputFile file;
    file.Open(PathOf("blocks.bin"));
    for (size_t n : {size_t{1}, size_t{3}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000}, size_t{4},
                     size_t{131071}, size_t{2}}) {
        std::string block(n, '\0');
        for (char& c : block)
            c = static_cast<char>(random());
        file.PutBytes(block.data(), block.size());
        expected += block;
        file.PutU32LE(static_cast<uint32_t>(n));
        expected += std::string("\0\0\0\0", 4);
        // Lowest byte first: 65537 is 0x00010001 and gives 01 00 01 00.
        for (int k = 0; k < 4; ++k)
            expected[expected.size() - 4 + k] = static_cast<char>(n >> (8 * k));
    }
    ASSERT_EQ(file.Tell(), static_cast<int64_t>(expected.size()));
    const int64_t end = file.Tell();
    // The patches hit the file's start, the two bytes just before offset 65536, and two bytes
    // within the last length field.
    for (int64_t at : {int64_t{0}, int64_t{65534}, end - 3}) {
        file.Seek(at);
        file.PutU16BE(0xA55A);
        expected[static_cast<size_t>(at)] = '\xA5';
        expected[static_cast<size_t>(at) + 1] = '\x5A';
    }
    // The last patch leaves the position at end - 1; without this seek the next byte would
    // overwrite the file's last one instead of extending it.
    file.Seek(end);
    file.PutU8(0x42);
    expected += '\x42';
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(sandbox.Read("blocks.bin"), expected);
}

// The write end of a pipe, opened by path as a user's /dev/stdout would be.
class PipeEnds {
public:
    PipeEnds()
    {
        // On failure both ends are set to -1, which makes Ok false and gives the destructor
        // nothing to close.
        if (pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~PipeEnds()
    {
        for (int fd : fds_)
            if (fd >= 0)
                close(fd);
    }
    // The object owns its descriptors; a copy would close the same numbers a second time.
    PipeEnds(const PipeEnds&) = delete;
    PipeEnds& operator=(const PipeEnds&) = delete;

    bool Ok() const { return fds_[0] >= 0; }
    std::string WritePath() const { return "/dev/fd/" + std::to_string(fds_[1]); }
    // What has reached the pipe; the test writes less than its buffer holds.
    std::string Drain()
    {
        // Reading ends only when no write end is open. This one is closed here, but the output
        // file under test holds its own and must be closed or destroyed first, or the read would
        // wait forever.
        close(fds_[1]);
        // Marks the end as closed, so the destructor does not close a number that may have been
        // reused.
        fds_[1] = -1;
        std::string bytes;
        char block[4096];
        ssize_t n;
        while ((n = read(fds_[0], block, sizeof block)) > 0)
            bytes.append(block, static_cast<size_t>(n));
        return bytes;
    }

private:
    int fds_[2];
};

TEST_F(OutputFileTest, TellOnAPipeCountsTheBytesWritten)
{
    PipeEnds text;
    ASSERT_TRUE(text.Ok());
    TextOutputFile textFile;
    textFile.Open(text.WritePath());
    EXPECT_EQ(textFile.Tell(), 0);
    textFile.PutString("a\nb");
    textFile.PutInt(42);
    EXPECT_EQ(textFile.Tell(), 6);
    textFile.PutChar('\n');
    EXPECT_EQ(textFile.Tell(), 8);
    EXPECT_EQ(textFile.Close(), 0);
    EXPECT_EQ(text.Drain(), "a\r\nb42\r\n");

    PipeEnds binary;
    ASSERT_TRUE(binary.Ok());
    BinaryOutputFile binaryFile;
    binaryFile.Open(binary.WritePath());
    binaryFile.PutU32LE(1);
    binaryFile.PutBytes("xyz", 3);
    EXPECT_EQ(binaryFile.Tell(), 7);
    EXPECT_EQ(binaryFile.Close(), 0);
    EXPECT_EQ(binary.Drain(), std::string("\x01\0\0\0xyz", 7));
}

TEST_F(OutputFileTest, SeekOnAPipeIsAWriteFailure)
{
    // The patch would land at the end of what was written: a wrong file.
    PipeEnds pipeEnds;
    ASSERT_TRUE(pipeEnds.Ok());
    BinaryOutputFile file;
    file.Open(pipeEnds.WritePath());
    file.PutU32LE(0);
    testing::internal::CaptureStdout();
    // The open was accepted because no patching had been announced, so the pipe is refused only
    // when the seek is tried.
    EXPECT_THROW(file.Seek(0), OutputFailure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to " + pipeEnds.WritePath() + "!\n");
}

TEST_F(OutputFileTest, APatchedFileToAPipeIsRefusedAtTheOpen)
{
    PipeEnds pipeEnds;
    ASSERT_TRUE(pipeEnds.Ok());
    // Announcing patches up front moves the refusal to Open, before a byte reaches the pipe, yet
    // the message is the one for writing.
    BinaryOutputFile file(WriteOrder::Patched);
    testing::internal::CaptureStdout();
    EXPECT_THROW(file.Open(pipeEnds.WritePath()), OutputFailure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to " + pipeEnds.WritePath() + "!\n");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(pipeEnds.Drain(), "");
}

TEST_F(OutputFileTest, TextAbandonedInPlaceKeepsWhatWasPut)
{
    // A writer that fails midway leaves a pipe what it had put, as a
    // plain C file would after its close.
    PipeEnds quietly;
    ASSERT_TRUE(quietly.Ok());
    {
        TextOutputFile file;
        file.Open(quietly.WritePath());
        file.PutString("a\n");
        file.PutDouble(1.5);
        file.CloseQuietly();
        EXPECT_EQ(quietly.Drain(), "a\r\n1.5");
    }
    PipeEnds dropped;
    ASSERT_TRUE(dropped.Ok());
    {
        TextOutputFile file;
        file.Open(dropped.WritePath());
        file.PutInt(7);
    }
    // Drained after the inner scope, because the destructor is what flushes the 7 and releases the
    // file's hold on the pipe.
    EXPECT_EQ(dropped.Drain(), "7");
}

TEST_F(OutputFileTest, OpenTruncates)
{
    // Longer than the new text, so a write that failed to truncate would leave a visible tail.
    sandbox.Write("old.txt", "longer old content");
    TextOutputFile file;
    file.Open(PathOf("old.txt"));
    file.PutString("new");
    file.Close();
    EXPECT_EQ(sandbox.Read("old.txt"), "new");
}

TEST_F(OutputFileTest, PutAfterCloseShowsTheWriteFailure)
{
    // The space and percent sign check that the path is shown literally and not taken as a printf
    // format.
    const std::string path = PathOf("c 100%.txt");
    TextOutputFile text;
    text.Open(path);
    text.Close();
    testing::internal::CaptureStdout();
    try {
        text.PutInt(1);
        ADD_FAILURE() << "no throw";
    } catch (const OutputFailure&) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to " + path + "!\n");

    // Never opened, so the message has no path to name and Tell answers -1.
    BinaryOutputFile binary;
    testing::internal::CaptureStdout();
    EXPECT_THROW(binary.PutU8(1), OutputFailure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to !\n");
    EXPECT_EQ(binary.Tell(), -1);
}

TEST_F(OutputFileTest, OpenFailures)
{
    ASSERT_EQ(sandbox.Shell("mkdir folder"), 0);
    // Two causes, one message: a parent folder that does not exist, and a path that is itself a
    // folder.
    for (const std::string& path : {PathOf("no/such/dir/x.txt"), PathOf("folder")}) {
        TextOutputFile file;
        testing::internal::CaptureStdout();
        EXPECT_THROW(file.Open(path), OutputFailure);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open " + path + "!\n");
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(OutputFileTest, FailuresEndTheRunThroughMainsGuard)
{
    testing::internal::CaptureStdout();
    int result = RunGuarded([] {
        TextOutputFile file;
        file.Open("no/such/dir/x.txt");
        // Not reached: Open throws, and RunGuarded turns the exception into the result that maps
        // to status 255.
        return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open no/such/dir/x.txt!\n");
    EXPECT_EQ(ExitStatusFor(result), 255);

    // Both runs share this test process, so the second must start as if no error had been shown
    // yet.
    ResetErrorShown();
    testing::internal::CaptureStdout();
    result = RunGuarded([] {
        TextOutputFile file;
        // This device opens normally but refuses writes for lack of space, so the failure comes
        // from writing or closing.
        file.Open("/dev/full");
        file.PutString("x\n");
        file.Close();
        return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to /dev/full!\n");
    EXPECT_EQ(ExitStatusFor(result), 255);
}

TEST_F(OutputFileTest, AFailureIsShownOnce)
{
    // A put that fails is shown; the writer's clean-up close is then silent.
    BinaryOutputFile file;
    file.Open("/dev/full");
    // 65536 bytes in a single put, enough to reach the device at once instead of waiting for
    // Close.
    const std::string block(1 << 16, 'x');
    testing::internal::CaptureStdout();
    EXPECT_THROW(file.PutBytes(block.data(), block.size()), OutputFailure);
    EXPECT_NO_THROW(file.Close());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to /dev/full!\n");

    // Text fails as it is written, at the put that reaches the full
    // device, not only at the close.
    TextOutputFile text;
    text.Open("/dev/full");
    testing::internal::CaptureStdout();
    int puts = 0;
    try {
        // Each put adds twelve bytes, "0.333333 2 3", so the buffer fills long before the limit,
        // which only keeps the loop from running on if no put throws.
        for (; puts < 1000000; ++puts)
            text.PutDouble3(Vec3d(1.0 / 3.0, 2.0, 3.0));
    } catch (const OutputFailure&) {
    }
    EXPECT_LT(puts, 1000000);
    // After a failed put, Close reports EOF by its return value and neither throws nor prints
    // again.
    EXPECT_EQ(text.Close(), EOF);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write to /dev/full!\n");

    // A file never closed is abandoned silently when it goes: the file that
    // was there stays, and nothing else is left.
    testing::internal::CaptureStdout();
    {
        TextOutputFile unclosed;
        // The inner scopes matter: both destructors must run before the captured output is read,
        // or a late message would be missed.
        unclosed.Open("/dev/full");
        unclosed.PutString("lost");
    }
    sandbox.Write("kept.txt", "old\n");
    {
        TextOutputFile abandoned;
        abandoned.Open(PathOf("kept.txt"));
        abandoned.PutString("new\n");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(sandbox.Read("kept.txt"), "old\n");
    // The -A option lists dot files too, so a leftover temporary file would show up.
    EXPECT_EQ(sandbox.ShellOutput("ls -A"), "kept.txt\n");
}

}  // namespace
