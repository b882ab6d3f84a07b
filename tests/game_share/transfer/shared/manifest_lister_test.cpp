// The manifest walk as a Windows build runs it: through the folder lister, over a stand-in.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <string>

#include "game_share/transfer/shared/manifest_walk.h"
#include "support/fake_folder_lister.h"

namespace quillarene {
namespace {

using test::FakeFolderLister;

// A game with a junction and a file link to the cafe's private folder, an unsafe name, and
// two deep paths: one of 400 characters (still shared) and one of 401 (left out).
class ManifestOverLister : public ::testing::Test {
protected:
    void SetUp() override {
        fs.addFile(root + L"\\game.exe", 2, 1'700'000'000'000);
        fs.addFile(root + L"\\Data\\level.pak", 70, 1'700'000'000'500);
        fs.addLink(root + L"\\Data\\private", L"D:\\Private");
        fs.addLink(root + L"\\Data\\secret.pak", L"D:\\Private\\secret.txt", false);
        fs.addFile(root + L"\\Data\\bad?.txt");
        fs.addFile(L"D:\\Private\\secret.txt", 6);
        fs.addFile(root + L"\\" + deep(400), 3, 5);
        fs.addFile(root + L"\\" + deep(401), 3, 5);
    }
    // A relative path of length characters, as Windows segments ("\").
    static std::wstring deep(int length) {
        std::wstring path;
        while (int(path.size()) + 51 < length) path += std::wstring(50, L'd') + L'\\';
        return path + std::wstring(length - path.size(), L'f');
    }
    static QString relative(int length) {
        return QString::fromStdWString(deep(length)).replace(u'\\', u'/');
    }
    ManifestAnswer answer(int maxFiles, const std::atomic<bool>* stop = nullptr) {
        const ShareableGame game{"D:\\Games\\Big", "Big", std::nullopt, std::nullopt};
        return writeManifestAnswer(PcFiles(), game, maxFiles, fs, stop);
    }

    FakeFolderLister fs;
    const std::wstring root = L"D:\\Games\\Big";
};

TEST_F(ManifestOverLister, ListsPlainFilesAndSkipsLinksUnsafeNamesAndOverlongPaths) {
    TransferManifest want;
    want.dir = "Big";
    want.files = {{"game.exe", 2, 1'700'000'000'000},
                  {"Data/level.pak", 70, 1'700'000'000'500},
                  {relative(400), 3, 5}};
    const ManifestAnswer got = answer(300'000);
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.body, want.toCompactJson());
    for (const std::wstring& call : fs.calls)
        EXPECT_EQ(call.find(L"Private"), std::wstring::npos)
            << std::string(call.begin(), call.end());
}

TEST_F(ManifestOverLister, TheFileLimitTheStopFlagAndAListingFailureEndTheWalk) {
    std::atomic<bool> stop{true};
    EXPECT_EQ(answer(3).status, 200);
    EXPECT_EQ(answer(2).status, 413);
    EXPECT_EQ(answer(3, &stop).status, 500);
    fs.afterList = [this](const std::wstring& folder) {
        if (folder == root) fs.replaceByLink(root + L"\\Data", L"D:\\Private");
    };
    EXPECT_EQ(answer(3).status, 500);
}

}  // namespace
}  // namespace quillarene
