#pragma once

#include "platform/ZafDialogWindow.h"

#include <cstdint>

struct PrintOptions;

// The option dialogs shown when the program runs with its GUI. Callers in
// command-line mode take their values from the command line and the settings
// and make no dialog; with the headless kit a modal run returns at once,
// unconfirmed.
class ModalDialog : public ZafDialogWindow {
public:
    using ZafDialogWindow::ZafDialogWindow;
    ~ModalDialog() override = default;

    // Every event takes the kit's window handling.
    int Event(const ZafEventStruct& event) override;
};

// The raster print options; the caller reads the print options' confirm flag.
class RasterPrintDialog : public ModalDialog {
public:
    explicit RasterPrintDialog(PrintOptions* options);
    PrintOptions* options;
};

// The hex-dump print options: no controls, and the options stay as they are.
class HexPrintDialog : public ModalDialog {
public:
    explicit HexPrintDialog(PrintOptions* options);
    PrintOptions* options;
};

// The raster size of an export, proposed by the caller (its canvas size).
class ExportSizeDialog : public ModalDialog {
public:
    ExportSizeDialog(int proposedWidth, int proposedHeight);

    // The results, in this order; they start as the proposal, the area
    // option on and not confirmed.
    uint8_t area = 1;
    int width;
    int height;
    uint8_t confirm = 0;
};

// The size of an export image. On the command line: the settings' size and
// commandLineKeep. Otherwise the dialog, proposing the canvas's size (none
// when canvas is null): its size and its area option; false when it is not
// confirmed.
struct ExportSize {
    int width = 0;
    int height = 0;
    bool keepArea = false;  // show the view's area as it is
};
bool ChooseExportSize(const class BufferedCanvas* canvas, bool commandLineKeep, ExportSize& size);

// Does nothing: fills the view slots a view does not use.
void EmptyHandler(int argument);
