#pragma once

// The display-list word format of an interpreted plot page and the one record
// walk that everything reading a list uses (the dump, the player, the writers).
//
// Each word is 32 bits: an opcode in the high half, an operand in the low half.
// A list ends with PLOT_END; the records in between are:
//   PLOT_POINTS | n       2n words x, y; four box words only when n > 1
//   PLOT_POLYLINE | n     2n words x, y; four box words
//   PLOT_SELECT_PEN | p   one word: the pen width in 1/10000 mm, 0 when none
//   PLOT_PEN_COLOR | p    p > 0: -1 (default colour) or R, G, B; p = 0: nothing
//   PLOT_MERGE_CONTROL | r  nothing (readers ignore it)
//   PLOT_PACKED | f       w, n, then w words of bytes: n words of whole
//                         records, stored compactly by PackRecords (f = 1:
//                         the bytes' length, then the bytes deflated); the
//                         walk hands out the records it holds, never itself
// Box words are min x, max x, min y, max y. Any other opcode is one word.

#include "model/Geometry.h"
#include "shell/DynArray.h"
#include "shell/Numeric.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Plotter units: 0.025 mm, y up.
constexpr int PLOT_UNITS_PER_MM = 40;

constexpr int PLOT_POINTS = 0x00010000;
constexpr int PLOT_POLYLINE = 0x00020000;
constexpr int PLOT_SELECT_PEN = 0x00030000;
constexpr int PLOT_PEN_COLOR = 0x00040000;
constexpr int PLOT_MERGE_CONTROL = 0x00050000;
constexpr int PLOT_PACKED = 0x00060000;
constexpr int PLOT_END = static_cast<int>(0xFFFF0000u);

// Opcodes as the walk reports them (the high half of the header word).
constexpr int PLOT_OPCODE_POINTS = 0x0001;
constexpr int PLOT_OPCODE_POLYLINE = 0x0002;
constexpr int PLOT_OPCODE_SELECT_PEN = 0x0003;
constexpr int PLOT_OPCODE_PEN_COLOR = 0x0004;
constexpr int PLOT_OPCODE_MERGE_CONTROL = 0x0005;
constexpr int PLOT_OPCODE_PACKED = 0x0006;

constexpr int PLOT_MAX_POINTS = 0x7FFF;   // dots in one PLOT_POINTS record
constexpr int PLOT_MAX_POLYLINE = 200;    // vertices in one PLOT_POLYLINE record
constexpr int PLOT_MERGE_OFF = 0xFFFF;    // the operand that MC mode 0 stores
constexpr int PLOT_PACKED_DEFLATED = 1;   // the PLOT_PACKED operand of deflated bytes

// Every coordinate, pen margin and box of a page stays within this bound, so
// that widening, differences and rotations never leave the int range.
constexpr int PLOT_COORDINATE_LIMIT = 1 << 30;

// Clamps a 64-bit coordinate sum to the bound above.
inline int ClampPlotCoordinate(int64_t value)
{
    if (value > PLOT_COORDINATE_LIMIT)
        return PLOT_COORDINATE_LIMIT;
    if (value < -PLOT_COORDINATE_LIMIT)
        return -PLOT_COORDINATE_LIMIT;
    return static_cast<int>(value);
}

// A coordinate of the page from a double: rounded half away from zero, so
// that -3000 stays -3000 and a drawing mirrored about an axis rounds the
// same on both sides (NaN gives 0), then held to the bound.
inline int PlotCoordinate(double value)
{
    return ClampPlotCoordinate(SaturateToInt(std::round(value)));
}

inline int PlotOpcode(int word)
{
    return static_cast<int>(static_cast<uint32_t>(word) >> 16);
}

inline int PlotOperand(int word)
{
    return static_cast<int>(static_cast<uint32_t>(word) & 0xFFFFu);
}

// A list a walk may start: words, and not only its end.
inline bool HasRecords(const DynArray<int>& list)
{
    return list.Count() > 0 && list[0] != PLOT_END;
}

// One record of a list: its header and the words that follow it.
struct DisplayListRecord {
    int header = 0;
    int opcode = 0;
    int operand = 0;
    const int* data = nullptr;  // the words after the header
    int dataCount = 0;          // how many of them belong to the record

    bool IsPoints() const { return opcode == PLOT_OPCODE_POINTS; }
    bool IsPolyline() const { return opcode == PLOT_OPCODE_POLYLINE; }
    bool IsSelectPen() const { return opcode == PLOT_OPCODE_SELECT_PEN; }
    bool IsPenColor() const { return opcode == PLOT_OPCODE_PEN_COLOR; }
    bool IsMergeControl() const { return opcode == PLOT_OPCODE_MERGE_CONTROL; }

    // Point and polyline records.
    int PointCount() const { return operand; }
    IntPoint Point(int i) const { return IntPoint{data[2 * i], data[2 * i + 1]}; }
    bool HasBox() const { return IsPolyline() || (IsPoints() && operand > 1); }
    Box2i Box() const;  // only when HasBox()

    // Pen selections and colours: the pen number is the operand.
    int Pen() const { return operand; }
    int PenWidth() const { return data[0]; }  // 1/10000 mm, 0 when none
    bool IsAllPensDefault() const { return IsPenColor() && operand == 0; }
    bool IsDefaultColor() const { return IsPenColor() && operand > 0 && data[0] == -1; }
    int Red() const { return data[0]; }
    int Green() const { return data[1]; }
    int Blue() const { return data[2]; }
};

// Packing: a page's closed records take most of its memory (a label's
// strokes some 80 bytes a character), so the builder stores runs of them as
// one PLOT_PACKED record. Each word is kept as its difference from what the
// words before it predict (a vertex from the vertex before, a box word from
// the points' bounds widened as the last box was), zigzagged into 7-bit
// groups, with runs of exact predictions as one byte: exact for any words.
// The same glyph at the same size then gives the same bytes wherever it
// stands, so the bytes are deflated as well when that makes them shorter.

// Packs runs one after another, keeping the compressor between them.
class RecordPacker {
public:
    RecordPacker();
    ~RecordPacker();
    RecordPacker(const RecordPacker&) = delete;
    RecordPacker& operator=(const RecordPacker&) = delete;

    // Appends to out the PLOT_PACKED record of count words that are whole
    // records (none of them an end word or a packed record) and returns true;
    // false, with out as it was, when they are not or the packed record would
    // not be shorter. Without memory for the compressor the bytes stay plain.
    bool Pack(const int* words, int count, std::vector<int>& out);

private:
    struct Deflater;
    std::unique_ptr<Deflater> deflater;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> deflated;
};

// Unpacks runs one after another, keeping the decompressor between them.
class RecordUnpacker {
public:
    RecordUnpacker();
    ~RecordUnpacker();
    RecordUnpacker(const RecordUnpacker&) = delete;
    RecordUnpacker& operator=(const RecordUnpacker&) = delete;

    // The words a PLOT_PACKED record's payload holds (header: the record's
    // header word; data: the words after it, dataCount of them); false when
    // they do not decode to whole records.
    bool Unpack(int header, const int* data, int dataCount, std::vector<int>& words);

private:
    struct Inflater;
    std::unique_ptr<Inflater> inflater;
    std::vector<uint8_t> bytes;
};

// One run packed by a packer of its own.
bool PackRecords(const int* words, int count, std::vector<int>& out);

// Walks a list record by record, never reading past the array it was given:
// a record that claims more words than remain ends the walk as cut short.
// Packed records are walked as the records they hold.
class DisplayListWalker {
public:
    DisplayListWalker(const int* words, int count) : words(words), count(count < 0 ? 0 : count) {}
    explicit DisplayListWalker(const DynArray<int>& list) : DisplayListWalker(list.Data(), list.Count()) {}

    // How one record is read at a position of an array.
    enum class Read { RECORD, END, CUT_SHORT };
    static Read ReadRecord(const int* words, int count, int& position, DisplayListRecord& record);

    // The next record; false at PLOT_END, at the end of the array, or at a
    // record cut short (then CutShort() is true and the header is in record).
    bool Next(DisplayListRecord& record);

    bool AtEnd() const { return ended; }
    bool CutShort() const { return cutShort; }
    // Index of the next word to read; within a packed record, the word after
    // it. At a record cut short, the index of its header.
    int Position() const { return position; }
    // Index of the next word to read in the list as it would be with its
    // packed records unpacked: the words handed out so far, end word included.
    int64_t WalkedPosition() const { return walked; }

    // The number of words a record with this header takes after it, given the
    // first following word (needed for pen colours); the list walk rule.
    static int64_t FollowingWords(int header, int firstFollowing);

private:
    const int* words;
    int count;
    int position = 0;
    bool ended = false;
    bool cutShort = false;
    // The records of the packed record read last, and the next one of them.
    std::vector<int> unpacked;
    int unpackedPosition = 0;
    RecordUnpacker unpacker;
    int64_t walked = 0;
};
