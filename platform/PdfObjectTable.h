#pragma once

// The numbered objects of a PDF file, where each begins, and the
// cross-reference table that lists them: the bookkeeping that every PDF
// writer of ours shares, whatever it writes through.

#include <cstdint>
#include <string>
#include <vector>

class PdfObjectTable {
public:
    // A new object, numbered from 1 in the order they are made; its position
    // is set when it is written.
    int NewObject();
    // Object `number` begins at `offset` bytes from the start of the file,
    // where its first line goes: "N 0 obj".
    std::string Begin(int number, uint64_t offset);
    // The objects made, plus the free entry 0: the trailer's /Size.
    int Size() const { return static_cast<int>(offsets_.size()) + 1; }

    // "xref", the subsection "0 Size", the free entry and one entry per
    // object. Every entry is 20 bytes in the file: entryEnd is " \n" for a
    // file written as it is, "\n" for one whose line feeds become CR LF.
    std::string CrossReference(const char* entryEnd) const;
    // "startxref", the table's offset, and the end-of-file marker.
    static std::string StartXref(uint64_t crossReferenceOffset);

private:
    std::vector<uint64_t> offsets_;  // index = object number - 1
};
