// cgmdump FILE: decodes a binary CGM and prints one line per element: its
// name and its parameters in decimal, strings quoted, the elements embedded
// in a defaults replacement after a colon each; an element without a name
// here as "ELEMENT class id length". For the tests only.
//
// Integers, indices and enumerations are read as 16 bits and reals as fixed
// point 16.16, their default precisions: the elements that change those are
// shown as ELEMENT and not followed, as our writer never writes them.
//
// Status 1, with one line on standard error, for an element running past the
// end of the file (or of the element holding it), a partitioned long form, or
// a last element that is not END METAFILE; else 0.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Far beyond any picture the tests write; keeps a device or a huge file from
// holding the tool.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

enum class Param {
    None,
    String,        // one string
    Integers,      // 16-bit integers, enumerations and indices to the end
    ColourIndex,
    DirectColour,
    Colour,        // index or direct, after COLOUR SELECTION MODE
    LineWidth,     // VDC or real, as the picture's line width mode says
    MarkerSize,
    EdgeWidth,
    Points,        // VDC to the end
    ColourTable,   // a colour index, then direct colours to the end
    Embedded,      // whole elements
};

// What an element changes for the elements after it.
enum class Setting {
    None,
    VdcType,
    ColourPrecision,
    ColourIndexPrecision,
    VdcIntegerPrecision,
    ColourSelectionMode,
    LineWidthMode,
    MarkerSizeMode,
    EdgeWidthMode,
};

struct ElementKind {
    int elementClass;
    int id;
    const char* name;
    Param param;
    Setting setting;
};

constexpr ElementKind kElementKinds[] = {
    {0, 1, "BEGIN METAFILE", Param::String, Setting::None},
    {0, 2, "END METAFILE", Param::None, Setting::None},
    {0, 3, "BEGIN PICTURE", Param::String, Setting::None},
    {0, 4, "BEGIN PICTURE BODY", Param::None, Setting::None},
    {0, 5, "END PICTURE", Param::None, Setting::None},
    {1, 1, "METAFILE VERSION", Param::Integers, Setting::None},
    {1, 3, "VDC TYPE", Param::Integers, Setting::VdcType},
    {1, 7, "COLOUR PRECISION", Param::Integers, Setting::ColourPrecision},
    {1, 8, "COLOUR INDEX PRECISION", Param::Integers, Setting::ColourIndexPrecision},
    {1, 9, "MAXIMUM COLOUR INDEX", Param::ColourIndex, Setting::None},
    {1, 11, "METAFILE ELEMENT LIST", Param::Integers, Setting::None},
    {1, 12, "METAFILE DEFAULTS REPLACEMENT", Param::Embedded, Setting::None},
    {2, 2, "COLOUR SELECTION MODE", Param::Integers, Setting::ColourSelectionMode},
    {2, 3, "LINE WIDTH SPECIFICATION MODE", Param::Integers, Setting::LineWidthMode},
    {2, 4, "MARKER SIZE SPECIFICATION MODE", Param::Integers, Setting::MarkerSizeMode},
    {2, 5, "EDGE WIDTH SPECIFICATION MODE", Param::Integers, Setting::EdgeWidthMode},
    {2, 6, "VDC EXTENT", Param::Points, Setting::None},
    {2, 7, "BACKGROUND COLOUR", Param::DirectColour, Setting::None},
    {3, 1, "VDC INTEGER PRECISION", Param::Integers, Setting::VdcIntegerPrecision},
    {4, 1, "POLYLINE", Param::Points, Setting::None},
    {4, 3, "POLYMARKER", Param::Points, Setting::None},
    {4, 11, "RECTANGLE", Param::Points, Setting::None},
    {5, 2, "LINE TYPE", Param::Integers, Setting::None},
    {5, 3, "LINE WIDTH", Param::LineWidth, Setting::None},
    {5, 4, "LINE COLOUR", Param::Colour, Setting::None},
    {5, 6, "MARKER TYPE", Param::Integers, Setting::None},
    {5, 7, "MARKER SIZE", Param::MarkerSize, Setting::None},
    {5, 8, "MARKER COLOUR", Param::Colour, Setting::None},
    {5, 22, "INTERIOR STYLE", Param::Integers, Setting::None},
    {5, 23, "FILL COLOUR", Param::Colour, Setting::None},
    {5, 24, "HATCH INDEX", Param::Integers, Setting::None},
    {5, 27, "EDGE TYPE", Param::Integers, Setting::None},
    {5, 28, "EDGE WIDTH", Param::EdgeWidth, Setting::None},
    {5, 29, "EDGE COLOUR", Param::Colour, Setting::None},
    {5, 30, "EDGE VISIBILITY", Param::Integers, Setting::None},
    {5, 34, "COLOUR TABLE", Param::ColourTable, Setting::None},
};

const ElementKind* FindKind(int elementClass, int id)
{
    for (const ElementKind& kind : kElementKinds) {
        if (kind.elementClass == elementClass && kind.id == id)
            return &kind;
    }
    return nullptr;
}

enum class Fault { None, PastEnd, Partitioned };

using Bytes = std::vector<unsigned char>;

struct Element {
    int elementClass = 0;
    int id = 0;
    std::size_t params = 0;  // offset of the parameters
    std::size_t length = 0;  // parameter octets, without the pad
    std::size_t next = 0;    // offset after the pad
};

// The element at `at`, which with its pad must end by `end`.
Fault ReadElement(const Bytes& data, std::size_t at, std::size_t end, Element& element)
{
    if (end - at < 2)
        return Fault::PastEnd;
    const unsigned word = data[at] << 8 | data[at + 1];
    element.elementClass = static_cast<int>(word >> 12);
    element.id = static_cast<int>(word >> 5 & 0x7F);
    element.length = word & 0x1F;
    element.params = at + 2;
    if (element.length == 31) {
        if (end - element.params < 2)
            return Fault::PastEnd;
        const unsigned longWord = data[element.params] << 8 | data[element.params + 1];
        if (longWord & 0x8000)
            return Fault::Partitioned;
        element.length = longWord & 0x7FFF;
        element.params += 2;
    }
    const std::size_t padded = element.length + (element.length & 1);
    if (end - element.params < padded)
        return Fault::PastEnd;
    element.next = element.params + padded;
    return Fault::None;
}

// Reads the big-endian fields of one element's parameters, never past them.
class ParamCursor {
public:
    ParamCursor(const Bytes& data, std::size_t from, std::size_t end) : data_(data), at_(from), end_(end) {}

    std::size_t Left() const { return end_ - at_; }
    std::size_t Position() const { return at_; }
    void Rewind(std::size_t to) { at_ = to; }

    bool Unsigned(int bits, std::uint64_t& value)
    {
        const std::size_t octets = static_cast<std::size_t>(bits / 8);
        if (Left() < octets)
            return false;
        value = 0;
        for (std::size_t i = 0; i < octets; ++i)
            value = value << 8 | data_[at_++];
        return true;
    }

    bool Signed(int bits, std::int64_t& value)
    {
        std::uint64_t raw = 0;
        if (!Unsigned(bits, raw))
            return false;
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        value = static_cast<std::int64_t>(raw ^ sign) - static_cast<std::int64_t>(sign);
        return true;
    }

    bool Octets(std::size_t count, std::string& out)
    {
        if (Left() < count)
            return false;
        out.append(reinterpret_cast<const char*>(data_.data() + at_), count);
        at_ += count;
        return true;
    }

private:
    const Bytes& data_;
    std::size_t at_;
    std::size_t end_;
};

// The settings a picture starts from (the defaults, as replaced) and works with.
struct PictureSettings {
    int vdcIntegerBits = 16;
    int colourSelectionMode = 0;  // indexed
    int lineWidthMode = 1;        // scaled
    int markerSizeMode = 1;
    int edgeWidthMode = 1;
};

bool IsPrecision(std::int64_t bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Fixed point 16.16 as the shortest decimal that reads back to the same value.
std::string FixedText(std::int64_t raw)
{
    char text[32];
    for (int digits = 0;; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(raw) / 65536.0);
        // Five fraction digits always suffice: 1e-5 is below a unit of 2^-16.
        if (digits == 5 || std::llround(std::strtod(text, nullptr) * 65536.0) == raw)
            break;
    }
    return text;
}

std::string QuotedText(const std::string& text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

class Decoder {
public:
    explicit Decoder(Bytes data) : data_(std::move(data)) {}

    // Prints the elements; the status.
    int Run()
    {
        bool endedMetafile = false;
        std::size_t at = 0;
        while (at < data_.size()) {
            Element element;
            fault_ = ReadElement(data_, at, data_.size(), element);
            if (fault_ != Fault::None)
                return Failed(at);
            const std::string line = Describe(element, false);
            std::printf("%s\n", line.c_str());
            if (fault_ != Fault::None)
                return Failed(faultAt_);
            endedMetafile = element.elementClass == 0 && element.id == 2;
            at = element.next;
        }
        std::fflush(stdout);
        if (!endedMetafile) {
            std::fprintf(stderr, "cgmdump: no END METAFILE at the end\n");
            return 1;
        }
        return 0;
    }

private:
    int Failed(std::size_t at)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "cgmdump: the element at octet %zu %s\n", at,
                     fault_ == Fault::Partitioned ? "has a partitioned long form" : "runs past the end");
        return 1;
    }

    std::string Describe(const Element& element, bool embedded)
    {
        const ElementKind* kind = FindKind(element.elementClass, element.id);
        // Defaults replacement holds no defaults replacement.
        if (!kind || (embedded && kind->param == Param::Embedded)) {
            char text[64];
            std::snprintf(text, sizeof text, "ELEMENT %d %d %zu", element.elementClass, element.id, element.length);
            return text;
        }
        std::string line = kind->name;
        ParamCursor cursor(data_, element.params, element.params + element.length);
        AppendParams(*kind, element, cursor, line);
        if (cursor.Left() > 0)
            line += " [" + std::to_string(cursor.Left()) + (cursor.Left() == 1 ? " octet left]" : " octets left]");
        Apply(*kind, element, embedded);
        return line;
    }

    void AppendParams(const ElementKind& kind, const Element& element, ParamCursor& cursor, std::string& line)
    {
        switch (kind.param) {
        case Param::None:
            break;
        case Param::String:
            AppendString(cursor, line);
            break;
        case Param::Integers:
            while (AppendSigned(cursor, 16, line)) {}
            break;
        case Param::ColourIndex:
            AppendUnsigned(cursor, colourIndexBits_, line);
            break;
        case Param::DirectColour:
            AppendDirectColour(cursor, line);
            break;
        case Param::Colour:
            if (picture_.colourSelectionMode == 0)
                AppendUnsigned(cursor, colourIndexBits_, line);
            else
                AppendDirectColour(cursor, line);
            break;
        case Param::LineWidth:
            AppendSize(cursor, picture_.lineWidthMode, line);
            break;
        case Param::MarkerSize:
            AppendSize(cursor, picture_.markerSizeMode, line);
            break;
        case Param::EdgeWidth:
            AppendSize(cursor, picture_.edgeWidthMode, line);
            break;
        case Param::Points:
            while (AppendVdc(cursor, line)) {}
            break;
        case Param::ColourTable:
            if (AppendUnsigned(cursor, colourIndexBits_, line)) {
                while (AppendUnsigned(cursor, colourBits_, line)) {}
            }
            break;
        case Param::Embedded:
            AppendEmbedded(element, cursor, line);
            break;
        }
    }

    bool AppendSigned(ParamCursor& cursor, int bits, std::string& line)
    {
        std::int64_t value = 0;
        if (!cursor.Signed(bits, value))
            return false;
        line += ' ' + std::to_string(value);
        return true;
    }

    bool AppendUnsigned(ParamCursor& cursor, int bits, std::string& line)
    {
        std::uint64_t value = 0;
        if (!cursor.Unsigned(bits, value))
            return false;
        line += ' ' + std::to_string(value);
        return true;
    }

    void AppendDirectColour(ParamCursor& cursor, std::string& line)
    {
        for (int component = 0; component < 3 && AppendUnsigned(cursor, colourBits_, line); ++component) {}
    }

    bool AppendReal(ParamCursor& cursor, std::string& line)
    {
        std::int64_t raw = 0;
        if (!cursor.Signed(32, raw))
            return false;
        line += ' ' + FixedText(raw);
        return true;
    }

    bool AppendVdc(ParamCursor& cursor, std::string& line)
    {
        return vdcReal_ ? AppendReal(cursor, line) : AppendSigned(cursor, picture_.vdcIntegerBits, line);
    }

    // Absolute sizes are VDC; scaled, fractional and metric ones reals.
    void AppendSize(ParamCursor& cursor, int mode, std::string& line)
    {
        if (mode == 0)
            AppendVdc(cursor, line);
        else
            AppendReal(cursor, line);
    }

    // A count octet, or 255 and 15-bit counts of pieces while bit 15 says more follow.
    void AppendString(ParamCursor& cursor, std::string& line)
    {
        const std::size_t start = cursor.Position();
        std::uint64_t count = 0;
        std::string text;
        bool whole = cursor.Unsigned(8, count);
        if (whole && count < 255) {
            whole = cursor.Octets(count, text);
        } else if (whole) {
            bool more = true;
            while (whole && more) {
                whole = cursor.Unsigned(16, count);
                more = whole && (count & 0x8000);
                whole = whole && cursor.Octets(count & 0x7FFF, text);
            }
        }
        if (!whole) {
            cursor.Rewind(start);
            return;
        }
        line += ' ' + QuotedText(text);
    }

    void AppendEmbedded(const Element& holder, ParamCursor& cursor, std::string& line)
    {
        const std::size_t end = holder.params + holder.length;
        std::size_t at = holder.params;
        while (at < end) {
            Element element;
            fault_ = ReadElement(data_, at, end, element);
            if (fault_ != Fault::None) {
                faultAt_ = at;
                break;
            }
            line += ": " + Describe(element, true);
            at = element.next;
        }
        cursor.Rewind(end);
    }

    void Apply(const ElementKind& kind, const Element& element, bool embedded)
    {
        if (element.elementClass == 0 && element.id == 3) {
            picture_ = defaults_;
            return;
        }
        if (kind.setting == Setting::None || element.length < 2)
            return;
        const int value = static_cast<std::int16_t>(data_[element.params] << 8 | data_[element.params + 1]);
        switch (kind.setting) {
        case Setting::None:
            break;
        case Setting::VdcType:
            vdcReal_ = value == 1;
            break;
        case Setting::ColourPrecision:
            if (IsPrecision(value))
                colourBits_ = value;
            break;
        case Setting::ColourIndexPrecision:
            if (IsPrecision(value))
                colourIndexBits_ = value;
            break;
        case Setting::VdcIntegerPrecision:
            if (IsPrecision(value))
                SetPictureSetting(&PictureSettings::vdcIntegerBits, value, embedded);
            break;
        case Setting::ColourSelectionMode:
            SetPictureSetting(&PictureSettings::colourSelectionMode, value, embedded);
            break;
        case Setting::LineWidthMode:
            SetPictureSetting(&PictureSettings::lineWidthMode, value, embedded);
            break;
        case Setting::MarkerSizeMode:
            SetPictureSetting(&PictureSettings::markerSizeMode, value, embedded);
            break;
        case Setting::EdgeWidthMode:
            SetPictureSetting(&PictureSettings::edgeWidthMode, value, embedded);
            break;
        }
    }

    // A replaced default holds from here and for every picture after.
    void SetPictureSetting(int PictureSettings::*setting, int value, bool defaults)
    {
        picture_.*setting = value;
        if (defaults)
            defaults_.*setting = value;
    }

    Bytes data_;
    Fault fault_ = Fault::None;
    std::size_t faultAt_ = 0;
    bool vdcReal_ = false;
    int colourBits_ = 8;
    int colourIndexBits_ = 8;
    PictureSettings defaults_;
    PictureSettings picture_;
};

// The file's bytes; false, with the message shown, when it cannot be read whole.
bool ReadFile(const char* path, Bytes& data)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "cgmdump: cannot open %s\n", path);
        return false;
    }
    unsigned char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && data.size() <= kMaxFileBytes)
        data.insert(data.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "cgmdump: cannot read %s\n", path);
        return false;
    }
    if (data.size() > kMaxFileBytes) {
        std::fprintf(stderr, "cgmdump: %s is larger than %zu octets\n", path, kMaxFileBytes);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cgmdump FILE\n");
        return 2;
    }
    Bytes data;
    if (!ReadFile(argv[1], data))
        return 1;
    return Decoder(std::move(data)).Run();
}
