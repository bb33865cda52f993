#include "import3d/GidReader.h"

#include "shell/FileTypeDetector.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

namespace {

// Keywords are compared in the first 511 characters of a line.
constexpr int LINE_SIZE = 512;
// The header's words are scanned with "%255s", as detection scans them.
constexpr int WORD_SIZE = 256;
constexpr int MAX_NODES_PER_ELEMENT = 6;
constexpr uint8_t END_BYTE = 0xFF;

// An optional one-word mesh name after MESH, an optional "=" after DIMENSION
// and NNODE; the element type word is skipped.
constexpr std::array<const char*, 8> HEADER_FORMS = {
    "%255s %255s = %d %255s %*s %255s = %d",     "%255s %255s = %d %255s %*s %255s %d",
    "%255s %255s %d %255s %*s %255s = %d",       "%255s %255s %d %255s %*s %255s %d",
    "%255s %*s %255s = %d %255s %*s %255s = %d", "%255s %*s %255s = %d %255s %*s %255s %d",
    "%255s %*s %255s %d %255s %*s %255s = %d",   "%255s %*s %255s %d %255s %*s %255s %d",
};

struct MeshHeader {
    int dimension = 3;
    int nodesPerElement = 3;
};

// The first form that yields all six values decides.
std::optional<MeshHeader> ParseMeshHeader(const char* upperLine)
{
    char words[4][WORD_SIZE];
    MeshHeader header;
    for (const char* form : HEADER_FORMS) {
        if (std::sscanf(upperLine, form, words[0], words[1], &header.dimension, words[2], words[3],
                        &header.nodesPerElement) != 6)
            continue;
        if (std::strcmp(words[0], "MESH") != 0 || std::strcmp(words[1], "DIMENSION") != 0 ||
            std::strcmp(words[2], "ELEMTYPE") != 0 || std::strcmp(words[3], "NNODE") != 0)
            return std::nullopt;
        if (header.dimension != 2 && header.dimension != 3)
            return std::nullopt;
        if (header.nodesPerElement < 1 || header.nodesPerElement > MAX_NODES_PER_ELEMENT)
            return std::nullopt;
        return header;
    }
    return std::nullopt;
}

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
        UpperCase(line);
        if (StartsWith(line, "MESH")) {
            const std::optional<MeshHeader> header = ParseMeshHeader(line);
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
