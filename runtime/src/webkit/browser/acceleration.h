// Whether web views composite through OpenGL. Without a GPU, Mesa's
// software rasteriser does the compositing, and that costs more than WebKit's
// own painting on the processor: the first frame comes about a sixth of a
// second later and scrolling drops frames. So views composite on the GPU when
// the machine has a DRM render node, and paint on the processor otherwise.
// ZENNO_HARDWARE_ACCELERATION=always|never|auto overrides the choice.
#ifndef ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_ACCELERATION_H_
#define ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_ACCELERATION_H_

#include <webkit2/webkit2.h>

namespace runtime::webkit {

// The policy for `setting` (the variable's value, or null when unset) on a
// machine with or without a render node. An unknown value counts as "auto".
WebKitHardwareAccelerationPolicy ChooseAcceleration(const char* setting, bool has_render_node);

// Whether /dev/dri holds a render node (renderD128 and up).
bool HasRenderNode();

// The policy for this machine and environment, the same for every view.
WebKitHardwareAccelerationPolicy MachineAcceleration();

}  // namespace runtime::webkit

#endif  // ZENNO_RUNTIME_SRC_WEBKIT_BROWSER_ACCELERATION_H_
