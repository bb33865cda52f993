/*
 * Supplies shell text that makes sample bitmaps, and tables of what the reader should make of
 * damaged or refused ones. A caller runs the BitmapFixtureScript text in a folder first, then
 * gives that folder to BrokenBitmaps, whose commands derive x.bmp from the fixtures there. Each
 * table entry pairs its input with a ReaderOutcome to compare against. File names are the only
 * link between script and tables, so a rename in one must be repeated in the other.
 */
#include "harness/BitmapFixtures.h"

#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace harness {

std::string BitmapFixtureScript()
{
    const std::string fixture = ToolPath("rasterfixture");
    // The order matters: base.png and base96.png come first because later lines read them, and
    // m.rgb must exist before the last line turns it into m.bmp. In a pipeline, set -e sees only
    // the status of the last command.
    return std::string("set -e\n") +
           "convert-im6.q16 -size 97x61 gradient:navy-gold -swirl 90 -depth 8 base.png\n"
           "convert-im6.q16 -size 96x61 gradient:navy-gold -swirl 90 -depth 8 base96.png\n"
           "convert-im6.q16 base.png -type truecolor BMP3:t24.bmp\n"
           "convert-im6.q16 base.png -colors 200 -type palette -compress None BMP3:p8.bmp\n"
           "convert-im6.q16 base.png -colors 16 -type palette -compress None BMP3:p4.bmp\n"
           "convert-im6.q16 base.png -type bilevel BMP3:b1.bmp\n"
           "convert-im6.q16 base.png v5.bmp\n"
           "convert-im6.q16 base96.png -colors 200 -type palette -compress RLE BMP3:r8.bmp\n"
           "convert-im6.q16 base.png -colors 16 -depth 8 ppm:- | ppmtobmp -bpp 4 > n4.bmp\n"
           "convert-im6.q16 base.png -depth 8 ppm:- | ppmtobmp -os2 > os2.bmp\n"
           "convert-im6.q16 base.png -colors 200 -depth 8 ppm:- | ppmtobmp -os2 -bpp 8 > os2p8.bmp\n"
           "convert-im6.q16 base.png -alpha set BMP:a.bmp\n"
           "convert-im6.q16 base.png -define bmp:subtype=RGB565 BMP3:b.bmp\n"
           "convert-im6.q16 base.png -colors 200 -type palette -compress RLE BMP3:r97.bmp\n"
           "printf 'IC\\0\\0\\0\\0' > ic.x\n" +
           fixture + " rle4 rle4.bmp\n" + fixture + " rgb16 rgb16.bmp\n" + fixture + " markup m.rgb\n" +
           "convert-im6.q16 -size 32x24 -depth 8 rgb:m.rgb -type truecolor BMP3:m.bmp\n";
}

std::string Rgb16Pixels()
{
    // The explicit length is needed because the first byte is zero: without it the string would be
    // empty. It is 3 * 2 pixels * 3 bytes = 18, so it must change with the pixels.
    return std::string("\0\0\xF8"
                       "\0\0\0"
                       "\xF8\xF8\xF8"
                       "\xF8\xF8\xF8"
                       "\xF8\0\0"
                       "\0\xF8\0",
                       18);
}

std::vector<RefusedBitmap> RefusedBitmaps()
{
    // The icon loads without a message but yields no image, so ProgramOutput gives "No image to
    // export." and ProgramStatus gives 1 although ok is true.
    return {
        {"a.bmp", false, {UNSUPPORTED, false, false}},
        {"b.bmp", false, {UNSUPPORTED, false, false}},
        {"ic.x", true, {"", true, false}},
    };
}

std::vector<BrokenBitmap> BrokenBitmaps(const std::string& folder)
{
    // Overwrites bytes in a copy of a fixture; conv=notrunc keeps what follows them. The bytes are
    // octal escapes for the shell's printf, lowest byte first: \240\206\1\0 is 0x000186A0, or
    // 100000.
    auto patch = [&](const char* source, int offset, const char* bytes) {
        return "cp " + folder + source + " x.bmp && printf '" + bytes + "' | dd of=x.bmp bs=1 seek=" +
               std::to_string(offset) + " conv=notrunc 2>/dev/null";
    };
    // Keeps only the first bytes of a fixture. For p8.bmp, 300 bytes are 54 of headers and 246 of
    // palette, which ends inside the 62nd four-byte entry.
    auto cut = [&](const char* source, int bytes) {
        return "head -c " + std::to_string(bytes) + " " + folder + source + " > x.bmp";
    };
    // The RLE stream of r8.bmp (96x61) replaced after its palette.
    auto rle = [&](const char* stream) {
        // 1078 is 14 + 40 bytes of headers and 256 * 4 of palette. An empty stream leaves just
        // these, so that a case can append its own rows.
        return "head -c 1078 " + folder + "r8.bmp > x.bmp && printf '" + stream + "' >> x.bmp";
    };
    const ReaderOutcome isIllegal = {ILLEGAL, false, false};
    const ReaderOutcome isUnsupported = {UNSUPPORTED, false, false};
    const ReaderOutcome tooBig = {NO_MEMORY, false, false};
    const ReaderOutcome endsEarly = {END_OF_FILE, false, false};
    const ReaderOutcome loads = {"", true, true};
    // Most cases change one header field, at the offset given to patch. The RLE cases step just
    // past the 96x61 image: a delta of \200 is 128 columns, one of \75 is 61 rows, and 61 ends of
    // line put the next run on row 61 when the last is 60. The 60-byte case goes through y.bmp
    // because redirecting head onto its own input would empty it first.
    return {
        {"cut after 20", cut("t24.bmp", 20), endsEarly},
        {"cut after 60", cut("t24.bmp", 60), endsEarly},
        {"cut mid-palette", cut("p8.bmp", 300), endsEarly},
        {"cut mid-pixels", cut("t24.bmp", 10000), endsEarly},
        {"width 0", patch("t24.bmp", 18, "\\0\\0\\0\\0"), isIllegal},
        {"width -1", patch("t24.bmp", 18, "\\377\\377\\377\\377"), isIllegal},
        {"height 0", patch("t24.bmp", 22, "\\0\\0\\0\\0"), isIllegal},
        {"height -2^31", patch("t24.bmp", 22, "\\0\\0\\0\\200"), isIllegal},
        {"planes 2", patch("t24.bmp", 26, "\\2"), isIllegal},
        {"planes 2, 8 bits", patch("p8.bmp", 26, "\\2"), isUnsupported},
        {"bit count 0", patch("t24.bmp", 28, "\\0"), isUnsupported},
        {"bit count 7", patch("t24.bmp", 28, "\\7"), isUnsupported},
        {"bit count 32", patch("t24.bmp", 28, "\\40"), isUnsupported},
        {"compression 3", patch("t24.bmp", 30, "\\3"), isUnsupported},
        {"compression 5", patch("t24.bmp", 30, "\\5"), isIllegal},
        {"header size 0", patch("t24.bmp", 14, "\\0"), isIllegal},
        {"header size 13", patch("t24.bmp", 14, "\\15"), isUnsupported},
        // Read as a long Windows header (its colour space made 0): the palette
        // after it lies past the data.
        {"header size 0xFFFFFFFF, 8 bits",
         patch("p8.bmp", 14, "\\377\\377\\377\\377") +
             " && printf '\\0\\0\\0\\0' | dd of=x.bmp bs=1 seek=70 conv=notrunc 2>/dev/null",
         endsEarly},
        {"100000x100000 in 60 bytes",
         patch("t24.bmp", 18, "\\240\\206\\1\\0\\240\\206\\1\\0") + " && head -c 60 x.bmp > y.bmp && mv y.bmp x.bmp",
         tooBig},
        {"RLE8 30000x30000 of 00 01",
         rle("\\0\\1") + " && printf '\\60\\165\\0\\0\\60\\165\\0\\0' | dd of=x.bmp bs=1 seek=18 conv=notrunc "
                         "2>/dev/null",
         tooBig},
        {"pixel offset 0xFFFFFFFF", patch("t24.bmp", 10, "\\377\\377\\377\\377"), endsEarly},
        {"colours used 0xFFFFFFFF", patch("p8.bmp", 46, "\\377\\377\\377\\377"), loads},
        {"colours used 2", patch("p8.bmp", 46, "\\2\\0\\0\\0"), loads},
        {"RLE delta beyond the image", rle("\\0\\2\\200\\0\\0\\1"), isIllegal},
        {"RLE delta below the image", rle("\\0\\2\\0\\75\\0\\1"), isIllegal},
        {"RLE absolute run below the last row",
         rle("") + std::string(" && i=0; while [ $i -lt 61 ]; do printf '\\0\\0' >> x.bmp; i=$((i+1)); done"
                               " && printf '\\0\\74' >> x.bmp && head -c 60 /dev/zero >> x.bmp"
                               " && printf '\\0\\1' >> x.bmp"),
         isIllegal},
        {"RLE end of line above the height",
         rle("") + std::string(" && i=0; while [ $i -lt 62 ]; do printf '\\0\\0' >> x.bmp; i=$((i+1)); done"),
         isIllegal},
        // Ends after its last end of line, without the end of bitmap: the
        // image loads after the message, a warning (status 0).
        {"RLE8 without its end", "head -c -2 " + folder + "r8.bmp > x.bmp", {END_OF_FILE, true, true}},
    };
}

}  // namespace harness
