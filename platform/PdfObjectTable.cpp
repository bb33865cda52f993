/*
 * Keeps one byte offset per object and turns the list into cross-reference text, so every object
 * has to pass through Begin before CrossReference is called.
 */
#include "platform/PdfObjectTable.h"

#include <cinttypes>
#include <cstdio>

int PdfObjectTable::NewObject()
{
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

std::string PdfObjectTable::Begin(int number, uint64_t offset)
{
    offsets_[static_cast<size_t>(number) - 1] = offset;
    return std::to_string(number) + " 0 obj\n";
}

std::string PdfObjectTable::CrossReference(const char* entryEnd) const
{
    std::string text = "xref\n0 " + std::to_string(Size()) + "\n0000000000 65535 f" + entryEnd;
    for (uint64_t offset : offsets_) {
        char entry[32];
        // Ten digits, a space, five digits, a space and "n" make 18 bytes; the two-byte line end
        // brings the entry to 20.
        std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n", offset);
        text += entry;
        text += entryEnd;
    }
    return text;
}

std::string PdfObjectTable::StartXref(uint64_t crossReferenceOffset)
{
    return "startxref\n" + std::to_string(crossReferenceOffset) + "\n%%EOF";
}
