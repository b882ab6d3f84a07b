#pragma once

#include "core/platform/process_images.h"

namespace quillarene {

// Process image paths from Windows.
class WindowsProcessImagePaths final : public ProcessImagePaths {
public:
    std::optional<QString> imagePath(qint64 pid) const override;
};

// Process owners from Windows.
class WindowsProcessOwners final : public ProcessOwners {
public:
    std::optional<QString> owner(qint64 pid) const override;
};

}  // namespace quillarene
