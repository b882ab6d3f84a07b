#pragma once

#include <QString>
#include <functional>

namespace quillarene {

// Saves the controller's configuration; done gets whether it was written and the failure.
using SaveDone = std::function<void(bool saved, const QString& error)>;
using ConfigSaver = std::function<void(SaveDone done)>;

}  // namespace quillarene
