/*
 * Binds raster, plot and model documents to factories, so whoever holds the table can create them
 * knowing only DocumentWindow.
 */
#include "shell/ProgramDocuments.h"

#include "plot/PlotDocument.h"
#include "raster/RasterDocument.h"
#include "view3d/ModelDocument.h"

DocumentMakers ProgramDocumentMakers()
{
    DocumentMakers makers;  // text and hex dumps: the shell's own
    // Captures nothing, so it stays callable after this function returns; the caller owns each new
    // document.
    makers.raster = [](ZafWindow* owner) -> std::unique_ptr<DocumentWindow> {
        return std::make_unique<RasterDocument>(owner);
    };
    makers.plot = [](ZafWindow* owner) -> std::unique_ptr<DocumentWindow> {
        return std::make_unique<PlotDocument>(owner);
    };
    makers.model = [](ZafWindow* owner) -> std::unique_ptr<DocumentWindow> {
        return std::make_unique<ModelDocument>(owner);
    };
    return makers;
}
