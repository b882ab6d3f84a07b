#pragma once

#include <functional>

namespace quillarene::test {

// Runs the event loop until predicate() holds or timeoutMs passes; returns the last predicate().
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Runs the event loop for about ms milliseconds.
void spinFor(int ms);

}  // namespace quillarene::test
