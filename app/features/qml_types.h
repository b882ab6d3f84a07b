#pragma once

namespace quillarene {

// Makes the C++ models known to QML under the module "Quillarene".
void registerQmlTypes();

}  // namespace quillarene
