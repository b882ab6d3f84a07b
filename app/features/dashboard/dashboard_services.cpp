/*
 * Owns the news feed, the performance monitor and the hardware reader, and ends them together.
 * loadHardware fills a cache through the reader, while dispose, which the destructor also runs,
 * deletes the context object that the reader's callback checks. Any of the three may be null.
 */
#include "features/dashboard/dashboard_services.h"

#include "core/controller/controller.h"

namespace quillarene {

DashboardServices::DashboardServices(std::unique_ptr<HardwareReader> reader,
                                     std::unique_ptr<PerfMonitor> perf,
                                     std::unique_ptr<NewsFeed> news, QObject* parent)
    : QObject(parent),
      news_(std::move(news)),
      perf_(std::move(perf)),
      reader_(std::move(reader)),
      readContext_(new QObject(this)) {}

DashboardServices::~DashboardServices() { dispose(); }

DashboardServices* DashboardServices::forController(AgentController& controller, QObject* parent) {
    auto reader =
        std::make_unique<HardwareReader>(controller.dataFilePath(QStringLiteral("hardware.json")),
                                         controller.clock(), controller.runner());
    return new DashboardServices(std::move(reader),
                                 PerfMonitor::forThisPc(controller.developer(), controller.clock()),
                                 std::make_unique<NewsFeed>(controller.clock()), parent);
}

void DashboardServices::start() {
    if (news_) news_->start();
}

void DashboardServices::loadHardware(std::function<void()> done) {
    if (hardware_ || loadingHardware_ || disposed_ || !readContext_) return;
    if (!reader_) {
        // Without a reader the empty inventory is cached and done runs before this call returns.
        hardware_ = HardwareInfo{};
        emit hardwareChanged();
        if (done) done();
        return;
    }
    loadingHardware_ = true;
    QPointer<QObject> context(readContext_);
    reader_->read([this, context, done = std::move(done)](const HardwareInfo& info) {
        // Must come before any member is touched: once the context is gone, this object may be
        // gone too.
        if (!context) return;
        hardware_ = info;
        loadingHardware_ = false;
        emit hardwareChanged();
        if (done) done();
    });
}

void DashboardServices::dispose() {
    // The destructor calls this again after an explicit dispose, so the second run must do
    // nothing.
    if (disposed_) return;
    disposed_ = true;
    delete readContext_;
    if (news_) news_->dispose();
    if (perf_) perf_->dispose();
}

}  // namespace quillarene
