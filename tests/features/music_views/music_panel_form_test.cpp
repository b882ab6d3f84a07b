/*
 * Drives the music panel's form against scripted catalogues and a fake clock, so answers and
 * typing delays come when the test chooses. Building the rig already opens the form and sends one
 * browse to the radio catalogue, so index 0 of its calls is that opening request. A typical test
 * changes the query, source or category, advances the clock past the 450 ms delay, answers a
 * stored callback and reads the form's rows, state and errors. Playback goes through the local
 * controller with a scripted player.
 */
#include "features/music_views/music_panel_form.h"

#include <gtest/gtest.h>

#include "base/preferences.h"
#include "support/fake_clock.h"
#include "support/scripted_player.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeClock;

// A catalogue that answers when the test says so; it remembers every request.
class ScriptedProvider : public MusicProvider {
public:
    // One request with its callback kept; calling done later or out of order is how a test plays a
    // late answer.
    struct Call {
        QString kind;  // "search" or "browse"
        QString text;
        MusicTracksDone done;
    };
    ScriptedProvider(MusicSource source, bool enabled = true)
        : source_(source), enabled_(enabled) {}
    MusicSource source() const override { return source_; }
    bool isEnabled() const override { return enabled_; }
    // Only records the request, so the form keeps loading until a test calls the stored done.
    void search(const QString& text, MusicTracksDone done) override {
        calls.push_back({"search", text, std::move(done)});
    }
    void browse(const QString& key, MusicTracksDone done) override {
        calls.push_back({"browse", key, std::move(done)});
    }
    std::vector<Call> calls;
    // Public and mutable, so a test can switch a catalogue on after the form is built.
    bool enabled_;

private:
    MusicSource source_;
};

MusicTrackRef track(MusicSource source, const QString& id, qint64 seconds = 0, bool live = false) {
    return std::make_shared<const MusicTrack>(source, id, "Title " + id, "Artist",
                                              "https://stream.test/" + id, std::nullopt, seconds,
                                              live);
}

// Ids run from 0 to n - 1, which keeps the tracks of one list distinct.
MusicTrackList tracks(MusicSource source, int n) {
    MusicTrackList list;
    for (int i = 0; i < n; ++i) list.append(track(source, QString::number(i), 200));
    return list;
}

// The order of the members matters. They are built from top to bottom and destroyed in reverse,
// and later ones point to earlier ones: the music setup to the clock, the search to the providers,
// the form to the clock, the search and the music.
struct Rig {
    FakeClock clock;
    MemoryPreferences prefs;
    AgentMusic music{false, prefs, [] { return true; },
                     [this] {
                         MusicSetup s;
                         s.clock = &clock;
                         s.player = std::make_unique<test::ScriptedPlayer>();
                         return s;
                     }()};
    ScriptedProvider radio{MusicSource::radio};
    ScriptedProvider audius{MusicSource::audius};
    ScriptedProvider jamendo{MusicSource::jamendo, false};
    MusicSearch search{{&radio, &audius, &jamendo}};
    // Wiring the form sends the opening browse, so that request is already recorded when a test
    // body starts.
    std::unique_ptr<MusicPanelForm> form = [this] {
        auto f = std::make_unique<MusicPanelForm>();
        f->setClock(clock);
        f->setSearch(&search);
        f->setMusic(&music);
        return f;
    }();

    // Sums the three catalogues, so a test can show that a step asked none of them.
    int requests() const {
        return int(radio.calls.size() + audius.calls.size() + jamendo.calls.size());
    }
};

TEST(MusicPanelForm, OpensOnTheIranianRadioListLoading) {
    Rig rig;
    ASSERT_EQ(rig.radio.calls.size(), 1u);
    EXPECT_EQ(rig.radio.calls[0].kind, "browse");
    EXPECT_EQ(rig.radio.calls[0].text, "ir");
    EXPECT_EQ(rig.requests(), 1);
    EXPECT_EQ(rig.form->tab(), MusicPanelForm::SearchTab);
    EXPECT_EQ(rig.form->selectedSource(), int(MusicSource::radio));
    EXPECT_EQ(rig.form->selectedCategory(), "ir");
    EXPECT_TRUE(rig.form->loading());
    EXPECT_EQ(rig.form->resultsState(), "spinner");
    // The form takes the answer inside this call, so the checks below need no waiting.
    rig.radio.calls[0].done(tracks(MusicSource::radio, 3));
    EXPECT_FALSE(rig.form->loading());
    EXPECT_EQ(rig.form->resultsState(), "list");
    EXPECT_EQ(rig.form->resultRows().size(), 3);
}

TEST(MusicPanelForm, TypingIsDebouncedIntoOneSearch) {
    Rig rig;
    rig.form->setQuery("a");
    rig.clock.advance(300);
    rig.form->setQuery("ab");
    // The second text at 300 ms restarts the 450 ms delay. At 749 ms radio still has just the
    // opening browse, and at 750 ms one search goes out with the latest text.
    rig.clock.advance(449);
    EXPECT_EQ(rig.radio.calls.size(), 1u);
    rig.clock.advance(1);
    ASSERT_EQ(rig.radio.calls.size(), 2u);
    EXPECT_EQ(rig.radio.calls[1].kind, "search");
    EXPECT_EQ(rig.radio.calls[1].text, "ab");
    // Only the radio source was selected.
    EXPECT_TRUE(rig.audius.calls.empty());
    EXPECT_FALSE(rig.form->showCategories());
}

TEST(MusicPanelForm, OnlyTheNewestRequestIsShown) {
    Rig rig;
    rig.form->setQuery("rock");
    rig.clock.advance(450);
    ASSERT_EQ(rig.radio.calls.size(), 2u);
    // The opening browse answers late: dropped.
    rig.radio.calls[0].done(tracks(MusicSource::radio, 5));
    // No value at all means still waiting, which differs from an answer with an empty list.
    EXPECT_FALSE(rig.form->results().has_value());
    EXPECT_TRUE(rig.form->loading());
    rig.radio.calls[1].done(tracks(MusicSource::radio, 2));
    EXPECT_EQ(rig.form->resultRows().size(), 2);
    // A search still out when the query is cleared is dropped too.
    rig.form->setQuery("jazz");
    rig.clock.advance(450);
    ASSERT_EQ(rig.radio.calls.size(), 3u);
    // Clearing the query does not wait for the delay: the browse goes out with the clock unmoved.
    rig.form->setQuery("");
    ASSERT_EQ(rig.radio.calls.size(), 4u);  // the selected listing again
    EXPECT_EQ(rig.radio.calls[3].kind, "browse");
    rig.radio.calls[2].done(tracks(MusicSource::radio, 9));
    // The two rows shown earlier are gone as well, not just the nine that came late.
    EXPECT_FALSE(rig.form->results().has_value());
}

TEST(MusicPanelForm, ABlankQueryBrowsesAgain) {
    Rig rig;
    rig.radio.calls[0].done(tracks(MusicSource::radio, 3));
    // Spaces alone count as no query, yet setting them still clears the rows and browses at once.
    rig.form->setQuery("   ");
    EXPECT_FALSE(rig.form->results().has_value());
    ASSERT_EQ(rig.radio.calls.size(), 2u);
    EXPECT_EQ(rig.radio.calls[1].kind, "browse");
    // A full second passes without another request, so no delayed search was left behind.
    rig.clock.advance(1000);
    EXPECT_EQ(rig.radio.calls.size(), 2u);
}

TEST(MusicPanelForm, ChoosingASourceSelectsItsFirstCategory) {
    Rig rig;
    rig.form->chooseSource(int(MusicSource::audius));
    EXPECT_EQ(rig.form->selectedCategory(), "trending");
    ASSERT_EQ(rig.audius.calls.size(), 1u);
    EXPECT_EQ(rig.audius.calls[0].text, "trending");
    rig.jamendo.enabled_ = true;
    rig.form->chooseSource(int(MusicSource::jamendo));
    EXPECT_EQ(rig.form->selectedCategory(), "popular");
    rig.form->chooseSource(int(MusicSource::radio));
    EXPECT_EQ(rig.form->selectedCategory(), "ir");
}

TEST(MusicPanelForm, AllSourcesWithoutAQueryAsksNothing) {
    Rig rig;
    const int before = rig.requests();
    // The value -1 selects all sources together. Without a query the form then sends nothing, and
    // the opening browse, still unanswered, no longer counts as loading.
    rig.form->chooseSource(-1);
    EXPECT_EQ(rig.requests(), before);
    EXPECT_EQ(rig.form->resultsState(), "start");
    EXPECT_FALSE(rig.form->loading());
    rig.form->setQuery("x");
    rig.clock.advance(450);
    EXPECT_EQ(rig.radio.calls.back().kind, "search");
    // Audius had no calls before, so its one call comes from this query, which went to radio too.
    EXPECT_EQ(rig.audius.calls.size(), 1u);
}

TEST(MusicPanelForm, ACategoryClearsTheQueryAndBrowses) {
    Rig rig;
    rig.form->setQuery("pop");
    rig.form->chooseCategory("jazz");
    EXPECT_EQ(rig.form->query(), "");
    ASSERT_EQ(rig.radio.calls.size(), 2u);
    EXPECT_EQ(rig.radio.calls[1].text, "jazz");
    // The pending search of the cleared query never runs.
    rig.clock.advance(1000);
    EXPECT_EQ(rig.radio.calls.size(), 2u);
}

TEST(MusicPanelForm, ADisabledCatalogueHasNoChip) {
    Rig rig;
    QStringList labels;
    for (const QVariant& chip : rig.form->sourceChips())
        labels.append(chip.toMap().value("label").toString());
    // The first chip covers all sources; radio and audius follow, and jamendo is left out because
    // the rig starts it disabled.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("همه"), musicSourceLabel(MusicSource::radio),
                                   musicSourceLabel(MusicSource::audius)}));
}

TEST(MusicPanelForm, ErrorsAndTracksShowTogether) {
    Rig rig;
    rig.form->chooseSource(-1);
    rig.form->setQuery("x");
    rig.clock.advance(450);
    rig.radio.calls.back().done(tracks(MusicSource::radio, 2));
    // The callback takes either tracks or an exception, so a failing catalogue adds its line
    // without hiding the rows of another.
    rig.audius.calls.back().done(MusicException{"down"});
    EXPECT_EQ(rig.form->resultRows().size(), 2);
    EXPECT_EQ(rig.form->errorLines(), musicSourceLabel(MusicSource::audius) + ": down");
}

TEST(MusicPanelForm, PlayingARowQueuesTheWholeList) {
    Rig rig;
    rig.radio.calls[0].done(tracks(MusicSource::radio, 10));
    // Queues all ten rows and starts at index 2, so entries 3 to 9 are still to come: 10 - 2 - 1 =
    // 7.
    rig.form->playResult(2);
    LocalMusicController& local = *rig.music.local();
    // The player's start needs real waiting, while the notice below runs on the fake clock.
    ASSERT_TRUE(test::waitUntil([&] { return local.status() == LocalMusicStatus::playing; }));
    EXPECT_EQ(local.queue().size(), 10);
    EXPECT_EQ(local.index(), 2);
    EXPECT_EQ(rig.form->noticeText(), QStringLiteral("پخش شد"));
    rig.clock.advance(MusicPanelForm::kNoticeMs);
    EXPECT_EQ(rig.form->noticeText(), "");
    // The badge counts what comes after the current entry.
    EXPECT_EQ(rig.form->upcomingCount(), 7);
    const QVariantList rows = rig.form->queueRows();
    EXPECT_TRUE(rows[2].toMap().value("current").toBool());
    // The current entry can be neither removed nor restarted.
    rig.form->removeQueued(2);
    EXPECT_EQ(local.queue().size(), 10);
}

TEST(MusicPanelForm, MutedShowsZeroPercent) {
    Rig rig;
    LocalMusicController& local = *rig.music.local();
    local.setVolume(0.7);
    EXPECT_EQ(rig.form->volumePercent(), QStringLiteral("۷۰٪"));
    // The text reads the mute flag along with the volume: 0.7 gives 70 %, and muting turns it into
    // 0 % without another setVolume.
    local.setMuted(true);
    EXPECT_EQ(rig.form->volumePercent(), QStringLiteral("۰٪"));
}

}  // namespace
}  // namespace quillarene
