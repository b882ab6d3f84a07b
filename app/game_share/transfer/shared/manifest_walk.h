#pragma once

#include <QByteArray>
#include <atomic>

#include "game_share/folder_tree.h"
#include "game_share/pc_files.h"
#include "game_share/transfer/shared/share_policy.h"

namespace quillarene {

// The answer to a manifest request: 200 with the TransferManifest JSON, or a bare status
// (413: more than maxFiles files, 500: a listing or reading failure, or stopped).
struct ManifestAnswer {
    int status = 500;
    QByteArray body;
};

// Lists the game's folder (plain files only, links not followed, unsafe relative paths
// skipped), adds the Steam app manifest or the launch description and writes the JSON. Touches
// only its arguments and the file system, so it may run on any thread; it gives up early once
// *stop turns true.
ManifestAnswer writeManifestAnswer(const PcFiles& files, const ShareableGame& game, int maxFiles,
                                   const std::atomic<bool>* stop = nullptr);
// The same, the folder listed through lister, as a Windows build lists it (with Windows's
// own): a link is skipped and never entered.
ManifestAnswer writeManifestAnswer(const PcFiles& files, const ShareableGame& game, int maxFiles,
                                   const FolderLister& lister,
                                   const std::atomic<bool>* stop = nullptr);

}  // namespace quillarene
