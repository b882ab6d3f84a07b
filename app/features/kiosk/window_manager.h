#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QQuickWindow;
class QScreen;

namespace quillarene {

enum class TitleBarStyle { normal, hidden };

struct WindowOptions {
    QSize size{1100, 720};
    bool center = true;
    QSize minimumSize{340, 70};
    QColor background = QColor::fromRgba(0xFF07040F);
    bool skipTaskbar = false;
    QString title = QStringLiteral("Quillarene Agent");
    TitleBarStyle titleBarStyle = TitleBarStyle::hidden;
};

// The desktop window manager: shapes the one top-level window.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    // Applies the options once the window can be shown, then runs afterReady.
    virtual void waitUntilReadyToShow(const WindowOptions& options,
                                      std::function<void()> afterReady) = 0;
    virtual void setSkipTaskbar(bool on) = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    virtual void setFullScreen(bool on) = 0;
    // Off: the window keeps its present size and the user cannot change it.
    virtual void setResizable(bool on) = 0;
    // Logical pixels.
    virtual void setSize(const QSize& size) = 0;
    virtual void centre() = 0;
    virtual void alignTopCentre() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual bool hasFocus() const = 0;
    virtual void setPreventClose(bool on) = 0;
    virtual bool preventClose() const = 0;
};

// Takes the foreground and the keyboard for a native window from whatever program holds them;
// asking the window system to activate a window may only flash its taskbar button.
class WindowForeground {
public:
    virtual ~WindowForeground() = default;
    virtual void take(quintptr window) = 0;
};

// Over the application's QQuickWindow. With foreground, focusing also takes the foreground.
class QtWindowManager final : public QObject, public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QQuickWindow* window, WindowForeground* foreground = nullptr,
                             QObject* parent = nullptr);

    void waitUntilReadyToShow(const WindowOptions& options,
                              std::function<void()> afterReady) override;
    void setSkipTaskbar(bool on) override;
    void setAlwaysOnTop(bool on) override;
    void setFullScreen(bool on) override;
    void setResizable(bool on) override;
    void setSize(const QSize& size) override;
    void centre() override;
    void alignTopCentre() override;
    void show() override;
    void focus() override;
    bool hasFocus() const override;
    void setPreventClose(bool on) override { preventClose_ = on; }
    bool preventClose() const override { return preventClose_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFlag(Qt::WindowType flag, bool on);
    QScreen* screen() const;
    QSize shownSize() const;

    QPointer<QQuickWindow> window_;
    WindowForeground* foreground_;
    bool preventClose_ = false;
    bool fullScreen_ = false;
    bool resizable_ = true;
    QSize minimumSize_;
    QSize size_;
    QRect normalGeometry_;
};

}  // namespace quillarene
