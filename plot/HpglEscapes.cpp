// Escape sequences: PCL mode and HP-GL/2 entry, the universal exit with its
// PJL lines, the PCL sequences whose parameters and payloads are skipped,
// device-control sequences, page breaks and the ESC E reset.
//
// A PCL sequence of no listed kind is still skipped whole by the PCL syntax,
// so that its values, soft-font headers and glyph data never reach the
// HP-GL stream, where they could draw.

#include "plot/HpglEscapes.h"

#include "plot/HpglContext.h"
#include "plot/HpglFrameCommands.h"
#include "shell/Numeric.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t FORM_FEED = 12;
// The value of the universal exit, which PJL lines follow.
constexpr int PJL_UNIVERSAL_EXIT = -12345;
// A payload count stops growing here: far past any loaded length, and its
// sum with an offset stays well inside 64 bits.
constexpr int64_t PAYLOAD_COUNT_LIMIT = int64_t{1} << 40;

// Parameter bytes continue a PCL sequence; termination bytes end it.
bool IsParameterByte(uint8_t c)
{
    return c >= 0x60 && c <= 0x7E;
}

bool IsTerminationByte(uint8_t c)
{
    return c >= 0x40 && c <= 0x5E;
}

// The bytes that open a parameterised PCL sequence after ESC.
bool IsIntermediateByte(uint8_t c)
{
    return c >= 0x21 && c <= 0x2F;
}

// The n bytes of a payload after its letter. A negative count skips nothing;
// one that reaches the end of the loaded data is cut short.
bool SkipPayload(HpglContext& ctx, int64_t n)
{
    if (n <= 0)
        return true;
    if (n >= ctx.input.Remaining()) {
        // Past a window: the scan stands at its end, where the reader takes
        // the whole file to go on.
        if (ctx.input.MoreInFile())
            ctx.cursor += ctx.input.Remaining();
        ctx.Error("Unexpected end of file!");
        return false;
    }
    ctx.cursor += n;
    return true;
}

// The groups of a listed sequence, as long as a number follows: the number
// and the letter after it. A letter in payloadLetters carries that many bytes.
bool SkipGroups(HpglContext& ctx, const char* payloadLetters)
{
    int n = 0;
    while (ctx.ReadInt(n)) {
        const uint8_t letter = *ctx.cursor;
        if (letter == HPGL_END_MARKER)
            return true;
        ++ctx.cursor;
        const bool payload = letter != 0 && std::strchr(payloadLetters, letter);
        if (payload && !SkipPayload(ctx, n))
            return false;
    }
    return true;
}

// A sequence no row lists, after its first byte: an optional group byte, then
// groups of a sign, digits, one '.' and a parameter byte, up to a termination
// byte. A final 'W' (or 'X' after ESC&p, transparent print data) carries n
// bytes. Any other byte ends the skip unread. In a printer job the page
// control ESC&l0H (as a group 0h among others) ejects the page; its other
// values pick a paper source.
bool SkipUnlistedSequence(HpglContext& ctx, uint8_t first)
{
    uint8_t group = 0;
    if (IsParameterByte(*ctx.cursor))
        group = *ctx.cursor++;
    const bool transparentPrint = first == '&' && group == 'p';
    const bool pageControl = first == '&' && group == 'l';
    for (;;) {
        bool negative = false;
        if (*ctx.cursor == '+' || *ctx.cursor == '-')
            negative = *ctx.cursor++ == '-';
        int64_t value = 0;
        // A missing value is 0.
        bool zero = true;
        while (IsDigit(*ctx.cursor)) {
            zero = zero && *ctx.cursor == '0';
            value = std::min(value * 10 + (*ctx.cursor++ - '0'), PAYLOAD_COUNT_LIMIT);
        }
        if (*ctx.cursor == '.') {
            ++ctx.cursor;
            for (; IsDigit(*ctx.cursor); ++ctx.cursor)
                zero = zero && *ctx.cursor == '0';
        }
        const uint8_t c = *ctx.cursor;
        if (pageControl && zero && (c == 'h' || c == 'H') && ctx.pclJob)
            ctx.builder.StartPage();
        if (IsParameterByte(c)) {
            ++ctx.cursor;
            continue;
        }
        if (!IsTerminationByte(c))
            return true;
        ++ctx.cursor;
        if (c == 'W' || (c == 'X' && transparentPrint))
            return SkipPayload(ctx, negative ? -value : value);
        return true;
    }
}

// The PJL lines after the universal exit. Anything else goes back to where
// its token began, so a short or long token is read again from its start.
void SkipPjlLines(HpglContext& ctx)
{
    for (;;) {
        if (ctx.input.SkipBlanks() != '@')
            return;
        const uint8_t* token = ctx.cursor;
        ctx.input.ReadToken(nullptr, 0, nullptr);
        if (ctx.cursor - token != 4 || std::memcmp(token, "@PJL", 4) != 0) {
            ctx.cursor = token;
            return;
        }
        ctx.input.ReadLine(nullptr, 0);
    }
}

// ESC % n and its letter: PCL mode, HP-GL/2, or the universal exit.
bool HandlePercent(HpglContext& ctx)
{
    int value = 0;
    ctx.ReadInt(value);
    const uint8_t letter = *ctx.cursor;
    if (letter == HPGL_END_MARKER)
        return true;
    ++ctx.cursor;
    switch (letter) {
    case 'A':
        ctx.pclMode = 1;
        ctx.pclJob = 1;
        return true;
    case 'B':
        ctx.pclMode = 0;
        ctx.pclJob = 1;
        ctx.hpgl2 = 1;
        return true;
    case 'X':
    case 'x':
        if (value != PJL_UNIVERSAL_EXIT) {
            ctx.Error("Unexpected command!");
            return false;
        }
        SkipPjlLines(ctx);
        return true;
    default:
        return true;
    }
}

// ESC . device control: its bytes up to and including the next ':'.
bool SkipDeviceControl(HpglContext& ctx)
{
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER) {
            ctx.Error("Unexpected end of file!");
            return false;
        }
        ++ctx.cursor;
        if (c == ':')
            return true;
    }
}

// ESC . and its command byte: page breaks and device control.
bool HandleDeviceControl(HpglContext& ctx)
{
    const uint8_t command = *ctx.cursor;
    if (command == HPGL_END_MARKER) {
        ctx.Error("Unexpected end of file!");
        return false;
    }
    ++ctx.cursor;
    switch (command) {
    case '(':
    case 'Y':
        ctx.builder.StartPage();
        return true;
    case '@':
    case 'H':
    case 'I':
    case 'M':
    case 'N':
    case 'P':
    case 'Q':
    case 'S':
    case 'T':
        return SkipDeviceControl(ctx);
    default:
        return true;
    }
}

// ESC & with its group byte.
bool HandleAmpersand(HpglContext& ctx)
{
    switch (*ctx.cursor) {
    case 'a':
        ++ctx.cursor;
        return SkipGroups(ctx, "");
    case 'b':
        ++ctx.cursor;
        return SkipGroups(ctx, "W");
    default:
        return SkipUnlistedSequence(ctx, '&');
    }
}

// ESC * with its group byte.
bool HandleAsterisk(HpglContext& ctx)
{
    const uint8_t group = *ctx.cursor;
    switch (group) {
    case 'b':
        ++ctx.cursor;
        return SkipGroups(ctx, "VW");
    case 'c':
    case 'v':
        ++ctx.cursor;
        return SkipGroups(ctx, "W");
    case 'l':
    case 'p':
    case 't':
        ++ctx.cursor;
        return SkipGroups(ctx, "");
    case 'r':
        ++ctx.cursor;
        // End of raster graphics.
        if (*ctx.cursor == 'C') {
            ++ctx.cursor;
            return true;
        }
        return SkipGroups(ctx, "");
    default:
        return SkipUnlistedSequence(ctx, '*');
    }
}

}  // namespace

void SkipToNextEscape(HpglContext& ctx)
{
    // PCL data may hold 0xFF bytes: only the end of the buffer ends this skip.
    const uint8_t* end = ctx.cursor + ctx.input.Remaining();
    while (ctx.cursor < end && *ctx.cursor != HPGL_ESC) {
        // A form feed among PCL's text ejects the page.
        if (*ctx.cursor == FORM_FEED)
            ctx.builder.StartPage();
        ++ctx.cursor;
    }
}

bool HandleEscape(HpglContext& ctx)
{
    const uint8_t f = *ctx.cursor;
    if (f == HPGL_END_MARKER)
        return true;
    ++ctx.cursor;
    switch (f) {
    case '%':
        return HandlePercent(ctx);
    case '.':
        return HandleDeviceControl(ctx);
    case '&':
        return HandleAmpersand(ctx);
    case '*':
        return HandleAsterisk(ctx);
    case 'E':
        // In a printer job the reset also ejects the page.
        if (ctx.pclJob)
            ctx.builder.StartPage();
        Initialize(ctx);
        return true;
    default:
        if (IsIntermediateByte(f))
            return SkipUnlistedSequence(ctx, f);
        // A two-byte sequence: both bytes are consumed.
        return true;
    }
}
