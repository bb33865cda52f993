#include "plot/HpglCommands.h"

#include <array>

namespace {

struct CommandEntry {
    char letters[3];
    HpglCommand command;
};

constexpr std::array<CommandEntry, HPGL_COMMAND_COUNT> kCommands = {{
    {"AA", HpglCommand::AA}, {"AC", HpglCommand::AC}, {"AD", HpglCommand::AD},
    {"AF", HpglCommand::AF}, {"AR", HpglCommand::AR}, {"AT", HpglCommand::AT},
    {"BL", HpglCommand::BL}, {"BP", HpglCommand::BP}, {"CA", HpglCommand::CA},
    {"CI", HpglCommand::CI}, {"CM", HpglCommand::CM}, {"CP", HpglCommand::CP},
    {"CS", HpglCommand::CS}, {"CT", HpglCommand::CT}, {"DF", HpglCommand::DF},
    {"DI", HpglCommand::DI}, {"DL", HpglCommand::DL}, {"DR", HpglCommand::DR},
    {"DT", HpglCommand::DT}, {"DV", HpglCommand::DV}, {"EA", HpglCommand::EA},
    {"EP", HpglCommand::EP}, {"ER", HpglCommand::ER}, {"ES", HpglCommand::ES},
    {"EW", HpglCommand::EW}, {"FP", HpglCommand::FP}, {"FT", HpglCommand::FT},
    {"IN", HpglCommand::IN}, {"IP", HpglCommand::IP}, {"IR", HpglCommand::IR},
    {"IW", HpglCommand::IW}, {"LB", HpglCommand::LB}, {"LO", HpglCommand::LO},
    {"LT", HpglCommand::LT}, {"MC", HpglCommand::MC}, {"MG", HpglCommand::MG},
    {"NP", HpglCommand::NP}, {"PA", HpglCommand::PA}, {"PB", HpglCommand::PB},
    {"PC", HpglCommand::PC}, {"PD", HpglCommand::PD}, {"PE", HpglCommand::PE},
    {"PG", HpglCommand::PG}, {"PM", HpglCommand::PM}, {"PR", HpglCommand::PR},
    {"PT", HpglCommand::PT}, {"PU", HpglCommand::PU}, {"PW", HpglCommand::PW},
    {"RA", HpglCommand::RA}, {"RF", HpglCommand::RF}, {"RO", HpglCommand::RO},
    {"RR", HpglCommand::RR}, {"RT", HpglCommand::RT}, {"SA", HpglCommand::SA},
    {"SC", HpglCommand::SC}, {"SD", HpglCommand::SD}, {"SI", HpglCommand::SI},
    {"SL", HpglCommand::SL}, {"SM", HpglCommand::SM}, {"SP", HpglCommand::SP},
    {"SR", HpglCommand::SR}, {"SS", HpglCommand::SS}, {"TL", HpglCommand::TL},
    {"UC", HpglCommand::UC}, {"UF", HpglCommand::UF}, {"UL", HpglCommand::UL},
    {"WD", HpglCommand::WD}, {"WG", HpglCommand::WG}, {"WU", HpglCommand::WU},
    {"XT", HpglCommand::XT}, {"YT", HpglCommand::YT},
}};

// The enumerators follow the table, so a command indexes its own entry.
constexpr bool TableMatchesEnum()
{
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (static_cast<std::size_t>(kCommands[i].command) != i + 1)
            return false;
    return true;
}
static_assert(TableMatchesEnum());

constexpr int EntryMnemonic(const CommandEntry& entry)
{
    return HpglMnemonic(static_cast<uint8_t>(entry.letters[0]), static_cast<uint8_t>(entry.letters[1]));
}

}  // namespace

HpglCommand FindHpglCommand(int mnemonic)
{
    // 71 entries cost little next to reading a command's parameters.
    for (const CommandEntry& entry : kCommands)
        if (EntryMnemonic(entry) == mnemonic)
            return entry.command;
    return HpglCommand::Unknown;
}

std::string_view HpglCommandName(HpglCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    if (index == 0 || index > kCommands.size())
        return {};
    return std::string_view(kCommands[index - 1].letters, 2);
}
