#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace quillarene {

inline constexpr const wchar_t* kSplashClassName = L"QuillareneAgentSplash";
inline constexpr const wchar_t* kHostWindowTitle = L"Quillarene Agent";
inline constexpr const wchar_t* kHostInstanceMutexName = L"QuillareneAgentSingleInstance";
inline constexpr UINT kSplashCloseMessage = WM_APP + 1;
inline constexpr UINT_PTR kSplashTimerId = 1;
inline constexpr UINT kSplashFrameMs = 45;
inline constexpr DWORD kSplashLimitMs = 120000;
inline constexpr DWORD kSplashStartWaitMs = 2000;
inline constexpr int kHostIconId = 101;

// Whether the splash makes sense for this start (developer flag, running instance, onlyUser).
bool ShouldShowSplash(const wchar_t* commandLine);

// The "onlyUser" value of the machine's agent.json, empty when there is none.
std::wstring ReadOnlyUser();

// A leading positive decimal integer of a hold value of 1 to 15 units; nothing otherwise.
std::optional<DWORD> SplashHoldMs(const wchar_t* value);

// Starts the splash thread once; returns when the splash window exists or after 2000 ms.
void StartSplash(HINSTANCE instance);
// Asks the splash to close, now or after QUILLARENE_SPLASH_HOLD_MS; safe without a splash.
// A splash still being created when this runs closes as soon as its window exists.
void CloseSplash();

// Paints one splash frame; the spinner stands where it is `elapsedMs` after the start.
void PaintSplash(HDC dc, const RECT& rect, DWORD elapsedMs);
// The same at the current tick.
void PaintSplash(HDC dc, const RECT& rect);

// Test seams of the splash thread.
struct SplashSeams {
    std::function<void()> beforeWindow;  // runs on the splash thread before its window is made
    std::function<void()> threadEnded;   // runs on the splash thread as it ends
};
void SetSplashSeams(SplashSeams seams);

}  // namespace quillarene
