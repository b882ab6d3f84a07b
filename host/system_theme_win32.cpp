#include "system_theme_win32.h"

#include <commctrl.h>

#include <memory>
#include <utility>

namespace quillarene {
namespace {

constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr UINT_PTR kThemeSubclassId = 0x5154;

LRESULT CALLBACK followTheme(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR data) {
    auto* setter = reinterpret_cast<DarkModeSetter*>(data);
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED) ApplySystemTheme(window, *setter);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, followTheme, kThemeSubclassId);
        delete setter;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

DarkModeSetter SystemDarkModeSetter() {
    return [](HWND window, BOOL dark) {
        using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
        HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        if (dwm == nullptr) return;
        if (auto set = reinterpret_cast<SetAttribute>(
                reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute"))))
            set(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
        FreeLibrary(dwm);
    };
}

void ApplySystemTheme(HWND window, const DarkModeSetter& setDarkMode) {
    DWORD light = 0;
    DWORD size = sizeof light;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    if (setDarkMode) setDarkMode(window, light == 0 ? TRUE : FALSE);
}

bool FollowSystemTheme(HWND window, DarkModeSetter setDarkMode) {
    auto setter = std::make_unique<DarkModeSetter>(std::move(setDarkMode));
    if (!SetWindowSubclass(window, followTheme, kThemeSubclassId,
                           reinterpret_cast<DWORD_PTR>(setter.get())))
        return false;
    setter.release();
    return true;
}

}  // namespace quillarene
