#include "game_share/library/admin_token.h"

namespace quillarene {

bool countsAsAdministrator(const AdminTokenFacts& token) {
    if (token.administrators) return true;
    // Other privileged groups get a split token too; only Administrators in the elevated half
    // make the elevated start worth asking for.
    return token.elevation == TokenElevation::limited && token.linkedAdministrators;
}

}  // namespace quillarene
