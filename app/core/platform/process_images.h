#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace quillarene {

// The full image path of a running process, when Windows tells it.
class ProcessImagePaths {
public:
    virtual ~ProcessImagePaths() = default;
    virtual std::optional<QString> imagePath(qint64 pid) const = 0;
};

// Linux and tests without a table: no path is readable.
class NoProcessImagePaths final : public ProcessImagePaths {
public:
    std::optional<QString> imagePath(qint64) const override { return std::nullopt; }
};

// Windows' own answer on Windows, else none.
std::unique_ptr<ProcessImagePaths> makeProcessImagePaths();

// The account a running process belongs to ("DOMAIN\\account"), when Windows tells it. It holds
// every letter of the name, where tasklist's user column is written in the console's code page
// and loses the letters that lacks (on a Persian Windows پ چ ژ گ ک ی).
class ProcessOwners {
public:
    virtual ~ProcessOwners() = default;
    virtual std::optional<QString> owner(qint64 pid) const = 0;
};

// Windows' own answer on Windows, else none (tasklist's column then decides).
std::unique_ptr<ProcessOwners> makeProcessOwners();

}  // namespace quillarene
