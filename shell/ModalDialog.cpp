/*
 * Settles an export's image size, straight from the settings in command-line mode and otherwise
 * from a modal dialog that starts with the canvas size.
 */
#include "shell/ModalDialog.h"

#include "shell/BufferedCanvas.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

int ModalDialog::Event(const ZafEventStruct& event)
{
    // The call names ZafWindow rather than the direct base, so an Event override in
    // ZafDialogWindow is bypassed.
    return ZafWindow::Event(event);
}

RasterPrintDialog::RasterPrintDialog(PrintOptions* options) : ModalDialog(0, 0, 35, 13), options(options) {}

HexPrintDialog::HexPrintDialog(PrintOptions* options) : ModalDialog(0, 0, 23, 5), options(options) {}

ExportSizeDialog::ExportSizeDialog(int proposedWidth, int proposedHeight)
    : ModalDialog(0, 0, 23, 5), width(proposedWidth), height(proposedHeight)
{
}

bool ChooseExportSize(const BufferedCanvas* canvas, bool commandLineKeep, ExportSize& size)
{
    if (globalSettings.commandLineMode) {
        size = ExportSize{globalSettings.outputWidth, globalSettings.outputHeight, commandLineKeep};
        return true;
    }
    const ZafRegion area = canvas ? canvas->CanvasArea() : ZafRegion{};
    ExportSizeDialog dialog(ClampToInt(area.Width()), ClampToInt(area.Height()));
    dialog.RunModal();
    // A dialog left unconfirmed returns before size is written, so the caller's value stands.
    if (!dialog.confirm)
        return false;
    size = ExportSize{dialog.width, dialog.height, dialog.area != 0};
    return true;
}

void EmptyHandler(int) {}
