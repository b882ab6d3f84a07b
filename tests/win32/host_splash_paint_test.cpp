#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "png_writer.h"
#include "splash_win32.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "RGB(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// One splash frame painted into a top-down 32-bit DIB.
class Frame {
public:
    explicit Frame(DWORD elapsedMs) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                   nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        const RECT rect{0, 0, kWidth, kHeight};
        quillarene::PaintSplash(dc_, rect, elapsedMs);
        GdiFlush();
    }
    ~Frame() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Rgb at(int x, int y) const {
        const uint8_t* p = bits_ + (static_cast<size_t>(y) * kWidth + x) * 4;
        return {p[2], p[1], p[0]};
    }
    bool save(const std::string& path) const {
        std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = bits_[i + 2];
            rgba[i + 1] = bits_[i + 1];
            rgba[i + 2] = bits_[i];
            rgba[i + 3] = 255;
        }
        return png_writer::write(path, kWidth, kHeight, rgba);
    }
    // Pixels of exactly this colour in the square of half-size 8 around (x, y).
    int count(int x, int y, Rgb colour) const {
        int n = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx) n += at(x + dx, y + dy) == colour ? 1 : 0;
        return n;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint8_t* bits_ = nullptr;
};

POINT dotCentre(int i) {
    const double angle = 2 * std::numbers::pi * i / 12 - std::numbers::pi / 2;
    return {kWidth / 2 + static_cast<int>(24 * std::cos(angle)),
            kHeight / 2 + 150 + static_cast<int>(24 * std::sin(angle))};
}

Rgb dotColour(int behind) {
    const double o = 1 - behind / 12.0;
    return {static_cast<int>(42 + 126 * o), static_cast<int>(24 + 61 * o),
            static_cast<int>(85 + 162 * o)};
}

bool similar(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string galleryPath(const std::string& file) {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string folder(buffer, length);
    folder.resize(folder.find_last_of("\\/") + 1);
    folder += "gallery";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\" + file;
}

TEST(HostSplashPaint, GradientRunsFromTopToBottomColour) {
    const Frame frame(0);
    EXPECT_TRUE(similar(frame.at(4, 0), {7, 4, 15}, 1)) << frame.at(4, 0);
    EXPECT_TRUE(similar(frame.at(4, kHeight - 1), {27, 12, 63}, 1)) << frame.at(4, kHeight - 1);
    EXPECT_TRUE(similar(frame.at(4, kHeight / 2), {17, 8, 39}, 2)) << frame.at(4, kHeight / 2);
    // Vertical only: one row has one colour across.
    EXPECT_EQ(frame.at(0, 100), frame.at(kWidth - 1, 100));
}

TEST(HostSplashPaint, SpinnerDotsAtChosenTicks) {
    struct Case {
        DWORD elapsedMs;
        int head;
    };
    const Case cases[] = {{0, 0}, {84, 0}, {85, 1}, {255, 3}, {935, 11}, {1020, 0}, {1105, 1}};
    for (const Case& c : cases) {
        const Frame frame(c.elapsedMs);
        for (int i = 0; i < 12; ++i) {
            const int behind = (c.head - i + 12) % 12;
            const POINT centre = dotCentre(i);
            EXPECT_EQ(frame.at(centre.x, centre.y), dotColour(behind))
                << "dot " << i << " at " << c.elapsedMs << " ms";
        }
        // The head is the large dot.
        const POINT head = dotCentre(c.head);
        const POINT next = dotCentre((c.head + 1) % 12);
        EXPECT_GT(frame.count(head.x, head.y, dotColour(0)),
                  frame.count(next.x, next.y, dotColour(11)) + 20);
    }
    EXPECT_EQ(dotColour(0), (Rgb{168, 85, 247}));
    EXPECT_EQ(dotColour(11), (Rgb{52, 29, 98}));
}

TEST(HostSplashPaint, TextIsDrawnAboveTheSpinner) {
    const Frame frame(0);
    int white = 0;
    int lilac = 0;
    for (int y = kHeight / 2 - 4; y < kHeight / 2 + 56; ++y)
        for (int x = kWidth / 2 - 400; x < kWidth / 2 + 400; ++x)
            white += similar(frame.at(x, y), {255, 255, 255}, 40) ? 1 : 0;
    for (int y = kHeight / 2 + 58; y < kHeight / 2 + 98; ++y)
        for (int x = kWidth / 2 - 400; x < kWidth / 2 + 400; ++x)
            lilac += similar(frame.at(x, y), {201, 184, 240}, 40) ? 1 : 0;
    EXPECT_GT(white, 100);
    EXPECT_GT(lilac, 100);
}

TEST(HostSplashPaint, GalleryPicture) {
    const Frame frame(255);
    EXPECT_TRUE(frame.save(galleryPath("splash-1280x720-t255.png")));
}

}  // namespace
