#pragma once

#include <QDate>
#include <QString>

namespace quillarene {

// The constants of this build, as the build line shows them.
struct BuildInfo {
    static constexpr const char* kVersion = "1.18.2";
    static constexpr int kBuildNumber = 26;
    static constexpr const char* kReleaseDate = "2026-11-18";
};

// "© <Jalali year> <maker>  ·  نسخه ۱٫۱۸٫۲  ·  بیلد ۲۶  ·  انتشار ۲۷ آبان ۱۴۰۵". A release
// date that cannot be read drops the year and the release item.
QString buildStampText(const QString& version = QString::fromLatin1(BuildInfo::kVersion),
                       int buildNumber = BuildInfo::kBuildNumber,
                       const QString& releaseDate = QString::fromLatin1(BuildInfo::kReleaseDate));

}  // namespace quillarene
