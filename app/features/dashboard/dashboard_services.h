#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "core/catalogue/news_feed.h"
#include "core/pc/hardware_reader.h"
#include "core/pc/perf_monitor.h"

namespace quillarene {

class AgentController;

// Holds the dashboard's feeds (news, performance, hardware) for the life of the shell, so
// leaving and re-entering the home screen keeps what they have gathered. The shell creates it
// on first use; the dashboard screen starts the feeds.
class DashboardServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
    Q_PROPERTY(quillarene::NewsFeed* news READ news CONSTANT)
    Q_PROPERTY(quillarene::PerfMonitor* perf READ perf CONSTANT)
    Q_PROPERTY(bool loadingHardware READ loadingHardware NOTIFY hardwareChanged)
public:
    DashboardServices(std::unique_ptr<HardwareReader> reader, std::unique_ptr<PerfMonitor> perf,
                      std::unique_ptr<NewsFeed> news, QObject* parent = nullptr);
    ~DashboardServices() override;
    // This PC's: the reader on "hardware.json" in the data folder over the controller's runner
    // and clock, the monitor over this PC's sampler and probe, and a news feed of its own.
    static DashboardServices* forController(AgentController& controller, QObject* parent);

    NewsFeed* news() const { return news_.get(); }
    PerfMonitor* perf() const { return perf_.get(); }
    HardwareReader* hardwareReader() const { return reader_.get(); }
    const std::optional<HardwareInfo>& hardware() const { return hardware_; }
    bool loadingHardware() const { return loadingHardware_; }
    bool disposed() const { return disposed_; }

    // Fetches the news again (restarting its period).
    Q_INVOKABLE void start();
    // Reads the inventory once per run: nothing happens (done is not called) when it is cached
    // or a read is under way. A failed read caches the empty inventory.
    void loadHardware(std::function<void()> done);
    // Stops the news and the monitor for good; a read still under way is dropped.
    Q_INVOKABLE void dispose();

signals:
    void hardwareChanged();

private:
    std::unique_ptr<NewsFeed> news_;
    std::unique_ptr<PerfMonitor> perf_;
    std::unique_ptr<HardwareReader> reader_;
    std::optional<HardwareInfo> hardware_;
    bool loadingHardware_ = false;
    bool disposed_ = false;
    // The read's completion is tied to this: dispose deletes it.
    QPointer<QObject> readContext_;
};

}  // namespace quillarene
