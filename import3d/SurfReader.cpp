/*
 * Loads a Digital Surf height grid as one object with a vertex per sample and two triangles per
 * grid cell. Load hands Parse to LoadModel; Parse checks the signature, has ReadHeader fill the
 * header and AppendHeaderInfo describe it, then lets BuildGrid make the mesh. They share the
 * header member and the base reader's buffer and cursor. Parse must set the cursor to the first
 * sample, and test the grid against the file's length, before BuildGrid runs, because BuildGrid
 * reads on from the cursor and checks neither.
 */
#include "import3d/SurfReader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t HEADER_SIZE = 512;
constexpr char SIGNATURE[] = "DIGITAL SURF";
constexpr int SIGNATURE_SIZE = 12;
constexpr int MACINTOSH_FORMAT = 257;

constexpr const char* WEEKDAYS[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* MONTHS[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

// Formats twice, first to measure and then to write. The measuring pass uses up its argument list,
// hence the copy. An empty result or a formatting failure gives an empty string.
__attribute__((format(printf, 1, 2))) std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed counts the closing NUL, which lands on the string's own terminator:
    // "Loading... 5%" has 13 characters and 14 bytes are written.
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

const char* YesNo(int value)
{
    return value != 0 ? "Yes" : "No";
}

// A spacing over its unit ratio; a ratio of 0 or one not finite would make
// every vertex infinite, so it counts as 1.
double Step(float spacing, float ratio)
{
    // A spacing of 0.5 over a ratio of 0.25 steps by 2; over a ratio of 0 it steps by 0.5.
    const double divisor = (ratio == 0.0f || !std::isfinite(ratio)) ? 1.0 : ratio;
    return spacing / divisor;
}

// The header's fields at their offsets, in the file's byte order. The header
// is known to be loaded whole, so no read fails.
class HeaderFields {
public:
    HeaderFields(FileReader& reader, bool bigEndian) : reader_(reader), bigEndian_(bigEndian) {}

    // Moves the reader's own cursor, so the calls that follow read consecutive fields until the
    // next Seek.
    void Seek(int64_t offset) { reader_.cursor = reader_.buffer.get() + offset; }
    int Short()
    {
        uint16_t value = 0;
        if (bigEndian_)
            reader_.ReadU16BE(value);
        else
            reader_.ReadU16LE(value);
        // The cast restores the sign: the bits 0xFFFF become -1.
        return static_cast<int16_t>(value);
    }
    int32_t Int()
    {
        int32_t value = 0;
        if (bigEndian_)
            reader_.ReadInt32BE(value);
        else
            reader_.Read32LE(value);
        return value;
    }
    float Float()
    {
        float value = 0.0f;
        if (bigEndian_)
            reader_.ReadFloatBE(value);
        else
            reader_.Read32LE(value);
        return value;
    }
    // size bytes into a field of size + 1, which the NUL after them ends.
    template <size_t N>
    void Text(char (&field)[N])
    {
        // The array's size sets how many bytes are taken, so resizing a text field of SurfHeader
        // would shift the fields read after it, up to the next Seek.
        std::memset(field, 0, N);
        reader_.ReadBytes(field, static_cast<int64_t>(N - 1));
    }

private:
    FileReader& reader_;
    bool bigEndian_;
};

}  // namespace

bool SurfReader::Load(const std::string& path)
{
    LoadPlan plan;
    plan.faultClearsModel = true;
    return LoadModel(path, plan, [this] { return Parse(); });
}

void SurfReader::ReadHeader()
{
    header = SurfHeader{};
    // The format word is always little-endian; 257 reads alike either way.
    HeaderFields fields(*this, false);
    fields.Seek(12);
    header.format = static_cast<uint16_t>(fields.Short());
    // A second view of the same cursor, now in the byte order the format word calls for.
    HeaderFields f(*this, header.format == MACINTOSH_FORMAT);
    f.Seek(14);
    header.objectCount = f.Short();
    header.version = f.Short();
    header.studiableType = f.Short();
    f.Text(header.objectName);
    f.Text(header.operatorName);
    f.Seek(86);
    header.minMaxFlag = f.Short();
    header.absoluteZ = f.Short();
    f.Seek(98);
    header.bitsPerPoint = f.Short();
    header.minimumPoint = f.Int();
    header.maximumPoint = f.Int();
    header.pointsPerLine = f.Int();
    header.lineCount = f.Int();
    header.totalPoints = f.Int();
    for (float& spacing : header.spacing)
        spacing = f.Float();
    for (auto& name : header.axisNames)
        f.Text(name);
    for (auto& unit : header.spacingUnits)
        f.Text(unit);
    for (auto& unit : header.lengthUnits)
        f.Text(unit);
    for (float& ratio : header.unitRatio)
        ratio = f.Float();
    header.replica = f.Short();
    header.inverted = f.Short();
    header.levelled = f.Short();
    f.Seek(306);
    header.seconds = f.Short();
    header.minutes = f.Short();
    header.hours = f.Short();
    header.day = f.Short();
    header.month = f.Short();
    header.year = f.Short();
    header.dayOfWeek = f.Short();
    header.duration = f.Float();
    f.Seek(334);
    // A negative size counts as 0, so that the sample start Parse derives from these can never
    // fall back into the header.
    header.commentSize = std::max(0, f.Short());
    header.privateSize = std::max(0, f.Short());
    f.Seek(HEADER_SIZE);
}

void SurfReader::AppendHeaderInfo()
{
    const SurfHeader& h = header;
    AppendInfo(Printf("\r\n         Number of objects: %d\r\n            Version number: %d\r\n", h.objectCount,
                      h.version));
    AppendInfo(h.studiableType == 2 ? "            Studiable type: surface\r\n"
                                    : "            Studiable type: profile\r\n");
    AppendInfo(Printf("               Name object: %s\r\n             Name operator: %s\r\n", h.objectName,
                      h.operatorName));
    if (h.minMaxFlag == 1)
        AppendInfo(Printf("             Minimum point: %d\r\n             Maximum point: %d\r\n", h.minimumPoint,
                          h.maximumPoint));
    AppendInfo(Printf("           Absolute Z axis: %s\r\n", YesNo(h.absoluteZ == 1)));
    AppendInfo(Printf("  Number of bits of points: %d\r\nNumber of points of a line: %d\r\n"
                      "           Number of lines: %d\r\n    Total number of points: %d\r\n"
                      "            Name of X axis: %s\r\n            Name of Y axis: %s\r\n"
                      "            Name of Z axis: %s\r\n              Spacing in X: %f %s\r\n"
                      "              Spacing in Y: %f %s\r\n              Spacing in Z: %f %s\r\n"
                      "     Length unit of X axis: %s\r\n     Length unit of Y axis: %s\r\n"
                      "     Length unit of Z axis: %s\r\n           Unit ratio in X: %f\r\n"
                      "           Unit ratio in Y: %f\r\n           Unit ratio in Z: %f\r\n",
                      h.bitsPerPoint, h.pointsPerLine, h.lineCount, h.totalPoints, h.axisNames[0], h.axisNames[1],
                      h.axisNames[2], h.spacing[0], h.spacingUnits[0], h.spacing[1], h.spacingUnits[1], h.spacing[2],
                      h.spacingUnits[2], h.lengthUnits[0], h.lengthUnits[1], h.lengthUnits[2], h.unitRatio[0],
                      h.unitRatio[1], h.unitRatio[2]));
    AppendInfo(Printf("                   Replica: %s\r\n                  Inverted: %s\r\n"
                      "                  Levelled: %s\r\n",
                      YesNo(h.replica), YesNo(h.inverted), YesNo(h.levelled)));
    // The date appears only when all four parts are positive. Day 1 is Monday and month 1 January;
    // the remainder keeps larger values inside the tables, so day 8 is Monday again and month 13
    // January.
    if (h.day > 0 && h.month > 0 && h.year > 0 && h.dayOfWeek > 0)
        AppendInfo(Printf("\r\nMeasured at %s, %s %d, %d, %d:%02d:%02d\r\n", WEEKDAYS[(h.dayOfWeek - 1) % 7],
                          MONTHS[(h.month - 1) % 12], h.day, h.year, h.hours, h.minutes, h.seconds));
    AppendInfo(Printf("\r\nMeasurement duration was %f seconds\r\n", h.duration));
    if (h.commentSize > 0) {
        // Only as far as the data reach; the info text is a C string, so a NUL ends it.
        const int64_t n = std::min<int64_t>(h.commentSize, length - HEADER_SIZE);
        const char* comment = reinterpret_cast<const char*>(buffer.get() + HEADER_SIZE);
        AppendInfo("\r\nComment:\r\n" + std::string(comment, strnlen(comment, static_cast<size_t>(n))) + "\r\n");
    }
}

bool SurfReader::Parse()
{
    // The length is tested first, so the comparison and every header read stay within the loaded
    // bytes.
    if (length < HEADER_SIZE || std::memcmp(buffer.get(), SIGNATURE, SIGNATURE_SIZE) != 0)
        return false;
    ReadHeader();
    AppendInfo(header.format == MACINTOSH_FORMAT ? "Format: Digital SURF (Macintosh)\r\n"
                                                 : "Format: Digital SURF (PC)\r\n");
    AppendHeaderInfo();

    // A start past the data leaves no bytes for samples, and the cursor at the end.
    const int64_t sampleStart = HEADER_SIZE + header.commentSize + header.privateSize;
    cursor = buffer.get() + std::min(sampleStart, length);

    model.BeginLoad();
    // Each sample must keep a vertex of its own, because BuildGrid computes vertex indices from
    // line and column.
    model.weldVertices = 0;
    model.binNormals = 1;
    model.BeginObject()->material = 0;

    // Past this test a sample is 2 or 4 bytes, which also keeps the division for the room below
    // from dividing by zero.
    if (header.bitsPerPoint != 16 && header.bitsPerPoint != 32) {
        model.EndObject();
        model.EndLoad();
        model.Clear();
        throwOnError = 0;
        return Error("Unsupported number of bits of points!");
    }
    const int64_t lines = header.lineCount;
    const int64_t points = header.pointsPerLine;
    // A line or point count of 0 or less gives no samples; the load then succeeds with an empty
    // object.
    const int64_t samples = lines > 0 && points > 0 ? lines * points : 0;
    // In 64 bits and before any sizing: a grid the file cannot hold is refused whole.
    const int64_t room = std::max<int64_t>(0, length - sampleStart) / (header.bitsPerPoint / 8);
    // A grid of 100 lines by 200 points at 16 bits needs 40000 bytes; with 39999 the room is 19999
    // samples and the file is refused.
    if (samples > room)
        return Error("Unexpected end of file!");
    if (samples > 0)
        BuildGrid(samples);

    ReportProgress("Calculating normals...", true);
    // The samples are read straight from the buffer, so it can go only after BuildGrid.
    FreeBuffer();
    return true;
}

void SurfReader::BuildGrid(int64_t samples)
{
    // The size test bounds every count here by the file's length, which is an int.
    const int lines = header.lineCount;
    const int points = header.pointsPerLine;
    const double sx = Step(header.spacing[0], header.unitRatio[0]);
    const double sy = Step(header.spacing[1], header.unitRatio[1]);
    const double sz = Step(header.spacing[2], header.unitRatio[2]);
    const bool bigEndian = header.format == MACINTOSH_FORMAT;
    const bool wide = header.bitsPerPoint == 32;

    ModelObject& object = *model.currentObject;
    object.vertices.SetSize(static_cast<int>(samples));
    // Two triangles for each cell: 3 lines of 4 points have 2 by 3 cells and give (6 - 2) * 3 =
    // 12. A single line or column gives none.
    object.triangles.SetSize(static_cast<int>((2 * int64_t{lines} - 2) * (points - 1)));

    // The first line lies at y = 0 and each later one a step lower, while x grows along the line.
    double y = 0.0;
    for (int l = 0; l < lines; ++l) {
        double x = 0.0;
        for (int k = 0; k < points; ++k) {
            int32_t sample = 0;
            if (wide) {
                if (bigEndian)
                    ReadInt32BE(sample);
                else
                    Read32LE(sample);
            } else {
                uint16_t bits = 0;
                if (bigEndian)
                    ReadU16BE(bits);
                else
                    ReadU16LE(bits);
                // Heights are signed, so the bits 0xFFFF mean -1 and not 65535.
                sample = static_cast<int16_t>(bits);
            }
            model.AddVertex(x, y, sample * sz, -1);
            x += sx;
        }
        ReportReadProgress();
        y -= sy;
    }

    std::string progress;
    int shownPercent = -1;
    // The last line and the last column start no cell, having no neighbour beyond them.
    for (int l = 0; l + 1 < lines; ++l) {
        for (int k = 0; k + 1 < points; ++k) {
            // Sample k of line l is vertex l * points + k, and j lies below it on the next line.
            // With 4 points a line, l = 1 and k = 2 give i = 6 and j = 10, so the cell becomes (6,
            // 10, 7) and (10, 11, 7). With positive steps both wind counterclockwise seen from +z.
            const int i = l * points + k;
            const int j = i + points;
            model.AddTriangle(i, j, i + 1);
            model.AddTriangle(j, j + 1, i + 1);
        }
        // The product is formed in 64 bits, as a large line count times 100 could overflow an int.
        const int percent = static_cast<int>((l + 1) * int64_t{100} / lines);
        // The text is rebuilt only when the percentage changes, though progress is reported for
        // every line. Starting at -1 makes the first pass format it even at 0%.
        if (percent != shownPercent) {
            progress = Printf("Loading... %d%%", percent);
            shownPercent = percent;
        }
        ReportProgress(progress.c_str(), false);
    }
}
