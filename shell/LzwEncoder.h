#pragma once

// LZW for PostScript level 2, which reads it with "/LZWDecode filter" after
// "/ASCII85Decode filter": the codes are packed and ASCII85-encoded into a
// text file.

#include "shell/OutputFile.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// LZW with 9- to 12-bit codes in the variant PostScript's LZWDecode reads
// (codes widen one code early), packed most significant bit first and
// ASCII85-encoded into the file, so that a writer can hand the bytes over a
// row at a time. The text is the same however the bytes are split between
// calls to Put.
//
// Put copies the bytes into blocks; once a block fills, a worker thread
// takes the LZW coding of the blocks while the caller goes on making rows
// and packs the codes the worker hands back into bits, then text. Only the
// calling thread writes to the file, so a failed write throws there; the
// worker is joined by Finish or the destructor, whichever comes first.
class LzwEncoder {
public:
    explicit LzwEncoder(TextOutputFile& file);
    LzwEncoder(const LzwEncoder&) = delete;
    LzwEncoder& operator=(const LzwEncoder&) = delete;
    ~LzwEncoder();

    // False when its buffers could not be had; Put and Finish then write nothing.
    bool Ok() const { return coder_ && text_; }
    void Put(const uint8_t* bytes, size_t n);
    // Sends the last string and the end code, pads the last byte with zero
    // bits and writes the rest. Nothing at all is written when no byte was
    // put. Call it once. After a failed write (OutputFailure thrown from
    // Put or Finish) the encoder may only be destroyed.
    void Finish();

    // Input blocks in the ring, and bytes a block. Less than one block in
    // all is coded on the calling thread.
    static constexpr size_t INPUT_BLOCKS = 8;
    static constexpr size_t INPUT_SIZE = 65536;

private:
    struct Coder;

    // Codes the block being filled on the calling thread.
    void CodeHere();
    // Passes the block being filled to the worker.
    void HandInput();
    void WriteText(const uint8_t* bytes, const uint8_t* end);
    // Packs the codes after those before, and writes the whole words.
    void WriteCodes(const uint16_t* codes, const uint16_t* end);
    // Writes the bits left, the last byte padded with zeros.
    void WriteLastByte();
    // Hands the filled input block to the worker (started on the first
    // one) and waits for a free one, writing codes meanwhile.
    void SubmitInput();
    // Writes the blocks of codes the worker hands back until it has taken
    // takenAtLeast input blocks to code or is done, sleeping meanwhile.
    void WriteHandedCodes(uint64_t takenAtLeast);
    uint64_t TakenInputs();
    void WorkerLoop();
    // Asks the worker to stop and joins it; nothing more is written.
    void StopWorker();

    TextOutputFile& file_;
    std::unique_ptr<Coder> coder_;
    std::unique_ptr<char[]> text_;  // the ASCII85 text of one packed block
    size_t inputUsed_ = 0;  // bytes in the block being filled

    // The handover. The counters only grow; a block's index is its count
    // modulo the ring's size.
    std::mutex mutex_;
    std::condition_variable workerWake_;
    std::condition_variable callerWake_;
    uint64_t inputsFilled_ = 0;
    uint64_t inputsTaken_ = 0;
    uint64_t codeBlocksMade_ = 0;
    uint64_t codeBlocksWritten_ = 0;
    bool inputEnded_ = false;
    bool stop_ = false;
    bool workerDone_ = false;
    // Each side notifies the other only while it sleeps: a wake-up costs
    // more than a block's handover.
    bool callerWaiting_ = false;
    bool workerWaiting_ = false;
    uint64_t wakeWhenTaken_ = 0;
    bool workerTried_ = false;
    std::thread worker_;
};

// The n bytes as one LzwEncoder stream. Nothing at all is written for n = 0.
void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes);
