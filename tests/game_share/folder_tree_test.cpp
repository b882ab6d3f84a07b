/*
 * Deletes and walks folder trees that contain links, with a FakeFolderLister in place of the file
 * system. Each fixture's SetUp fills the fake; a test may then add links, a refusal or an
 * afterList hook, calls removeFolderTree or walkFolderTree, and reads back what is left, what was
 * held and which folders were listed. The hook changes the tree between two listings, so a folder
 * can turn into a link while the work is under way. Both fixtures keep files outside the tree
 * under test, where a followed link would lead.
 */
#include "game_share/folder_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_folder_lister.h"

namespace quillarene {
namespace {

using test::FakeFolderLister;

// A customer's Steam web cache, and the cafe's games on another drive.
class FolderTreeRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        fs.addFile(L"D:\\Games\\Quill\\game.exe");
        fs.addFile(L"D:\\Games\\Quill\\data\\level1.pak");
        fs.addFile(L"D:\\Games\\save.dat");
        fs.addFile(cache + L"\\Cache\\data_0");
        fs.addFile(cache + L"\\Cache\\data_1");
        fs.addFile(cache + L"\\index");
        fs.addFile(steam + L"\\local.vdf");
    }
    // Asks for each of the three files that SetUp puts under D:\Games. Every link the tests aim
    // there covers at least one of them.
    bool gamesWhole() const {
        return fs.has(L"D:\\Games\\Quill\\game.exe") &&
               fs.has(L"D:\\Games\\Quill\\data\\level1.pak") && fs.has(L"D:\\Games\\save.dat");
    }
    // The fake logs a listing as "list " or "list+ " before the path, so both forms are searched.
    bool listed(const std::wstring& folder) const {
        return std::find(fs.calls.begin(), fs.calls.end(), L"list " + folder) != fs.calls.end() ||
               std::find(fs.calls.begin(), fs.calls.end(), L"list+ " + folder) != fs.calls.end();
    }

    FakeFolderLister fs;
    // Stands before cache because members are initialised in declaration order and cache is built
    // from it.
    const std::wstring steam = L"C:\\Users\\Player\\AppData\\Local\\Steam";
    const std::wstring cache = steam + L"\\htmlcache";
};

TEST_F(FolderTreeRemoval, DeletesAFolderWithEverythingInItWhileHoldingTheFoldersAbove) {
    const TreeError error = removeFolderTree(fs, cache);
    EXPECT_FALSE(error.failed()) << error.code;
    EXPECT_FALSE(fs.has(cache));
    EXPECT_EQ(fs.names(steam), std::vector<std::wstring>{L"local.vdf"});
    // A file goes while every folder above it, up to the one being deleted, is held in place;
    // a folder goes once its own hold is let go.
    const auto& deepest = fs.heldWhenRemoved.at(cache + L"\\Cache\\data_0");
    EXPECT_EQ(deepest.count(cache), 1u);
    EXPECT_EQ(deepest.count(cache + L"\\Cache"), 1u);
    EXPECT_EQ(fs.heldWhenRemoved.at(cache + L"\\Cache").count(cache + L"\\Cache"), 0u);
    // The set is empty at the last step, so neither the root nor Steam above it is held by then.
    EXPECT_TRUE(fs.heldWhenRemoved.at(cache).empty());
}

TEST_F(FolderTreeRemoval, ALinkIsDeletedAsItselfAndWhatItPointsToIsLeft) {
    // Most cases change the tree before the removal starts; the last one only installs a hook that
    // acts during it.
    struct Case {
        const char* what;
        std::function<void(FakeFolderLister&)> make;
    };
    const std::wstring at = cache;
    const Case cases[] = {
        // A customer needs no administrator right to make a junction.
        {"the folder itself is a junction to the games",
         [&](FakeFolderLister& f) { f.replaceByLink(at, L"D:\\Games"); }},
        {"a junction inside it",
         [&](FakeFolderLister& f) { f.addLink(at + L"\\Cache\\games", L"D:\\Games"); }},
        {"a link to a folder inside a game",
         [&](FakeFolderLister& f) { f.addLink(at + L"\\data", L"D:\\Games\\Quill\\data"); }},
        {"a file link",
         [&](FakeFolderLister& f) { f.addLink(at + L"\\save", L"D:\\Games\\save.dat", false); }},
        {"a sub-folder made a junction once the folder was listed",
         [&](FakeFolderLister& f) {
             // Runs inside removeFolderTree, right after htmlcache was listed with Cache as a
             // plain folder. The removal has to notice the link when it comes to Cache; relying on
             // the earlier listing would lead it into the games.
             f.afterList = [&f, at](const std::wstring& folder) {
                 if (folder == at) f.replaceByLink(at + L"\\Cache", L"D:\\Games");
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has deleted the cache and may have left links or a hook, so each case
        // gets a new fake and a second SetUp.
        fs = FakeFolderLister();
        SetUp();
        c.make(fs);
        const TreeError error = removeFolderTree(fs, cache);
        EXPECT_FALSE(error.failed()) << error.code;
        EXPECT_FALSE(fs.has(cache));
        // The files show that nothing behind the link was deleted; the two checks after this show
        // that the target was not listed under its own path either.
        EXPECT_TRUE(gamesWhole());
        EXPECT_FALSE(listed(L"D:\\Games"));
        EXPECT_FALSE(listed(L"D:\\Games\\Quill\\data"));
    }
}

TEST_F(FolderTreeRemoval, AFailureLeavesTheRestGoingAndIsTold) {
    fs.refuse[cache + L"\\Cache\\data_0"] = FakeFolderLister::kDenied;
    const TreeError error = removeFolderTree(fs, cache);
    // The error names the file that was refused, not Cache or htmlcache, which stay only because
    // they are not empty. The siblings data_1 and index are still deleted.
    EXPECT_EQ(error.code, FakeFolderLister::kDenied);
    EXPECT_EQ(error.path, cache + L"\\Cache\\data_0");
    EXPECT_EQ(fs.names(cache), std::vector<std::wstring>{L"Cache"});
    EXPECT_EQ(fs.names(cache + L"\\Cache"), std::vector<std::wstring>{L"data_0"});
}

TEST_F(FolderTreeRemoval, AFileGoesAloneAndNothingThereIsNoError) {
    EXPECT_FALSE(removeFolderTree(fs, steam + L"\\local.vdf").failed());
    EXPECT_FALSE(fs.has(steam + L"\\local.vdf"));
    EXPECT_TRUE(fs.has(cache + L"\\index"));
    // Repeating a removal succeeds because a missing target already is the wanted result. The next
    // path lacks even its parent folders and is treated the same.
    EXPECT_FALSE(removeFolderTree(fs, steam + L"\\local.vdf").failed());
    EXPECT_FALSE(removeFolderTree(fs, L"C:\\nowhere\\at\\all").failed());
}

// A game folder reached through a junction (a game moved to another drive), holding a link of
// its own to a folder outside it.
class FolderTreeWalk : public ::testing::Test {
protected:
    // The order of these calls matters: the walk test expects entries back in the order they were
    // added. Sorted by name, data would come before game.exe.
    void SetUp() override {
        fs.addFile(L"E:\\Quill\\game.exe", 4, 1000);
        fs.addFile(L"E:\\Quill\\data\\level1.pak", 7, 2000);
        fs.addLink(L"E:\\Quill\\data\\outside", L"D:\\Private");
        fs.addFile(L"E:\\Quill\\data\\sub\\deep.pak", 9, 3000);
        // The last argument, false, makes this a link to a file; the links to folders leave it
        // out.
        fs.addLink(L"E:\\Quill\\data\\save.lnk", L"D:\\Private\\secret.txt", false);
        fs.addFile(L"E:\\Quill\\readme.txt", 2, 4000);
        fs.addFile(L"D:\\Private\\secret.txt");
        fs.addLink(L"D:\\Games\\Quill", L"E:\\Quill");
    }
    // Walks from the linked root and records each entry as its relative path plus its kind. The
    // entry that reaches stopAfter is still recorded: with 2, the second call finds 2 < 2 false
    // and stops, leaving two entries.
    std::vector<std::wstring> walk(size_t stopAfter = SIZE_MAX, TreeError* error = nullptr) {
        std::vector<std::wstring> seen;
        const TreeError end = walkFolderTree(
            fs, L"D:\\Games\\Quill", [&](const std::wstring& relative, const FolderEntry& e) {
                // The link flag is tested first, so a link to a folder is recorded as a link.
                seen.push_back(relative + (e.link ? L" link" : e.folder ? L" folder" : L""));
                return seen.size() < stopAfter;
            });
        if (error) *error = end;
        return seen;
    }
    FakeFolderLister fs;
};

TEST_F(FolderTreeWalk, VisitsEveryEntryInListingOrderAndEntersNoLinkBelowTheRoot) {
    TreeError error;
    const std::vector<std::wstring> seen = walk(SIZE_MAX, &error);
    EXPECT_FALSE(error.failed());
    EXPECT_EQ(seen,
              (std::vector<std::wstring>{
                  L"game.exe", L"data folder", L"data/level1.pak", L"data/outside link",
                  L"data/sub folder", L"data/sub/deep.pak", L"data/save.lnk link", L"readme.txt"}));
    // The root is listed with "list+", which lets it be a link; the folders below get "list", and
    // outside gets no listing at all. Paths keep the D:\Games\Quill spelling although the files
    // lie on E:.
    EXPECT_EQ(fs.calls,
              (std::vector<std::wstring>{L"list+ D:\\Games\\Quill", L"list D:\\Games\\Quill\\data",
                                         L"list D:\\Games\\Quill\\data\\sub"}));
}

TEST_F(FolderTreeWalk, StopsWhenToldAndEndsOnAFolderItCannotList) {
    TreeError error;
    // The limit falls on data itself, before its contents are visited. Being told to stop is not
    // an error.
    EXPECT_EQ(walk(2, &error), (std::vector<std::wstring>{L"game.exe", L"data folder"}));
    EXPECT_FALSE(error.failed());

    // Made a link between its parent's listing and its own: not entered.
    fs.afterList = [this](const std::wstring& folder) {
        // The swap is made on E:, where the folder really lies, while the hook and the reported
        // error use the path through the junction.
        if (folder == L"D:\\Games\\Quill") fs.replaceByLink(L"E:\\Quill\\data", L"D:\\Private");
    };
    walk(SIZE_MAX, &error);
    EXPECT_EQ(error.code, FakeFolderLister::kLinkRefused);
    EXPECT_EQ(error.path, L"D:\\Games\\Quill\\data");

    fs.afterList = nullptr;
    const TreeError gone = walkFolderTree(
        fs, L"D:\\Games\\Gone", [](const std::wstring&, const FolderEntry&) { return true; });
    // A missing root is an error for a walk, unlike for a removal.
    EXPECT_EQ(gone.code, FakeFolderLister::kMissing);
}

}  // namespace
}  // namespace quillarene
