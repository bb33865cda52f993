/*
 * Turns libjpeg's fatal errors into a false return from JpegBridgeRun: JpegBridgeInit installs the
 * two handlers, and JpegErrorExit jumps back to the buffer that the current run has set.
 */
#include "raster/JpegBridge.h"

#include "shell/Reader.h"

#include <cstring>

namespace {

JpegBridge* BridgeOf(j_common_ptr cinfo)
{
    // The manager is the bridge's first member.
    return reinterpret_cast<JpegBridge*>(cinfo->err);
}

void JpegErrorExit(j_common_ptr cinfo)
{
    JpegBridge* bridge = BridgeOf(cinfo);
    bridge->message[0] = '\0';
    (*cinfo->err->format_message)(cinfo, bridge->message);
    // Formatting reads cinfo, so it comes before the destroy; the jump does not return, so it
    // comes last.
    jpeg_destroy(cinfo);
    std::longjmp(bridge->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Levels 0 and above are trace messages.
    if (level >= 0)
        return;
    JpegBridge* bridge = BridgeOf(cinfo);
    cinfo->err->num_warnings++;
    if (!bridge->warnings)
        return;
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    // An exception must not unwind through libjpeg's C frames, so a throwing log loses only its
    // warning.
    try {
        bridge->warnings->Warning(text);
    } catch (...) {
    }
}

}  // namespace

jpeg_error_mgr* JpegBridgeInit(JpegBridge& bridge, Reader* warnings)
{
    std::memset(&bridge, 0, sizeof bridge);
    jpeg_std_error(&bridge.manager);
    bridge.manager.error_exit = JpegErrorExit;
    bridge.manager.emit_message = JpegEmitMessage;
    bridge.warnings = warnings;
    return &bridge.manager;
}

bool JpegBridgeRun(JpegBridge& bridge, void (*step)(void* data), void* data)
{
    // The buffer is valid only while this frame is live, so libjpeg calls that can fail belong
    // inside step.
    if (setjmp(bridge.jump))
        return false;
    step(data);
    return true;
}
