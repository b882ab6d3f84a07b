/*
 * Checks row by row which token facts make countsAsAdministrator say yes.
 */
#include "game_share/library/admin_token.h"

#include <gtest/gtest.h>

namespace quillarene {
namespace {

TEST(AdminToken, AnAdministratorCountsAlsoWhenUacHasFilteredTheToken) {
    using E = TokenElevation;
    // In plain and full rows the result follows the first flag, so full elevation without it is
    // refused. Both limited rows lack that flag, and there the last one decides.
    const struct {
        const char* who;
        AdminTokenFacts token;
        bool admin;
    } rows[] = {
        {"standard user", {false, E::plain, false}, false},
        {"administrator with UAC off", {true, E::plain, false}, true},
        {"elevated administrator", {true, E::full, false}, true},
        {"filtered administrator", {false, E::limited, true}, true},
        {"filtered member of another privileged group", {false, E::limited, false}, false},
        {"elevated token without Administrators", {false, E::full, false}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(countsAsAdministrator(row.token), row.admin) << row.who;
    }
}

}  // namespace
}  // namespace quillarene
