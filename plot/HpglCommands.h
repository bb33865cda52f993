#pragma once

// The command table: the 73 two-letter HP-GL and HP-GL/2 mnemonics the
// reader recognises, each row naming its handler. Rows of commands not yet
// carried out name the handler they behave as (SkipCommand, which skips the
// parameters); any other mnemonic is skipped the same way.

#include <cstdint>
#include <string_view>

class HpglContext;

enum class HpglCommand : uint8_t {
    Unknown,
    AA, AC, AD, AF, AH, AR, AT, BL, BP, CA, CI, CM, CO, CP, CS, CT, DF, DI, DL, DR,
    DT, DV, EA, EP, ER, ES, EW, FP, FT, IN, IP, IR, IW, LB, LO, LT, MC, MG,
    NP, PA, PB, PC, PD, PE, PG, PM, PR, PT, PU, PW, RA, RF, RO, RR, RT, SA,
    SC, SD, SI, SL, SM, SP, SR, SS, TL, UC, UF, UL, WD, WG, WU, XT, YT,
};

constexpr int HPGL_COMMAND_COUNT = 73;

// Carries out one command; the cursor is just after its mnemonic.
using HpglHandler = void (*)(HpglContext& ctx);

// The mnemonic of a letter pair: the bytes taken as signed values, so bytes
// of 128 and more match nothing, and folded so that lower case is upper case.
constexpr int HpglMnemonic(uint8_t first, uint8_t second)
{
    const int b = static_cast<int8_t>(first);
    const int c = static_cast<int8_t>(second);
    return static_cast<int>((static_cast<unsigned>(b) << 8 | static_cast<unsigned>(c)) & 0xDFDFu);
}

// The command of a folded mnemonic, Unknown when it is none of the 73.
HpglCommand FindHpglCommand(int mnemonic);

// The upper-case letters of a command ("PA"); empty for Unknown.
std::string_view HpglCommandName(HpglCommand command);

// The handler of a command's row; SkipCommand for Unknown.
HpglHandler HpglCommandHandler(HpglCommand command);
