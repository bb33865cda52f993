// WD and MG texts: markup texts parsed into the page's markup, plain texts
// appended to the info text with CR LF.
//
// The visible-form labels are matched with the strict StartsWith, so the
// bytes skipped after a match are loaded bytes; no scan or skip passes the
// end marker, which stays for the dispatcher to end the parse.

#include "plot/HpglMarkup.h"

#include "plot/HpglContext.h"
#include "plot/HpglReader.h"

#include <memory>
#include <string>

namespace {

constexpr int64_t MARKER_LENGTH = sizeof MARKUP_MARKER - 1;
constexpr int64_t WD_MARKUP_START_LENGTH = sizeof WD_MARKUP_START - 1;
constexpr int64_t MG_START_LENGTH = sizeof MG_START - 1;
constexpr int64_t MG_END_LENGTH = sizeof MG_END - 1;

enum class TextEnd { Terminator, Escape, EndMarker };

// Consumes bytes through the terminator, or through an ESC when escapes end
// the text; stops on the end marker, which stays unread.
TextEnd ScanTo(const uint8_t*& cursor, uint8_t terminator, bool escapeEnds)
{
    for (;;) {
        const uint8_t c = *cursor;
        if (c == HPGL_END_MARKER)
            return TextEnd::EndMarker;
        ++cursor;
        if (c == terminator)
            return TextEnd::Terminator;
        if (escapeEnds && c == HPGL_ESC)
            return TextEnd::Escape;
    }
}

// Steps over one byte unless it is the end marker.
void SkipByte(const uint8_t*& cursor)
{
    if (*cursor != HPGL_END_MARKER)
        ++cursor;
}

void AppendPlainText(HpglContext& ctx, const uint8_t* from, const uint8_t* to)
{
    std::string text(reinterpret_cast<const char*>(from), static_cast<size_t>(to - from));
    text += "\r\n";
    ctx.input.AppendInfo(text);
}

// The words of the last page of a nested parse of the bytes, which start
// from the interpreter's defaults in a reader of their own. Its warnings go
// to its info text, discarded with it; its errors are also shown.
void ParseMarkupText(HpglContext& ctx, const uint8_t* from, const uint8_t* to, const uint8_t* blankAt)
{
    const int64_t n = to - from;
    HpglReader nested;
    nested.CountErrorsAs(ctx.input);
    nested.CopyBuffer(from, n);
    // The label terminator between the setup and the visible commands.
    if (blankAt && blankAt >= from && blankAt < to)
        nested.buffer[blankAt - from] = ' ';
    ctx.markup.bytesCopied += n;
    ++ctx.markup.nestedParses;

    auto context = std::make_unique<HpglContext>(nested, nested.pages);
    context->markup.nested = 1;
    nested.Parse(*context);
    ctx.markup.bytesCopied += context->markup.bytesCopied;
    ctx.markup.nestedParses += context->markup.nestedParses;

    // The page it closed last, also after a failure.
    PlotPage* last = context->builder.currentPage;
    PlotPage* page = ctx.builder.currentPage;
    if (last && page)
        page->markup = std::move(last->words);
}

// A text of from..to; a markup text's commands follow its marker. The text
// has no effect when it fails; the parse goes on after it.
void HandleText(HpglContext& ctx, bool markup, const uint8_t* from, const uint8_t* to, const uint8_t* blankAt)
{
    // A text the window cut would show the nested parse's errors of a
    // shorter text: the load starts again first, outside the catch below.
    ctx.input.CheckWindowEnd();
    try {
        if (markup && !ctx.markup.nested)
            ParseMarkupText(ctx, from + MARKER_LENGTH, to, blankAt);
        else
            AppendPlainText(ctx, from, to);
    } catch (...) {
    }
}

}  // namespace

void WriteToDisplay(HpglContext& ctx)
{
    ReadWdText(ctx, ctx.labels.labelTerminator);
}

void ReadWdText(HpglContext& ctx, uint8_t terminator)
{
    const uint8_t* const start = ctx.cursor;
    bool markup = ctx.input.StartsWith(MARKUP_MARKER);
    TextEnd end = ScanTo(ctx.cursor, terminator, true);
    // A terminator among the marker's letters ends the text before its commands.
    if (ctx.cursor - start < MARKER_LENGTH)
        markup = false;

    const uint8_t* blankAt = nullptr;
    if (markup && ctx.input.StartsWith(WD_MARKUP_START)) {
        blankAt = ctx.cursor - 1;
        ctx.cursor += WD_MARKUP_START_LENGTH;
        SkipByte(ctx.cursor);  // the terminator of the label
        end = ScanTo(ctx.cursor, terminator, false);
    }

    // The text holds its terminator. An ESC that ended it goes back to the
    // dispatcher and the end marker was never passed: neither is part of it,
    // so no end byte reaches the info text or a nested reader's copy.
    const uint8_t* const resume = end == TextEnd::Escape ? ctx.cursor - 1 : ctx.cursor;
    HandleText(ctx, markup, start, resume, blankAt);
    ctx.cursor = resume;
}

void ReadMgText(HpglContext& ctx)
{
    if (*ctx.cursor != HPGL_QUOTE)
        return;
    ++ctx.cursor;
    const uint8_t* const start = ctx.cursor;
    const bool markup = ctx.input.StartsWith(MARKUP_MARKER);
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER)
            break;
        ++ctx.cursor;
        if (c != HPGL_QUOTE)
            continue;
        // A doubled quote stands inside the text.
        if (*ctx.cursor != HPGL_QUOTE)
            break;
        ++ctx.cursor;
    }

    const uint8_t* blankAt = nullptr;
    if (markup && ctx.input.StartsWith(MG_START)) {
        blankAt = ctx.cursor - 1;
        ctx.cursor += MG_START_LENGTH;
        SkipByte(ctx.cursor);  // the quote closing the label
        for (;;) {
            const uint8_t c = *ctx.cursor;
            if (c == HPGL_END_MARKER)
                break;
            ++ctx.cursor;
            if (c == ';' && ctx.input.StartsWith(MG_END)) {
                ctx.cursor += MG_END_LENGTH;
                break;
            }
        }
    }

    HandleText(ctx, markup, start, ctx.cursor, blankAt);
}
