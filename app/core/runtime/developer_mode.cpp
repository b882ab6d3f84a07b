/*
 * Keeps the developer flag in one atomic, off until set, so threads can read and change it without
 * a lock.
 */
#include "core/runtime/developer_mode.h"

#include <atomic>

namespace quillarene {
namespace {
std::atomic<bool> g_developerMode{false};
}

bool developerMode() { return g_developerMode.load(); }
void setDeveloperMode(bool on) { g_developerMode.store(on); }

}  // namespace quillarene
