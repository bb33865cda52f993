#include "import3d/GidReader.h"

#include "shell/FileTypeDetector.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace {

// Keywords are compared in the first 511 characters of a line.
constexpr int LINE_SIZE = 512;
constexpr int MAX_NODES_PER_ELEMENT = 6;
constexpr uint8_t END_BYTE = 0xFF;

constexpr std::string_view MESH_KEYWORD = "MESH";
// Longer keyword words are cut here and the rest read as the next word.
constexpr size_t KEYWORD_WIDTH = 255;

bool IsHeaderSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A place in the header line; each read first passes any white space.
class HeaderCursor {
public:
    explicit HeaderCursor(std::string_view line) : line_(line) {}

    bool Word(size_t width, std::string_view& word)
    {
        PassSpace();
        const size_t start = at_;
        while (at_ < line_.size() && at_ - start < width && !IsHeaderSpace(line_[at_]))
            ++at_;
        word = line_.substr(start, at_ - start);
        return at_ > start;
    }
    // A keyword's place: false when no word is there; match turns false
    // when the word is another.
    bool Keyword(std::string_view keyword, bool& match)
    {
        std::string_view word;
        if (!Word(KEYWORD_WIDTH, word))
            return false;
        match = match && word == keyword;
        return true;
    }
    bool Skip()
    {
        std::string_view word;
        return Word(std::string_view::npos, word);
    }
    bool Equals()
    {
        PassSpace();
        if (at_ >= line_.size() || line_[at_] != '=')
            return false;
        ++at_;
        return true;
    }
    // A sign and at least one digit; a value beyond an int reads as none.
    bool Number(int& value)
    {
        PassSpace();
        bool negative = false;
        if (at_ < line_.size() && (line_[at_] == '+' || line_[at_] == '-'))
            negative = line_[at_++] == '-';
        const size_t digits = at_;
        int64_t magnitude = 0;
        while (at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '9') {
            magnitude = std::min<int64_t>(magnitude * 10 + (line_[at_] - '0'), int64_t{INT_MAX} + 1);
            ++at_;
        }
        if (at_ == digits)
            return false;
        const int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue < INT_MIN || signedValue > INT_MAX)
            return false;
        value = static_cast<int>(signedValue);
        return true;
    }

private:
    void PassSpace()
    {
        while (at_ < line_.size() && IsHeaderSpace(line_[at_]))
            ++at_;
    }

    std::string_view line_;
    size_t at_ = 0;
};

struct HeaderReading {
    bool keywordsMatch = true;
    MeshHeader header;
};

// A value after its keyword, "=" first and then without, as one of the two
// readings that complete.
template <class Rest>
bool ReadValue(const HeaderCursor& at, HeaderReading& reading, int MeshHeader::*value, const Rest& rest)
{
    for (const bool equals : {true, false}) {
        HeaderCursor cursor = at;
        HeaderReading tried = reading;
        if ((!equals || cursor.Equals()) && cursor.Number(tried.header.*value) && rest(cursor, tried)) {
            reading = tried;
            return true;
        }
    }
    return false;
}

bool ReadAfterDimension(HeaderCursor cursor, HeaderReading& reading)
{
    if (!cursor.Keyword("ELEMTYPE", reading.keywordsMatch) || !cursor.Skip() ||
        !cursor.Keyword("NNODE", reading.keywordsMatch))
        return false;
    return ReadValue(cursor, reading, &MeshHeader::nodesPerElement,
                     [](const HeaderCursor&, const HeaderReading&) { return true; });
}

} // namespace

// The readings are tried in a fixed order, as scanner forms were: without a
// mesh name before with one, each value with "=" before without. The first
// that yields every value decides, so a later one is never looked at once a
// reading completes with a wrong keyword.
std::optional<MeshHeader> ParseMeshHeader(std::string_view upperLine)
{
    HeaderCursor start(upperLine);
    HeaderReading first;
    if (!start.Keyword(MESH_KEYWORD, first.keywordsMatch))
        return std::nullopt;
    for (const bool named : {false, true}) {
        HeaderCursor cursor = start;
        HeaderReading reading = first;
        if ((named && !cursor.Skip()) || !cursor.Keyword("DIMENSION", reading.keywordsMatch))
            continue;
        if (!ReadValue(cursor, reading, &MeshHeader::dimension, ReadAfterDimension))
            continue;
        const MeshHeader& header = reading.header;
        if (!reading.keywordsMatch || (header.dimension != 2 && header.dimension != 3) ||
            header.nodesPerElement < 1 || header.nodesPerElement > MAX_NODES_PER_ELEMENT)
            return std::nullopt;
        return header;
    }
    return std::nullopt;
}

namespace {

// The line starts with the upper-case keyword in any case, as its
// upper-case copy would; the line's NUL ends the compare.
bool StartsWithKeyword(const char* line, std::string_view keyword)
{
    for (size_t i = 0; i < keyword.size(); ++i) {
        if (AsciiUpper(line[i]) != keyword[i])
            return false;
    }
    return true;
}

// Keeps the scanners inside one line of the buffer: the byte after the line
// reads as the end of the data while the fence stands, so a short line
// fails where it ends instead of taking its numbers from the next one.
class LineFence {
public:
    // lineEnd is where the line reader stopped, or -1 to find it again.
    LineFence(FileReader& reader, int64_t lineStart, int64_t lineEnd) : reader_(reader)
    {
        uint8_t* p = reader.buffer.get() + lineStart;
        if (lineEnd >= 0) {
            p = reader.buffer.get() + lineEnd;
        } else {
            // The buffer ends in the end byte, so this stops inside it.
            while (*p != 0 && *p != '\n' && *p != '\r' && *p != END_BYTE)
                ++p;
        }
        end_ = p;
        saved_ = *p;
        *p = END_BYTE;
        resume_ = reader.cursor;
        reader.cursor = reader.buffer.get() + lineStart;
    }
    ~LineFence()
    {
        *end_ = saved_;
        reader_.cursor = resume_;
    }
    LineFence(const LineFence&) = delete;
    LineFence& operator=(const LineFence&) = delete;

    // Nothing but spaces and tabs before the line's end.
    bool LineIsBlank() const
    {
        const uint8_t* p = reader_.cursor;
        while (*p == ' ' || *p == '\t')
            ++p;
        return p == end_;
    }

private:
    FileReader& reader_;
    uint8_t* end_;
    uint8_t saved_;
    const uint8_t* resume_;  // where the line reader left the cursor
};

// A node: its number (unused), x, y and for three dimensions z.
void ReadNode(GidReader& reader, int64_t lineStart, int64_t lineEnd, int dimension)
{
    LineFence fence(reader, lineStart, lineEnd);
    if (fence.LineIsBlank())
        return;
    int number = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    if (!reader.ReadInt(number) || !reader.ReadDouble(x) || !reader.ReadDouble(y))
        return;
    if (dimension == 3 && !reader.ReadDouble(z))
        return;
    reader.model.AddVertex(x, y, z, -1);
}

// An element: its number (unused) and its nodes by their place in the block.
void ReadElement(GidReader& reader, int64_t lineStart, int64_t lineEnd, int nodesPerElement)
{
    LineFence fence(reader, lineStart, lineEnd);
    if (fence.LineIsBlank())
        return;
    int number = 0;
    if (!reader.ReadInt(number))
        return;
    std::array<int, MAX_NODES_PER_ELEMENT> nodes{};
    for (int i = 0; i < nodesPerElement; ++i) {
        int node = 0;
        if (!reader.ReadInt(node))
            return;
        nodes[i] = node > 0 ? node - 1 : -1;  // -1 names no vertex, so the model drops it
    }
    const std::span<const int> corners(nodes.data(), static_cast<size_t>(nodesPerElement));
    if (nodesPerElement < 3)
        reader.model.AddPolyline(corners, 0, 0.0, 0);  // a point or a segment
    else
        reader.model.AddPolygon(corners, {}, -1, {});
}

bool ParseMesh(GidReader& reader)
{
    reader.AppendInfo("\r\nFormat: GiD mesh\r\n");
    reader.model.BeginLoad();
    reader.model.weldVertices = 1;
    reader.SkipBlanks();

    MeshHeader mesh;
    bool inMesh = false;
    bool coordinates = false;
    bool elements = false;
    char line[LINE_SIZE];
    // A file of many parts repeats one header line: its reading is kept, by
    // the line as it stands.
    std::string lastHeaderLine;
    std::optional<MeshHeader> lastHeader;
    for (;;) {
        const int64_t lineStart = reader.Offset();
        const char* copyEnd = reader.ReadLine(line, sizeof line);
        if (!copyEnd)
            return true;
        // A copy shorter than the room is the whole line, so its end is known.
        const int64_t copied = copyEnd - line;
        const int64_t lineEnd = copied < LINE_SIZE - 1 ? lineStart + copied : -1;
        reader.ReportReadProgress();
        // Node and element lines are read from the buffer, not from this copy.
        if (StartsWithKeyword(line, "MESH")) {
            const std::string_view text(line, static_cast<size_t>(copied));
            if (!lastHeader || text != lastHeaderLine) {
                lastHeaderLine.assign(text);
                UpperCase(line);
                lastHeader = ParseMeshHeader(std::string_view(line, static_cast<size_t>(copied)));
            }
            if (!lastHeader)
                return false;
            mesh = *lastHeader;
            coordinates = elements = false;
            reader.model.BeginObject();  // closes the last block's object
            inMesh = true;
        } else if (StartsWithKeyword(line, "COORDINATES")) {
            coordinates = true;
        } else if (StartsWithKeyword(line, "END COORDINATES")) {
            coordinates = false;
        } else if (StartsWithKeyword(line, "ELEMENTS")) {
            elements = true;
        } else if (StartsWithKeyword(line, "END ELEMENTS")) {
            elements = false;
        } else if (inMesh && coordinates) {
            ReadNode(reader, lineStart, lineEnd, mesh.dimension);
        } else if (inMesh && elements) {
            ReadElement(reader, lineStart, lineEnd, mesh.nodesPerElement);
        }
    }
}

}  // namespace

bool GidReader::Load(const std::string& path)
{
    // Errors are reported and the parse decides; a fault fails the load and keeps the model.
    LoadPlan plan;
    plan.pattern = LoadFailurePattern::FailKeepingModel;
    plan.throwOnError = false;
    plan.statisticsLead = "\r\n";
    plan.forceFinalReport = true;
    return LoadModel(path, plan, [this] { return ParseMesh(*this); });
}
