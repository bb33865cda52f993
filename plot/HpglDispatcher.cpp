// Finding the next command in the stream and carrying it out: mnemonics,
// escape sequences, Entrust trailers, and the skipping of everything else.

#include "plot/HpglReader.h"

namespace {

constexpr uint8_t ESC = 27;
constexpr uint8_t END_MARKER = 0xFF;
constexpr uint8_t QUOTE = '"';

// Bytes are compared as signed values: 128 to 254 fall below every letter.
bool IsLetterByte(uint8_t byte)
{
    const int c = static_cast<int8_t>(byte);
    return c >= 'A' && c <= 'z';
}

}  // namespace

bool HpglReader::StartsEntrustTrailer() const
{
    return StartsWith("[ENTRUST");
}

bool HpglReader::ParseCommand()
{
    uint8_t first = 0;
    for (;;) {
        const uint8_t b = *cursor++;
        if (b == END_MARKER) {
            --cursor;
            return false;
        }
        if (b == ESC) {
            if (!HandleEscape())
                return false;
            if (pclMode)
                SkipToNextEscape();
            return true;
        }
        if (b == '[') {
            // Only a real trailer is skipped; any other '[' is a first letter.
            --cursor;
            if (StartsEntrustTrailer()) {
                SkipEntrustTrailer();
                continue;
            }
            ++cursor;
        }
        if (!IsLetterByte(b))
            continue;
        first = b;
        break;
    }

    uint8_t second = *cursor++;
    while (second == 0 || second == '\n' || second == '\r')
        second = *cursor++;
    if (second == END_MARKER) {
        --cursor;
        Error("Unexpected end of file!");
        return false;
    }
    if (second == ESC) {
        // The escape sequence is the dispatcher's next; the letter alone is skipped.
        --cursor;
        return true;
    }
    RunCommand(FindHpglCommand(HpglMnemonic(first, second)));
    return true;
}

void HpglReader::RunCommand(HpglCommand command)
{
    switch (command) {
    case HpglCommand::PA:
    case HpglCommand::PR:
    case HpglCommand::PU:
    case HpglCommand::PD:
        PlotCommand(command);
        break;
    case HpglCommand::IN:
        Initialize();
        break;
    case HpglCommand::BP:
        BeginPlot();
        break;
    case HpglCommand::PG:
    case HpglCommand::AF:
        StartPage();
        break;
    case HpglCommand::DF:
        SetFeatureDefaults();
        break;
    case HpglCommand::SC:
        Scale();
        break;
    case HpglCommand::IP:
        if (hpgl2)
            InputP1P2Hpgl2(false);
        else
            InputP1P2();
        break;
    case HpglCommand::IR:
        InputP1P2Hpgl2(true);
        break;
    case HpglCommand::IW:
        InputWindow();
        break;
    case HpglCommand::RO:
        RotateCommand();
        break;
    case HpglCommand::SP:
        SelectPenCommand();
        break;
    // Commands whose bytes are not plain parameters: consumed, drawn later.
    case HpglCommand::LB:
    case HpglCommand::BL:
        ReadLabelText();
        break;
    case HpglCommand::DT:
        DefineLabelTerminator();
        break;
    case HpglCommand::WD:
        ReadWdText(labels.labelTerminator);
        break;
    case HpglCommand::MG:
        ReadMgText();
        break;
    case HpglCommand::PE:
        PolylineEncoded();
        break;
    case HpglCommand::SM:
        SymbolMode();
        break;
    default:
        SkipCommand();
        break;
    }
}

void HpglReader::SkipCommand()
{
    for (;;) {
        const uint8_t c = *cursor;
        if (c == ';') {
            ++cursor;
            return;
        }
        if (c == END_MARKER || c == ESC || IsLetterByte(c))
            return;
        ++cursor;
    }
}

void HpglReader::SkipToNextEscape()
{
    // PCL data may hold 0xFF bytes: only the end of the buffer ends this skip.
    const uint8_t* end = cursor + Remaining();
    while (cursor < end && *cursor != ESC)
        ++cursor;
}

void HpglReader::PlotCommand(HpglCommand command)
{
    switch (command) {
    case HpglCommand::PA:
        motion.relative = 0;
        break;
    case HpglCommand::PR:
        motion.relative = 1;
        break;
    case HpglCommand::PU:
        motion.penDown = 0;
        CommitMove();
        break;
    default:
        motion.penDown = 1;
        // A new run starts at the current point.
        if (!motion.lastPenDown)
            CommitMove();
        break;
    }
    HpglPoint point;
    while (ReadReal(point.x)) {
        if (!ReadReal(point.y)) {
            Warning("X without Y!");
            break;
        }
        AddPoint(point);
    }
    motion.carriageReturnPoint = motion.current;
}

void HpglReader::DefineLabelTerminator()
{
    const uint8_t t = *cursor;
    if (t == END_MARKER) {
        Error("Unexpected end of file!");
        return;
    }
    ++cursor;
    if (t == 0 || t == 5 || t == '\n' || t == ESC) {
        Warning("Illegal label terminator");
        return;
    }
    labels.labelTerminator = t == ';' ? HPGL_ETX : t;
}

void HpglReader::ReadLabelText()
{
    const uint8_t terminator = labels.labelTerminator;
    int stored = 0;
    for (;;) {
        const uint8_t c = *cursor;
        if (c == END_MARKER) {
            labels.labelBuffer[stored] = '\0';
            Error("Unexpected end of file!");
            return;
        }
        ++cursor;
        if (c == terminator)
            break;
        if (stored < HPGL_LABEL_BUFFER - 1)
            labels.labelBuffer[stored++] = static_cast<char>(c);
    }
    labels.labelBuffer[stored] = '\0';
}

void HpglReader::ReadWdText(uint8_t terminator)
{
    for (;;) {
        const uint8_t c = *cursor;
        // An ESC or the end of the data ends the text and is the dispatcher's.
        if (c == ESC || c == END_MARKER)
            return;
        ++cursor;
        if (c == terminator)
            return;
    }
}

void HpglReader::ReadMgText()
{
    if (*cursor != QUOTE)
        return;
    ++cursor;
    for (;;) {
        const uint8_t c = *cursor;
        if (c == END_MARKER)
            return;
        ++cursor;
        if (c != QUOTE)
            continue;
        // A doubled quote stands inside the text.
        if (*cursor != QUOTE)
            return;
        ++cursor;
    }
}

void HpglReader::PolylineEncoded()
{
    for (;;) {
        const uint8_t c = *cursor;
        if (c == END_MARKER)
            return;
        ++cursor;
        if ((c & 0x7F) == ';')
            return;
    }
}

void HpglReader::SymbolMode()
{
    // The byte after SM is the symbol, ';' turns the mode off; symbols are
    // drawn once labels are, so the mode stays off for now.
    if (*cursor != END_MARKER)
        ++cursor;
    labels.symbolChar = 0;
}

bool HpglReader::SkipDeviceControl()
{
    for (;;) {
        const uint8_t c = *cursor;
        if (c == END_MARKER) {
            Error("Unexpected end of file!");
            return false;
        }
        ++cursor;
        if (c == ':')
            return true;
    }
}

bool HpglReader::HandleEscape()
{
    const uint8_t f = *cursor;
    if (f == END_MARKER)
        return true;
    ++cursor;
    switch (f) {
    case '%': {
        int value = 0;
        ReadInt(value);
        const uint8_t letter = *cursor;
        if (letter == END_MARKER)
            return true;
        ++cursor;
        if (letter == 'A') {
            pclMode = 1;
        } else if (letter == 'B') {
            pclMode = 0;
            hpgl2 = 1;
        }
        // Other letters, the universal exit among them, are ignored for now.
        return true;
    }
    case '.': {
        const uint8_t command = *cursor;
        if (command == END_MARKER) {
            Error("Unexpected end of file!");
            return false;
        }
        ++cursor;
        switch (command) {
        case '(':
        case 'Y':
            StartPage();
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
            return SkipDeviceControl();
        default:
            return true;
        }
    }
    case 'E':
        Initialize();
        return true;
    case '&':
    case '*':
        // The group letter; the groups and payloads after it come with PCL.
        if (*cursor != END_MARKER)
            ++cursor;
        return true;
    default:
        return true;
    }
}
