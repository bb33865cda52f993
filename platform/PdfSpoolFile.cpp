/*
 * Writes a PDF front to back, counting the bytes itself so that object positions are known without
 * seeking. The constructor writes the header and catalog, each AddPage appends four objects, and
 * Finish writes the page tree, which needs the number of every page, and then the cross-reference
 * table. offset_ must match the position in the file, so all output goes through Write. A failed
 * write is remembered: later writes do nothing, and AddPage and Finish return false.
 */
#include "platform/PdfSpoolFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace {

constexpr int CATALOG_OBJECT = 1;
constexpr int PAGES_OBJECT = 2;

// 1/100 mm to points, as PDF numbers.
std::string Points(int hundredthsOfMm)
{
    char text[32];
    // 2540 hundredths of a millimetre make an inch of 72 points: an A4 width of 21000 gives
    // 595.276.
    std::snprintf(text, sizeof text, "%.3f", hundredthsOfMm / 2540.0 * 72.0);
    return text;
}

std::string Reference(int object)
{
    return std::to_string(object) + " 0 R";
}

struct DeflateEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};

}  // namespace

PdfSpoolFile::PdfSpoolFile(std::FILE* file) : file_(file)
{
    // The binary comment tells transfer programs the file is not text.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // These two calls must come first, since their numbers have to be CATALOG_OBJECT and
    // PAGES_OBJECT, 1 and 2.
    objects_.NewObject();  // the catalog
    objects_.NewObject();  // the page tree, written last
    BeginObject(CATALOG_OBJECT);
    Write("<< /Type /Catalog /Pages " + Reference(PAGES_OBJECT) + " >>\nendobj\n");
}

PdfSpoolFile::~PdfSpoolFile() = default;

void PdfSpoolFile::BeginObject(int number)
{
    Write(objects_.Begin(number, offset_));
}

void PdfSpoolFile::Write(const void* bytes, std::size_t count)
{
    // After one failed write the position is no longer known, so nothing more is written and the
    // first error text stays.
    if (!file_ || writeFailed_)
        return;
    if (std::fwrite(bytes, 1, count, file_.Get()) != count) {
        writeFailed_ = true;
        error_ = std::string("Can't write the spool file: ") + std::strerror(errno);
    }
    offset_ += count;
}

void PdfSpoolFile::Write(const std::string& text)
{
    Write(text.data(), text.size());
}

bool PdfSpoolFile::Failed(const std::string& what)
{
    // The earliest reason is kept, so a write error is not hidden by a vaguer one that follows
    // from it.
    if (error_.empty())
        error_ = what;
    return false;
}

bool PdfSpoolFile::WriteImageStream(const DrawingSurface& page)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return Failed("Can't compress the page");
    // Ends the deflate state on every return below; the stream itself lives on the stack and is
    // not freed.
    std::unique_ptr<z_stream, DeflateEnd> end(&stream);
    unsigned char out[65536];
    const std::size_t rowBytes = static_cast<std::size_t>(page.Width()) * 3;
    // One pass more than there are rows: the last, with no input, uses Z_FINISH to flush what
    // deflate still holds. Rows go in one at a time, so only their pixels are compressed, not any
    // padding between them.
    for (int y = 0; y <= page.Height(); ++y) {
        const bool last = y == page.Height();
        stream.next_in = last ? nullptr : const_cast<Bytef*>(page.Row(y));
        stream.avail_in = last ? 0 : static_cast<uInt>(rowBytes);
        int status = Z_OK;
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                return Failed("Can't compress the page");
            // A full buffer means deflate may have more to give, so it is called again; the last
            // pass also repeats until Z_STREAM_END. Finding nothing more gives Z_BUF_ERROR, which
            // is harmless here and ends the loop for a row.
            Write(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    return !writeFailed_;
}

bool PdfSpoolFile::AddPage(const DrawingSurface& page, const PrinterMedia& media)
{
    if (!file_)
        return Failed("The spool file is closed");
    if (page.Width() <= 0 || page.Height() <= 0)
        return Failed("The page is empty");
    const int pageObject = objects_.NewObject();
    const int contentObject = objects_.NewObject();
    const int imageObject = objects_.NewObject();
    // The compressed length is known only after the image has been written, so the image's
    // dictionary refers to this object, which follows it.
    const int lengthObject = objects_.NewObject();

    BeginObject(pageObject);
    Write("<< /Type /Page /Parent " + Reference(PAGES_OBJECT) + " /MediaBox [0 0 " + Points(media.width) + " " +
          Points(media.length) + "] /Resources << /XObject << /Im0 " + Reference(imageObject) +
          " >> >> /Contents " + Reference(contentObject) + " >>\nendobj\n");

    // The image fills the printable area; PDF counts y from the bottom.
    const std::string content = "q " + Points(media.width - media.left - media.right) + " 0 0 " +
                                Points(media.length - media.top - media.bottom) + " " + Points(media.left) +
                                " " + Points(media.bottom) + " cm /Im0 Do Q\n";
    BeginObject(contentObject);
    Write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n");

    BeginObject(imageObject);
    Write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.Width()) + " /Height " +
          std::to_string(page.Height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode" +
          " /Length " + Reference(lengthObject) + " >>\nstream\n");
    const uint64_t start = offset_;
    if (!WriteImageStream(page))
        return false;
    // Taken before the line feed ahead of "endstream", which is not part of the data.
    const uint64_t length = offset_ - start;
    Write("\nendstream\nendobj\n");
    BeginObject(lengthObject);
    Write(std::to_string(length) + "\nendobj\n");
    if (writeFailed_)
        return false;
    // Only a page written whole is listed in the page tree, in the order of the calls.
    pageObjects_.push_back(pageObject);
    return true;
}

bool PdfSpoolFile::Finish()
{
    if (!file_)
        return Failed("The spool file is closed");
    BeginObject(PAGES_OBJECT);
    std::string kids;
    for (int page : pageObjects_)
        kids += (kids.empty() ? "" : " ") + Reference(page);
    Write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageObjects_.size()) +
          " >>\nendobj\n");
    // Taken before the table is written, as startxref must give the offset of its "xref" line.
    const uint64_t xref = offset_;
    Write(objects_.CrossReference(" \n"));
    Write("trailer\n<< /Size " + std::to_string(objects_.Size()) + " /Root " + Reference(CATALOG_OBJECT) + " >>\n" +
          PdfObjectTable::StartXref(xref) + "\n");
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here; an
    // earlier write error keeps its own text.
    if (!file_.Close() && !writeFailed_) {
        writeFailed_ = true;
        error_ = std::string("Can't write the spool file: ") + std::strerror(errno);
    }
    return !writeFailed_;
}
