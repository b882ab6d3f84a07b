#include "features/trailer/trailer_video_item.h"

#include <mpv/render.h>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace quillarene {

// The frame sizes are bounded: a trailer box never needs more than a full-HD picture.
constexpr int kMaxFrameWidth = 1920;
constexpr int kMaxFrameHeight = 1080;

class TrailerRenderer {
public:
    explicit TrailerRenderer(QPointer<QQuickItem> item) : item_(std::move(item)) {}
    ~TrailerRenderer() { stop(); }

    bool start(mpv_handle* mpv) {
        std::promise<bool> created;
        std::future<bool> ready = created.get_future();
        thread_ = std::thread(
            [this, mpv, promise = std::move(created)]() mutable { run(mpv, std::move(promise)); });
        if (ready.get()) return true;
        thread_.join();
        return false;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void setTargetSize(QSize size) {
        {
            std::lock_guard lock(mutex_);
            if (size == target_) return;
            target_ = size;
            redraw_ = true;
            pending_ = true;
        }
        wake_.notify_all();
    }

    // The newest frame and its number (0: none yet).
    std::pair<QImage, quint64> latest() const {
        std::lock_guard lock(mutex_);
        return {frame_, frameNumber_};
    }

private:
    static void onUpdate(void* self) {
        auto* renderer = static_cast<TrailerRenderer*>(self);
        {
            std::lock_guard lock(renderer->mutex_);
            renderer->pending_ = true;
        }
        renderer->wake_.notify_all();
    }

    void run(mpv_handle* mpv, std::promise<bool> created) {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "trailer-render");
#endif
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = nullptr;
        if (mpv_render_context_create(&context, mpv, params) < 0) {
            created.set_value(false);
            return;
        }
        mpv_render_context_set_update_callback(context, &TrailerRenderer::onUpdate, this);
        created.set_value(true);

        bool rendered = false;
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return quit_ || pending_; });
            if (quit_) break;
            pending_ = false;
            const bool redraw = redraw_;
            redraw_ = false;
            const QSize size = target_;
            lock.unlock();
            const uint64_t flags = mpv_render_context_update(context);
            if (((flags & MPV_RENDER_UPDATE_FRAME) || (redraw && rendered)) && !size.isEmpty()) {
                render(context, size);
                rendered = true;
            }
            lock.lock();
        }
        lock.unlock();
        mpv_render_context_set_update_callback(context, nullptr, nullptr);
        mpv_render_context_free(context);
    }

    void render(mpv_render_context* context, QSize size) {
        const int width = size.width();
        const int height = size.height();
        // Rows and start aligned to 64 bytes, which libmpv's fast paths want.
        size_t stride = (size_t(width) * 4 + 63) / 64 * 64;
        void* pixels = std::aligned_alloc(64, stride * size_t(height));
        if (!pixels) return;
        int dimensions[2] = {width, height};
        char format[] = "bgr0";
        int block = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, pixels},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(context, params) < 0) {
            std::free(pixels);
            return;
        }
        // The padding byte is left undefined; the picture is opaque.
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(static_cast<uchar*>(pixels) + stride * y);
            for (int x = 0; x < width; ++x) row[x] |= 0xff000000u;
        }
        QImage frame(
            static_cast<uchar*>(pixels), width, height, qsizetype(stride), QImage::Format_RGB32,
            [](void* p) { std::free(p); }, pixels);
        {
            std::lock_guard lock(mutex_);
            frame_ = std::move(frame);
            ++frameNumber_;
        }
        QMetaObject::invokeMethod(
            item_.data(),
            [item = item_] {
                if (item) item->update();
            },
            Qt::QueuedConnection);
    }

    QPointer<QQuickItem> item_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool pending_ = false;
    bool redraw_ = false;
    QSize target_;
    QImage frame_;
    quint64 frameNumber_ = 0;
};

TrailerVideoItem::TrailerVideoItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

TrailerVideoItem::~TrailerVideoItem() {
    if (renderer_) renderer_->stop();
}

bool TrailerVideoItem::bind(mpv_handle* mpv) {
    unbind();
    if (!mpv) return false;
    auto renderer = std::make_unique<TrailerRenderer>(QPointer<QQuickItem>(this));
    if (!renderer->start(mpv)) return false;
    renderer_ = std::move(renderer);
    pushTargetSize();
    return true;
}

void TrailerVideoItem::unbind() {
    if (!renderer_) return;
    renderer_->stop();
    renderer_.reset();
    shownFrame_ = 0;
    update();
}

void TrailerVideoItem::pushTargetSize() {
    if (!renderer_) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (pixels.width() > kMaxFrameWidth || pixels.height() > kMaxFrameHeight)
        pixels = pixels.scaled(kMaxFrameWidth, kMaxFrameHeight, Qt::KeepAspectRatio);
    renderer_->setTargetSize(pixels);
}

void TrailerVideoItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    pushTargetSize();
}

void TrailerVideoItem::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) pushTargetSize();
}

QSGNode* TrailerVideoItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const auto [frame, number] =
        renderer_ ? renderer_->latest() : std::pair<QImage, quint64>{QImage(), 0};
    if (frame.isNull() || number == 0) {
        delete node;
        shownFrame_ = 0;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        shownFrame_ = 0;
    }
    if (number != shownFrame_) {
        node->setTexture(window()->createTextureFromImage(frame));
        shownFrame_ = number;
    }
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    return node;
}

}  // namespace quillarene
