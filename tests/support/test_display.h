#pragma once

namespace quillarene::test {

// Before the application object: under scripts/test, ctest hands each rendered test program a
// virtual display of its own from its resource spec, and the program draws there; programs
// that share a display take turns on it, because another test's new window would take the
// keyboard focus that key tests rely on. The turn lasts as long as the process.
void takeTestDisplay();

}  // namespace quillarene::test
