// The host's resources, linked into this test as into the host: manifest, icons, version.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string resourceText(LPCWSTR type, LPCWSTR name) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module, found));
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(HostResources, ManifestAsksForPerMonitorV2AsInvokerOnWindows10) {
    const std::string manifest = resourceText(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

TEST(HostResources, ManifestDeclaresLongPathAwareness) {
    // Where Windows allows long paths, calls that are handed a plain path pass 260 characters
    // too (the agent's own file calls take the long form anyway).
    const std::string manifest = resourceText(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("<longPathAware "
                            "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                            "</longPathAware>"),
              std::string::npos);
}

TEST(HostResources, IconGroup101HoldsTheSevenSizes) {
    const std::string group = resourceText(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(101));
    ASSERT_GE(group.size(), 6u);
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry entry;
        memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.bitCount, 32);
        EXPECT_EQ(entry.width, entry.height);
        sizes.insert(entry.width == 0 ? 256 : entry.width);
        EXPECT_FALSE(resourceText(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id)).empty());
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    for (const int size : {16, 32, 128, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101),
                                                   IMAGE_ICON, size, size, 0));
        EXPECT_NE(icon, nullptr) << size;
        if (icon) DestroyIcon(icon);
    }
}

// The 32-bit pixels of an icon's colour bitmap at its own size; empty when unreadable.
std::vector<DWORD> iconPixels(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(size_t(bitmap.bmWidth) * size_t(bitmap.bmHeight));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != bitmap.bmHeight) pixels.clear();
    return pixels;
}

TEST(HostResources, AWindowClassRegisteredAsQtRegistersItsClassesCarriesTheAgentsIcon) {
    // Qt's Windows platform loads the icons of its window classes by the name IDI_ICON1 (and
    // falls back to the system's blank application icon without it).
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = module;
    windowClass.lpszClassName = L"QuillareneIconProbe";
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    ASSERT_NE(windowClass.hIcon, nullptr) << "no icon group IDI_ICON1";
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(module, L"IDI_ICON1", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"Quillarene Agent", WS_OVERLAPPEDWINDOW, 0,
                        0, 200, 100, nullptr, nullptr, module, nullptr);
    ASSERT_NE(window, nullptr);

    const auto classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    const auto classSmallIcon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    HICON shell = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    HICON shellSmall = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
    HICON blank = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    const std::vector<DWORD> carried = iconPixels(classIcon);
    ASSERT_FALSE(carried.empty());
    // The same picture as the shell's icon group, and not the system's blank one.
    EXPECT_EQ(carried, iconPixels(shell));
    EXPECT_NE(carried, iconPixels(blank));
    ASSERT_NE(classSmallIcon, nullptr);
    EXPECT_EQ(iconPixels(classSmallIcon), iconPixels(shellSmall));

    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, module);
    DestroyIcon(windowClass.hIcon);
    DestroyIcon(windowClass.hIconSm);
    DestroyIcon(shell);
    DestroyIcon(shellSmall);
}

TEST(HostResources, VersionBlock) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(18, 1)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(26, 2)));
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } strings[] = {{L"ProductName", L"Quillarene Agent"},
                   {L"InternalName", L"quillarene_agent"},
                   {L"OriginalFilename", L"quillarene_agent.exe"},
                   {L"FileVersion", L"1.18.2+26"},
                   {L"ProductVersion", L"1.18.2+26"}};
    for (const auto& s : strings) {
        wchar_t* value = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + s.key;
        ASSERT_TRUE(
            VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_STREQ(value, s.value);
    }
}

}  // namespace
