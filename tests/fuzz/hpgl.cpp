// The HP-GL reader: load, then a walk of every page's drawing and markup
// lists, checking the list format and the boxes the pages promise.
#include "FuzzSupport.h"

#include "plot/DisplayList.h"
#include "plot/HpglReader.h"

#include <algorithm>
#include <string>

namespace {

bool Inside(const Box2i& box, const IntPoint& p)
{
    return p.x >= box.xmin && p.x <= box.xmax && p.y >= box.ymin && p.y <= box.ymax;
}

bool Inside(const Box2i& outer, const Box2i& inner)
{
    return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
           inner.ymax <= outer.ymax;
}

bool WithinLimit(const IntPoint& p)
{
    return p.x >= -PLOT_COORDINATE_LIMIT && p.x <= PLOT_COORDINATE_LIMIT && p.y >= -PLOT_COORDINATE_LIMIT &&
           p.y <= PLOT_COORDINATE_LIMIT;
}

// A closed list: records the format allows, ending exactly at PLOT_END. With
// a page box, every point and record box lies inside it.
void WalkList(const DynArray<int>& list, const Box2i* pageBox)
{
    DisplayListWalker walker(list);
    DisplayListRecord record;
    while (walker.Next(record)) {
        if (record.IsPoints() || record.IsPolyline()) {
            const int n = record.PointCount();
            FUZZ_CHECK(record.IsPoints() ? n >= 1 && n <= PLOT_MAX_POINTS : n >= 2 && n <= PLOT_MAX_POLYLINE);
            for (int i = 0; i < n; ++i) {
                const IntPoint p = record.Point(i);
                FUZZ_CHECK(WithinLimit(p));
                if (pageBox)
                    FUZZ_CHECK(Inside(*pageBox, p));
            }
            if (record.HasBox()) {
                const Box2i box = record.Box();
                FUZZ_CHECK(box.xmin <= box.xmax && box.ymin <= box.ymax);
                for (int i = 0; i < n; ++i)
                    FUZZ_CHECK(Inside(box, record.Point(i)));
                if (pageBox)
                    FUZZ_CHECK(Inside(*pageBox, box));
            }
        } else if (record.IsSelectPen()) {
            FUZZ_CHECK(record.Pen() >= 0 && record.Pen() <= 255);
            FUZZ_CHECK(record.PenWidth() >= 0);
        } else if (record.IsPenColor() && !record.IsAllPensDefault() && !record.IsDefaultColor()) {
            FUZZ_CHECK(record.Red() >= 0 && record.Red() <= 255);
            FUZZ_CHECK(record.Green() >= 0 && record.Green() <= 255);
            FUZZ_CHECK(record.Blue() >= 0 && record.Blue() <= 255);
        }
    }
    FUZZ_CHECK(walker.AtEnd() && !walker.CutShort());
    FUZZ_CHECK(walker.Position() == list.Count());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    HpglReader reader;
    const bool loaded = reader.Load(path);
    FUZZ_CHECK(loaded);
    FUZZ_CHECK(reader.buffer == nullptr);
    FUZZ_CHECK(reader.currentPage == reader.pages.First());
    Box2i all{0, 0, 0, 0};
    bool first = true;
    for (const PlotPage& page : reader.pages) {
        FUZZ_CHECK(page.words.Count() >= 1);
        FUZZ_CHECK(page.box.xmin <= page.box.xmax && page.box.ymin <= page.box.ymax);
        WalkList(page.words, page.hasPoints ? &page.box : nullptr);
        if (page.markup.Count() > 0)
            WalkList(page.markup, nullptr);
        if (!page.hasPoints)
            continue;
        if (first) {
            all = page.box;
            first = false;
        } else {
            all.xmin = std::min(all.xmin, page.box.xmin);
            all.xmax = std::max(all.xmax, page.box.xmax);
            all.ymin = std::min(all.ymin, page.box.ymin);
            all.ymax = std::max(all.ymax, page.box.ymax);
        }
    }
    // The extents are taken before degenerate boxes are widened: inside the union.
    if (!first)
        FUZZ_CHECK(Inside(all, reader.extents));

    // Through a small window, refilled and given up for the whole file
    // where the input makes it: the same pages and info text.
    HpglReader windowed;
    windowed.windowBytes = 2048;
    FUZZ_CHECK(windowed.Load(path));
    FUZZ_CHECK(windowed.state == reader.state && windowed.extents == reader.extents);
    FUZZ_CHECK(std::string(windowed.InfoText()) == reader.InfoText());
    FUZZ_CHECK(windowed.pages.Count() == reader.pages.Count());
    const PlotPage* other = windowed.pages.First();
    for (const PlotPage& page : reader.pages) {
        FUZZ_CHECK(std::equal(page.words.begin(), page.words.end(), other->words.begin(), other->words.end()) &&
                   std::equal(page.markup.begin(), page.markup.end(), other->markup.begin(), other->markup.end()));
        other = windowed.pages.After(other);
    }
    return 0;
}
