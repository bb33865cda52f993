/*
 * Loads HP-GL bytes into a reader and builds a dirty view on its current page.
 */
#include "plot/PlotViewTestSupport.h"

#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

namespace plotviewtest {

LoadedView ViewOf(const std::string& hpgl)
{
    LoadedView loaded;
    hpgltest::LoadResult result = hpgltest::LoadBytes(hpgl);
    EXPECT_TRUE(result.loaded) << hpgl;
    loaded.reader = std::move(result.reader);
    loaded.view = std::make_unique<PlotView>();
    // The view gets a plain pointer. LoadedView declares the reader first, so the view is
    // destroyed before the reader it points to.
    loaded.view->reader = loaded.reader.get();
    if (PlotPage* page = loaded.reader->currentPage) {
        loaded.view->extents = page->box;
        loaded.view->clipBox = page->box;
    }
    loaded.view->MarkDirty();
    return loaded;
}

}  // namespace plotviewtest
