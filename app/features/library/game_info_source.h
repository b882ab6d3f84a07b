#pragma once

#include <QPointer>

#include "core/catalogue/game_info_library.h"
#include "features/library/library_info.h"

namespace quillarene {

// The library's view of the game information library: its catalogue entry per launch item.
class GameInfoSource : public LibraryInfoSource {
    Q_OBJECT
public:
    explicit GameInfoSource(GameInfoLibrary* library, QObject* parent = nullptr);
    std::optional<LibraryInfo> infoFor(const LaunchItem& item) const override;

private:
    QPointer<GameInfoLibrary> library_;
};

}  // namespace quillarene
