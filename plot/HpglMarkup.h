#pragma once

// The markup layer of a page carried in HP-GL texts. Our writers hide it in
// the text of a WD command or the string of an MG command, behind a marker,
// as ordinary HP-GL commands; the visible form repeats them between the
// labels "Markup start" and "Markup end", where a plotter draws them. A
// markup text is parsed by a nested reader of its own, from the defaults,
// and its last page becomes the page's markup; any other text goes to the
// info text.

#include <cstdint>

class HpglContext;

// Begins a markup text.
constexpr char MARKUP_MARKER[] = " Vantoric markup ";
// After a WD markup text: the label that opens the visible form.
constexpr char WD_MARKUP_START[] = ";DT;WDMarkup start";
// After an MG markup string: the label that opens the visible form, without
// its closing quote, and the label that closes it, after a ';'.
constexpr char MG_START[] = ";MG\"Markup start";
constexpr char MG_END[] = "MG\"Markup end\"";

// A context's part in reading markup.
struct HpglMarkupState {
    // Set in a nested reader: a markup text inside a markup text is scanned
    // as one but goes to the (discarded) info text, so that deep nesting
    // costs no reader and no copy per level.
    uint8_t nested = 0;
    // The work done for markup texts, nested parses included.
    int64_t nestedParses = 0;
    int64_t bytesCopied = 0;
};

void WriteToDisplay(HpglContext& ctx);  // WD
void ReadMgText(HpglContext& ctx);      // MG

// The text of WD up to the terminator, an ESC or the end of the data; an
// ESC or the end is left for the dispatcher.
void ReadWdText(HpglContext& ctx, uint8_t terminator);
