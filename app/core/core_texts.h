#pragma once

#include <QString>

// What the agent core reports to the customer, in one place.
namespace quillarene::texts {

inline const QString bootReadingSettings = QStringLiteral("خواندن تنظیمات…");
inline const QString bootConnectingHub = QStringLiteral("اتصال به صندوق…");
inline const QString bootPreparingImages = QStringLiteral("آماده‌سازی تصاویر…");
inline const QString bootReady = QStringLiteral("آماده شد");

}  // namespace quillarene::texts
