#include "shell/ModalDialog.h"

int ModalDialog::Event(const ZafEventStruct& event)
{
    return ZafWindow::Event(event);
}

RasterPrintDialog::RasterPrintDialog(PrintOptions* options) : ModalDialog(0, 0, 35, 13), options(options) {}

HexPrintDialog::HexPrintDialog(PrintOptions* options) : ModalDialog(0, 0, 23, 5), options(options) {}

ExportSizeDialog::ExportSizeDialog(int proposedWidth, int proposedHeight)
    : ModalDialog(0, 0, 23, 5), width(proposedWidth), height(proposedHeight)
{
}

void EmptyHandler(int) {}
