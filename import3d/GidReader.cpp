#include "import3d/GidReader.h"

#include "shell/FileTypeDetector.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

// Keywords are compared in the first 511 characters of a line.
constexpr int LINE_SIZE = 512;
constexpr int MAX_NODES_PER_ELEMENT = 6;
constexpr uint8_t END_BYTE = 0xFF;

// One step of a header form. Each step first passes any white space.
enum class HeaderStep : uint8_t {
    KEYWORD,  // a word of up to 255 characters, compared with the form's keyword
    SKIP,     // a word of any length: the mesh name, the element type
    EQUALS,   // one '='
    NUMBER,   // a decimal int, stored in the form's next value
};

constexpr int MAX_HEADER_STEPS = 10;

// An optional one-word mesh name after MESH, an optional "=" after DIMENSION
// and NNODE; the element type word is skipped. Tried in this order.
struct HeaderForm {
    std::array<HeaderStep, MAX_HEADER_STEPS> steps;
    int count;
};

constexpr HeaderStep K = HeaderStep::KEYWORD;
constexpr HeaderStep S = HeaderStep::SKIP;
constexpr HeaderStep E = HeaderStep::EQUALS;
constexpr HeaderStep N = HeaderStep::NUMBER;

constexpr std::array<HeaderForm, 8> HEADER_FORMS = {{
    {{K, K, E, N, K, S, K, E, N}, 9},
    {{K, K, E, N, K, S, K, N}, 8},
    {{K, K, N, K, S, K, E, N}, 8},
    {{K, K, N, K, S, K, N}, 7},
    {{K, S, K, E, N, K, S, K, E, N}, 10},
    {{K, S, K, E, N, K, S, K, N}, 9},
    {{K, S, K, N, K, S, K, E, N}, 9},
    {{K, S, K, N, K, S, K, N}, 8},
}};

constexpr std::array<std::string_view, 4> HEADER_KEYWORDS = {"MESH", "DIMENSION", "ELEMTYPE", "NNODE"};
// Longer keyword words are cut here and the rest read as the next word.
constexpr size_t KEYWORD_WIDTH = 255;

bool IsHeaderSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads one header form from the line: whether it yields all its values,
// and in words the keyword positions' words as read.
class HeaderCursor {
public:
    explicit HeaderCursor(std::string_view line) : line_(line) {}

    void PassSpace()
    {
        while (at_ < line_.size() && IsHeaderSpace(line_[at_]))
            ++at_;
    }
    bool Word(size_t width, std::string_view& word)
    {
        PassSpace();
        const size_t start = at_;
        while (at_ < line_.size() && at_ - start < width && !IsHeaderSpace(line_[at_]))
            ++at_;
        word = line_.substr(start, at_ - start);
        return at_ > start;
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
        const bool fits = signedValue >= INT_MIN && signedValue <= INT_MAX;
        value = static_cast<int>(signedValue);
        return fits;
    }

private:
    std::string_view line_;
    size_t at_ = 0;
};

struct FormReading {
    bool complete = false;
    bool keywordsMatch = true;
    MeshHeader header;
};

FormReading ReadHeaderForm(std::string_view upperLine, const HeaderForm& form)
{
    FormReading reading;
    HeaderCursor cursor(upperLine);
    int keyword = 0;
    int number = 0;
    for (int i = 0; i < form.count; ++i) {
        std::string_view word;
        switch (form.steps[static_cast<size_t>(i)]) {
        case HeaderStep::KEYWORD:
            if (!cursor.Word(KEYWORD_WIDTH, word))
                return reading;
            reading.keywordsMatch = reading.keywordsMatch && word == HEADER_KEYWORDS[static_cast<size_t>(keyword)];
            ++keyword;
            break;
        case HeaderStep::SKIP:
            if (!cursor.Word(std::string_view::npos, word))
                return reading;
            break;
        case HeaderStep::EQUALS:
            if (!cursor.Equals())
                return reading;
            break;
        case HeaderStep::NUMBER:
            if (!cursor.Number(number++ == 0 ? reading.header.dimension : reading.header.nodesPerElement))
                return reading;
            break;
        }
    }
    reading.complete = true;
    return reading;
}

} // namespace

// The first form that yields all six values decides.
std::optional<MeshHeader> ParseMeshHeader(std::string_view upperLine)
{
    for (const HeaderForm& form : HEADER_FORMS) {
        const FormReading reading = ReadHeaderForm(upperLine, form);
        if (!reading.complete)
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

bool StartsWith(const char* line, const char* keyword)
{
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// Keeps the scanners inside one line of the buffer: the byte after the line
// reads as the end of the data while the fence stands, so a short line
// fails where it ends instead of taking its numbers from the next one.
class LineFence {
public:
    LineFence(FileReader& reader, int64_t lineStart) : reader_(reader)
    {
        uint8_t* p = reader.buffer.get() + lineStart;
        // The buffer ends in the end byte, so this stops inside it.
        while (*p != 0 && *p != '\n' && *p != '\r' && *p != END_BYTE)
            ++p;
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
void ReadNode(GidReader& reader, int64_t lineStart, int dimension)
{
    LineFence fence(reader, lineStart);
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
void ReadElement(GidReader& reader, int64_t lineStart, int nodesPerElement)
{
    LineFence fence(reader, lineStart);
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
    for (;;) {
        const int64_t lineStart = reader.Offset();
        if (!reader.ReadLine(line, sizeof line))
            return true;
        reader.ReportReadProgress();
        // Only a line that starts with a letter can be a keyword; node and
        // element lines are read from the buffer, not from this copy.
        if ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'))
            UpperCase(line);
        if (StartsWith(line, "MESH")) {
            const std::optional<MeshHeader> header = ParseMeshHeader(std::string_view(line));
            if (!header)
                return false;
            mesh = *header;
            coordinates = elements = false;
            reader.model.BeginObject();  // closes the last block's object
            inMesh = true;
        } else if (StartsWith(line, "COORDINATES")) {
            coordinates = true;
        } else if (StartsWith(line, "END COORDINATES")) {
            coordinates = false;
        } else if (StartsWith(line, "ELEMENTS")) {
            elements = true;
        } else if (StartsWith(line, "END ELEMENTS")) {
            elements = false;
        } else if (inMesh && coordinates) {
            ReadNode(reader, lineStart, mesh.dimension);
        } else if (inMesh && elements) {
            ReadElement(reader, lineStart, mesh.nodesPerElement);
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
