// Finding the next command in the stream and carrying it out: a mnemonic by
// the handler its row of the command table names, escape sequences by the
// escape family, Entrust trailers skipped.

#include "plot/HpglDispatcher.h"

#include "plot/HpglCommands.h"
#include "plot/HpglContext.h"
#include "plot/HpglEscapes.h"
#include "shell/Numeric.h"

namespace {

// Bytes are compared as signed values: 128 to 254 fall below every letter.
bool IsLetterByte(uint8_t byte)
{
    const int c = static_cast<int8_t>(byte);
    return c >= 'A' && c <= 'z';
}

// An ESC or the end of the data ends a comment unread, so an unterminated
// one cannot swallow the escape sequence after it.
bool EndsComment(uint8_t c)
{
    return c == HPGL_END_MARKER || c == HPGL_ESC;
}

bool StartsEntrustTrailer(const HpglContext& ctx)
{
    return ctx.input.StartsWith("[ENTRUST");
}

}  // namespace

bool ParseCommand(HpglContext& ctx)
{
    uint8_t first = 0;
    for (;;) {
        const uint8_t b = *ctx.cursor++;
        if (b == HPGL_END_MARKER) {
            --ctx.cursor;
            return false;
        }
        if (b == HPGL_ESC) {
            if (!HandleEscape(ctx))
                return false;
            if (ctx.pclMode)
                SkipToNextEscape(ctx);
            return true;
        }
        if (b == '[') {
            // Only a real trailer is skipped; any other '[' is a first letter.
            --ctx.cursor;
            if (StartsEntrustTrailer(ctx)) {
                ctx.input.SkipEntrustTrailer();
                continue;
            }
            ++ctx.cursor;
        }
        if (!IsLetterByte(b))
            continue;
        first = b;
        break;
    }

    uint8_t second = *ctx.cursor++;
    while (second == 0 || second == '\n' || second == '\r')
        second = *ctx.cursor++;
    if (second == HPGL_END_MARKER) {
        --ctx.cursor;
        ctx.Error("Unexpected end of file!");
        return false;
    }
    if (second == HPGL_ESC) {
        // The escape sequence is the dispatcher's next; the letter alone is skipped.
        --ctx.cursor;
        return true;
    }
    HpglCommandHandler(FindHpglCommand(HpglMnemonic(first, second)))(ctx);
    return true;
}

void SkipCommand(HpglContext& ctx)
{
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == ';') {
            ++ctx.cursor;
            return;
        }
        if (c == HPGL_END_MARKER || c == HPGL_ESC || IsLetterByte(c))
            return;
        ++ctx.cursor;
    }
}

void SkipComment(HpglContext& ctx)
{
    while (IsBlank(*ctx.cursor))
        ++ctx.cursor;
    if (*ctx.cursor != HPGL_QUOTE) {
        while (!EndsComment(*ctx.cursor)) {
            if (*ctx.cursor++ == ';')
                return;
        }
        return;
    }
    ++ctx.cursor;
    while (!EndsComment(*ctx.cursor)) {
        if (*ctx.cursor++ != HPGL_QUOTE)
            continue;
        if (*ctx.cursor != HPGL_QUOTE)
            return;
        ++ctx.cursor;
    }
}
