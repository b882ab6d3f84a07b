#pragma once

class QQmlEngine;

namespace quillarene {

// Makes `import Quillarene` resolve in this engine: adds the module's import root. Linking this
// file also brings in the module's static plugin, which registers its types.
void useQmlModule(QQmlEngine& engine);

}  // namespace quillarene
