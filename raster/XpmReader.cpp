#include "raster/XpmReader.h"

#include "shell/RasterSize.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/OwnedString.h"
#include "shell/PrimeHashTable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

// Longer keys are refused: no real pixmap needs them.
constexpr int LARGEST_CHARS_PER_PIXEL = 31;
constexpr int LARGEST_COLOR_NAME = 80;

struct NamedColor {
    const char* name;
    uint8_t key;  // pen palette key
};

// Compared exactly: "Red" is not red.
constexpr NamedColor NAMED_COLORS[] = {
    {"black", 0}, {"blue", 1},     {"green", 2},   {"cyan", 3},   {"red", 4},
    {"magenta", 5}, {"brown", 6}, {"yellow", 14}, {"white", 15},
};

bool IsSeparator(uint8_t c)
{
    return c == ',' || c == ']' || c == '}';
}

// A colour table entry: the pixel's characters and their colour.
class XpmColorEntry : public PrimeHashEntry {
public:
    XpmColorEntry(uint32_t hash, const char* key, size_t length, RgbColor c) : PrimeHashEntry(hash), color(c)
    {
        this->key.Assign(key, length);
    }

    OwnedString key;
    RgbColor color;
};

// The keys of one pixmap and their colours.
class XpmColorTable {
public:
    // The XOR of the key's four-byte words (little-endian) and of its last
    // length mod 4 bytes folded in order.
    static uint32_t Hash(const char* key, size_t length)
    {
        uint32_t hash = 0;
        size_t i = 0;
        for (; i + 4 <= length; i += 4)
            hash ^= static_cast<uint32_t>(static_cast<uint8_t>(key[i])) |
                    (static_cast<uint32_t>(static_cast<uint8_t>(key[i + 1])) << 8) |
                    (static_cast<uint32_t>(static_cast<uint8_t>(key[i + 2])) << 16) |
                    (static_cast<uint32_t>(static_cast<uint8_t>(key[i + 3])) << 24);
        uint32_t rest = 0;
        for (; i < length; ++i)
            rest = rest * 256 + static_cast<uint8_t>(key[i]);
        return hash ^ rest;
    }

    static bool SameKey(const XpmColorEntry& entry, const OwnedString& key)
    {
        return std::strcmp(entry.key.Text(), key.Text()) == 0;
    }

    const XpmColorEntry* Find(const OwnedString& key, size_t length) const
    {
        return table_.Find(Hash(key.Text(), length), [&](const XpmColorEntry& e) { return SameKey(e, key); });
    }

    // The first definition of a key stands.
    void MakeEntry(const OwnedString& key, size_t length, RgbColor color)
    {
        if (Find(key, length))
            return;
        table_.Insert(std::make_unique<XpmColorEntry>(Hash(key.Text(), length), key.Text(), length, color));
    }

    void Clear() { table_.Clear(); }

private:
    PrimeHashTable<XpmColorEntry> table_;
};

// The scan over the reader's parse buffer.
class XpmScanner {
public:
    explicit XpmScanner(XpmReader& reader) : r_(reader) { background_.SetFromPalette(globalSettings.backgroundKey); }

    // Reads every pixmap of the data into images of the reader; Stopped when
    // a stop request ended it (reported by the progress report).
    RasterFailure Run();

private:
    bool AtEnd() const { return r_.Offset() >= r_.length; }
    uint8_t Peek() const { return *r_.cursor; }
    uint8_t PeekNext() const { return r_.Offset() + 1 < r_.length ? r_.cursor[1] : 0; }
    void Advance() { ++r_.cursor; }

    bool FindValueBlock();
    bool SkipComments();
    void SkipLine();
    // Moves to the next quote (true) or to the end of the data.
    bool SkipTo(uint8_t c);
    void SkipPastQuote();
    void SkipBlanksInLine();
    bool NextIsSeparator();
    // Up to cpp characters, stopping at a quote or the end of the data.
    size_t ReadKey();
    bool Progress();

    // A pixmap that cannot be read is passed over; only the memory for its
    // pixels, or a stop request, ends the scan.
    RasterFailure ReadPixmap();
    bool ReadColorLine();
    RgbColor ReadColorValue();
    void ReadRows(RasterImage& image);

    XpmReader& r_;
    RgbColor background_{};
    int width_ = 0;
    int height_ = 0;
    int colorCount_ = 0;
    int charsPerPixel_ = 0;
    XpmColorTable table_;
    char keyBuffer_[LARGEST_CHARS_PER_PIXEL + 1] = {};
    OwnedString lookup_;
    bool stopped_ = false;
    // Pixels of the pixmaps read so far, held against the file's size.
    uint64_t pixmapPixels_ = 0;
};

bool XpmScanner::Progress()
{
    if (r_.ReadProgressStopped())
        stopped_ = true;
    return !stopped_;
}

RasterFailure XpmScanner::Run()
{
    while (!stopped_ && FindValueBlock())
        if (const RasterFailure failure = ReadPixmap(); failure != RasterFailure::None)
            return failure;
    return stopped_ ? RasterFailure::Stopped : RasterFailure::None;
}

bool XpmScanner::FindValueBlock()
{
    bool afterEquals = false;
    while (!AtEnd()) {
        const uint8_t c = Peek();
        Advance();
        if (c == '=') {
            afterEquals = true;
        } else if (afterEquals && (c == '{' || c == '[')) {
            return true;
        } else if (!IsBlank(c)) {
            afterEquals = false;
        }
    }
    return false;
}

void XpmScanner::SkipLine()
{
    while (!AtEnd() && Peek() != '\n' && Peek() != '\r')
        Advance();
}

bool XpmScanner::SkipComments()
{
    for (;;) {
        while (!AtEnd() && IsBlank(Peek()))
            Advance();
        if (AtEnd())
            return false;
        if (Peek() == '#' || (Peek() == '/' && PeekNext() == '/')) {
            SkipLine();
            continue;
        }
        if (Peek() != '/' || PeekNext() != '*')
            return true;
        // Nested comments are counted, without recursion.
        int64_t depth = 0;
        do {
            if (Peek() == '/' && PeekNext() == '*') {
                ++depth;
                r_.cursor += 2;
            } else if (Peek() == '*' && PeekNext() == '/') {
                --depth;
                r_.cursor += 2;
            } else {
                Advance();
            }
        } while (depth > 0 && !AtEnd());
        if (depth > 0)
            return false;
    }
}

bool XpmScanner::SkipTo(uint8_t c)
{
    while (!AtEnd() && Peek() != c)
        Advance();
    return !AtEnd();
}

void XpmScanner::SkipPastQuote()
{
    if (SkipTo('"'))
        Advance();
}

void XpmScanner::SkipBlanksInLine()
{
    while (!AtEnd() && IsBlank(Peek()))
        Advance();
}

bool XpmScanner::NextIsSeparator()
{
    if (!SkipComments() || !IsSeparator(Peek()))
        return false;
    Advance();
    return true;
}

size_t XpmScanner::ReadKey()
{
    size_t n = 0;
    while (n < static_cast<size_t>(charsPerPixel_) && !AtEnd() && Peek() != '"') {
        keyBuffer_[n++] = static_cast<char>(Peek());
        Advance();
    }
    lookup_.Assign(keyBuffer_, n);
    return n;
}

RasterFailure XpmScanner::ReadPixmap()
{
    // The value string: width, height, colours, characters per pixel.
    if (!SkipComments() || !SkipTo('"'))
        return RasterFailure::None;
    Advance();
    {
        // The number readers fail silently here, and leave no error state behind.
        ErrorReportingOff silent(r_);
        if (!r_.ReadInt(width_) || !r_.ReadInt(height_) || !r_.ReadInt(colorCount_) || !r_.ReadInt(charsPerPixel_))
            return RasterFailure::None;
    }
    SkipPastQuote();
    if (!NextIsSeparator())
        return RasterFailure::None;
    // A broken header makes no pixmap; the search goes on after it.
    if (width_ <= 0 || height_ <= 0 || colorCount_ < 0 || charsPerPixel_ < 0 ||
        charsPerPixel_ > LARGEST_CHARS_PER_PIXEL || !RasterByteCount(width_, height_, 3))
        return RasterFailure::None;
    // So does one far larger than the whole file could spell out.
    const uint64_t claimed = uint64_t{static_cast<uint32_t>(width_)} * static_cast<uint32_t>(height_);
    if (!RasterSizeFitsData(pixmapPixels_ + claimed, r_.length))
        return RasterFailure::None;
    pixmapPixels_ += claimed;

    char text[192];
    std::snprintf(text, sizeof text,
                  "\r\nFormat: XPM\r\n\r\nDrawing dimensions: %dx%d\r\nNumber of colors: %d\r\nCharacters per pixel: %d",
                  width_, height_, colorCount_, charsPerPixel_);
    r_.AppendInfo(text);

    table_.Clear();
    for (int i = 0; i < colorCount_; ++i) {
        if (!Progress())
            return RasterFailure::Stopped;
        if (!ReadColorLine() || (i + 1 < colorCount_ && !NextIsSeparator())) {
            table_.Clear();
            return RasterFailure::None;
        }
    }

    std::unique_ptr<RgbColor[]> pixels = AllocatePixels<RgbColor>(width_, height_);
    RasterImage* image = pixels ? r_.AppendImage() : nullptr;
    if (!image)
        return RasterFailure::NoMemory;
    image->pixels = std::move(pixels);
    image->width = width_;
    image->height = height_;
    ReadRows(*image);
    table_.Clear();
    return stopped_ ? RasterFailure::Stopped : RasterFailure::None;
}

bool XpmScanner::ReadColorLine()
{
    if (!SkipComments() || !SkipTo('"'))
        return false;
    Advance();
    const size_t keyLength = ReadKey();
    // Pairs of a key letter and a value; only "c" gives the colour.
    for (;;) {
        SkipBlanksInLine();
        if (AtEnd() || Peek() == '"')
            break;
        if (Peek() == 'c') {
            Advance();
            SkipBlanksInLine();
            table_.MakeEntry(lookup_, keyLength, ReadColorValue());
            break;
        }
        for (int word = 0; word < 2; ++word) {
            SkipBlanksInLine();
            while (!AtEnd() && !IsBlank(Peek()) && Peek() != '"')
                Advance();
        }
    }
    SkipPastQuote();
    return true;
}

RgbColor XpmScanner::ReadColorValue()
{
    if (!AtEnd() && Peek() == '#') {
        Advance();
        uint32_t value = 0;
        uint32_t digits[12] = {};
        int count = 0;
        for (int d; !AtEnd() && (d = HexDigit(Peek())) >= 0; Advance()) {
            value = value * 16u + static_cast<uint32_t>(d);
            if (count < 12)
                digits[count] = static_cast<uint32_t>(d);
            ++count;
        }
        if (count == 3 || count == 6 || count == 9 || count == 12) {
            // k digits a channel, scaled to 8 bits.
            const int k = count / 3;
            uint8_t channel[3] = {};
            for (int c = 0; c < 3; ++c) {
                uint32_t v = 0;
                for (int i = 0; i < k; ++i)
                    v = v * 16u + digits[c * k + i];
                channel[c] = static_cast<uint8_t>(k == 1 ? v << 4 : k == 2 ? v : k == 3 ? v >> 4 : v >> 8);
            }
            return {channel[0], channel[1], channel[2]};
        }
        return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    }
    char name[LARGEST_COLOR_NAME + 1] = {};
    int n = 0;
    while (!AtEnd() && !IsBlank(Peek()) && Peek() != '"') {
        if (n < LARGEST_COLOR_NAME)
            name[n++] = static_cast<char>(Peek());
        Advance();
    }
    for (const NamedColor& named : NAMED_COLORS)
        if (std::strcmp(name, named.name) == 0)
            return PaletteColor(named.key);
    return background_;
}

void XpmScanner::ReadRows(RasterImage& image)
{
    const size_t width = static_cast<size_t>(width_);
    // Without characters every pixel has the same, empty key.
    std::optional<RgbColor> constant;
    if (charsPerPixel_ == 0) {
        ReadKey();
        const XpmColorEntry* entry = table_.Find(lookup_, 0);
        constant = entry ? entry->color : background_;
    }
    for (int row = 0; row < height_; ++row) {
        if (!Progress())
            return;
        if (!SkipComments() || !SkipTo('"'))
            return;
        Advance();
        RgbColor* out = image.pixels.get() + static_cast<size_t>(row) * width;
        for (size_t x = 0; x < width; ++x) {
            if (constant) {
                out[x] = *constant;
                continue;
            }
            const size_t n = ReadKey();
            if (n < static_cast<size_t>(charsPerPixel_))
                break;  // the row ends early
            const XpmColorEntry* entry = table_.Find(lookup_, n);
            out[x] = entry ? entry->color : background_;
        }
        SkipPastQuote();
        if (row + 1 < height_ && !NextIsSeparator())
            return;
    }
}

constexpr RasterLoadSteps XPM_STEPS = {.percentFirst = true, .markup = true, .imageRequired = true};

}  // namespace

XpmReader::XpmReader() : RasterReader(FILE_TYPE_XPM, XPM_STEPS) {}

RasterFailure XpmReader::Decode(const std::string&)
{
    try {
        XpmScanner scanner(*this);
        return scanner.Run();
    } catch (const std::bad_alloc&) {
        return RasterFailure::NoMemory;
    }
}
