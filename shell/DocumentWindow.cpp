/*
 * Gives documents their default behaviour, so that a concrete document overrides just what it can
 * do: by default an export writes nothing, there are no pages to print, and there is no page box
 * or view to turn. The status members pass their arguments to the global functions of the same
 * name. Two free helpers report a type that cannot be opened and measure a line of text.
 */
#include "shell/DocumentWindow.h"

#include "shell/ErrorReport.h"
#include "shell/Reader.h"

DocumentWindow::DocumentWindow(ZafWindow* owner, int replaceFlag)
    : ZafWindow(0, 0, 640, 480), owner(owner), replaceFlag(replaceFlag)
{
}

DocumentWindow::~DocumentWindow() = default;

int DocumentWindow::Event(const ZafEventStruct& event)
{
    // The type is returned whether or not the kit saw the event, so the result does not tell a
    // caller which happened.
    if (event.type == ZAF_S_CREATE || event.type == ZAF_S_NATIVE_WINDOW)
        ZafWindow::Event(event);
    return event.type;
}

void DocumentWindow::Export(ExportCommand, const std::string&) {}

void DocumentWindow::ShowWriteStatus(const char* text, int kind)
{
    ::ShowWriteStatus(text, kind);
}

void DocumentWindow::ShowWriteStatus(int percent, int kind)
{
    ::ShowWriteStatus(percent, kind);
}

std::string DocumentWindow::InfoText() const
{
    return {};
}

bool DocumentWindow::PrintSetup()
{
    return true;
}

int DocumentWindow::PageCount(DeviceContext*, const PrintArea&, double)
{
    return 0;
}

void DocumentWindow::PrintPage(int, DeviceContext*, const PrintArea&, double) {}

bool DocumentWindow::CurrentPageBox(Box2i&) const
{
    return false;
}

void DocumentWindow::ApplyClipWindow(const Box2i&, bool, int) {}

void DocumentWindow::SetViewOrientation(const Matrix3x4&) {}

void ShowOpenNotSupported(FileType fileType, const std::string& path)
{
    ShowError("Opening files of type " + std::to_string(fileType) + " is not supported yet: " + path);
}

int LineHeightOf(DeviceContext* target)
{
    TextMetrics metrics;
    // A failed query and a height below 1 both give 1, so the result can be used as a divisor.
    if (!GetTextMetricsA(target, &metrics) || metrics.tmHeight < 1)
        return 1;
    return metrics.tmHeight;
}
