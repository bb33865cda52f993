#include "plot/DisplayList.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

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
    case PLOT_OPCODE_PACKED:
        // A negative payload length can never fit: the walk cuts it short.
        return firstFollowing < 0 ? INT64_MAX : 2 + int64_t{firstFollowing};
    default:
        return 0;
    }
}

namespace {

// Records whose length hangs on their first following word.
bool NeedsFirstWord(int opcode, int operand)
{
    return (opcode == PLOT_OPCODE_PEN_COLOR && operand > 0) || opcode == PLOT_OPCODE_PACKED;
}

}  // namespace

DisplayListWalker::Read DisplayListWalker::ReadRecord(const int* words, int count, int& position,
                                                      DisplayListRecord& record)
{
    if (position >= count)
        return Read::CUT_SHORT;
    const int header = words[position];
    record = DisplayListRecord{};
    record.header = header;
    record.opcode = PlotOpcode(header);
    record.operand = PlotOperand(header);
    record.data = words + position + 1;
    if (header == PLOT_END) {
        ++position;
        return Read::END;
    }
    const int64_t remaining = static_cast<int64_t>(count) - position - 1;
    const bool needsFirst = NeedsFirstWord(record.opcode, record.operand);
    if (needsFirst && remaining < 1)
        return Read::CUT_SHORT;
    const int64_t following = FollowingWords(header, needsFirst ? record.data[0] : 0);
    if (following > remaining)
        return Read::CUT_SHORT;
    record.dataCount = static_cast<int>(following);
    position += 1 + record.dataCount;
    return Read::RECORD;
}

bool DisplayListWalker::Next(DisplayListRecord& record)
{
    if (ended)
        return false;
    for (;;) {
        const int unpackedCount = static_cast<int>(unpacked.size());
        if (unpackedPosition < unpackedCount) {
            // Packing keeps whole records only, so these read in full; the
            // failure branch is defensive.
            if (ReadRecord(unpacked.data(), unpackedCount, unpackedPosition, record) == Read::RECORD) {
                walked += 1 + int64_t{record.dataCount};
                return true;
            }
            ended = true;
            cutShort = true;
            return false;
        }
        // A list must end with its end word; running out is a cut-short list.
        const int at = position;
        const Read read = ReadRecord(words, count, position, record);
        if (read != Read::RECORD) {
            ended = true;
            cutShort = read == Read::CUT_SHORT;
            walked += read == Read::END;
            return false;
        }
        if (record.opcode != PLOT_OPCODE_PACKED) {
            walked += 1 + int64_t{record.dataCount};
            return true;
        }
        unpackedPosition = 0;
        if (!unpacker.Unpack(record.header, record.data, record.dataCount, unpacked)) {
            // Left on the damaged header, as any record cut short is.
            position = at;
            ended = true;
            cutShort = true;
            return false;
        }
    }
}

namespace {

uint32_t ZigZag(uint32_t difference)
{
    return (difference << 1) ^ (0u - (difference >> 31));
}

uint32_t UnZigZag(uint32_t z)
{
    return (z >> 1) ^ (0u - (z & 1u));
}

// The prediction both sides make for each word of a run of records, from
// the words already seen: headers from the header before, vertices from the
// vertex before, box words from the record's points, other words as 0.
class WordPredictor {
public:
    // The predicted value of the next word; Take(word) then moves on.
    uint32_t Predict() const
    {
        switch (slot) {
        case Slot::HEADER: return lastHeader;
        case Slot::X: return lastX;
        case Slot::Y: return lastY;
        // Min x, max x, min y, max y: the points' bounds widened as the last box was.
        case Slot::BOX: return static_cast<uint32_t>(bounds[boxIndex]) + boxOffsets[boxIndex];
        default: return 0;
        }
    }

    // False when the word starts a record no run may hold.
    bool Take(uint32_t word)
    {
        const int value = static_cast<int>(word);
        switch (slot) {
        case Slot::HEADER: return TakeHeader(value);
        case Slot::X:
            lastX = word;
            x = value;
            slot = Slot::Y;
            return true;
        case Slot::Y:
            lastY = word;
            if (pointIndex == 0) {
                bounds[0] = bounds[1] = x;
                bounds[2] = bounds[3] = value;
            } else {
                bounds[0] = std::min(bounds[0], x);
                bounds[1] = std::max(bounds[1], x);
                bounds[2] = std::min(bounds[2], value);
                bounds[3] = std::max(bounds[3], value);
            }
            ++pointIndex;
            slot = pointIndex < points ? Slot::X : (boxWords ? Slot::BOX : Slot::HEADER);
            return true;
        case Slot::BOX:
            boxOffsets[boxIndex] = word - static_cast<uint32_t>(bounds[boxIndex]);
            if (++boxIndex == 4)
                slot = Slot::HEADER;
            return true;
        case Slot::FIRST:
            // A pen colour: -1 ends it, else two colour words follow.
            rest = value == -1 ? 0 : 2;
            slot = rest ? Slot::OTHER : Slot::HEADER;
            return true;
        case Slot::OTHER:
            if (--rest == 0)
                slot = Slot::HEADER;
            return true;
        }
        return false;
    }

    bool AtRecordStart() const { return slot == Slot::HEADER; }

private:
    enum class Slot { HEADER, X, Y, BOX, FIRST, OTHER };

    bool TakeHeader(int header)
    {
        lastHeader = static_cast<uint32_t>(header);
        const int opcode = PlotOpcode(header);
        const int operand = PlotOperand(header);
        if (header == PLOT_END || opcode == PLOT_OPCODE_PACKED)
            return false;
        const int64_t following = DisplayListWalker::FollowingWords(header, 0);
        const int64_t pointWords = 2 * int64_t{operand};
        const bool pointRecord = opcode == PLOT_OPCODE_POINTS || opcode == PLOT_OPCODE_POLYLINE;
        if (pointRecord && (following == pointWords || following == pointWords + 4)) {
            points = operand;
            pointIndex = 0;
            boxIndex = 0;
            boxWords = following > pointWords;
            slot = points > 0 ? Slot::X : (boxWords ? Slot::BOX : Slot::HEADER);
            // A record without points has its box words predicted as 0.
            std::fill(std::begin(bounds), std::end(bounds), 0);
            return true;
        }
        if (NeedsFirstWord(opcode, operand)) {
            slot = Slot::FIRST;
            return true;
        }
        rest = static_cast<int>(following);
        slot = rest ? Slot::OTHER : Slot::HEADER;
        return true;
    }

    Slot slot = Slot::HEADER;
    uint32_t lastHeader = 0;
    uint32_t lastX = 0;
    uint32_t lastY = 0;
    int x = 0;
    int points = 0;
    int pointIndex = 0;
    bool boxWords = false;
    int boxIndex = 0;
    int rest = 0;
    int bounds[4] = {0, 0, 0, 0};
    uint32_t boxOffsets[4] = {0, 0, 0, 0};
};

// A byte below ZERO_RUN_BYTES is a run of that many plus one exact
// predictions; any other difference z is written as z + ZERO_RUN_BYTES - 1.
constexpr uint32_t ZERO_RUN_BYTES = 16;

void PutNumber(std::vector<uint8_t>& bytes, uint32_t z)
{
    // z + 15 for z >= 1 can pass 2^32: the groups are taken from 64 bits.
    uint64_t value = uint64_t{z} + ZERO_RUN_BYTES - 1;
    while (value >= 0x80) {
        bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(value));
}

// Deflated runs: raw deflate at its fastest level, since a run is packed once
// but inflated at every walk of its page. A label run's bytes come to some
// 16 KB: a window that size finds their repeats, and its smaller tables keep
// the compressor light next to a small page.
constexpr int DEFLATE_LEVEL = 1;
constexpr int DEFLATE_WINDOW_BITS = -14;
constexpr int DEFLATE_MEMORY_LEVEL = 6;
// Deflate never gives more than this many bytes back for one it stores.
constexpr int64_t DEFLATE_MAX_RATIO = 1032;
// The first bytes of a run that show whether deflating it pays.
constexpr size_t DEFLATE_SAMPLE_BYTES = 2048;

// The prediction bytes of count words of whole records; false when they are
// not whole records or start a record no run may hold.
bool EncodeRecords(const int* words, int count, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    bytes.reserve(static_cast<size_t>(count) * 2);
    WordPredictor predictor;
    uint32_t zeros = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t word = static_cast<uint32_t>(words[i]);
        const uint32_t z = ZigZag(word - predictor.Predict());
        if (!predictor.Take(word))
            return false;
        if (z == 0) {
            if (++zeros == ZERO_RUN_BYTES) {
                bytes.push_back(static_cast<uint8_t>(zeros - 1));
                zeros = 0;
            }
            continue;
        }
        if (zeros) {
            bytes.push_back(static_cast<uint8_t>(zeros - 1));
            zeros = 0;
        }
        PutNumber(bytes, z);
    }
    if (zeros)
        bytes.push_back(static_cast<uint8_t>(zeros - 1));
    return predictor.AtRecordStart();
}

// The count words that byteCount prediction bytes hold; false when they do
// not decode to exactly that many words of whole records.
bool DecodeRecords(const uint8_t* bytes, int64_t byteCount, int count, std::vector<int>& words)
{
    // A byte holds at most a run of ZERO_RUN_BYTES words.
    if (count <= 0 || count > byteCount * ZERO_RUN_BYTES)
        return false;
    words.resize(static_cast<size_t>(count));
    int64_t at = 0;
    WordPredictor predictor;
    uint32_t zeros = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t z = 0;
        if (zeros) {
            --zeros;
        } else {
            if (at >= byteCount)
                return false;
            if (bytes[at] < ZERO_RUN_BYTES) {
                zeros = bytes[at++];
            } else {
                uint64_t value = 0;
                for (int shift = 0;; shift += 7) {
                    if (at >= byteCount || shift > 28)
                        return false;
                    const uint8_t byte = bytes[at++];
                    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
                    if (!(byte & 0x80))
                        break;
                }
                value -= ZERO_RUN_BYTES - 1;
                if (value == 0 || value > UINT32_MAX)
                    return false;
                z = static_cast<uint32_t>(value);
            }
        }
        const uint32_t word = predictor.Predict() + UnZigZag(z);
        if (!predictor.Take(word))
            return false;
        words[static_cast<size_t>(i)] = static_cast<int>(word);
    }
    // A run may not reach past the words it claims.
    return zeros == 0 && predictor.AtRecordStart();
}

}  // namespace

struct RecordPacker::Deflater {
    z_stream stream{};
    ~Deflater() { deflateEnd(&stream); }
};

namespace {

// The deflated length of size bytes when it fits room bytes at out, else 0.
size_t Deflate(z_stream& stream, const uint8_t* in, size_t size, uint8_t* out, size_t room)
{
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(room);
    const bool fits = room > 0 && deflate(&stream, Z_FINISH) == Z_STREAM_END;
    const size_t length = room - stream.avail_out;
    deflateReset(&stream);
    return fits ? length : 0;
}

}  // namespace

struct RecordUnpacker::Inflater {
    z_stream stream{};
    ~Inflater() { inflateEnd(&stream); }
};

RecordPacker::RecordPacker() = default;
RecordPacker::~RecordPacker() = default;
RecordUnpacker::RecordUnpacker() = default;
RecordUnpacker::~RecordUnpacker() = default;

bool RecordPacker::Pack(const int* words, int count, std::vector<int>& out)
{
    if (count <= 0 || !EncodeRecords(words, count, bytes))
        return false;
    const size_t plainPayload = (bytes.size() + 3) / 4;
    if (!deflater) {
        auto made = std::make_unique<Deflater>();
        if (deflateInit2(&made->stream, DEFLATE_LEVEL, Z_DEFLATED, DEFLATE_WINDOW_BITS, DEFLATE_MEMORY_LEVEL,
                         Z_DEFAULT_STRATEGY) == Z_OK)
            deflater = std::move(made);
    }
    // Kept only at most half as long as the plain form, and tried only when
    // the run's first bytes halve, so runs with few repeats cost little.
    size_t deflatedPayload = plainPayload;
    if (deflater && plainPayload > 2 && bytes.size() <= UINT32_MAX) {
        const size_t sample = std::min(bytes.size(), DEFLATE_SAMPLE_BYTES);
        const size_t room = std::max(sample / 2, (plainPayload / 2 - 1) * 4);
        deflated.resize(room);
        if (sample == bytes.size() || Deflate(deflater->stream, bytes.data(), sample, deflated.data(), sample / 2)) {
            const size_t length =
                Deflate(deflater->stream, bytes.data(), bytes.size(), deflated.data(), (plainPayload / 2 - 1) * 4);
            if (length) {
                deflated.resize(length);
                deflatedPayload = 1 + (length + 3) / 4;
            }
        }
    }
    const bool deflatedForm = deflatedPayload < plainPayload;
    const size_t payload = deflatedForm ? deflatedPayload : plainPayload;
    if (3 + payload >= static_cast<size_t>(count))
        return false;
    // Header, payload length and word count, then the payload: the bytes, or
    // their length and the bytes deflated.
    const size_t start = out.size();
    out.resize(start + 3 + payload, 0);
    out[start] = PLOT_PACKED | (deflatedForm ? PLOT_PACKED_DEFLATED : 0);
    out[start + 1] = static_cast<int>(payload);
    out[start + 2] = count;
    if (deflatedForm) {
        out[start + 3] = static_cast<int>(bytes.size());
        std::memcpy(out.data() + start + 4, deflated.data(), deflated.size());
    } else {
        std::memcpy(out.data() + start + 3, bytes.data(), bytes.size());
    }
    return true;
}

bool RecordUnpacker::Unpack(int header, const int* data, int dataCount, std::vector<int>& words)
{
    words.clear();
    const int flags = PlotOperand(header);
    if (dataCount < 2 || (flags != 0 && flags != PLOT_PACKED_DEFLATED))
        return false;
    const int count = data[1];
    const int64_t payloadBytes = 4 * int64_t{dataCount - 2};
    if (flags == 0)
        return DecodeRecords(reinterpret_cast<const uint8_t*>(data + 2), payloadBytes, count, words);
    if (dataCount < 4)
        return false;
    const int64_t byteCount = data[2];
    const int64_t streamBytes = payloadBytes - 4;
    if (byteCount <= 0 || byteCount > streamBytes * DEFLATE_MAX_RATIO || count > byteCount * ZERO_RUN_BYTES)
        return false;
    if (!inflater) {
        auto made = std::make_unique<Inflater>();
        if (inflateInit2(&made->stream, DEFLATE_WINDOW_BITS) != Z_OK)
            throw std::bad_alloc();
        inflater = std::move(made);
    }
    bytes.resize(static_cast<size_t>(byteCount));
    z_stream& stream = inflater->stream;
    stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data + 3));
    stream.avail_in = static_cast<uInt>(streamBytes);
    stream.next_out = bytes.data();
    stream.avail_out = static_cast<uInt>(byteCount);
    // The stream must end exactly at the length it claims; padding may follow.
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_out == 0;
    inflateReset(&stream);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    return whole && DecodeRecords(bytes.data(), byteCount, count, words);
}

bool PackRecords(const int* words, int count, std::vector<int>& out)
{
    RecordPacker packer;
    return packer.Pack(words, count, out);
}
