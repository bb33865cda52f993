#include "plot/HpglCommands.h"

#include "plot/HpglArcs.h"
#include "plot/HpglDispatcher.h"
#include "plot/HpglFillAttributes.h"
#include "plot/HpglFrameCommands.h"
#include "plot/HpglLabels.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglMarkup.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPens.h"
#include "plot/HpglPolygons.h"
#include "plot/HpglPolylineEncoded.h"

#include <array>

namespace {

struct CommandEntry {
    char letters[3];
    HpglCommand command;
    HpglHandler handler;
};

// In the order of the enumerators, one row per line.
constexpr std::array<CommandEntry, HPGL_COMMAND_COUNT> COMMANDS = {{
    {"AA", HpglCommand::AA, ArcAbsolute},
    {"AC", HpglCommand::AC, AnchorCorner},
    {"AD", HpglCommand::AD, SkipCommand},
    {"AF", HpglCommand::AF, AdvancePage},
    {"AR", HpglCommand::AR, ArcRelative},
    {"AT", HpglCommand::AT, ArcThreePointAbsolute},
    {"BL", HpglCommand::BL, ReadLabelText},
    {"BP", HpglCommand::BP, BeginPlot},
    {"CA", HpglCommand::CA, SkipCommand},
    {"CI", HpglCommand::CI, Circle},
    {"CM", HpglCommand::CM, SkipCommand},
    {"CO", HpglCommand::CO, SkipComment},
    {"CP", HpglCommand::CP, SkipCommand},
    {"CS", HpglCommand::CS, SkipCommand},
    {"CT", HpglCommand::CT, ChordTolerance},
    {"DF", HpglCommand::DF, DefaultValues},
    {"DI", HpglCommand::DI, SkipCommand},
    {"DL", HpglCommand::DL, SkipCommand},
    {"DR", HpglCommand::DR, SkipCommand},
    {"DT", HpglCommand::DT, DefineLabelTerminator},
    {"DV", HpglCommand::DV, SkipCommand},
    {"EA", HpglCommand::EA, EdgeRectangleAbsolute},
    {"EP", HpglCommand::EP, EdgePolygon},
    {"ER", HpglCommand::ER, EdgeRectangleRelative},
    {"ES", HpglCommand::ES, SkipCommand},
    {"EW", HpglCommand::EW, EdgeWedge},
    {"FP", HpglCommand::FP, FillPolygonCommand},
    {"FT", HpglCommand::FT, FillType},
    {"IN", HpglCommand::IN, Initialize},
    {"IP", HpglCommand::IP, InputP1P2Command},
    {"IR", HpglCommand::IR, InputP1P2RelativeCommand},
    {"IW", HpglCommand::IW, InputWindow},
    {"LB", HpglCommand::LB, ReadLabelText},
    {"LO", HpglCommand::LO, SkipCommand},
    {"LT", HpglCommand::LT, LineType},
    {"MC", HpglCommand::MC, MergeControl},
    {"MG", HpglCommand::MG, ReadMgText},
    {"NP", HpglCommand::NP, NumberOfPens},
    {"PA", HpglCommand::PA, PlotAbsolute},
    {"PB", HpglCommand::PB, SkipCommand},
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
    {"SA", HpglCommand::SA, SkipCommand},
    {"SC", HpglCommand::SC, Scale},
    {"SD", HpglCommand::SD, SkipCommand},
    {"SI", HpglCommand::SI, SkipCommand},
    {"SL", HpglCommand::SL, SkipCommand},
    {"SM", HpglCommand::SM, SymbolMode},
    {"SP", HpglCommand::SP, SelectPenCommand},
    {"SR", HpglCommand::SR, SkipCommand},
    {"SS", HpglCommand::SS, SkipCommand},
    {"TL", HpglCommand::TL, TickLength},
    {"UC", HpglCommand::UC, SkipCommand},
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
    for (std::size_t i = 0; i < COMMANDS.size(); ++i)
        if (static_cast<std::size_t>(COMMANDS[i].command) != i + 1)
            return false;
    return true;
}
static_assert(TableMatchesEnum());

constexpr int EntryMnemonic(const CommandEntry& entry)
{
    return HpglMnemonic(static_cast<uint8_t>(entry.letters[0]), static_cast<uint8_t>(entry.letters[1]));
}

// The entry of a command, null for Unknown.
const CommandEntry* EntryOf(HpglCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    if (index == 0 || index > COMMANDS.size())
        return nullptr;
    return &COMMANDS[index - 1];
}

}  // namespace

HpglCommand FindHpglCommand(int mnemonic)
{
    // 72 entries cost little next to reading a command's parameters.
    for (const CommandEntry& entry : COMMANDS)
        if (EntryMnemonic(entry) == mnemonic)
            return entry.command;
    return HpglCommand::Unknown;
}

std::string_view HpglCommandName(HpglCommand command)
{
    const CommandEntry* entry = EntryOf(command);
    return entry ? std::string_view(entry->letters, 2) : std::string_view();
}

HpglHandler HpglCommandHandler(HpglCommand command)
{
    const CommandEntry* entry = EntryOf(command);
    return entry ? entry->handler : SkipCommand;
}
