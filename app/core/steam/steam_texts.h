#pragma once

#include <QString>

// What the Steam side of the agent tells the customer, in one place.
namespace quillarene::texts {

inline const QString steamNotInstalled = QStringLiteral("Steam روی این کامپیوتر نصب نیست");
inline const QString steamOpenFailed = QStringLiteral("Steam باز نشد؛ دوباره امتحان کن");
inline const QString steamSignOutIncomplete = QStringLiteral("خروج کامل نشد؛ دوباره امتحان کن");
inline const QString steamForgetNeedsLogin =
    QStringLiteral("برای این کار باید با حساب کوییلارین وارد باشی");
inline const QString steamForgotten = QStringLiteral("Steam تو از همهٔ کامپیوترها فراموش شد");

}  // namespace quillarene::texts
