/*
 * Tells a file's format from its content. DetectFileType loads the start of the file, up to
 * DETECTION_BYTES, into one FileReader and runs the tests of DETECTION_TESTS in order; the first
 * that passes names the type, and when none does TextOrBinary settles it. The tests share that
 * reader and leave its cursor wherever they stopped, so it is set back before each one. They see
 * the loaded bytes alone, while fileSize stays the size of the whole file.
 */
#include "shell/FileTypeDetector.h"

#include "shell/FileReader.h"
#include "shell/StlLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// GiD's first line holds at most 255 characters, so no word can overrun these.
constexpr int GID_LINE_SIZE = 256;
// ReadToken cuts a longer token in the copy but consumes it whole, so comparing prefixes still
// works and the next read starts after it.
constexpr int TOKEN_SIZE = 256;
// File offset after which the search for the first "outer" gives up.
constexpr int64_t STL_TOKEN_WINDOW = 1024;
constexpr int64_t OBJ_WINDOW = 10240;
// Counted from the first byte after the skipped header and blanks, not from the start of the file.
constexpr int64_t HPGL_WINDOW = 1024;

// Goes to the first loaded byte, a byte-order mark included, unlike SeekTextStart.
void Rewind(FileReader& r)
{
    r.cursor = r.buffer.get();
}

// The loaded bytes at offset equal these, byte by byte.
bool BytesAt(const FileReader& r, int64_t offset, std::initializer_list<uint8_t> bytes)
{
    // Also refuses an offset past the data, before a pointer is formed: with 6 bytes loaded and
    // offset 8 the difference is -2, less than any signature's size.
    if (r.length - offset < static_cast<int64_t>(bytes.size()))
        return false;
    const uint8_t* p = r.buffer.get() + offset;
    for (uint8_t b : bytes)
        if (*p++ != b)
            return false;
    return true;
}

// The first characters of the line at the cursor (after blanks when asked,
// upper-cased when asked) are the literal.
bool LineBeginsWith(FileReader& r, const char* literal, bool afterBlanks, bool upper, int lineChars)
{
    if (afterBlanks)
        r.SkipBlanks();
    char line[GID_LINE_SIZE];
    // Keeps the copy and its NUL inside the array; a literal of more than 255 characters could
    // therefore not match.
    if (lineChars >= GID_LINE_SIZE)
        lineChars = GID_LINE_SIZE - 1;
    // ReadLine copies one character less than the size it is given, hence the + 1: "%PDF" asks for
    // size 5 and gets four characters. The line is consumed whole even so.
    if (!r.ReadLine(line, lineChars + 1))
        return false;
    // Only the file's text is raised, so the literal must be in upper case already.
    if (upper)
        UpperCase(line);
    // A line shorter than the literal differs at its NUL and fails.
    return std::strncmp(line, literal, std::strlen(literal)) == 0;
}

bool LineBeginsWith(FileReader& r, const char* literal, bool afterBlanks, bool upper)
{
    return LineBeginsWith(r, literal, afterBlanks, upper, static_cast<int>(std::strlen(literal)));
}

// Compares the start of the next blank-delimited word, case-sensitively; a longer word with the
// same start passes too.
bool TokenBeginsWith(FileReader& r, const char* prefix)
{
    char token[TOKEN_SIZE];
    if (!r.ReadToken(token, TOKEN_SIZE, nullptr))
        return false;
    return std::strncmp(token, prefix, std::strlen(prefix)) == 0;
}

bool IsBmp(FileReader& r)
{
    uint16_t magic = 0, word = 0;
    uint32_t dword = 0, headerSize = 0;
    // The letters "BM", read as a little-endian number.
    if (!r.ReadU16LE(magic) || magic != 0x4D42)
        return false;
    // These 12 bytes are read only to get past them: the header size that is judged stands at
    // offset 14. A file with fewer than 18 bytes fails in these reads, although the table lets it
    // in from 2.
    if (!r.Read32LE(dword) || !r.ReadU16LE(word) || !r.ReadU16LE(word) || !r.Read32LE(dword))
        return false;
    if (!r.Read32LE(headerSize))
        return false;
    // 124 is the V5 header that current image tools write by default.
    return (headerSize >= 12 && headerSize <= 64) || headerSize == 108 || headerSize == 124;
}

bool IsHtml(FileReader& r)
{
    if (r.SkipBlanks() != '<')
        return false;
    ++r.cursor;
    // Steps over declarations such as a DOCTYPE, each up to its first '>', to reach the first real
    // tag.
    while (*r.cursor == '!') {
        while (*r.cursor != '>') {
            // The end byte is 0xFF, so this check keeps an unclosed declaration from running off
            // the buffer.
            if (*r.cursor == 0xFF)
                return false;
            ++r.cursor;
        }
        ++r.cursor;
        if (r.SkipBlanks() != '<')
            return false;
        ++r.cursor;
    }
    // Zeroed: a line of fewer than four bytes leaves the fifth unwritten.
    char tag[6] = {};
    // Size 6 copies five characters: the four letters of the tag name and the byte that should
    // close it.
    if (!r.ReadLine(tag, sizeof tag))
        return false;
    if (tag[4] != '>')
        return false;
    UpperCase(tag);
    return std::strncmp(tag, "HTML", 4) == 0 || std::strncmp(tag, "HEAD", 4) == 0;
}

bool IsTiff(FileReader& r)
{
    // The number 42 in the byte order that the two letters before it announce.
    return BytesAt(r, 0, {'I', 'I', 0x2A, 0x00}) || BytesAt(r, 0, {'M', 'M', 0x00, 0x2A});
}

bool Is3ds(FileReader& r)
{
    uint16_t magic = 0;
    // Both bytes are 'M', which is also how a big-endian TIFF begins; IsTiff must therefore come
    // earlier in the table.
    return r.ReadU16LE(magic) && magic == 0x4D4D;
}

bool IsPdf(FileReader& r) { return LineBeginsWith(r, "%PDF", true, true); }
bool IsPostScript(FileReader& r) { return LineBeginsWith(r, "%!PS", true, true); }
bool IsPsd(FileReader& r) { return LineBeginsWith(r, "8BPS", false, false); }
bool IsGif(FileReader& r) { return LineBeginsWith(r, "GIF8", false, true); }
// Compared as raw bytes because ReadLine would stop at the leading 0xFF and copy nothing.
bool IsJpeg(FileReader& r) { return BytesAt(r, 0, {0xFF, 0xD8, 0xFF}); }
bool IsVrml(FileReader& r) { return LineBeginsWith(r, "#VRML", false, true); }

bool IsPcx(FileReader& r)
{
    // The table's minimum concerns the file's size; this one keeps the four reads below within the
    // loaded bytes.
    if (r.length < 4)
        return false;
    const uint8_t* b = r.buffer.get();
    bool version = b[1] == 0 || b[1] == 2 || b[1] == 3 || b[1] == 4 || b[1] == 5;
    bool bits = b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8;
    // A single magic byte would match far too much, so the version, encoding and bit-depth bytes
    // must hold known values as well.
    return b[0] == 0x0A && version && b[2] == 1 && bits;
}

// DXF pairs a group code on one line with its value on the next. The first pair that is not a
// comment must be code 0 with the value SECTION, in either case.
bool IsDxf(FileReader& r)
{
    char line[GID_LINE_SIZE];
    int code = 0;
    // A missing number counts as code 0, which leaves the decision to the second line.
    if (!r.ReadInt(code))
        code = 0;
    // Comment groups (999) may come first.
    while (code == 999 && r.ReadLine(line, sizeof line) && r.ReadLine(line, sizeof line) && r.ReadInt(code)) {
    }
    if (code != 0)
        return false;
    // ReadInt stops right after the number, so the first call takes what is left of the code's
    // line and the second overwrites it with the value's line.
    if (!r.ReadLine(line, sizeof line) || !r.ReadLine(line, sizeof line))
        return false;
    UpperCase(line);
    return std::strncmp(line, "SECTION", 7) == 0;
}

bool IsPng(FileReader& r) { return LineBeginsWith(r, "\x89PNG", true, false); }

bool IsXpm(FileReader& r)
{
    r.SkipBlanks();
    // Fifteen characters are enough for the longer literal, which has nine.
    char line[16];
    if (!r.ReadLine(line, sizeof line))
        return false;
    return std::strncmp(line, "/* XPM */", 9) == 0 || std::strncmp(line, "# XPM", 5) == 0;
}

bool IsSurf(FileReader& r) { return LineBeginsWith(r, "DIGITAL SURF", false, false); }
bool IsLightWave(FileReader& r) { return BytesAt(r, 0, {'F', 'O', 'R', 'M'}) && BytesAt(r, 8, {'L', 'W'}); }
bool IsAc3d(FileReader& r) { return LineBeginsWith(r, "AC3D", false, false); }

bool IsGid(FileReader& r)
{
    // Variants of one header line: with or without a name after the first word, and with or
    // without '=' before each number. The %*d and %*s fields are read but not counted, so a match
    // yields 4.
    static const char* const patterns[] = {
        "%255s %255s = %*d %255s %*s %255s = %*d",       "%255s %255s = %*d %255s %*s %255s %*d",
        "%255s %255s %*d %255s %*s %255s = %*d",         "%255s %255s %*d %255s %*s %255s %*d",
        "%255s %*s %255s = %*d %255s %*s %255s = %*d",   "%255s %*s %255s = %*d %255s %*s %255s %*d",
        "%255s %*s %255s %*d %255s %*s %255s = %*d",     "%255s %*s %255s %*d %255s %*s %255s %*d",
    };
    r.SkipBlanks();
    char line[GID_LINE_SIZE];
    if (!r.ReadLine(line, sizeof line))
        return false;
    // Raising the whole line lets the keywords match in any case.
    UpperCase(line);
    char words[4][GID_LINE_SIZE];
    for (const char* pattern : patterns) {
        // A pattern that does not fit stops early. For MESH DIMENSION 3 the first one fails at '='
        // after two words, and the third, which has no '=' there, goes on to four.
        if (std::sscanf(line, pattern, words[0], words[1], words[2], words[3]) != 4)
            continue;
        // The first pattern to yield four words decides, and later ones are not tried.
        return std::strcmp(words[0], "MESH") == 0 && std::strcmp(words[1], "DIMENSION") == 0 &&
               std::strcmp(words[2], "ELEMTYPE") == 0 && std::strcmp(words[3], "NNODE") == 0;
    }
    return false;
}

// AVI and WAV files both begin with RIFF; the four bytes at offset 8 tell them apart.
bool IsAvi(FileReader& r) { return BytesAt(r, 0, {'R', 'I', 'F', 'F'}) && BytesAt(r, 8, {'A', 'V', 'I', ' '}); }
bool IsOle2(FileReader& r) { return BytesAt(r, 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}); }

bool IsExecutable(FileReader& r)
{
    return BytesAt(r, 0, {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF});
}

bool IsArchive(FileReader& r) { return LineBeginsWith(r, "!<arch>", false, false); }
bool IsWinHelp(FileReader& r) { return BytesAt(r, 0, {0x3F, 0x5F, 0x03, 0x00}); }

bool IsRtf(FileReader& r)
{
    if (r.SkipBlanks() != '{')
        return false;
    // Steps over the brace; blanks may stand between it and the control word.
    ++r.cursor;
    return LineBeginsWith(r, "\\rtf1", true, false);
}

bool IsWave(FileReader& r) { return BytesAt(r, 0, {'R', 'I', 'F', 'F'}) && BytesAt(r, 8, {'W', 'A', 'V', 'E'}); }

bool IsSgi(FileReader& r)
{
    uint16_t magic = 0;
    // 474 is 0x01DA, so the file begins with the bytes 01 DA.
    return r.ReadU16BE(magic) && magic == 474;
}

bool IsSwf(FileReader& r) { return BytesAt(r, 0, {'F', 'W', 'S'}) || BytesAt(r, 0, {'C', 'W', 'S'}); }

// Six integers alone are common in text files, so three rows of an index and three reals must
// follow them.
bool IsPls(FileReader& r)
{
    int header[6];
    for (int& value : header)
        if (!r.ReadInt(value))
            return false;
    if (header[0] <= 0 || header[1] <= 0)
        return false;
    for (int row = 0; row < 3; ++row) {
        int index = 0;
        double x = 0, y = 0, z = 0;
        if (!r.ReadInt(index) || !r.ReadDouble(x) || !r.ReadDouble(y) || !r.ReadDouble(z))
            return false;
        // Row indices count from 1 up to the second header number.
        if (index < 1 || index > header[1])
            return false;
    }
    return true;
}

bool IsSat(FileReader& r)
{
    int header[4];
    for (int& value : header)
        if (!r.ReadInt(value))
            return false;
    if (header[0] < 100 || header[0] > 10000 || header[1] < 0 || header[2] < 0 || header[3] < 0)
        return false;
    // Below 200 the four integers decide alone. From 200 on, three counted strings and three reals
    // must follow: 106 passes here, 700 reads on.
    if (header[0] < 200)
        return true;
    char text[TOKEN_SIZE];
    for (int i = 0; i < 3; ++i)
        if (!r.ReadAcisString(text, sizeof text))
            return false;
    double value = 0;
    for (int i = 0; i < 3; ++i)
        if (!r.ReadDouble(value))
            return false;
    return true;
}

// IGES lines are 80 columns wide with the section letter in column 73 and a sequence number after
// it. Three such lines are checked, which is why the table asks for 240 bytes.
bool IsIges(FileReader& r)
{
    for (int line = 0; line < 3; ++line) {
        // Column 73 and at least one byte after it must be loaded.
        if (r.Remaining() < 73)
            return false;
        r.cursor += 72;
        uint8_t section = *r.cursor;
        if (section != 'S' && section != 'G' && section != 'P' && section != 'D' && section != 'T')
            return false;
        ++r.cursor;
        int sequence = 0;
        if (!r.ReadInt(sequence))
            return false;
        // Moves to the next line; without a destination the result is null even on success, so it
        // says nothing here.
        r.ReadLine(nullptr, 0);
    }
    return true;
}

bool IsTextStl(FileReader& r);

// The whole records look like facets: finite numbers, a normal of length 0
// or 1, and not every corner at the origin. Only a count that agrees with the
// size vouches for a file by itself; without it, text (whose size is 84 plus
// whole records one time in 50), random binary data and runs of zeros fail
// here and stay what they are.
bool RecordsLookLikeFacets(const FileReader& r, int64_t records)
{
    // Counts whole records only, since a detection load may cut one short: the division drops the
    // remainder. Fewer than 84 bytes give 0 or less, and the test fails.
    const int64_t loaded = (r.length - STL_RECORDS_START) / STL_RECORD_SIZE;
    if (records < 1 || loaded < 1)
        return false;
    bool someCorner = false;
    for (int64_t i = 0; i < std::min(records, loaded); ++i) {
        // The normal's three floats, then three corners of three. They are copied out because
        // records 50 bytes apart are not aligned for float.
        float values[12];
        std::memcpy(values, r.buffer.get() + STL_RECORDS_START + i * STL_RECORD_SIZE, sizeof values);
        for (float value : values)
            if (!std::isfinite(value))
                return false;
        // Summed in double because the square of a large finite float would overflow a float.
        const double length2 = double{values[0]} * values[0] + double{values[1]} * values[1] +
                               double{values[2]} * values[2];
        // The squared length is compared, so no root is needed: (0.6, 0.8, 0) gives 1 and passes,
        // (0, 0, 2) gives 4 and fails.
        if (length2 != 0.0 && std::fabs(length2 - 1.0) > 0.01)
            return false;
        for (int k = 3; k < 12; ++k)
            someCorner = someCorner || values[k] != 0.0f;
    }
    return someCorner;
}

bool IsBinaryStl(FileReader& r)
{
    uint8_t header[STL_HEADER_SIZE];
    uint32_t count = 0;
    // ReadBytes returns 0 for a file shorter than the header. The table sets no minimum for this
    // format, so short files are turned away here.
    if (r.ReadBytes(header, sizeof header) != sizeof header || !r.Read32LE(count))
        return false;
    const StlLayout layout = MeasureStl(count, r.fileSize);
    if (layout.fit == StlLayout::Fit::TooLong)
        return false;
    // An exact fit is accepted without looking at the records; any other fit that gets this far
    // must show plausible facets.
    if (layout.fit != StlLayout::Fit::Exact && !RecordsLookLikeFacets(r, layout.records))
        return false;
    // A text STL may have any size; its first word and facets tell it apart.
    r.SeekTextStart();
    // A binary header may begin with "solid" too, so that word alone does not make the file text:
    // its first facet must also read as text. IsTextStl starts from the cursor set above.
    return !r.StartsWith("solid") || !IsTextStl(r);
}

bool IsTextStl(FileReader& r)
{
    // Drops the first line unread, so a solid's name cannot be mistaken for a keyword.
    r.ReadLine(nullptr, 0);
    char token[TOKEN_SIZE];
    while (true) {
        const uint8_t* before = r.cursor;
        if (!r.ReadToken(token, sizeof token, nullptr))
            return false;
        if (std::strncmp(token, "outer", 5) == 0)
            break;
        // Ends the search past the window, or when a read made no progress and the loop would
        // never end.
        if (r.Offset() > STL_TOKEN_WINDOW || r.cursor == before)
            return false;
    }
    if (!TokenBeginsWith(r, "loop"))
        return false;
    // One complete facet is proof enough: three corners of three numbers each, then both closing
    // words.
    for (int corner = 0; corner < 3; ++corner) {
        double value = 0;
        if (!TokenBeginsWith(r, "vertex") || !r.ReadDouble(value) || !r.ReadDouble(value) || !r.ReadDouble(value))
            return false;
    }
    return TokenBeginsWith(r, "endloop") && TokenBeginsWith(r, "endfacet");
}

// Skips the rest of the line; false when that did not move the cursor.
bool SkipLineMoved(FileReader& r)
{
    // ReadLine gives null whenever it has no destination, so the cursor is the only sign of
    // progress. It stays put on a 0xFF byte, where the loops in IsObj would otherwise spin
    // forever.
    const uint8_t* before = r.cursor;
    r.ReadLine(nullptr, 0);
    return r.cursor != before;
}

bool IsObj(FileReader& r)
{
    if (r.length <= 0)
        return false;
    const int64_t limit = r.length < OBJ_WINDOW ? r.length : OBJ_WINDOW;
    // First finds a line that begins with 'v', passing over comments and other statements line by
    // line.
    while (true) {
        int c = r.SkipBlanks();
        if (r.Offset() >= limit)
            return false;
        if (c == 'v')
            break;
        if (!SkipLineMoved(r))
            return false;
    }
    int counter = 0;
    while (true) {
        int c = r.SkipBlanks();
        if (r.Offset() >= limit)
            return false;
        if (c != 'v') {
            // From here on the search goes byte by byte, not by line. The limit is at most the
            // loaded length, so the step ends on the end byte at the latest.
            ++r.cursor;
            continue;
        }
        ++r.cursor;
        // "vn" and "vt" count like "v" when three numbers follow.
        if (*r.cursor == 'n' || *r.cursor == 't')
            ++r.cursor;
        double x = 0, y = 0, z = 0;
        if (r.ReadDouble(x) && r.ReadDouble(y) && r.ReadDouble(z)) {
            // Two good triples are needed: the counter goes to 2, then to 4, which passes the
            // threshold of 3.
            counter += 2;
            if (counter >= 3)
                return true;
        }
        if (!SkipLineMoved(r))
            return false;
    }
}

// A run of TAB, LF, CR, space, comma or semicolon between HP-GL parameters.
void SkipHpglSeparators(FileReader& r)
{
    // The end byte is no separator, so the run stops inside the buffer.
    while (*r.cursor == '\t' || *r.cursor == '\n' || *r.cursor == '\r' || *r.cursor == ' ' || *r.cursor == ',' ||
           *r.cursor == ';')
        ++r.cursor;
}

bool ReadReals(FileReader& r, int count)
{
    double value = 0;
    for (int i = 0; i < count; ++i) {
        // Skipped between numbers only; ReadDouble deals with what precedes the first.
        if (i > 0)
            SkipHpglSeparators(r);
        if (!r.ReadDouble(value))
            return false;
    }
    return true;
}

// What must be readable after a mnemonic for it to count as a command. None marks a pair of
// letters that is not in the table.
enum class HpglParameters { None, OneReal, OneInt, TwoReals, ThreeReals, Encoded };

// Expects upper-case letters; IsHpgl clears the case bit before it calls.
HpglParameters ParametersOf(uint8_t first, uint8_t second)
{
    struct Mnemonic {
        char name[3];
        HpglParameters parameters;
    };
    static constexpr Mnemonic MNEMONICS[] = {
        {"PD", HpglParameters::OneReal},    {"PU", HpglParameters::OneReal},    {"PA", HpglParameters::OneReal},
        {"PR", HpglParameters::OneReal},    {"PW", HpglParameters::OneReal},    {"DI", HpglParameters::OneReal},
        {"DR", HpglParameters::OneReal},    {"CI", HpglParameters::OneReal},    {"SI", HpglParameters::OneReal},
        {"SR", HpglParameters::OneReal},    {"IP", HpglParameters::OneInt},     {"LO", HpglParameters::OneInt},
        {"CP", HpglParameters::OneInt},     {"PS", HpglParameters::OneInt},     {"SP", HpglParameters::OneInt},
        {"EA", HpglParameters::TwoReals},   {"ER", HpglParameters::TwoReals},   {"RA", HpglParameters::TwoReals},
        {"RR", HpglParameters::TwoReals},   {"AR", HpglParameters::ThreeReals}, {"PE", HpglParameters::Encoded},
    };
    for (const Mnemonic& m : MNEMONICS)
        if (static_cast<uint8_t>(m.name[0]) == first && static_cast<uint8_t>(m.name[1]) == second)
            return m.parameters;
    return HpglParameters::None;
}

bool IsHpgl(FileReader& r)
{
    r.SkipEntrustHeader();
    r.SkipBlanks();
    // The scan ends after the window or with the loaded data, whichever comes first.
    const int64_t end = r.Offset() + HPGL_WINDOW < r.length ? r.Offset() + HPGL_WINDOW : r.length;
    int commands = 0;
    while (r.Offset() < end) {
        const uint8_t* at = r.cursor;
        uint8_t next = at[1];  // at most the end byte
        // Byte 27 is ESC; these escape sequences count as commands without any parameter.
        if (at[0] == 27 && (next == '%' || next == '.' || next == 'E')) {
            r.cursor += 2;
            ++commands;
        } else {
            // Bit 5 cleared: letters match in either case.
            HpglParameters parameters = ParametersOf(at[0] & 0xDF, next & 0xDF);
            bool read = false;
            if (parameters != HpglParameters::None) {
                r.cursor = at + 2;
                int integer = 0;
                switch (parameters) {
                case HpglParameters::OneReal:
                    // One number is enough even where pairs are usual: "PA100,200" counts once 100
                    // is read, and the loop then walks over ",200" byte by byte.
                    read = ReadReals(r, 1);
                    break;
                case HpglParameters::OneInt:
                    read = r.ReadInt(integer);
                    break;
                case HpglParameters::TwoReals:
                    read = ReadReals(r, 2);
                    break;
                case HpglParameters::ThreeReals:
                    read = ReadReals(r, 3);
                    break;
                case HpglParameters::Encoded: {
                    uint8_t c = *r.cursor;
                    // Encoded data opening with one of these characters settles the matter at
                    // once, without waiting for three commands.
                    if (c == '7' || c == ':' || c == '<' || c == '=' || c == '>')
                        return true;
                    break;
                }
                case HpglParameters::None:
                    break;
                }
            }
            if (read)
                ++commands;
            else
                r.cursor = at + 1;
        }
        // Two letters and a number turn up by chance in ordinary text, hence three commands.
        if (commands >= 3)
            return true;
    }
    return false;
}

// Bytes that may appear in plain text: BEL to CR, Ctrl-Z, and printable ASCII.
bool IsTextByte(uint8_t c)
{
    return (c >= 7 && c <= 13) || c == 26 || (c >= 32 && c <= 126);
}

FileType TextOrBinary(FileReader& r)
{
    // The mark's bytes are outside the text range and would make any marked text file binary.
    r.SeekTextStart();
    const uint8_t* p = r.cursor;
    // Nothing to judge, as in an empty file, counts as binary.
    if (*p == 0xFF)
        return FILE_TYPE_BINARY;
    for (; *p != 0xFF; ++p)
        if (!IsTextByte(*p))
            return FILE_TYPE_BINARY;
    return FILE_TYPE_TEXT;
}

// One row of the table: the type to report, the file size below which the test is not run, and the
// test itself, which may leave the cursor anywhere.
struct DetectionTest {
    FileType type;
    int64_t minimumSize;  // of the whole file
    bool (*passes)(FileReader&);
};

// In this order: some formats would also pass later, looser tests.
constexpr DetectionTest DETECTION_TESTS[] = {
    {FILE_TYPE_BMP, 2, IsBmp},
    {FILE_TYPE_HTML, 6, IsHtml},
    {FILE_TYPE_TIFF, 4, IsTiff},
    {FILE_TYPE_3DS, 2, Is3ds},
    {FILE_TYPE_PDF, 4, IsPdf},
    {FILE_TYPE_PS, 4, IsPostScript},
    {FILE_TYPE_PSD, 12, IsPsd},
    {FILE_TYPE_GIF, 6, IsGif},
    {FILE_TYPE_JPEG, 4, IsJpeg},
    {FILE_TYPE_VRML, 6, IsVrml},
    {FILE_TYPE_PCX, 128, IsPcx},
    {FILE_TYPE_DXF, 9, IsDxf},
    {FILE_TYPE_PNG, 3, IsPng},
    {FILE_TYPE_XPM, 5, IsXpm},
    {FILE_TYPE_SURF, 512, IsSurf},
    {FILE_TYPE_LWO, 12, IsLightWave},
    {FILE_TYPE_AC3D, 5, IsAc3d},
    {FILE_TYPE_GID, 25, IsGid},
    {FILE_TYPE_AVI, 12, IsAvi},
    {FILE_TYPE_OLE2, 8, IsOle2},
    {FILE_TYPE_EXE, 14, IsExecutable},
    {FILE_TYPE_AR, 7, IsArchive},
    {FILE_TYPE_WINHELP, 4, IsWinHelp},
    {FILE_TYPE_RTF, 7, IsRtf},
    {FILE_TYPE_WAV, 12, IsWave},
    {FILE_TYPE_SGI, 512, IsSgi},
    {FILE_TYPE_SWF, 21, IsSwf},
    {FILE_TYPE_PLS, 12, IsPls},
    {FILE_TYPE_SAT, 9, IsSat},
    {FILE_TYPE_IGES, 240, IsIges},
    {FILE_TYPE_STL_BINARY, 0, IsBinaryStl},
    {FILE_TYPE_STL_TEXT, 0, IsTextStl},
    {FILE_TYPE_OBJ, 0, IsObj},
    {FILE_TYPE_HPGL, 0, IsHpgl},
};

}  // namespace

FileType DetectFileType(const std::string& path, bool quiet)
{
    FileReader reader;
    // The caller's choice covers opening the file only; its failure is the one case that returns
    // FILE_TYPE_NONE here.
    reader.quiet = quiet;
    if (!reader.OpenBuffer(path, DETECTION_BYTES))
        return FILE_TYPE_NONE;
    // The tests' own scan failures are expected and show nothing.
    reader.quiet = 1;
    for (const DetectionTest& test : DETECTION_TESTS) {
        // Compares the size of the whole file, not the loaded part, so a test must still check
        // that the bytes it reads are loaded.
        if (reader.fileSize < test.minimumSize)
            continue;
        // Text signatures are looked for after a byte-order mark, binary ones at the first byte.
        if (IsTextFormat(test.type))
            reader.SeekTextStart();
        else
            Rewind(reader);
        if (test.passes(reader))
            return test.type;
    }
    return TextOrBinary(reader);
}

// Works in place up to the NUL; null is accepted and ignored.
void UpperCase(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = AsciiUpper(*text);
}
