/*
 * Turns the two letters of a plotter command into an enumerator, and the enumerator into its
 * printable letters or the function that carries it out. One constexpr table of rows feeds both
 * directions: its order is tied to the enumerators at compile time, so a name or handler is found
 * by index, while a 26 x 26 table computed from the same rows serves the search by letters. A
 * folded mnemonic goes through FindHpglCommand, and the result through HpglCommandHandler to the
 * function to call. The tables are constants, so lookups need no set-up and change no state.
 */
#include "plot/HpglCommands.h"

#include "plot/HpglArcs.h"
#include "plot/HpglDispatcher.h"
#include "plot/HpglFillAttributes.h"
#include "plot/HpglFonts.h"
#include "plot/HpglFrameCommands.h"
#include "plot/HpglLabels.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglMarkup.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPens.h"
#include "plot/HpglPolygons.h"
#include "plot/HpglPolylineEncoded.h"
#include "plot/HpglUserCharacters.h"

#include <array>

namespace {

struct CommandEntry {
    // Two letters and the terminating zero of the literal; only the first two are read.
    char letters[3];
    HpglCommand command;
    HpglHandler handler;
};

// In the order of the enumerators, one row per line.
constexpr std::array<CommandEntry, HPGL_COMMAND_COUNT> COMMANDS = {{
    {"AA", HpglCommand::AA, ArcAbsolute},
    {"AC", HpglCommand::AC, AnchorCorner},
    {"AD", HpglCommand::AD, AlternateFontDefinition},
    {"AF", HpglCommand::AF, AdvancePage},
    {"AH", HpglCommand::AH, AdvancePage},
    {"AR", HpglCommand::AR, ArcRelative},
    {"AT", HpglCommand::AT, ArcThreePointAbsolute},
    {"BL", HpglCommand::BL, BufferLabel},
    {"BP", HpglCommand::BP, BeginPlot},
    {"CA", HpglCommand::CA, DesignateAlternateSet},
    {"CI", HpglCommand::CI, Circle},
    {"CM", HpglCommand::CM, CharacterMode},
    {"CO", HpglCommand::CO, SkipComment},
    {"CP", HpglCommand::CP, CharacterPlot},
    {"CS", HpglCommand::CS, DesignateStandardSet},
    {"CT", HpglCommand::CT, ChordTolerance},
    {"DF", HpglCommand::DF, DefaultValues},
    {"DI", HpglCommand::DI, AbsoluteDirection},
    {"DL", HpglCommand::DL, DownloadCharacter},
    {"DR", HpglCommand::DR, RelativeDirection},
    {"DT", HpglCommand::DT, DefineLabelTerminator},
    {"DV", HpglCommand::DV, DirectionVertical},
    {"EA", HpglCommand::EA, EdgeRectangleAbsolute},
    {"EP", HpglCommand::EP, EdgePolygon},
    {"ER", HpglCommand::ER, EdgeRectangleRelative},
    {"ES", HpglCommand::ES, ExtraSpace},
    {"EW", HpglCommand::EW, EdgeWedge},
    {"FP", HpglCommand::FP, FillPolygonCommand},
    {"FT", HpglCommand::FT, FillType},
    {"IN", HpglCommand::IN, Initialize},
    {"IP", HpglCommand::IP, InputP1P2Command},
    {"IR", HpglCommand::IR, InputP1P2RelativeCommand},
    {"IW", HpglCommand::IW, InputWindow},
    {"LB", HpglCommand::LB, Label},
    {"LO", HpglCommand::LO, LabelOrigin},
    {"LT", HpglCommand::LT, LineType},
    {"MC", HpglCommand::MC, MergeControl},
    {"MG", HpglCommand::MG, ReadMgText},
    {"NP", HpglCommand::NP, NumberOfPens},
    {"PA", HpglCommand::PA, PlotAbsolute},
    {"PB", HpglCommand::PB, PrintBufferedLabel},
    {"PC", HpglCommand::PC, PenColor},
    {"PD", HpglCommand::PD, PenDown},
    {"PE", HpglCommand::PE, PolylineEncoded},
    {"PG", HpglCommand::PG, AdvancePage},
    {"PM", HpglCommand::PM, PolygonModeCommand},
    {"PR", HpglCommand::PR, PlotRelative},
    {"PT", HpglCommand::PT, PenThickness},
    {"PU", HpglCommand::PU, PenUp},
    {"PW", HpglCommand::PW, PenWidth},
    {"RA", HpglCommand::RA, FillRectangleAbsolute},
    {"RF", HpglCommand::RF, RasterFillDefinition},
    {"RO", HpglCommand::RO, RotateCommand},
    {"RR", HpglCommand::RR, FillRectangleRelative},
    {"RT", HpglCommand::RT, ArcThreePointRelative},
    {"SA", HpglCommand::SA, SelectAlternate},
    {"SC", HpglCommand::SC, Scale},
    {"SD", HpglCommand::SD, StandardFontDefinition},
    {"SI", HpglCommand::SI, AbsoluteCharSize},
    {"SL", HpglCommand::SL, CharacterSlant},
    {"SM", HpglCommand::SM, SymbolMode},
    {"SP", HpglCommand::SP, SelectPenCommand},
    {"SR", HpglCommand::SR, RelativeCharSize},
    {"SS", HpglCommand::SS, SelectStandard},
    {"TL", HpglCommand::TL, TickLength},
    {"UC", HpglCommand::UC, UserCharacter},
    {"UF", HpglCommand::UF, UserFillGaps},
    {"UL", HpglCommand::UL, UserLineType},
    {"WD", HpglCommand::WD, WriteToDisplay},
    {"WG", HpglCommand::WG, FillWedge},
    {"WU", HpglCommand::WU, PenWidthUnit},
    {"XT", HpglCommand::XT, XTick},
    {"YT", HpglCommand::YT, YTick},
}};

// The enumerators follow the table, so a command indexes its own entry.
constexpr bool TableMatchesEnum()
{
    // Row 0 must hold enumerator 1, since 0 is Unknown. A forgotten row leaves a zeroed entry at
    // the end, whose command is Unknown, so that fails too. Only the command column is compared:
    // the letters and the handler of a new row have to be matched by hand.
    for (std::size_t i = 0; i < COMMANDS.size(); ++i)
        if (static_cast<std::size_t>(COMMANDS[i].command) != i + 1)
            return false;
    return true;
}
static_assert(TableMatchesEnum());

// Built with the same folding function as the header offers for input bytes, so that both sides
// agree on the form: "PA" gives 0x5041.
constexpr int EntryMnemonic(const CommandEntry& entry)
{
    return HpglMnemonic(static_cast<uint8_t>(entry.letters[0]), static_cast<uint8_t>(entry.letters[1]));
}

// The entry of a command, null for Unknown.
const CommandEntry* EntryOf(HpglCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    // The upper bound also stops a value cast to the enumeration from outside its list, which
    // would index past the table.
    if (index == 0 || index > COMMANDS.size())
        return nullptr;
    return &COMMANDS[index - 1];
}

// Every command is a pair of upper-case letters: a 26 x 26 table finds it
// in one step, which the reader takes once per command of a large drawing.
constexpr int LETTERS = 26;
using LetterPairTable = std::array<HpglCommand, LETTERS * LETTERS>;

// Gives 0 to 25 for upper-case letters and -1 for everything else, lower case included, so callers
// must fold first.
constexpr int LetterIndex(int byte)
{
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' : -1;
}

constexpr LetterPairTable MakeLetterPairTable()
{
    // Zero-filled, which is Unknown, so a pair that no row claims needs no entry of its own.
    LetterPairTable table{};
    for (const CommandEntry& entry : COMMANDS) {
        const int mnemonic = EntryMnemonic(entry);
        // The first letter picks a block of 26 and the second the place in it: for PA, 15 * 26 + 0
        // = 390. Were two rows to share their letters, the later one would win.
        table[static_cast<std::size_t>(LetterIndex(mnemonic >> 8) * LETTERS + LetterIndex(mnemonic & 0xFF))] =
            entry.command;
    }
    return table;
}

constexpr LetterPairTable LETTER_PAIRS = MakeLetterPairTable();

}  // namespace

// Expects the folded form that HpglMnemonic returns: 0x5041 finds PA, while an unfolded 0x7061
// ("pa") gives Unknown.
HpglCommand FindHpglCommand(int mnemonic)
{
    if (mnemonic < 0 || mnemonic > 0xFFFF)
        return HpglCommand::Unknown;
    const int first = LetterIndex(mnemonic >> 8);
    const int second = LetterIndex(mnemonic & 0xFF);
    // Both indexes are tested before they are combined, as a -1 in the second place could
    // otherwise land on a valid cell of the block before.
    if (first < 0 || second < 0)
        return HpglCommand::Unknown;
    return LETTER_PAIRS[static_cast<std::size_t>(first * LETTERS + second)];
}

std::string_view HpglCommandName(HpglCommand command)
{
    const CommandEntry* entry = EntryOf(command);
    // The view points into the constant table, so it stays valid for the whole run; the explicit
    // length leaves out the terminating zero.
    return entry ? std::string_view(entry->letters, 2) : std::string_view();
}

HpglHandler HpglCommandHandler(HpglCommand command)
{
    const CommandEntry* entry = EntryOf(command);
    // The result is not null for Unknown either, so an unrecognised mnemonic can be dispatched
    // like the others.
    return entry ? entry->handler : SkipCommand;
}
