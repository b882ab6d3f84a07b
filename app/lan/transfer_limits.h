#pragma once

#include <QtGlobal>

namespace quillarene {

// What the manifest reader takes at most; lengths in UTF-16 code units.
inline constexpr qsizetype kMaxTransferPath = 400;  // isSafeRelativePath
inline constexpr qsizetype kMaxTransferDir = 120;
inline constexpr qsizetype kMaxTransferFiles = 300'000;
inline constexpr qsizetype kMaxTransferAcf = 200'000;
inline constexpr qsizetype kMaxLaunchArgs = 300;
inline constexpr qsizetype kMaxLaunchKind = 20;

// The longest manifest text an honest source writes (TransferManifest::toCompactJson), in bytes.
// A code unit is written in at most 6 bytes: 3 of UTF-8, or a backslash-u escape (a control
// character, or half a surrogate pair, which Windows file names may hold). Numbers are at most
// 19 digits.
namespace manifest_bound {
inline constexpr qint64 kNumber = 19;
constexpr qint64 quoted(qsizetype units) { return 2 + 6 * qint64(units); }
// ["path",size,mtime] and the comma after it
inline constexpr qint64 kEntry = 1 + quoted(kMaxTransferPath) + 1 + kNumber + 1 + kNumber + 1 + 1;
inline constexpr qint64 kDir = 7 + quoted(kMaxTransferDir);            // {"dir":"..."
inline constexpr qint64 kFiles = 10 + kMaxTransferFiles * kEntry + 1;  // ,"files":[...]
inline constexpr qint64 kAcfName = 11 + 2 + 26;  // ,"acfName":"appmanifest_<10 digits>.acf"
inline constexpr qint64 kAcf = 7 + quoted(kMaxTransferAcf);  // ,"acf":"..."
// ,"launch":{"exe":"...","args":"...","cat":"game","kind":"..."}
inline constexpr qint64 kLaunch = 10 + 7 + quoted(kMaxTransferPath) + 8 + quoted(kMaxLaunchArgs) +
                                  7 + 6 + 8 + 2 + kMaxLaunchKind + 1;
}  // namespace manifest_bound
inline constexpr qint64 kMaxManifestJsonBytes = manifest_bound::kDir + manifest_bound::kFiles +
                                                manifest_bound::kAcfName + manifest_bound::kAcf +
                                                manifest_bound::kLaunch + 1;  // and the last }
static_assert(kMaxManifestJsonBytes == 734'705'062);                          // about 700 MiB

}  // namespace quillarene
