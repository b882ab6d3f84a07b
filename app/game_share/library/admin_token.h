#pragma once

namespace quillarene {

// How a Windows access token stands to UAC: no split token (UAC off, or a standard user), the
// elevated half of a split token, or its filtered half (an administrator's everyday token).
enum class TokenElevation { plain, full, limited };

// What the Windows side reads of a token to decide on administrator rights.
struct AdminTokenFacts {
    // The token counts as a member of Administrators as it stands (UAC's filter marks the group
    // deny-only, so a filtered administrator's token does not).
    bool administrators = false;
    TokenElevation elevation = TokenElevation::plain;
    // The linked elevated token of a limited one counts as a member of Administrators.
    bool linkedAdministrators = false;
};

// Whether the token's user is an administrator who can start a program elevated: a member now,
// or a filtered administrator whose elevated half is one (UAC then asks for consent).
bool countsAsAdministrator(const AdminTokenFacts& token);

}  // namespace quillarene
