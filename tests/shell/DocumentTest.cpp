// Documents in the host window: the factory, the base classes, the text and
// hex-dump documents, their print dialogs and the command line's print road.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PlotDocument.h"
#include "raster/RasterDocument.h"
#include "shell/DocumentFactory.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/HexDocument.h"
#include "shell/HostWindow.h"
#include "shell/ModalDialog.h"
#include "shell/PrintDocument.h"
#include "app/ProgramDocuments.h"
#include "shell/TextDocument.h"
#include "shell/TextView.h"
#include "view3d/ModelDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Google Test builds a new fixture object for each test, so each one works in its own sandbox and
// file names may repeat between tests.
class DocumentTest : public harness::CommandLineModeTest {
protected:
    // Writes a file by way of the shell's printf and returns its full path. Escapes are therefore
    // doubled in the C++ source: "\\n" reaches printf as \n, and "\\351" as an octal byte. The
    // bytes stand in single quotes as a printf format, so they must contain no single quote and no
    // bare percent sign. The check is an EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    std::string Fixture(const std::string& name, const std::string& printfBytes)
    {
        EXPECT_EQ(sandbox.Shell("printf '" + printfBytes + "' > '" + name + "'"), 0);
        return sandbox.Path(name).string();
    }

    harness::Sandbox sandbox;
};

// A recording printer context, deleted with the object.
struct Printer {
    // The text height decides how many lines fit on a page: 10 in an area 600 high gives 60. Tests
    // pass 0 or 1 to reach the limits.
    Printer(int textHeight = 10) : dc(CreateRecordingDC(100, 100)) { SetDeviceTextHeight(dc, textHeight); }
    ~Printer() { DeleteDC(dc); }
    // Gives the strings alone, in the order they were recorded; tests that need a rectangle or
    // format read dc->texts directly. The list grows over several PrintPage calls and is not
    // cleared between them.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const DrawnText& t : dc->texts)
            texts.push_back(t.text);
        return texts;
    }
    HDC dc;
};

// The least document: every operation the base's.
class PlainDocument : public DocumentWindow {
public:
    PlainDocument() : DocumentWindow(nullptr, 0) {}
    // These overrides do nothing, so the calls BaseDefaults makes to PageCount, PrintSetup,
    // InfoText and Event run the code of the base class.
    void CreateView() override {}
    void SpareHook() override {}
    bool AcceptsType(FileType) const override { return false; }
    void Open(const std::string&, FileType) override {}
};

TEST_F(DocumentTest, FactoryMakesTheDocumentClassOfEveryType)
{
    // Type by type, 1 to 40.
    const char* classes =
        "HHHHHTHHHTHTHTPHRHRRRRHRRHMMMMMMMMMTMTMH";
    // The string is indexed by type minus 1, so a letter too few or too many would shift the table
    // or read past its end. Type 15, for example, is letter 14 counted from 0, a P.
    ASSERT_EQ(std::string(classes).size(), 40u);
    for (FileType type = 1; type <= 40; ++type) {
        std::unique_ptr<DocumentWindow> document = CreateDocument(ProgramDocumentMakers(), type, nullptr);
        const char expected = classes[type - 1];
        // The first cast that succeeds supplies the letter. '?' does not occur in the table, so a
        // document of another class fails the comparison.
        const char made = dynamic_cast<TextDocument*>(document.get())     ? 'T'
                          : dynamic_cast<HexDocument*>(document.get())    ? 'H'
                          : dynamic_cast<RasterDocument*>(document.get()) ? 'R'
                          : dynamic_cast<PlotDocument*>(document.get())   ? 'P'
                          : dynamic_cast<ModelDocument*>(document.get())  ? 'M'
                                                                          : '?';
        EXPECT_EQ(made, expected) << "type " << type;
        EXPECT_EQ(document->replaceFlag, 0);
        EXPECT_EQ(document->Region(), ZafRegionOf(0, 0, 640, 480));
        // GraphicDocument must be a base of the raster, plot and model documents and of neither
        // the text nor the hex document.
        EXPECT_EQ(dynamic_cast<GraphicDocument*>(document.get()) != nullptr, expected == 'R' || expected == 'P' || expected == 'M');
    }
}

TEST_F(DocumentTest, BaseDefaults)
{
    PlainDocument document;
    const PrintOptions& o = document.printOptions;
    EXPECT_EQ(o.ok, 0);
    EXPECT_EQ(o.visibleOnly, 0);
    EXPECT_EQ(o.fitToPage, 1);
    EXPECT_EQ(o.printToFile, 0);
    EXPECT_EQ(o.dpiX, -1);
    EXPECT_EQ(o.dpiY, -1);
    EXPECT_EQ(o.zoom, 1.0);
    EXPECT_EQ(o.firstPage, 0);
    // The largest 32-bit int, so the default range from page 0 leaves out no page number.
    EXPECT_EQ(o.lastPage, 2147483647);
    EXPECT_EQ(o.parity, PRINT_ALL_PAGES);
    EXPECT_EQ(document.lensWindow, nullptr);
    Printer printer;
    // The base offers nothing to print but does not refuse: PrintSetup returns true with 0 pages,
    // whereas the text and hex documents return false from it.
    EXPECT_EQ(document.PageCount(printer.dc, PrintArea{0, 0, 99, 99}, 1.0), 0);
    EXPECT_TRUE(document.PrintSetup());
    EXPECT_EQ(document.InfoText(), "");
    // An event with no handler comes back as its own type code.
    EXPECT_EQ(document.Event(ZafLogicalEvent(ZAF_L_BEGIN_SELECT, 0, 0)), ZAF_L_BEGIN_SELECT);

    // Built without an owner and with no file opened, so its view and reader must still be null.
    RasterDocument raster(nullptr);
    EXPECT_EQ(raster.firstText.Count(), 10);
    EXPECT_EQ(raster.secondText[0], '\0');
    EXPECT_EQ(raster.view, nullptr);
    EXPECT_EQ(raster.reader, nullptr);
    EXPECT_EQ(raster.CreateLensWindow(), nullptr);
    EXPECT_FALSE(raster.SetFocus());  // no view to take it
    // Declared without an initializer, so the 0 has to come from PrintArea itself.
    PrintArea area;
    EXPECT_EQ(area.spare, 0);
}

TEST_F(DocumentTest, HostKeepsOrReplacesTextDocuments)
{
    const std::string a = Fixture("a.txt", "one\\ntwo\\n");
    const std::string b = Fixture("b.txt", "three\\n");
    const std::string page = Fixture("p.html", "<html>\\n");
    HostWindow host;
    host.CreateInitialDocument();
    ASSERT_EQ(host.Children().size(), 1u);
    // Children owns the document; host.document is a plain pointer to the same object and has to
    // follow each replacement.
    EXPECT_EQ(host.Children()[0].get(), host.document);
    EXPECT_NE(dynamic_cast<HexDocument*>(host.document), nullptr);

    // Capturing lasts until the failed open near the end, whose message is compared with the whole
    // output. The successful opens in between must therefore print nothing.
    testing::internal::CaptureStdout();
    // FILE_TYPE_NONE leaves it to the host to detect the type from the file. The initial hex
    // document does not take plain text, so it is replaced.
    host.OpenDocument(a, FILE_TYPE_NONE);
    auto* text = dynamic_cast<TextDocument*>(host.document);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(host.Children().size(), 1u);  // the hex dump is gone
    EXPECT_EQ(text->owner, &host);
    EXPECT_EQ(host.Title(), a);
    ASSERT_NE(text->view, nullptr);
    EXPECT_EQ(text->view->Parent(), text);
    EXPECT_EQ(ZafWindowManager::Focus(), text->view->field);  // activation reached the view
    EXPECT_EQ(text->lineCount, 2);

    text->printOptions.zoom = 3.0;  // marks this document; a new one starts at 1
    host.OpenDocument(b, FILE_TYPE_TEXT);
    EXPECT_EQ(host.document, text);  // a second text file keeps the document
    EXPECT_EQ(text->lineCount, 1);
    EXPECT_EQ(text->printOptions.zoom, 3.0);
    // HTML is also shown by a TextDocument, but the present one refuses the type, so the host
    // makes another. From here on the checks go through host.document and no longer through text,
    // which pointed to the replaced document.
    host.OpenDocument(page, FILE_TYPE_NONE);
    ASSERT_NE(dynamic_cast<TextDocument*>(host.document), nullptr);
    EXPECT_EQ(host.document->printOptions.zoom, 1.0);  // the text document takes plain text only
    EXPECT_EQ(host.fileType, FILE_TYPE_HTML);
    host.OpenDocument(Fixture("m.igs", "x"), FILE_TYPE_IGES);
    EXPECT_NE(dynamic_cast<TextDocument*>(host.document), nullptr);  // IGES is text, not a model

    // Detection has to fail before anything is replaced: both the document and the recorded type
    // stay those of the IGES file.
    DocumentWindow* before = host.document;
    host.OpenDocument(sandbox.Path("missing").string(), FILE_TYPE_NONE);  // detection fails
    EXPECT_EQ(host.document, before);
    EXPECT_EQ(host.fileType, FILE_TYPE_IGES);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + sandbox.Path("missing").string() + "\n");
    EXPECT_TRUE(host.AutomaticUpdate());
}

// A document that opens a second file from inside its own load.
class ReentrantDocument : public HexDocument {
public:
    explicit ReentrantDocument(HostWindow* host) : HexDocument(host), host_(host) {}
    void Open(const std::string& path, FileType type) override
    {
        // Counted before the inner call, so the count is right even while the load is still under
        // way.
        ++opens;
        // A bitmap needs another document class, so if the host let this through it would replace
        // the very document whose Open is running.
        host_->OpenDocument(path + ".other", FILE_TYPE_BMP);
        HexDocument::Open(path, type);
    }
    int opens = 0;

private:
    HostWindow* host_;
};

TEST_F(DocumentTest, HostRefusesAnOpenDuringAnOpen)
{
    const std::string blob = Fixture("blob.bin", "\\001\\002");
    HostWindow host;
    auto document = std::make_unique<ReentrantDocument>(&host);
    // Taken before the pointer is moved into the host, which owns the document afterwards; the
    // checks still need its derived type.
    ReentrantDocument* reentrant = document.get();
    host.document = host.Add(std::move(document));
    host.OpenDocument(blob, FILE_TYPE_BINARY);
    EXPECT_EQ(reentrant->opens, 1);
    EXPECT_EQ(host.document, reentrant);  // the inner open replaced nothing
    EXPECT_EQ(host.fileType, FILE_TYPE_BINARY);
    // The flag that turns the inner open away must be cleared once the outer one ends, or the host
    // would refuse later files.
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(reentrant->fileSize, 2);
}

// Logs its destruction.
template <class Base>
class Logged : public Base {
public:
    // The log and the name are taken off the front and the remaining arguments go to Base
    // unchanged, so one template serves both documents and plain windows.
    template <class... Args>
    Logged(std::vector<std::string>& log, const char* name, Args&&... args)
        : Base(std::forward<Args>(args)...), log_(log), name_(name)
    {
    }
    // Runs before the destructor of Base, while the window is still whole. A window the manager
    // still holds is logged with " shown" added, so "lens shown" in place of "lens" would reveal a
    // wrong order.
    ~Logged() override
    {
        log_.push_back(name_ + (ZafWindowManager::Contains(static_cast<ZafWindow*>(this)) ? " shown" : ""));
    }

private:
    // A reference, so the vector must outlive the logged objects.
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(DocumentTest, HostReleasesLensWindowsBeforeTheDocument)
{
    // Declared outside the inner block because the entries are written when the host is destroyed
    // at the end of it.
    std::vector<std::string> log;
    {
        HostWindow host;
        // Set by hand here; the host's destructor has to clear it, as the last check shows.
        HostWindow::instance = &host;
        host.document = host.Add(std::make_unique<Logged<HexDocument>>(log, "document", &host));
        host.lensWindow = std::make_unique<Logged<ZafWindow>>(log, "lens", 10, 10, 300, 300);
        host.secondLensWindow = std::make_unique<Logged<ZafWindow>>(log, "second lens", 10, 10, 300, 300);
        // The manager gets raw pointers while the host keeps ownership, so the host must take the
        // lenses out of the manager before it deletes them.
        ZafWindowManager::Add(host.lensWindow.get());
        ZafWindowManager::Add(host.secondLensWindow.get());
    }
    // The window manager let go of each lens before it was deleted.
    EXPECT_EQ(log, (std::vector<std::string>{"lens", "second lens", "document"}));
    EXPECT_EQ(HostWindow::instance, nullptr);
}

TEST_F(DocumentTest, TextDocumentLoadsTheWholeFile)
{
    // 11 bytes in three lines: the first ends in a line feed, the second in a carriage return and
    // line feed, and the last has no line end but still counts.
    const std::string path = Fixture("t.txt", "ab\\ncde\\r\\nf\\tg");
    TextDocument text(nullptr);
    text.CreateView();
    // The second call must add nothing.
    text.CreateView();
    EXPECT_EQ(text.Children().size(), 1u);  // one view
    text.Open(path, FILE_TYPE_TEXT);
    EXPECT_EQ(text.reader.state, READER_OK);
    EXPECT_EQ(text.reader.length, 11);
    EXPECT_EQ(text.reader.fileSize, 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.reader.buffer.get()), 11), "ab\ncde\r\nf\tg");
    // Counting the lines reads through the buffer, so the reader has to be back at the start for
    // printing.
    EXPECT_EQ(text.reader.Offset(), 0);
    EXPECT_EQ(text.lineCount, 3);
    EXPECT_EQ(text.lineBufferSize, 6);  // "f", a tab to column 4, "g"
    EXPECT_EQ(text.InfoText(), "");
    EXPECT_EQ(text.view->Text(), "");  // the view stays empty
    EXPECT_FALSE(text.PrintSetup());
    EXPECT_FALSE(text.AcceptsType(FILE_TYPE_HTML));

    // A text document has no export: the call returns without creating the file.
    text.Export(EXPORT_PDF, sandbox.Path("out.pdf").string());
    EXPECT_FALSE(sandbox.Exists("out.pdf"));

    // An empty file is one empty line; a file that cannot be read leaves nothing.
    text.Open(Fixture("e.txt", ""), FILE_TYPE_TEXT);
    EXPECT_EQ(text.lineCount, 1);
    EXPECT_EQ(text.lineBufferSize, 1);
    testing::internal::CaptureStdout();
    // A directory serves as the file that cannot be read; the length of 0 shows that nothing of an
    // earlier file is left.
    text.Open(sandbox.Dir().string(), FILE_TYPE_TEXT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + sandbox.Dir().string() + "\n");
    EXPECT_EQ(text.reader.length, 0);
}

TEST_F(DocumentTest, TextPagesAndTabs)
{
    std::string lines;
    for (int i = 1; i <= 130; ++i)
        lines += "line " + std::to_string(i) + "\\n";
    TextDocument text(nullptr);
    text.Open(Fixture("long.txt", lines), FILE_TYPE_TEXT);
    EXPECT_EQ(text.lineCount, 130);
    Printer printer(10);
    // Area edges are inclusive: 0 to 599 is 600 high, which gives 60 lines of height 10. The 130
    // lines then fill two pages and 10 lines of a third.
    EXPECT_EQ(text.PageCount(printer.dc, PrintArea{0, 0, 99, 599}, 1.0), 3);  // 60 lines a page
    EXPECT_EQ(text.linesPerPage, 60);
    text.PrintPage(2, printer.dc, PrintArea{0, 0, 99, 599}, 1.0);
    ASSERT_EQ(printer.Texts().size(), 10u);
    EXPECT_EQ(printer.Texts().front(), "line 121");
    EXPECT_EQ(printer.Texts().back(), "line 130");
    EXPECT_EQ(printer.dc->texts[1].rect.top, 10);
    EXPECT_EQ(printer.dc->texts[1].rect.bottom, 20);
    EXPECT_EQ(printer.dc->texts[0].format, DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(text.reader.Offset(), 0);

    // A font of no height and an area of no height still give one line a page.
    Printer flat(0);
    // The bottom, 5, lies above the top, 10, and the font height is 0. Without a floor of one line
    // this would divide by zero or give no pages; instead each of the 130 lines gets its own page.
    EXPECT_EQ(text.PageCount(flat.dc, PrintArea{0, 10, 99, 5}, 1.0), 130);
    // Printing the visible part takes one page however long the file is.
    text.printOptions.visibleOnly = 1;
    EXPECT_EQ(text.PageCount(printer.dc, PrintArea{0, 0, 99, 599}, 1.0), 1);

    TextDocument tabs(nullptr);
    // Tabs stop at every fourth column: the a is followed by three blanks, and a tab at the start
    // of a line becomes four. Both lines come to 5 characters.
    tabs.Open(Fixture("tab.txt", "a\\tb\\n\\tx\\n"), FILE_TYPE_TEXT);
    Printer tabPrinter;
    tabs.PageCount(tabPrinter.dc, PrintArea{0, 0, 99, 99}, 1.0);
    tabs.PrintPage(0, tabPrinter.dc, PrintArea{0, 0, 99, 99}, 1.0);
    EXPECT_EQ(tabs.lineBufferSize, 6);  // the longest line with its tab expanded, plus 1
    EXPECT_EQ(tabPrinter.Texts(), (std::vector<std::string>{"a   b", "    x"}));

    // A byte-order mark is neither printed nor counted, on every page and on the visible one.
    TextDocument marked(nullptr);
    // The octal escapes are the bytes EF BB BF, the UTF-8 byte-order mark. Counting them would
    // shift the tab stop and make the line buffer longer than 6.
    marked.Open(Fixture("marked.txt", "\\357\\273\\277a\\tb\\n\\tx\\n"), FILE_TYPE_TEXT);
    EXPECT_EQ(marked.lineBufferSize, 6);
    for (uint8_t visibleOnly : {0, 1}) {
        marked.printOptions.visibleOnly = visibleOnly;
        // Set by hand, as this document has no view. Two lines are the whole file, so both modes
        // must print the same texts.
        marked.visibleLines = 2;
        Printer markedPrinter;
        marked.PageCount(markedPrinter.dc, PrintArea{0, 0, 99, 99}, 1.0);
        marked.PrintPage(0, markedPrinter.dc, PrintArea{0, 0, 99, 99}, 1.0);
        // The braces turn the flag into an int; streamed as a uint8_t it would appear as a control
        // character.
        EXPECT_EQ(markedPrinter.Texts(), (std::vector<std::string>{"a   b", "    x"})) << int{visibleOnly};
    }
    // The second argument is the tab width and the third a limit on the result. A width of 0 still
    // yields one blank, and two tabs of 8 would make 16 blanks but are cut at 10.
    EXPECT_EQ(ExpandTabs("a\tb", 4, 100), "a   b");
    EXPECT_EQ(ExpandTabs("ab\tc", 0, 100), "ab c");
    EXPECT_EQ(ExpandTabs("\t\t", 8, 10), "          ");
}

TEST_F(DocumentTest, TextDocumentTakesAnyBytes)
{
    harness::Sandbox& s = sandbox;
    // The first file is 10 times 1024 times 1024 letters x with no line end, so it is one line and
    // needs a buffer one byte longer. The second holds random bytes that change from run to run,
    // so its checks use no exact line count.
    ASSERT_EQ(s.Shell("head -c 10485760 /dev/zero | tr '\\0' x > one.txt && "
                      "head -c 4096 /dev/urandom > noise.ps"),
              0);
    TextDocument text(nullptr);
    text.Open(s.Path("one.txt").string(), FILE_TYPE_TEXT);
    EXPECT_EQ(text.lineCount, 1);
    EXPECT_EQ(text.lineBufferSize, 10485761);
    Printer printer;
    text.PageCount(printer.dc, PrintArea{0, 0, 99, 99}, 1.0);
    text.PrintPage(0, printer.dc, PrintArea{0, 0, 99, 99}, 1.0);
    ASSERT_EQ(printer.Texts().size(), 1u);
    EXPECT_EQ(printer.Texts()[0].size(), 10485760u);

    TextDocument noise(nullptr);
    noise.Open(s.Path("noise.ps").string(), FILE_TYPE_PS);
    EXPECT_EQ(noise.reader.length, 4096);
    EXPECT_GE(noise.lineCount, 1);
    Printer noisePrinter;
    const int pages = noise.PageCount(noisePrinter.dc, PrintArea{0, 0, 99, 99}, 1.0);
    // Goes one page past the end on purpose; that page must be harmless.
    for (int p = 0; p < pages + 1; ++p)
        noise.PrintPage(p, noisePrinter.dc, PrintArea{0, 0, 99, 99}, 1.0);
}

TEST_F(DocumentTest, HexDumpExport)
{
    // 16 letters fill the first dump line, and the four bytes left, none of them printable ASCII,
    // show as dots on the second.
    const std::string blob = Fixture("blob.bin", "ABCDEFGHIJKLMNOP\\n\\0\\351\\177");
    HostWindow owner;
    HexDocument hex(&owner);
    hex.Open(blob, FILE_TYPE_BINARY);
    EXPECT_EQ(hex.fileSize, 20);
    EXPECT_EQ(owner.Title(), blob);
    hex.offset = 32;  // as if the view had scrolled
    hex.Export(EXPORT_HPGL, sandbox.Path("dump.txt").string());
    // Export dumps from the start of the file whatever the offset, and must put the offset back
    // afterwards.
    EXPECT_EQ(hex.offset, 32);
    // A line is an 8-digit offset and two blanks, 48 characters of hex, one blank, the text and a
    // CR LF. The second line lacks 12 bytes, so 12 times 3 blanks of padding plus 2 make the 38.
    // The lengths are 77 and 65, together 142.
    const std::string expected =
        "00000000  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP\r\n"
        "00000010  0A 00 E9 7F" + std::string(38, ' ') + "....\r\n";
    EXPECT_EQ(expected.size(), 142u);
    EXPECT_EQ(sandbox.Read("dump.txt"), expected);

    // An empty file still creates the export file, with nothing in it. It has no pages, and that
    // count is obtained here without a printer context.
    HexDocument empty(nullptr);
    empty.Open(Fixture("empty.bin", ""), FILE_TYPE_BINARY);
    empty.Export(EXPORT_HPGL, sandbox.Path("empty.txt").string());
    ASSERT_TRUE(sandbox.Exists("empty.txt"));
    EXPECT_EQ(sandbox.Read("empty.txt"), "");
    EXPECT_EQ(empty.PageCount(nullptr, PrintArea{0, 0, 99, 99}, 1.0), 0);
}

TEST_F(DocumentTest, HexDumpOffsetsBeyond32Bits)
{
    HexDocument hex(nullptr);
    hex.Open(Fixture("x.bin", "xyz"), FILE_TYPE_BINARY);
    hex.offset = 0xFFFFFFF0;
    HexLineBuffer line;
    ASSERT_NE(hex.FormatLine(line, 1), nullptr);
    EXPECT_EQ(std::string(line.data()), "100000000  78 79 7A" + std::string(41, ' ') + "xyz");
    EXPECT_EQ(hex.FormatLine(line, 2), nullptr);  // nothing left to read
}

TEST_F(DocumentTest, HexDumpPages)
{
    // truncate only sets the length of the 5G file, so no data has to be written for it.
    ASSERT_EQ(sandbox.Shell("head -c 1000 /dev/zero > k.bin && truncate -s 5G big.bin"), 0);
    HexDocument hex(nullptr);
    hex.Open(sandbox.Path("k.bin").string(), FILE_TYPE_BINARY);
    // 1000 bytes at 16 a line make 62 full lines and one of 8 bytes. At 60 lines a page that takes
    // two pages.
    EXPECT_EQ(hex.LineCount(), 63);
    Printer printer(10);
    EXPECT_EQ(hex.PageCount(printer.dc, PrintArea{0, 0, 99, 599}, 1.0), 2);
    EXPECT_EQ(hex.linesPerPage, 60);
    hex.PrintPage(1, printer.dc, PrintArea{0, 0, 99, 599}, 1.0);
    ASSERT_EQ(printer.Texts().size(), 3u);
    EXPECT_EQ(printer.Texts()[0].substr(0, 10), "000003C0  ");
    EXPECT_EQ(printer.Texts()[2].substr(0, 10), "000003E0  ");
    // The hex part is padded to its full 48 characters, so the text column lines up although just
    // 8 bytes are left.
    EXPECT_EQ(printer.Texts()[2].size(), 10u + 48 + 1 + 8);
    EXPECT_EQ(hex.offset, 0);
    hex.PrintPage(5, printer.dc, PrintArea{0, 0, 99, 599}, 1.0);  // past the end: nothing
    EXPECT_EQ(printer.Texts().size(), 3u);
    hex.printOptions.visibleOnly = 1;
    EXPECT_EQ(hex.PageCount(printer.dc, PrintArea{0, 0, 99, 599}, 1.0), 1);
    hex.PrintPage(0, printer.dc, PrintArea{0, 0, 99, 599}, 1.0);  // one visible line from the offset
    EXPECT_EQ(printer.Texts().size(), 4u);

    HexDocument big(nullptr);
    big.Open(sandbox.Path("big.bin").string(), FILE_TYPE_BINARY);
    // 5 times 2 to the power 30, more than 32 bits can hold; divided by 16 it gives 335544320
    // lines.
    EXPECT_EQ(big.fileSize, 5368709120);
    EXPECT_EQ(big.LineCount(), 335544320);
    Printer tall(1);
    // An area from 0 to 0 is one unit high and takes one line of height 1, so there are as many
    // pages as lines, and the count still fits an int.
    EXPECT_EQ(big.PageCount(tall.dc, PrintArea{0, 0, 99, 0}, 1.0), 335544320);
}

TEST_F(DocumentTest, HexDumpOfWhatCannotBeOpened)
{
    ASSERT_EQ(sandbox.Shell("mkdir d && mkfifo f"), 0);
    // Only a regular file may be opened. Opening the fifo to read in the ordinary way would wait
    // for a writer that does not exist here, and /dev/zero has no end. The name with %s must come
    // out unchanged, which shows that the path is not used as a printf format.
    const std::string paths[] = {sandbox.Path("d").string(), sandbox.Path("f").string(), "/dev/zero",
                                 sandbox.Path("nosuch.bin").string(), sandbox.Path("100%s.bin").string()};
    for (const std::string& path : paths) {
        HostWindow owner;
        HexDocument hex(&owner);
        testing::internal::CaptureStdout();
        hex.Open(path, FILE_TYPE_PDF);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file " + path + "\n");
        EXPECT_FALSE(hex.IsOpen());
        // The title is left alone when the open fails, and the export that follows must not leave
        // an empty file behind.
        EXPECT_EQ(owner.Title(), "");
        hex.Export(EXPORT_HPGL, sandbox.Path("dump.txt").string());
        EXPECT_FALSE(sandbox.Exists("dump.txt"));
    }
}

TEST_F(DocumentTest, HexPrintSetupReturnsAtOnce)
{
    HexDocument hex(nullptr);
    // The counter is shared by all dialogs and may have been raised by earlier tests, so the check
    // compares it with its value from before.
    const int runs = ZafDialogWindow::RunCount();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(hex.PrintSetup());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ZafDialogWindow::RunCount(), runs + 1);  // the dialog ran, modal and empty
    // The dialog ends without being accepted, so ok stays 0 and the options keep their defaults.
    EXPECT_EQ(hex.printOptions.ok, 0);
    EXPECT_EQ(hex.printOptions.fitToPage, 1);
}

TEST_F(DocumentTest, OptionDialogs)
{
    ExportSizeDialog size(621, 461);
    EXPECT_EQ(size.area, 1);
    EXPECT_EQ(size.width, 621);
    EXPECT_EQ(size.height, 461);
    EXPECT_EQ(size.confirm, 0);
    // Nobody answers the dialog here, so it comes back as cancelled and confirm stays 0; a caller
    // can tell from either that no size was accepted.
    EXPECT_EQ(size.RunModal(), ZAF_DIALOG_CANCEL);
    EXPECT_EQ(size.confirm, 0);
    EXPECT_EQ(size.Region(), ZafRegionOf(0, 0, 23, 5, ZAF_CELL));
    // The dialogs are given a pointer to the options, and the raster one is seen to keep it, so
    // the options must outlive them. Declaring them first ensures that.
    PrintOptions options;
    HexPrintDialog hex(&options);
    EXPECT_EQ(hex.Region(), ZafRegionOf(0, 0, 23, 5, ZAF_CELL));
    RasterPrintDialog raster(&options);
    EXPECT_EQ(raster.Region(), ZafRegionOf(0, 0, 35, 13, ZAF_CELL));
    EXPECT_EQ(raster.options, &options);
    EXPECT_EQ(hex.Event(ZafLogicalEvent(ZAF_L_VIEW, 0, 0)), ZAF_L_VIEW);
    EmptyHandler(1);
}

TEST_F(DocumentTest, PrintingRefusedShowsOnTheCommandLineOnly)
{
    TextDocument text(nullptr);
    HexDocument hex(nullptr);
    RasterDocument raster(nullptr);
    struct Case {
        DocumentWindow* document;
        uint8_t commandLine;
        std::string out;
    };
    // The text and hex documents refuse by returning false from PrintSetup. The raster document
    // gets past that and stops at the missing printer. A null document is ignored without a
    // message, and with commandLineMode 0 a refusal stays silent.
    const Case cases[] = {
        {&text, 1, "Can't print this file type!\n"},
        {&hex, 1, "Can't print this file type!\n"},
        {&raster, 1, "No default printer!\n"},  // not refused: this binary sees no printer
        {nullptr, 1, ""},
        {&text, 0, ""},
    };
    for (const Case& c : cases) {
        globalSettings.commandLineMode = c.commandLine;
        // Cleared for each case, or the error shown for the raster document would still be set
        // when the null document is checked.
        ResetErrorShown();
        testing::internal::CaptureStdout();
        PrintDocument(c.document);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        // The flag must agree with the output: set when a message was printed, clear when there
        // was none.
        EXPECT_EQ(ErrorWasShown(), !c.out.empty());
    }
}

}  // namespace
