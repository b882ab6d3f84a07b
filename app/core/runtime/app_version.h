/*
 * Holds the version text as one compile-time constant for all includers.
 */
#pragma once

namespace quillarene {

inline constexpr const char* kAppVersion = "1.18.2";

}  // namespace quillarene
