/*
 * Adapts the game information library to the LibraryInfoSource interface, translating each entry
 * on request and relaying the library's change signal.
 */
#include "features/library/game_info_source.h"

namespace quillarene {

GameInfoSource::GameInfoSource(GameInfoLibrary* library, QObject* parent)
    : LibraryInfoSource(parent), library_(library) {
    // A null library is accepted: the source then answers every lookup with no entry.
    if (library_) connect(library_, &GameInfoLibrary::changed, this, &LibraryInfoSource::changed);
}

std::optional<LibraryInfo> GameInfoSource::infoFor(const LaunchItem& item) const {
    // The QPointer turns null when the library is destroyed, so this also covers a source that
    // outlives it.
    if (!library_) return std::nullopt;
    const std::optional<GameInfo> info = library_->infoFor(item);
    if (!info) return std::nullopt;
    LibraryInfo out;
    out.title = info->title;
    out.description = info->description;
    out.screenshots = info->screenshots;
    out.genres = info->genres;
    out.developer = info->developer;
    out.criticRating = info->criticRating;
    out.adult = info->adultContent;
    out.releaseYear = info->releaseYear();
    out.cover = info->coverImageUrl;
    return out;
}

}  // namespace quillarene
