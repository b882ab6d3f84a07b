#pragma once

#include <functional>

namespace quillarene {

// The random draws a scene layout is built from: rnd in [0, 1), pick(n) in [0, n), taken in
// the order the layout lists them.
struct SceneDraws {
    std::function<double()> rnd;
    std::function<int(int)> pick;
};

}  // namespace quillarene
