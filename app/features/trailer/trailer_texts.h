#pragma once

#include <QString>

namespace quillarene::trailer_texts {

// Shown over the poster once a trailer cannot play.
inline QString failed() {
    return QStringLiteral("پخش تریلر روی این کامپیوتر ممکن نشد؛ ") +
           QStringLiteral("می‌توانی اسکرین‌شات‌ها را ببینی");
}

}  // namespace quillarene::trailer_texts
