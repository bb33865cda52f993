// Escape sequences: PCL mode and HP-GL/2 entry, device-control sequences,
// page breaks and the ESC E reset.

#include "plot/HpglEscapes.h"

#include "plot/HpglContext.h"
#include "plot/HpglFrameCommands.h"

namespace {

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

}  // namespace

void SkipToNextEscape(HpglContext& ctx)
{
    // PCL data may hold 0xFF bytes: only the end of the buffer ends this skip.
    const uint8_t* end = ctx.cursor + ctx.input.Remaining();
    while (ctx.cursor < end && *ctx.cursor != HPGL_ESC)
        ++ctx.cursor;
}

bool HandleEscape(HpglContext& ctx)
{
    const uint8_t f = *ctx.cursor;
    if (f == HPGL_END_MARKER)
        return true;
    ++ctx.cursor;
    switch (f) {
    case '%': {
        int value = 0;
        ctx.ReadInt(value);
        const uint8_t letter = *ctx.cursor;
        if (letter == HPGL_END_MARKER)
            return true;
        ++ctx.cursor;
        if (letter == 'A') {
            ctx.pclMode = 1;
        } else if (letter == 'B') {
            ctx.pclMode = 0;
            ctx.hpgl2 = 1;
        }
        // Other letters, the universal exit among them, are ignored for now.
        return true;
    }
    case '.': {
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
    case 'E':
        Initialize(ctx);
        return true;
    case '&':
    case '*':
        // The group letter; the groups and payloads after it come with PCL.
        if (*ctx.cursor != HPGL_END_MARKER)
            ++ctx.cursor;
        return true;
    default:
        return true;
    }
}
