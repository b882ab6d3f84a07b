#pragma once

// Exit codes shared by instance_probe and the tests that start it.
namespace instance_probe {

inline constexpr unsigned kBadArguments = 2;
inline constexpr unsigned kWindowFailed = 3;
inline constexpr unsigned kEventFailed = 4;
inline constexpr unsigned kFirstRefused = 5;
inline constexpr unsigned kNeverStopped = 6;

// Role "first" ends with kFirstDone plus the flags below.
inline constexpr unsigned kFirstDone = 64;
inline constexpr unsigned kWindowVisible = 1;
inline constexpr unsigned kWindowForeground = 2;

// Role "second".
inline constexpr unsigned kSecondAccepted = 20;
inline constexpr unsigned kSecondRefused = 21;

}  // namespace instance_probe
