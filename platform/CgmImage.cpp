/*
 * Builds a CGM picture as a growing byte vector: creation writes the metafile and picture headers,
 * and each accepted attribute or drawing call appends its encoded elements behind them. Parameters
 * encodes the operands, AppendElement frames them, and the public functions check every argument
 * before appending, so a refused call leaves the bytes as they were. Attributes act on the shapes
 * appended after them, so the order of calls is the order in the file. The two closing elements
 * are not kept in the image; WriteCgmImage adds them on output, so a picture can be written, drawn
 * on further and written again.
 */
#include "platform/CgmImage.h"

#include "platform/ProgramName.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view PICTURE_NAME = "picture 1";
constexpr int MAX_COLORS = 256;
// Beyond this 16-bit VDC would wrap (about 82 cm of plotter units).
constexpr int SHORT_VDC_LIMIT = 32767;
// The whole part of a 16.16 fixed-point real.
constexpr int MAX_REAL_WHOLE = 32767;
// A header's length field holds up to 30; 31 announces the long form.
constexpr int SHORT_FORM_LIMIT = 30;
constexpr int LONG_FORM_FLAG = 31;

// Element classes and ids of the binary encoding.
enum ElementClass : int { DELIMITER = 0, METAFILE_DESCRIPTOR = 1, PICTURE_DESCRIPTOR = 2, CONTROL = 3,
                          PRIMITIVE = 4, ATTRIBUTE = 5 };

struct ElementCode {
    int elementClass;
    int id;
};

constexpr ElementCode BEGIN_METAFILE{DELIMITER, 1};
constexpr ElementCode END_METAFILE{DELIMITER, 2};
constexpr ElementCode BEGIN_PICTURE{DELIMITER, 3};
constexpr ElementCode BEGIN_PICTURE_BODY{DELIMITER, 4};
constexpr ElementCode END_PICTURE{DELIMITER, 5};
constexpr ElementCode METAFILE_VERSION{METAFILE_DESCRIPTOR, 1};
constexpr ElementCode VDC_TYPE{METAFILE_DESCRIPTOR, 3};
constexpr ElementCode COLOUR_PRECISION{METAFILE_DESCRIPTOR, 7};
constexpr ElementCode COLOUR_INDEX_PRECISION{METAFILE_DESCRIPTOR, 8};
constexpr ElementCode MAXIMUM_COLOUR_INDEX{METAFILE_DESCRIPTOR, 9};
constexpr ElementCode METAFILE_ELEMENT_LIST{METAFILE_DESCRIPTOR, 11};
constexpr ElementCode METAFILE_DEFAULTS_REPLACEMENT{METAFILE_DESCRIPTOR, 12};
constexpr ElementCode COLOUR_SELECTION_MODE{PICTURE_DESCRIPTOR, 2};
constexpr ElementCode LINE_WIDTH_MODE{PICTURE_DESCRIPTOR, 3};
constexpr ElementCode MARKER_SIZE_MODE{PICTURE_DESCRIPTOR, 4};
constexpr ElementCode EDGE_WIDTH_MODE{PICTURE_DESCRIPTOR, 5};
constexpr ElementCode VDC_EXTENT{PICTURE_DESCRIPTOR, 6};
constexpr ElementCode BACKGROUND_COLOUR{PICTURE_DESCRIPTOR, 7};
constexpr ElementCode VDC_INTEGER_PRECISION{CONTROL, 1};
constexpr ElementCode POLYLINE{PRIMITIVE, 1};
constexpr ElementCode POLYMARKER{PRIMITIVE, 3};
constexpr ElementCode RECTANGLE{PRIMITIVE, 11};
constexpr ElementCode LINE_TYPE{ATTRIBUTE, 2};
constexpr ElementCode LINE_WIDTH{ATTRIBUTE, 3};
constexpr ElementCode LINE_COLOUR{ATTRIBUTE, 4};
constexpr ElementCode MARKER_TYPE{ATTRIBUTE, 6};
constexpr ElementCode MARKER_SIZE{ATTRIBUTE, 7};
constexpr ElementCode MARKER_COLOUR{ATTRIBUTE, 8};
constexpr ElementCode INTERIOR_STYLE{ATTRIBUTE, 22};
constexpr ElementCode FILL_COLOUR{ATTRIBUTE, 23};
constexpr ElementCode HATCH_INDEX{ATTRIBUTE, 24};
constexpr ElementCode EDGE_TYPE{ATTRIBUTE, 27};
constexpr ElementCode EDGE_WIDTH{ATTRIBUTE, 28};
constexpr ElementCode EDGE_COLOUR{ATTRIBUTE, 29};
constexpr ElementCode EDGE_VISIBILITY{ATTRIBUTE, 30};
constexpr ElementCode COLOUR_TABLE{ATTRIBUTE, 34};

// The parameters of one element, in the metafile's precisions: integers,
// indices and enumerations in 16 bits, VDC in 16 or 32, reals fixed 16.16.
class Parameters {
public:
    // The width chosen here has to match the VDC precision in force in the metafile; the default
    // suits elements without coordinates and 16-bit pictures.
    explicit Parameters(bool wideVdc = false) : wideVdc_(wideVdc) {}

    Parameters& Octet(int v)
    {
        bytes_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // High octet first. The conversion to unsigned keeps the two's complement pattern, so -1 is
    // written as FF FF; a value beyond 16 bits would lose its upper part, which is why callers
    // check ranges first.
    Parameters& Word(int v)
    {
        const auto u = static_cast<uint16_t>(v);
        return Octet(u >> 8).Octet(u & 0xFF);
    }
    Parameters& Vdc(int v)
    {
        if (!wideVdc_)
            return Word(v);
        // The high word goes first: 40000 is 0x00009C40 and becomes the words 0x0000 and 0x9C40.
        // Written as the single word 0x9C40 it would read back as -25536.
        const auto u = static_cast<uint32_t>(v);
        return Word(static_cast<int>(u >> 16)).Word(static_cast<int>(u & 0xFFFF));
    }
    Parameters& Point(int x, int y) { return Vdc(x).Vdc(y); }
    // A whole number as a 16.16 fixed-point real.
    Parameters& Real(int whole) { return Word(whole).Word(0); }
    Parameters& Rgb(int red, int green, int blue) { return Octet(red).Octet(green).Octet(blue); }
    // A short string: its length octet, then its characters.
    Parameters& Text(std::string_view text)
    {
        // The count is a single octet and 255 announces a long string in CGM, so the text must
        // stay below 255 octets.
        Octet(static_cast<int>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // A whole element, as METAFILE DEFAULTS REPLACEMENT embeds it.
    Parameters& Embedded(const std::vector<uint8_t>& element)
    {
        // The element comes with its own header and padding, which count as parameter octets of
        // the element around it.
        bytes_.insert(bytes_.end(), element.begin(), element.end());
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    bool wideVdc_;
    std::vector<uint8_t> bytes_;
};

void PutWord(std::vector<uint8_t>& out, int word)
{
    out.push_back(static_cast<uint8_t>(word >> 8));
    out.push_back(static_cast<uint8_t>(word & 0xFF));
}

// Header word (class, id, length), the long form's length word above 30
// octets, the parameters, and a pad octet after an odd length. No element
// of this library comes near the long form's 32767 octets, so it never
// partitions.
void AppendElement(std::vector<uint8_t>& out, ElementCode code, const Parameters& parameters = Parameters())
{
    const std::vector<uint8_t>& bytes = parameters.Bytes();
    const int length = static_cast<int>(bytes.size());
    // The class takes the top four bits, the id the next seven and the length the low five. A
    // 16-bit RECTANGLE is class 4, id 11, length 8: 0x4000 + 0x0160 + 8 = 0x4168.
    const int head = (code.elementClass << 12) | (code.id << 5);
    if (length > SHORT_FORM_LIMIT) {
        PutWord(out, head | LONG_FORM_FLAG);
        PutWord(out, length);
    } else {
        PutWord(out, head | length);
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    // The pad keeps the next header on an even offset and is not counted in the length: a colour
    // table entry of one index word and three components says 5 but takes 6 octets after its
    // header.
    if (length % 2 != 0)
        out.push_back(0);
}

// One element in a buffer of its own, so that it can be embedded in another element's parameters.
std::vector<uint8_t> Element(ElementCode code, const Parameters& parameters)
{
    std::vector<uint8_t> out;
    AppendElement(out, code, parameters);
    return out;
}

bool InRange(int v, int low, int high)
{
    return v >= low && v <= high;
}

}  // namespace

struct CgmImage {
    int width = 0;
    int height = 0;
    bool wideVdc = false;
    // A colour's position here is the index callers hold. Entries are only appended, so an index
    // stays valid for the life of the image.
    std::vector<std::array<int, 3>> colors;
    // The metafile from BEGIN METAFILE up to the last call's elements.
    std::vector<uint8_t> bytes;

    // Coordinates have to be built from these parameters and not from a plain Parameters(), or a
    // wide picture would get 16-bit points where readers expect 32.
    Parameters Params() const { return Parameters(wideVdc); }
    void Append(ElementCode code, const Parameters& parameters = Parameters())
    {
        AppendElement(bytes, code, parameters);
    }
    bool HasColor(int c) const { return c >= 0 && c < static_cast<int>(colors.size()); }
    bool Inside(int x, int y) const { return InRange(x, 0, width - 1) && InRange(y, 0, height - 1); }
    // Entry 0 is CGM's background colour, so library index i is written as i + 1.
    static int Index(int c) { return c + 1; }
};

CgmImage* CreateCgmImage(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    auto* image = new CgmImage;
    image->width = width;
    image->height = height;
    // The extent below writes width and height themselves, not the last pixel, so the size must
    // fit: 32767 stays at 16 bits, 32768 switches the whole picture to 32.
    image->wideVdc = width > SHORT_VDC_LIMIT || height > SHORT_VDC_LIMIT;

    image->Append(BEGIN_METAFILE, Parameters().Text(PROGRAM_VERSION_TEXT));
    image->Append(METAFILE_VERSION, Parameters().Word(1));
    image->Append(VDC_TYPE, Parameters().Word(0));  // integer
    image->Append(COLOUR_PRECISION, Parameters().Word(8));
    // 8-bit indices are read as signed by some readers.
    image->Append(COLOUR_INDEX_PRECISION, Parameters().Word(16));
    // The highest index written is 256, not 255, because library index 255 goes out as 256; that
    // also would not fit in 8 bits.
    image->Append(MAXIMUM_COLOUR_INDEX, Parameters().Word(MAX_COLORS));
    // One list entry, made of the pair -1 and 1.
    image->Append(METAFILE_ELEMENT_LIST, Parameters().Word(1).Word(-1).Word(1));  // the drawing set
    // The extent is a picture descriptor and comes before the body, so the wider precision has to
    // be in force by then; as a metafile default it already is.
    if (image->wideVdc)
        image->Append(METAFILE_DEFAULTS_REPLACEMENT,
                      Parameters().Embedded(Element(VDC_INTEGER_PRECISION, Parameters().Word(32))));
    image->Append(BEGIN_PICTURE, Parameters().Text(PICTURE_NAME));
    image->Append(COLOUR_SELECTION_MODE, Parameters().Word(0));  // indexed
    for (ElementCode mode : {LINE_WIDTH_MODE, MARKER_SIZE_MODE,
                             EDGE_WIDTH_MODE})
        image->Append(mode, Parameters().Word(1));  // scaled
    image->Append(VDC_EXTENT, image->Params().Point(0, 0).Point(width, height));
    image->Append(BACKGROUND_COLOUR, Parameters().Rgb(255, 255, 255));
    // The body stays open from here on, so later calls can append attributes and shapes directly.
    image->Append(BEGIN_PICTURE_BODY);
    return image;
}

void DestroyCgmImage(CgmImage* image)
{
    delete image;
}

// Equal colours are not merged: asking twice for the same components uses two entries. A caller
// that wants to share one asks FindCgmColor first.
int AllocateCgmColor(CgmImage* image, int red, int green, int blue)
{
    if (!image || image->colors.size() >= MAX_COLORS || !InRange(red, 0, 255) || !InRange(green, 0, 255) ||
        !InRange(blue, 0, 255))
        return -1;
    const int c = static_cast<int>(image->colors.size());
    image->colors.push_back({red, green, blue});
    // The first colour has library index 0 and is written as table entry 1, leaving the background
    // entry alone.
    image->Append(COLOUR_TABLE, Parameters().Word(CgmImage::Index(c)).Rgb(red, green, blue));
    return c;
}

int FindCgmColor(const CgmImage* image, int red, int green, int blue)
{
    if (!image)
        return -1;
    // Components outside 0 to 255 need no check, as no stored entry can equal them.
    const std::array<int, 3> wanted = {red, green, blue};
    for (size_t i = 0; i < image->colors.size(); ++i)
        if (image->colors[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

int SetCgmFillAttributes(CgmImage* image, int style, int color, int hatch)
{
    const bool knownStyle = style == 0 || style == 1 || style == 3 || style == 4;
    // The hatch is checked and written whatever the style, so a caller filling without a hatch
    // still has to pass 1 to 6.
    if (!image || !knownStyle || !image->HasColor(color) || !InRange(hatch, 1, 6))
        return 0;
    image->Append(INTERIOR_STYLE, Parameters().Word(style));
    image->Append(FILL_COLOUR, Parameters().Word(CgmImage::Index(color)));
    image->Append(HATCH_INDEX, Parameters().Word(hatch));
    return 1;
}

int SetCgmEdgeAttributes(CgmImage* image, int type, int width, int color, int visible)
{
    // The width is a scale factor, as the picture's edge width mode says. Its whole part is a
    // signed 16-bit word, hence the upper bound.
    if (!image || !InRange(type, 1, 5) || !InRange(width, 0, MAX_REAL_WHOLE) || !image->HasColor(color))
        return 0;
    image->Append(EDGE_TYPE, Parameters().Word(type));
    image->Append(EDGE_WIDTH, Parameters().Real(width));
    image->Append(EDGE_COLOUR, Parameters().Word(CgmImage::Index(color)));
    image->Append(EDGE_VISIBILITY, Parameters().Word(visible != 0 ? 1 : 0));
    return 1;
}

int SetCgmMarkerAttributes(CgmImage* image, int type, int size, int color)
{
    if (!image || !InRange(type, 1, 5) || !InRange(size, 0, MAX_REAL_WHOLE) || !image->HasColor(color))
        return 0;
    image->Append(MARKER_TYPE, Parameters().Word(type));
    image->Append(MARKER_SIZE, Parameters().Real(size));
    image->Append(MARKER_COLOUR, Parameters().Word(CgmImage::Index(color)));
    return 1;
}

int SetCgmLineAttributes(CgmImage* image, int type, int width, int color)
{
    if (!image || !InRange(type, 1, 5) || !InRange(width, 0, MAX_REAL_WHOLE) || !image->HasColor(color))
        return 0;
    image->Append(LINE_TYPE, Parameters().Word(type));
    image->Append(LINE_WIDTH, Parameters().Real(width));
    image->Append(LINE_COLOUR, Parameters().Word(CgmImage::Index(color)));
    return 1;
}

int DrawCgmRectangle(CgmImage* image, int x1, int y1, int x2, int y2)
{
    // Both corners must be inside, with width - 1 and height - 1 as the last valid coordinates.
    // They are written as given, in either order.
    if (!image || !image->Inside(x1, y1) || !image->Inside(x2, y2))
        return 0;
    image->Append(RECTANGLE, image->Params().Point(x1, y1).Point(x2, y2));
    return 1;
}

int DrawCgmMarker(CgmImage* image, int x, int y)
{
    if (!image || !image->Inside(x, y))
        return 0;
    // A polymarker with a single point; its look comes from the marker attributes last appended.
    image->Append(POLYMARKER, image->Params().Point(x, y));
    return 1;
}

int DrawCgmLine(CgmImage* image, int x1, int y1, int x2, int y2)
{
    if (!image || !image->Inside(x1, y1) || !image->Inside(x2, y2))
        return 0;
    image->Append(POLYLINE, image->Params().Point(x1, y1).Point(x2, y2));
    return 1;
}

int WriteCgmImage(const CgmImage* image, FILE* file)
{
    if (!image || !file)
        return 0;
    // The closing elements go into a separate buffer, which lets the image be const and remain
    // open for more drawing.
    std::vector<uint8_t> tail;
    AppendElement(tail, END_PICTURE);
    AppendElement(tail, END_METAFILE);
    // A short write of the body skips the tail, and a short write of either makes the call fail;
    // part of the metafile may then be in the file.
    const bool written = std::fwrite(image->bytes.data(), 1, image->bytes.size(), file) == image->bytes.size() &&
                         std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
    // Flushed, so a failing device is known here and not only at the close.
    return written && std::fflush(file) == 0 && std::ferror(file) == 0 ? 1 : 0;
}
