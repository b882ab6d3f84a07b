/*
 * Picks the process lookups for the build's platform at compile time. Without Windows the path
 * lookup is an object that answers nothing, while the owner lookup is a null pointer that callers
 * must check for.
 */
#include "core/platform/process_images.h"

#include "base/platform.h"
#include "core/platform/windows_process_images.h"

namespace quillarene {

std::unique_ptr<ProcessImagePaths> makeProcessImagePaths() {
    // Outside a template the branch not taken is still compiled, so the Windows class must be
    // declared on every platform.
    if constexpr (kWindowsBuild) return std::make_unique<WindowsProcessImagePaths>();
    return std::make_unique<NoProcessImagePaths>();
}

std::unique_ptr<ProcessOwners> makeProcessOwners() {
    if constexpr (kWindowsBuild) return std::make_unique<WindowsProcessOwners>();
    return nullptr;
}

}  // namespace quillarene
