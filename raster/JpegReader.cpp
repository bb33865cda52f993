#include "raster/JpegReader.h"

#include "raster/JpegBridge.h"
#include "raster/RowReducer.h"
#include "shell/RasterSize.h"

#include <cstdio>

namespace {

// Arithmetic coding packs a blank page near a hundred thousand pixels a byte.
constexpr uint64_t ARITHMETIC_PIXELS_PER_BYTE = uint64_t{1} << 18;

// libjpeg reads the reader's parse buffer; nothing past its end is ever supplied.
struct JpegMemorySource {
    jpeg_source_mgr manager;  // first: cinfo->src points here
    const uint8_t* start;
    size_t length;
};

void JpegMemoryInit(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    source->manager.next_input_byte = source->start;
    source->manager.bytes_in_buffer = source->length;
}

// No more data: libjpeg suspends, and an incomplete file ends in its own error.
boolean JpegMemoryFill(j_decompress_ptr)
{
    return FALSE;
}

void JpegMemorySkip(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    jpeg_source_mgr& m = source->manager;
    if (count > 0) {
        const size_t n = static_cast<size_t>(count) < m.bytes_in_buffer ? static_cast<size_t>(count) : m.bytes_in_buffer;
        m.next_input_byte += n;
        m.bytes_in_buffer -= n;
    } else if (count < 0) {
        const size_t consumed = static_cast<size_t>(m.next_input_byte - source->start);
        const size_t back = static_cast<size_t>(-(count + 1)) + 1;
        const size_t n = back < consumed ? back : consumed;
        m.next_input_byte -= n;
        m.bytes_in_buffer += n;
    }
}

void JpegMemoryTerm(j_decompress_ptr) {}

// Everything one load holds; the libjpeg steps reach it through their data
// pointer, and it outlives any error jump.
struct JpegLoad {
    explicit JpegLoad(JpegReader& r) : reader(r) {}
    ~JpegLoad() { jpeg_destroy_decompress(&cinfo); }
    JpegLoad(const JpegLoad&) = delete;
    JpegLoad& operator=(const JpegLoad&) = delete;

    JpegReader& reader;
    JpegBridge bridge{};
    jpeg_decompress_struct cinfo{};
    RgbColor* pixels = nullptr;
    bool stopped = false;  // a stop request was honoured and reported
    bool multipleScans = false;
    // A reduction beyond libjpeg's scaling: the rows go through one row into the reducer.
    std::unique_ptr<RgbColor[]> row;
    RowReducer reducer;
};

void SetJpegMemorySource(JpegLoad& load)
{
    j_decompress_ptr cinfo = &load.cinfo;
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    source->manager.init_source = JpegMemoryInit;
    source->manager.fill_input_buffer = JpegMemoryFill;
    source->manager.skip_input_data = JpegMemorySkip;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = JpegMemoryTerm;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    source->start = load.reader.buffer.get();
    source->length = static_cast<size_t>(load.reader.length);
}

void ReadHeaderStep(void* data)
{
    auto* load = static_cast<JpegLoad*>(data);
    jpeg_create_decompress(&load->cinfo);
    SetJpegMemorySource(*load);
    jpeg_read_header(&load->cinfo, TRUE);
    load->multipleScans = jpeg_has_multiple_scans(&load->cinfo);
    // Grey files become RGB too.
    load->cinfo.out_color_space = JCS_RGB;
}

void StartStep(void* data)
{
    auto* load = static_cast<JpegLoad*>(data);
    jpeg_start_decompress(&load->cinfo);
}

// The progress report, with the parse buffer's cursor where libjpeg has
// read to; false when a stop request ends the load.
bool ReportLoadProgress(JpegLoad& load)
{
    JpegReader& r = load.reader;
    try {
        r.cursor = r.buffer.get() + (r.length - static_cast<int64_t>(load.cinfo.src->bytes_in_buffer));
        if (r.ReadProgressStopped())
            load.stopped = true;
    } catch (...) {
        load.stopped = true;
    }
    return !load.stopped;
}

void ScanlinesStep(void* data)
{
    auto* load = static_cast<JpegLoad*>(data);
    jpeg_decompress_struct& cinfo = load->cinfo;
    while (cinfo.output_scanline < cinfo.output_height) {
        if (!ReportLoadProgress(*load))
            return;
        RgbColor* target = load->row ? load->row.get()
                                     : load->pixels + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(target);
        if (jpeg_read_scanlines(&cinfo, &row, 1) == 0)
            break;
        if (load->row)
            load->reducer.AddRow(target);
    }
    jpeg_finish_decompress(&cinfo);
}

constexpr RasterLoadSteps JPEG_STEPS = {.percentFirst = true};

}  // namespace

JpegReader::JpegReader() : RasterReader(FILE_TYPE_JPEG, JPEG_STEPS) {}

unsigned JpegReader::ScaleEighthsFor(uint64_t width, uint64_t height, uint64_t maxSide)
{
    for (unsigned m = 7; m > 1; --m)
        if ((width * m + 7) / 8 <= maxSide && (height * m + 7) / 8 <= maxSide)
            return m;
    return 1;
}

RasterFailure JpegReader::Decode(const std::string&)
{
    JpegLoad load(*this);
    load.cinfo.err = JpegBridgeInit(load.bridge, this);
    if (!JpegBridgeRun(load.bridge, ReadHeaderStep, &load))
        return LibraryFailure(load.bridge.message);
    if (ExceedsBound(load.cinfo.image_width, load.cinfo.image_height)) {
        // libjpeg holds a file of several scans whole, as coefficients, at any output size.
        if (load.multipleScans)
            return RasterFailure::TooLarge;
        load.cinfo.scale_num = ScaleEighthsFor(load.cinfo.image_width, load.cinfo.image_height,
                                               static_cast<uint64_t>(maxSide));
        load.cinfo.scale_denom = 8;
    } else if (!RasterByteCount(load.cinfo.image_width, load.cinfo.image_height)) {
        // Refused before libjpeg sizes its buffers for it.
        return RasterFailure::NoMemory;
    }
    // Huffman-coded blocks hold a few hundred pixels a byte at most: a vast
    // image from a few bytes is refused the same way.
    if (!RasterSizeFitsData(uint64_t{load.cinfo.image_width} * load.cinfo.image_height, length,
                            load.cinfo.arith_code ? ARITHMETIC_PIXELS_PER_BYTE : RASTER_PIXELS_PER_DATA_BYTE))
        return RasterFailure::EndOfFile;
    if (!JpegBridgeRun(load.bridge, StartStep, &load))
        return LibraryFailure(load.bridge.message);

    const int width = static_cast<int>(load.cinfo.output_width);
    const int height = static_cast<int>(load.cinfo.output_height);
    AppendInfo("\r\nFormat: JPEG");
    char text[64];
    std::snprintf(text, sizeof text, "\r\nDimensions: %ux%u", load.cinfo.image_width, load.cinfo.image_height);
    AppendInfo(text);
    RasterImage* image = load.cinfo.output_components == 3 ? AppendImage() : nullptr;
    if (!image)
        return RasterFailure::NoMemory;
    if (ExceedsBound(width, height)) {
        // Still too large at an eighth: the rows are reduced further.
        load.row = AllocatePixelsForOverwrite<RgbColor>(width, 1);
        if (!load.row || !load.reducer.Start(*image, width, height, RowReducer::FactorFor(width, height, maxSide),
                                             false))
            return RasterFailure::NoMemory;
    } else {
        // Unscaled, the output has the size checked above; scaled, it is
        // smaller. libjpeg delivers every row, or the load fails: nothing is
        // zero-filled first.
        image->pixels = AllocatePixelsForOverwrite<RgbColor>(width, height);
        if (!image->pixels)
            return RasterFailure::NoMemory;
        image->width = width;
        image->height = height;
        load.pixels = image->pixels.get();
    }
    if (!JpegBridgeRun(load.bridge, ScanlinesStep, &load))
        return LibraryFailure(load.bridge.message);
    return load.stopped ? RasterFailure::Stopped : RasterFailure::None;
}
