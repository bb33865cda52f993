#include "plot/DisplayList.h"

Box2i DisplayListRecord::Box() const
{
    const int* box = data + 2 * operand;
    return Box2i{box[0], box[1], box[2], box[3]};
}

int64_t DisplayListWalker::FollowingWords(int header, int firstFollowing)
{
    const int64_t n = PlotOperand(header);
    switch (PlotOpcode(header)) {
    case PLOT_OPCODE_POLYLINE:
        return 2 * n + 4;
    case PLOT_OPCODE_POINTS:
        return n > 1 ? 2 * n + 4 : 2;
    case PLOT_OPCODE_SELECT_PEN:
        return 1;
    case PLOT_OPCODE_PEN_COLOR:
        if (n == 0)
            return 0;
        return firstFollowing == -1 ? 1 : 3;
    default:
        return 0;
    }
}

bool DisplayListWalker::Next(DisplayListRecord& record)
{
    if (ended)
        return false;
    if (position >= count) {
        // A list must end with its end word; running out is a cut-short list.
        ended = true;
        cutShort = true;
        return false;
    }
    const int header = words[position];
    record = DisplayListRecord{};
    record.header = header;
    record.opcode = PlotOpcode(header);
    record.operand = PlotOperand(header);
    record.data = words + position + 1;
    if (header == PLOT_END) {
        ended = true;
        ++position;
        return false;
    }
    const int64_t remaining = static_cast<int64_t>(count) - position - 1;
    // A pen colour needs its first word to tell its own length.
    const bool needsFirst = record.IsPenColor() && record.operand > 0;
    if (needsFirst && remaining < 1) {
        ended = true;
        cutShort = true;
        return false;
    }
    const int64_t following = FollowingWords(header, needsFirst ? record.data[0] : 0);
    if (following > remaining) {
        ended = true;
        cutShort = true;
        return false;
    }
    record.dataCount = static_cast<int>(following);
    position += 1 + record.dataCount;
    return true;
}
