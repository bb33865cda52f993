/*
 * Keeps a page's box as the union of the record boxes passed in, the first one replacing the
 * initial values outright.
 */
#include "plot/PlotPage.h"

void PlotPage::ExtendBox(const Box2i& recordBox)
{
    if (!hasPoints) {
        box = recordBox;
        hasPoints = true;
        return;
    }
    if (recordBox.xmin < box.xmin)
        box.xmin = recordBox.xmin;
    if (recordBox.xmax > box.xmax)
        box.xmax = recordBox.xmax;
    if (recordBox.ymin < box.ymin)
        box.ymin = recordBox.ymin;
    if (recordBox.ymax > box.ymax)
        box.ymax = recordBox.ymax;
}
