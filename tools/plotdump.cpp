// plotdump FILE: loads an HP-GL file through the plot reader and prints its
// pages record by record, then the reader's info text. For the tests only.
//
// Status 1 when the load failed or an error was shown, else 0.

#include "plot/DisplayList.h"
#include "plot/HpglReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <cstdio>
#include <string>

namespace {

// Starts with a space and ends without a newline, so it extends a line the caller has begun. Both
// x limits come before both y limits: xmin 0, xmax 10, ymin 5, ymax 8 prints " box 0 10 5 8".
void PrintBox(const Box2i& box)
{
    std::printf(" box %d %d %d %d", box.xmin, box.xmax, box.ymin, box.ymax);
}

void PrintPoints(const DisplayListRecord& record)
{
    for (int i = 0; i < record.PointCount(); ++i) {
        const IntPoint p = record.Point(i);
        std::printf(" %d,%d", p.x, p.y);
    }
}

// Serves a page's words and its markup alike. The walker refills one record on each step, so a
// record's values must be printed before the next call to Next.
void DumpList(const DynArray<int>& list)
{
    DisplayListWalker walker(list);
    DisplayListRecord record;
    while (walker.Next(record)) {
        if (record.IsPolyline()) {
            std::printf("polyline");
            PrintPoints(record);
            PrintBox(record.Box());
        } else if (record.IsPoints()) {
            std::printf("points");
            PrintPoints(record);
            if (record.HasBox())
                PrintBox(record.Box());
        } else if (record.IsSelectPen()) {
            std::printf("pen %d %d", record.Pen(), record.PenWidth());
        } else if (record.IsAllPensDefault()) {
            std::printf("color all");
        } else if (record.IsDefaultColor()) {
            std::printf("color %d default", record.Pen());
        } else if (record.IsPenColor()) {
            std::printf("color %d %d %d %d", record.Pen(), record.Red(), record.Green(), record.Blue());
        } else if (record.IsMergeControl()) {
            std::printf("merge %d", record.operand);
        } else {
            // A record of no kind tested above still gets a line, its header in eight hex digits,
            // so a comparison of dumps notices it.
            std::printf("word 0x%08X", static_cast<unsigned>(record.header));
        }
        std::printf("\n");
    }
    // A record cut short by the end of the array is shown by its header alone.
    if (walker.CutShort() && walker.Position() < list.Count())
        std::printf("word 0x%08X\n", static_cast<unsigned>(list[walker.Position()]));
}

// Drops a CR only when an LF follows; a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc". Looking
// one character ahead stays within the string, as the last character is followed by the
// terminating zero. The text must not be null.
std::string WithLineFeeds(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\r' && p[1] == '\n')
            continue;
        out += *p;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plotdump FILE\n");
        return 2;
    }
    globalSettings.commandLineMode = 1;
    HpglReader reader;
    // The result is only kept here: after a failed load, the pages the reader holds are still
    // printed.
    const bool loaded = reader.Load(argv[1]);

    int number = 0;
    for (const PlotPage& page : reader.pages) {
        ++number;
        std::printf("page %d", number);
        PrintBox(page.box);
        std::printf("\n");
        DumpList(page.words);
        // A page without markup gets no "markup" line at all.
        if (page.markup.Count() > 0) {
            std::printf("markup\n");
            DumpList(page.markup);
        }
        std::printf("end\n");
    }
    std::printf("info\n");
    if (const char* info = reader.InfoText())
        std::printf("%s\n", WithLineFeeds(info).c_str());
    std::fflush(stdout);
    // Asked last, so an error shown at any point of the run gives status 1 even when the load
    // succeeded.
    return !loaded || ErrorWasShown() ? 1 : 0;
}
