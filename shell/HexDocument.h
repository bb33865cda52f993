#pragma once

#include "platform/FileHandle.h"
#include "shell/DocumentWindow.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class TextView;

// Room for one dump line: a 16-digit offset, two blanks, 16 x 3 columns, a
// blank, 16 characters and the NUL.
constexpr int HEX_LINE_CAPACITY = 96;
using HexLineBuffer = std::array<char, HEX_LINE_CAPACITY>;

// Any file no other document takes, shown as a classic hex dump of 16 bytes
// a line. The file stays open and the document reads the lines it needs, so
// its size does not matter. The host starts with an empty one.
class HexDocument : public DocumentWindow {
public:
    explicit HexDocument(ZafWindow* owner, int replaceFlag = 0);

    void CreateView() override;
    void SpareHook() override {}
    bool AcceptsType(FileType fileType) const override;
    // Opens a regular file for reading; anything else shows "Error opening file PATH".
    void Open(const std::string& path, FileType fileType) override;
    // Writes the dump as a text file, each line ended by CR LF.
    void Export(ExportCommand command, const std::string& path) override;
    // Runs the print dialog, which confirms nothing; returns the confirm flag.
    bool PrintSetup() override;
    int PageCount(DeviceContext* target, const PrintArea& area, double scale) override;
    void PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale) override;
    bool SetFocus() override;

    // The next 16 bytes from the file position (fewer at the end) as a dump
    // line for the offset `offset` + index x 16: eight or more upper-case
    // hexadecimal digits and two blanks, the bytes (three blanks for each one
    // missing), a blank and the bytes as characters, with bytes below 32 and
    // from 127 up as full stops. Returns the end of the line, or null when no
    // byte could be read.
    char* FormatLine(HexLineBuffer& buffer, int64_t index);
    // Dump lines of the whole file: (size + 15) / 16.
    int64_t LineCount() const { return (fileSize + 15) / 16; }
    bool IsOpen() const { return file != nullptr; }

    FileHandle file;
    int64_t fileSize = 0;
    int64_t offset = 0;  // of the first line shown
    int visibleLines = 1;
    int linesPerPage = 0;
    TextView* view = nullptr;
};
