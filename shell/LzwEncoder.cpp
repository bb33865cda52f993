#include "shell/LzwEncoder.h"

#include "shell/Ascii85.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

namespace {

// LZW as PostScript's LZWDecode reads it.
constexpr uint32_t CLEAR_CODE = 256;
constexpr uint32_t END_CODE = 257;
constexpr uint32_t FIRST_FREE_CODE = 258;
constexpr uint32_t MIN_WIDTH = 9;
constexpr uint32_t MAX_WIDTH = 12;
constexpr uint32_t FIRST_LIMIT = 511;
// Clearing after this many input bytes keeps the table fresh on large images.
constexpr uint64_t BYTES_BETWEEN_CLEARS = 256000;

// At most 4096 - 258 codes live in the table, so it stays under an eighth
// full: a lookup rarely goes past its first slot, whose branch would
// otherwise be mispredicted. 128 KB, cleared with each clear code.
constexpr uint32_t TABLE_BITS = 15;
constexpr uint32_t TABLE_SIZE = 1u << TABLE_BITS;
constexpr uint32_t TABLE_MASK = TABLE_SIZE - 1;
// An entry is its key above the 12-bit code. The key is (prefix << 8 | byte)
// + 1, never zero, and fits 20 bits because a prefix is never 4095: the
// table is cleared before that code would be made.
constexpr uint32_t CODE_BITS = 12;
constexpr uint32_t CODE_MASK = (1u << CODE_BITS) - 1;

// A code as handed over: its width above its 12 bits.
uint16_t WithWidth(uint32_t code, uint32_t width)
{
    return static_cast<uint16_t>(code | width << CODE_BITS);
}

// Codes a block, each with its width above it, as the coder hands them to
// whoever packs them into bits; the worker hands them to the caller through
// a ring of this many. The packing is left to the caller: its shifts and
// stores would share the worker's core with the table lookups.
constexpr size_t CODES_SIZE = 16384;
constexpr size_t CODE_BLOCKS = 8;
// Room past a full block: a stretch of bytes ends at most two codes past
// it. A full block is handed over before Encode returns, so the last
// string and the end code fit in the same room.
constexpr size_t CODES_SLACK = 4;
// Packed bytes of a block of codes, with the bits carried over from the one
// before and the word the packer stores beyond them.
constexpr size_t PACKED_SIZE = (CODES_SIZE + CODES_SLACK) * MAX_WIDTH / 8 + 8;

// The codes made since the last clear code.
struct Dictionary {
    uint32_t next;
    uint32_t width;
    uint32_t limit;
    uint64_t clearBy;  // the stream offset past which no more codes are made
};

// The first slot for a string: Fibonacci hashing of its key, which spreads
// the few codes of a table evenly however the bytes cluster.
uint32_t Slot(uint32_t key)
{
    return (key * 0x9E3779B1u) >> (32 - TABLE_BITS);
}

// Codes packed most significant bit first, stored four bytes at a time.
struct CodePacker {
    uint64_t bits;
    uint32_t count;
    uint8_t* out;

    // The word is stored whether or not it is whole, and kept only when it
    // is: a new string comes too irregularly for a branch to guess. The
    // block has room for the word past its end.
    void Pack(uint32_t code, uint32_t width)
    {
        bits = (bits << width) | code;
        count += width;
        const bool whole = count >= 32;
        const uint32_t shift = whole ? count - 32 : 0;
        const uint32_t word = static_cast<uint32_t>(bits >> shift);
        out[0] = static_cast<uint8_t>(word >> 24);
        out[1] = static_cast<uint8_t>(word >> 16);
        out[2] = static_cast<uint8_t>(word >> 8);
        out[3] = static_cast<uint8_t>(word);
        out += whole ? 4 : 0;
        count -= whole ? 32 : 0;
    }

    // Stores the bits left, the last byte padded with zeros.
    void PadToByte()
    {
        while (count > 0) {
            const uint32_t take = count < 8 ? count : 8;
            count -= take;
            *out++ = static_cast<uint8_t>(((bits >> count) << (8 - take)) & 0xFF);
        }
    }
};

}  // namespace

// The sequential coder: the table, the codes so far and the blocks the
// bytes pass through. Whoever codes (the worker once started, else the
// caller) alone touches the table and the state; the caller alone packs.
struct LzwEncoder::Coder {
    // Open-addressed (prefix code, byte) -> code entries; zero is empty.
    uint32_t table[TABLE_SIZE];
    uint8_t input[INPUT_BLOCKS][INPUT_SIZE];
    size_t inputLength[INPUT_BLOCKS];
    uint16_t codes[CODE_BLOCKS][CODES_SIZE + CODES_SLACK];
    size_t codeCount[CODE_BLOCKS];
    // The coder's own copies of a block on either side. Lines the other
    // thread wrote (or read) cross between cores one slow miss at a time
    // when the loop touches them; one copy a block moves them in bulk.
    uint8_t coding[INPUT_SIZE];
    uint16_t coded[CODES_SIZE + CODES_SLACK];

    bool started = false;
    uint64_t offset = 0;  // bytes coded before the current call
    uint32_t prefix = 0;  // the code of the string matched so far
    Dictionary dictionary = {};
    uint16_t* out = nullptr;  // the next code in coded

    // The caller's: the codes not yet stored, in the low bitCount bits, and
    // the bytes of a block of codes; on cache lines apart from the fields
    // above, which the worker writes.
    alignas(64) uint64_t bits = 0;
    uint32_t bitCount = 0;
    uint8_t packed[PACKED_SIZE];

    // Codes the bytes into coded; flush(end) takes the codes up to end, and
    // coded is filled again from its start.
    template <class Flush>
    void Encode(const uint8_t* bytes, size_t n, Flush& flush);
    // The last string and the end code; out then ends the stream.
    void End();
};

template <class Flush>
void LzwEncoder::Coder::Encode(const uint8_t* bytes, size_t n, Flush& flush)
{
    if (n == 0)
        return;
    // The loop works on copies: stores through the code pointer could reach
    // the members, and the compiler would reload them on every byte.
    uint32_t* const tableStart = table;
    uint16_t* to = out;
    Dictionary d = dictionary;
    // The byte count since the clear is kept as the stream offset where it
    // runs out: one compare a new string rather than a count a byte.
    const uint64_t start = offset;
    auto clear = [&](uint32_t width, size_t at) {
        *to++ = WithWidth(CLEAR_CODE, width);
        std::memset(tableStart, 0, TABLE_SIZE * sizeof(uint32_t));
        d = {FIRST_FREE_CODE, MIN_WIDTH, FIRST_LIMIT, start + at + BYTES_BETWEEN_CLEARS};
    };

    // The end of the indexes below stretchEnd that may make a code.
    auto codeEndBefore = [&](size_t stretchEnd) -> size_t {
        if (d.clearBy < start)
            return 0;
        return static_cast<size_t>(std::min<uint64_t>(d.clearBy - start + 1, stretchEnd));
    };

    size_t i = 0;
    if (!started) {
        started = true;
        clear(MIN_WIDTH, 0);
        prefix = bytes[0];
        i = 1;
    }
    uint32_t w = prefix;
    while (i < n) {
        // Each byte makes at most two codes: a stretch that leaves the
        // block's room needs no flush check inside it.
        const size_t room = static_cast<size_t>(coded + CODES_SIZE - to);
        const size_t stretchEnd = i + std::min(n - i, room / 2 + 1);
        size_t codeEnd = codeEndBefore(stretchEnd);
        for (; i < stretchEnd; ++i) {
            const uint32_t c = bytes[i];
            const uint32_t key = ((w << 8) | c) + 1;
            uint32_t slot = Slot(key);
            uint32_t entry;
            while ((entry = tableStart[slot]) != 0 && (entry >> CODE_BITS) != key)
                slot = (slot + 1) & TABLE_MASK;
            if (entry != 0) {
                w = entry & CODE_MASK;
                continue;
            }

            // A new string: emit the known prefix and start again from c.
            *to++ = WithWidth(w, d.width);
            w = c;
            if (d.next != d.limit && i < codeEnd) {
                tableStart[slot] = (key << CODE_BITS) | d.next++;
                continue;
            }
            if (d.next == d.limit) {
                d.limit = 2 * d.limit + 1;
                ++d.width;
            }
            if (d.width > MAX_WIDTH)
                clear(MAX_WIDTH, i);
            else if (start + i <= d.clearBy)
                tableStart[slot] = (key << CODE_BITS) | d.next++;
            else
                clear(d.width, i);
            codeEnd = codeEndBefore(stretchEnd);
        }
        if (to >= coded + CODES_SIZE) {
            flush(to);
            to = coded;
        }
    }

    offset = start + n;
    prefix = w;
    dictionary = d;
    out = to;
}

void LzwEncoder::Coder::End()
{
    const Dictionary& d = dictionary;
    *out++ = WithWidth(prefix, d.width);
    // The decoder widens as it adds the entry for the last code.
    *out++ = WithWidth(END_CODE, d.next == d.limit && d.width < MAX_WIDTH ? d.width + 1 : d.width);
    started = false;
    offset = 0;
}

LzwEncoder::LzwEncoder(TextOutputFile& file)
    : file_(file),
      coder_(new (std::nothrow) Coder),
      text_(new (std::nothrow) char[Ascii85Capacity(PACKED_SIZE)])
{
    if (coder_)
        coder_->out = coder_->coded;
}

LzwEncoder::~LzwEncoder()
{
    StopWorker();
}

void LzwEncoder::StopWorker()
{
    if (!worker_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    workerWake_.notify_one();
    worker_.join();
}

void LzwEncoder::Put(const uint8_t* bytes, size_t n)
{
    if (!Ok())
        return;
    while (n > 0) {
        uint8_t* const block = coder_->input[inputsFilled_ % INPUT_BLOCKS];
        const size_t take = std::min(n, INPUT_SIZE - inputUsed_);
        std::memcpy(block + inputUsed_, bytes, take);
        inputUsed_ += take;
        bytes += take;
        n -= take;
        if (inputUsed_ == INPUT_SIZE)
            SubmitInput();
    }
}

void LzwEncoder::WriteText(const uint8_t* bytes, const uint8_t* end)
{
    const size_t n = static_cast<size_t>(end - bytes);
    file_.PutString(std::string_view(text_.get(), EncodeAscii85(n, bytes, text_.get())));
}

void LzwEncoder::WriteCodes(const uint16_t* codes, const uint16_t* end)
{
    Coder& coder = *coder_;
    CodePacker packer{coder.bits, coder.bitCount, coder.packed};
    for (; codes < end; ++codes)
        packer.Pack(*codes & CODE_MASK, *codes >> CODE_BITS);
    // Whole words only: the pieces' text is that of the whole.
    WriteText(coder.packed, packer.out);
    coder.bits = packer.bits;
    coder.bitCount = packer.count;
}

void LzwEncoder::WriteLastByte()
{
    Coder& coder = *coder_;
    CodePacker packer{coder.bits, coder.bitCount, coder.packed};
    packer.PadToByte();
    if (packer.out != coder.packed)
        WriteText(coder.packed, packer.out);
    coder.bits = 0;
    coder.bitCount = 0;
}

void LzwEncoder::CodeHere()
{
    Coder& coder = *coder_;
    auto write = [&](uint16_t* end) { WriteCodes(coder.coded, end); };
    coder.Encode(coder.input[inputsFilled_ % INPUT_BLOCKS], inputUsed_, write);
    inputUsed_ = 0;
}

void LzwEncoder::HandInput()
{
    bool wake;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        coder_->inputLength[inputsFilled_ % INPUT_BLOCKS] = inputUsed_;
        ++inputsFilled_;
        wake = workerWaiting_;
    }
    if (wake)
        workerWake_.notify_one();
    inputUsed_ = 0;
}

void LzwEncoder::SubmitInput()
{
    if (!workerTried_) {
        workerTried_ = true;
        try {
            worker_ = std::thread([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            // No thread to be had: the caller codes every block itself.
        } catch (const std::bad_alloc&) {
            // Likewise when the thread's own state cannot be had.
        }
    }
    if (!worker_.joinable()) {
        CodeHere();
        return;
    }
    HandInput();
    // With the ring full, sleep until half of it is free: one wake-up for
    // several blocks rather than one a block.
    const uint64_t wakeAt = inputsFilled_ - INPUT_BLOCKS / 2;
    WriteHandedCodes(inputsFilled_ - TakenInputs() < INPUT_BLOCKS ? 0 : wakeAt);
}

uint64_t LzwEncoder::TakenInputs()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return inputsTaken_;
}

void LzwEncoder::WriteHandedCodes(uint64_t takenAtLeast)
{
    Coder& coder = *coder_;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (codeBlocksWritten_ < codeBlocksMade_) {
            // The worker fills none of the blocks up to codeBlocksMade_ until
            // they are written, so they are read without the lock.
            const uint64_t made = codeBlocksMade_;
            lock.unlock();
            for (uint64_t k = codeBlocksWritten_; k < made; ++k) {
                const size_t index = k % CODE_BLOCKS;
                WriteCodes(coder.codes[index], coder.codes[index] + coder.codeCount[index]);
            }
            lock.lock();
            codeBlocksWritten_ = made;
            if (workerWaiting_)
                workerWake_.notify_one();
            continue;
        }
        if (workerDone_ || inputsTaken_ >= takenAtLeast)
            return;
        wakeWhenTaken_ = takenAtLeast;
        callerWaiting_ = true;
        callerWake_.wait(lock);
        callerWaiting_ = false;
    }
}

void LzwEncoder::WorkerLoop()
{
    Coder& coder = *coder_;
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    // The caller is woken only when it can do a good deal: the input it
    // waits for is coded, or half the ring of codes waits to be written.
    auto wakeCaller = [&] {
        if (callerWaiting_ && (workerDone_ || inputsTaken_ >= wakeWhenTaken_ ||
                               codeBlocksMade_ - codeBlocksWritten_ >= CODE_BLOCKS / 2))
            callerWake_.notify_one();
    };
    auto sleep = [&](auto ready) {
        while (!ready()) {
            workerWaiting_ = true;
            workerWake_.wait(lock);
            workerWaiting_ = false;
        }
    };
    // Hands the codes over once a block of the ring is free. Once told to
    // stop it drops them: nothing reads the blocks any more.
    auto handOver = [&](uint16_t* end) {
        lock.lock();
        sleep([&] { return stop_ || codeBlocksMade_ - codeBlocksWritten_ < CODE_BLOCKS; });
        if (!stop_) {
            const size_t index = codeBlocksMade_ % CODE_BLOCKS;
            const size_t n = static_cast<size_t>(end - coder.coded);
            lock.unlock();
            std::memcpy(coder.codes[index], coder.coded, n * sizeof(uint16_t));
            lock.lock();
            coder.codeCount[index] = n;
            ++codeBlocksMade_;
            wakeCaller();
        }
        lock.unlock();
    };
    lock.lock();
    for (;;) {
        sleep([&] { return stop_ || inputEnded_ || inputsTaken_ < inputsFilled_; });
        if (stop_)
            return;
        if (inputsTaken_ < inputsFilled_) {
            const size_t index = inputsTaken_ % INPUT_BLOCKS;
            const size_t n = coder.inputLength[index];
            lock.unlock();
            std::memcpy(coder.coding, coder.input[index], n);
            // The block is free for the caller once copied.
            lock.lock();
            ++inputsTaken_;
            wakeCaller();
            lock.unlock();
            coder.Encode(coder.coding, n, handOver);
            lock.lock();
            continue;
        }
        // Every block coded and no more to come: the end of the stream.
        lock.unlock();
        if (coder.started)
            coder.End();
        handOver(coder.out);
        lock.lock();
        workerDone_ = true;
        wakeCaller();
        return;
    }
}

void LzwEncoder::Finish()
{
    if (!Ok())
        return;
    if (worker_.joinable()) {
        // The block being filled is free: SubmitInput waited for it.
        if (inputUsed_ > 0)
            HandInput();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            inputEnded_ = true;
        }
        workerWake_.notify_one();
        WriteHandedCodes(UINT64_MAX);
        worker_.join();
        WriteLastByte();
        return;
    }
    CodeHere();
    Coder& coder = *coder_;
    if (!coder.started)
        return;
    coder.End();
    WriteCodes(coder.coded, coder.out);
    coder.out = coder.coded;
    WriteLastByte();
}

void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    LzwEncoder encoder(file);
    encoder.Put(bytes, n);
    encoder.Finish();
}
