#pragma once

// The spool file of a print job: a PDF with one page per printed page, each
// holding the page's pixels as one 8-bit DeviceRGB image (Flate) laid over
// the printable area of the media. Pages are written as they end, so only
// one is ever held in memory.

#include "platform/CheckedFile.h"
#include "platform/DrawingSurface.h"
#include "platform/PdfObjectTable.h"
#include "platform/PrinterSettings.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class PdfSpoolFile {
public:
    // Takes the open file; it is closed by Finish or the destructor.
    explicit PdfSpoolFile(std::FILE* file);
    ~PdfSpoolFile();
    PdfSpoolFile(const PdfSpoolFile&) = delete;
    PdfSpoolFile& operator=(const PdfSpoolFile&) = delete;

    // Appends a page of the media's size with the surface over its printable area.
    bool AddPage(const DrawingSurface& page, const PrinterMedia& media);
    // Writes the page tree and the cross-reference table and closes the file.
    bool Finish();

    int PageCount() const { return static_cast<int>(pageObjects_.size()); }
    // Why the last call failed.
    const std::string& Error() const { return error_; }

private:
    void BeginObject(int number);
    void Write(const void* bytes, std::size_t count);
    void Write(const std::string& text);
    bool WriteImageStream(const DrawingSurface& page);
    bool Failed(const std::string& what);

    CheckedFile file_;
    uint64_t offset_ = 0;
    bool writeFailed_ = false;
    PdfObjectTable objects_;
    std::vector<int> pageObjects_;
    std::string error_;
};
