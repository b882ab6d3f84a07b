// The administrator test over real tokens. Wine runs every program with an administrator's
// elevated token and lets its linked limited half still hold Administrators, so the filtered
// administrator and the standard user are made here as restricted tokens with Administrators
// marked deny-only, as UAC's filter marks it.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "game_share/library/windows_admin_win32.h"

namespace quillarene {
namespace {

class Token {
public:
    explicit Token(HANDLE handle = nullptr) : handle_(handle) {}
    ~Token() {
        if (handle_) CloseHandle(handle_);
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    HANDLE* out() { return &handle_; }
    HANDLE get() const { return handle_; }
    std::intptr_t value() const { return reinterpret_cast<std::intptr_t>(handle_); }

private:
    HANDLE handle_;
};

// A copy of source whose Administrators group only denies, as in a filtered token.
bool filteredCopy(HANDLE source, Token& filtered) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
    SID_AND_ATTRIBUTES administrators{sid, 0};
    return CreateRestrictedToken(source, 0, 1, &administrators, 0, nullptr, 0, nullptr,
                                 filtered.out()) != FALSE;
}

class WindowsAdmin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, own.out()));
    }
    Token own;
};

TEST_F(WindowsAdmin, TheProcessTokenOfAnElevatedAdministratorCounts) {
    const AdminTokenFacts facts = adminTokenFactsWin32(own.value());
    EXPECT_TRUE(facts.administrators);
    EXPECT_EQ(facts.elevation, TokenElevation::full);
    EXPECT_TRUE(userIsAdminWin32());
    // The same answer as the shell's own test for an unfiltered token.
    EXPECT_EQ(userIsAdminWin32(), IsUserAnAdmin() != FALSE);
}

TEST_F(WindowsAdmin, AFilteredAdministratorCountsThroughTheLinkedToken) {
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &size));
    Token limited(linked.LinkedToken);
    Token filtered;
    ASSERT_TRUE(filteredCopy(limited.get(), filtered));

    const AdminTokenFacts facts = adminTokenFactsWin32(filtered.value());
    EXPECT_FALSE(facts.administrators) << "Administrators should only deny in this token";
    EXPECT_EQ(facts.elevation, TokenElevation::limited);
    EXPECT_TRUE(facts.linkedAdministrators);
    EXPECT_TRUE(countsAsAdministrator(facts));
}

TEST_F(WindowsAdmin, ATokenWithoutAdministratorsAndNoLimitedHalfDoesNotCount) {
    Token restricted;
    ASSERT_TRUE(filteredCopy(own.get(), restricted));

    const AdminTokenFacts facts = adminTokenFactsWin32(restricted.value());
    EXPECT_FALSE(facts.administrators);
    EXPECT_NE(facts.elevation, TokenElevation::limited);
    EXPECT_FALSE(countsAsAdministrator(facts));
}

}  // namespace
}  // namespace quillarene
