#pragma once

#include <QString>

// Every customer-facing text of the game library in one place.
namespace quillarene::game_texts {

inline const QString kAddressNotAllowed = QStringLiteral("این نوع آدرس مجاز نیست");
// One literal: clang-format measures Persian in bytes and would cut the line apart.
// clang-format off
inline const QString kAddressUnsafe = QStringLiteral("آدرس این برنامه نویسه‌ای دارد که نمی‌شود آن را بی‌خطر اجرا کرد؛ به مدیر خبر بده");
// clang-format on
inline const QString kBadProgramPath = QStringLiteral("مسیر برنامه معتبر نیست");
inline const QString kTalkName = QStringLiteral("کوییلارین تاک");
inline const QString kStoreGame = QStringLiteral("بازی");
inline const QString kStoreApp = QStringLiteral("برنامه");

inline QString notFound(const QString& name) {
    return QStringLiteral("«") + name + QStringLiteral("» پیدا یا اجرا نشد؛ به مدیر خبر بده");
}

}  // namespace quillarene::game_texts
