// Text and hex-dump documents through the built program: they open, never
// print and never convert, whatever the input.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// For an input that fails to open, this line comes after the open error; otherwise it stands
// alone.
const std::string CANNOT_PRINT = "Can't print this file type!\n";

// Each row under a 10 s limit with standard input from /dev/null; no row may
// create a file.
void RunRows(const harness::Sandbox& sandbox, const std::vector<harness::ExpectedRun>& rows)
{
    harness::RunOptions options;
    // The limit turns a hang, such as waiting on a FIFO, into a failed row.
    options.timeoutSeconds = 10;
    harness::ExpectRuns(sandbox, rows, options);
}

TEST(VantoricDocuments, TextAndHexDumpsDoNotPrint)
{
    harness::Sandbox sandbox;
    // The steps are chained with && so that a failed one stops the test before any row runs.
    // Backslashes are halved twice, by C++ and by printf: four before rtf1 leave one in the file.
    // line.txt is 10 * 1024 * 1024 letters with no newline.
    ASSERT_EQ(sandbox.Shell("printf 'ABCDEFGHIJKLMNOP\\n\\0\\351\\177' > blob.bin && "
                            "printf 'hello\\n' > hello.txt && "
                            "printf '<!DOCTYPE html>\\n<html>\\n' > page.html && "
                            "qpdf --empty doc.pdf && : > empty.bin && "
                            "head -c 10485760 /dev/zero | tr '\\0' a > line.txt && "
                            "printf '{\\\\rtf1 x}' > r.rtf && cp blob.bin '100%.bin'"),
              0);
    RunRows(sandbox, {
        {{"-p", "blob.bin"}, CANNOT_PRINT, 1},
        {{"-p", "hello.txt"}, CANNOT_PRINT, 1},
        {{"-p", "page.html"}, CANNOT_PRINT, 1},
        {{"-p", "doc.pdf"}, CANNOT_PRINT, 1},   // a hex dump
        {{"-p1", "doc.pdf"}, CANNOT_PRINT, 1},
        {{"-p", "empty.bin"}, CANNOT_PRINT, 1},
        {{"-p", "line.txt"}, CANNOT_PRINT, 1},  // one 10 MB line
        {{"-p", "r.rtf"}, CANNOT_PRINT, 1},
        {{"-p", "blob.bin,ps"}, CANNOT_PRINT, 1},  // binary named as PostScript: a text document
        {{"-p", "100%.bin"}, CANNOT_PRINT, 1},
        {{"-p", "hello.txt,iges"}, CANNOT_PRINT, 1},
    });
}

TEST(VantoricDocuments, WhatCannotBeOpenedSaysSo)
{
    harness::Sandbox sandbox;
    // The FIFO has no writer, so an ordinary blocking open for reading would wait forever.
    ASSERT_EQ(sandbox.Shell("mkdir somedir && mkfifo fifo"), 0);
    // 300 characters exceed the usual 255-byte limit on a file name, so the open fails for its
    // length, and the message must still show the whole name.
    const std::string longName(300, 'n');
    // The keyword settles the type without the content, so a document is still made and the print
    // refusal follows the open error. The %s in a name must come out unchanged, which it would not
    // if the name were used as a format string.
    RunRows(sandbox, {
        {{"-p", "nosuch.bin,pdf"}, "Error opening file nosuch.bin\n" + CANNOT_PRINT, 1},
        {{"-p", "somedir,pdf"}, "Error opening file somedir\n" + CANNOT_PRINT, 1},
        {{"-p", "fifo,pdf"}, "Error opening file fifo\n" + CANNOT_PRINT, 1},
        {{"-p", "/dev/zero,pdf"}, "Error opening file /dev/zero\n" + CANNOT_PRINT, 1},
        {{"-p", "100%s.bin,swf"}, "Error opening file 100%s.bin\n" + CANNOT_PRINT, 1},
        {{"-p", longName + ",pdf"}, "Error opening file " + longName + "\n" + CANNOT_PRINT, 1},
        {{"-p", "nosuch.txt,ps"}, "Error opening file nosuch.txt\n" + CANNOT_PRINT, 1},
    });
}

TEST(VantoricDocuments, BigSparseFileOpensAsAHexDump)
{
    harness::Sandbox sandbox;
    // truncate sets the size without writing data, so the 5 GiB take almost no disk space; the
    // size also does not fit in 32 bits.
    ASSERT_EQ(sandbox.Shell("truncate -s 5G big.bin"), 0);
    harness::RunOptions options;
    options.timeoutSeconds = 10;
#ifndef __SANITIZE_ADDRESS__
    // 1024 MB is far below the 5 GiB file, so loading or mapping all of it would fail.
    // AddressSanitizer builds go without the limit because its shadow memory reserves far more
    // address space than this.
    options.addressSpaceLimitMb = 1024;  // the dump reads the lines it needs, never the whole file
#endif
    harness::RunResult r = sandbox.Run({"-p", "big.bin"}, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, CANNOT_PRINT);
    r = sandbox.Run({"-p", "big.bin,ps"}, options);  // as text it is too large to load
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Not enough memory for buffer!\n" + CANNOT_PRINT);
}

TEST(VantoricDocuments, TextAndBinaryFilesDoNotConvert)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("printf 'ABCDEFGHIJKLMNOP\\n\\0\\351\\177' > blob.bin && printf 'hello\\n' > hello.txt"), 0);
    const std::string refused = "Selected output format is unavailable for this file type.\n" + harness::UsageText();
    // The inputs exist and can be read, so the refusal comes from the pair of types alone. Naming
    // the binary file as eps does not open a way to a bitmap either.
    RunRows(sandbox, {
        {{"blob.bin", "dump.txt,hpgl"}, refused, 1},
        {{"hello.txt", "o.pdf,pdf"}, refused, 1},
        {{"blob.bin,eps", "o.bmp,bmp"}, refused, 1},
    });
}

}  // namespace
