// libmpv is opened on first use rather than linked: its codecs and outputs (some two hundred
// libraries) would otherwise be loaded and relocated before the first frame, which plays
// nothing. The mpv_* functions of <mpv/client.h> and <mpv/render.h> that the players call are
// defined here and forward to the library once it is open. Without it mpv_create answers null
// and every other call an error, so a player fails as it would on a broken stream.
#include <mpv/client.h>
#include <mpv/render.h>

#include <QLibrary>
#include <QStringList>
#include <mutex>

namespace quillarene {
namespace {

QLibrary& library() {
    static QLibrary lib;
    static std::once_flag once;
    std::call_once(once, [] {
        // Debian's soname first, then the names of the Windows builds.
        lib.setFileNameAndVersion(QStringLiteral("mpv"), 2);
        if (!lib.load()) {
            for (const QString& name :
                 {QStringLiteral("libmpv-2"), QStringLiteral("mpv-2"), QStringLiteral("mpv")}) {
                lib.setFileName(name);
                if (lib.load()) break;
            }
        }
    });
    return lib;
}

// The library's own function of that name and type, or null when it cannot be had.
template <typename F>
F* resolve(const char* name) {
    QLibrary& lib = library();
    return lib.isLoaded() ? reinterpret_cast<F*>(lib.resolve(name)) : nullptr;
}

}  // namespace

}  // namespace quillarene

using quillarene::resolve;

// Each forwarder looks its function up once; a missing one answers as libmpv does when it
// cannot do the call.
#define QUILLARENE_MPV(ret, name, params, args, fallback)     \
    extern "C" ret name params {                              \
        static auto* const real = resolve<ret params>(#name); \
        if (!real) return fallback;                           \
        return real args;                                     \
    }
#define QUILLARENE_MPV_VOID(name, params, args)                \
    extern "C" void name params {                              \
        static auto* const real = resolve<void params>(#name); \
        if (real) real args;                                   \
    }

QUILLARENE_MPV(mpv_handle*, mpv_create, (void), (), nullptr)
QUILLARENE_MPV(int, mpv_initialize, (mpv_handle * ctx), (ctx), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV_VOID(mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
QUILLARENE_MPV_VOID(mpv_free, (void* data), (data))
QUILLARENE_MPV(const char*, mpv_error_string, (int error), (error), "libmpv is not available")
QUILLARENE_MPV(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data),
               (ctx, name, data), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data),
               (ctx, name, data), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_set_property_async,
               (mpv_handle * ctx, uint64_t reply, const char* name, mpv_format format, void* data),
               (ctx, reply, name, format, data), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(char*, mpv_get_property_string, (mpv_handle * ctx, const char* name), (ctx, name),
               nullptr)
QUILLARENE_MPV(int, mpv_observe_property,
               (mpv_handle * ctx, uint64_t reply, const char* name, mpv_format format),
               (ctx, reply, name, format), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args),
               MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply, const char** args),
               (ctx, reply, args), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_request_log_messages, (mpv_handle * ctx, const char* level), (ctx, level),
               MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout),
               nullptr)
QUILLARENE_MPV_VOID(mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void*), void* d),
                    (ctx, cb, d))
QUILLARENE_MPV(int, mpv_hook_add,
               (mpv_handle * ctx, uint64_t reply, const char* name, int priority),
               (ctx, reply, name, priority), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_hook_continue, (mpv_handle * ctx, uint64_t id), (ctx, id),
               MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(int, mpv_render_context_create,
               (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params),
               (res, mpv, params), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV_VOID(mpv_render_context_free, (mpv_render_context * ctx), (ctx))
QUILLARENE_MPV(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params),
               (ctx, params), MPV_ERROR_UNINITIALIZED)
QUILLARENE_MPV(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx), 0)
QUILLARENE_MPV_VOID(mpv_render_context_set_update_callback,
                    (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx),
                    (ctx, callback, callback_ctx))
