/*
 * Gives the shell plain maker functions for raster, plot and model windows, so it can open them
 * without naming their classes.
 */
#include "app/ProgramDocuments.h"

#include "import3d/ModelReaderTable.h"
#include "plot/PlotDocument.h"
#include "raster/RasterDocument.h"
#include "raster/RasterExportTable.h"
#include "view3d/ModelDocument.h"

namespace {

// Each instantiation is an ordinary function, so its address can be stored in a maker slot.
template <class Document>
std::unique_ptr<DocumentWindow> MakeDocument(ZafWindow* owner)
{
    return std::make_unique<Document>(owner);
}

}  // namespace

DocumentMakers ProgramDocumentMakers()
{
    DocumentMakers makers;  // text and hex dumps: the shell's own
    makers.raster = MakeDocument<RasterDocument>;
    makers.plot = MakeDocument<PlotDocument>;
    makers.model = MakeDocument<ModelDocument>;
    makers.rasterWriter = FindRasterWriter;
    makers.modelReader = FindModelReader;
    return makers;
}
