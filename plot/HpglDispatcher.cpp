// Finding the next command in the stream and carrying it out: mnemonics,
// escape sequences, Entrust trailers, and the skipping of everything else.

#include "plot/HpglDispatcher.h"

#include "plot/HpglCommands.h"
#include "plot/HpglContext.h"
#include "plot/HpglFrameCommands.h"
#include "plot/HpglPenMotion.h"

namespace {

// Bytes are compared as signed values: 128 to 254 fall below every letter.
bool IsLetterByte(uint8_t byte)
{
    const int c = static_cast<int8_t>(byte);
    return c >= 'A' && c <= 'z';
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
    RunCommand(ctx, FindHpglCommand(HpglMnemonic(first, second)));
    return true;
}

void RunCommand(HpglContext& ctx, HpglCommand command)
{
    switch (command) {
    case HpglCommand::PA:
    case HpglCommand::PR:
    case HpglCommand::PU:
    case HpglCommand::PD:
        PlotCommand(ctx, command);
        break;
    case HpglCommand::IN:
        Initialize(ctx);
        break;
    case HpglCommand::BP:
        BeginPlot(ctx);
        break;
    case HpglCommand::PG:
    case HpglCommand::AF:
        ctx.builder.StartPage();
        break;
    case HpglCommand::DF:
        ctx.SetFeatureDefaults();
        break;
    case HpglCommand::SC:
        Scale(ctx);
        break;
    case HpglCommand::IP:
        if (ctx.hpgl2)
            InputP1P2Hpgl2(ctx, false);
        else
            InputP1P2(ctx);
        break;
    case HpglCommand::IR:
        InputP1P2Hpgl2(ctx, true);
        break;
    case HpglCommand::IW:
        InputWindow(ctx);
        break;
    case HpglCommand::RO:
        RotateCommand(ctx);
        break;
    case HpglCommand::SP:
        SelectPenCommand(ctx);
        break;
    // Commands whose bytes are not plain parameters: consumed, drawn later.
    case HpglCommand::LB:
    case HpglCommand::BL:
        ReadLabelText(ctx);
        break;
    case HpglCommand::DT:
        DefineLabelTerminator(ctx);
        break;
    case HpglCommand::WD:
        ReadWdText(ctx, ctx.labels.labelTerminator);
        break;
    case HpglCommand::MG:
        ReadMgText(ctx);
        break;
    case HpglCommand::PE:
        PolylineEncoded(ctx);
        break;
    case HpglCommand::SM:
        SymbolMode(ctx);
        break;
    default:
        SkipCommand(ctx);
        break;
    }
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

void SkipToNextEscape(HpglContext& ctx)
{
    // PCL data may hold 0xFF bytes: only the end of the buffer ends this skip.
    const uint8_t* end = ctx.cursor + ctx.input.Remaining();
    while (ctx.cursor < end && *ctx.cursor != HPGL_ESC)
        ++ctx.cursor;
}

void PlotCommand(HpglContext& ctx, HpglCommand command)
{
    switch (command) {
    case HpglCommand::PA:
        ctx.motion.relative = 0;
        break;
    case HpglCommand::PR:
        ctx.motion.relative = 1;
        break;
    case HpglCommand::PU:
        ctx.motion.penDown = 0;
        CommitMove(ctx);
        break;
    default:
        ctx.motion.penDown = 1;
        // A new run starts at the current point.
        if (!ctx.motion.lastPenDown)
            CommitMove(ctx);
        break;
    }
    HpglPoint point;
    while (ctx.ReadReal(point.x)) {
        if (!ctx.ReadReal(point.y)) {
            ctx.Warning("X without Y!");
            break;
        }
        AddPoint(ctx, point);
    }
    ctx.motion.carriageReturnPoint = ctx.motion.current;
}

void DefineLabelTerminator(HpglContext& ctx)
{
    const uint8_t t = *ctx.cursor;
    if (t == HPGL_END_MARKER) {
        ctx.Error("Unexpected end of file!");
        return;
    }
    ++ctx.cursor;
    if (t == 0 || t == 5 || t == '\n' || t == HPGL_ESC) {
        ctx.Warning("Illegal label terminator");
        return;
    }
    ctx.labels.labelTerminator = t == ';' ? HPGL_ETX : t;
}

void ReadLabelText(HpglContext& ctx)
{
    const uint8_t terminator = ctx.labels.labelTerminator;
    int stored = 0;
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER) {
            ctx.labels.labelBuffer[stored] = '\0';
            ctx.Error("Unexpected end of file!");
            return;
        }
        ++ctx.cursor;
        if (c == terminator)
            break;
        if (stored < HPGL_LABEL_BUFFER - 1)
            ctx.labels.labelBuffer[stored++] = static_cast<char>(c);
    }
    ctx.labels.labelBuffer[stored] = '\0';
}

void ReadWdText(HpglContext& ctx, uint8_t terminator)
{
    for (;;) {
        const uint8_t c = *ctx.cursor;
        // An ESC or the end of the data ends the text and is the dispatcher's.
        if (c == HPGL_ESC || c == HPGL_END_MARKER)
            return;
        ++ctx.cursor;
        if (c == terminator)
            return;
    }
}

void ReadMgText(HpglContext& ctx)
{
    if (*ctx.cursor != HPGL_QUOTE)
        return;
    ++ctx.cursor;
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER)
            return;
        ++ctx.cursor;
        if (c != HPGL_QUOTE)
            continue;
        // A doubled quote stands inside the text.
        if (*ctx.cursor != HPGL_QUOTE)
            return;
        ++ctx.cursor;
    }
}

void PolylineEncoded(HpglContext& ctx)
{
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER)
            return;
        ++ctx.cursor;
        if ((c & 0x7F) == ';')
            return;
    }
}

void SymbolMode(HpglContext& ctx)
{
    // The byte after SM is the symbol, ';' turns the mode off; symbols are
    // drawn once labels are, so the mode stays off for now.
    if (*ctx.cursor != HPGL_END_MARKER)
        ++ctx.cursor;
    ctx.labels.symbolChar = 0;
}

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
