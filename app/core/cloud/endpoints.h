#pragma once

#include <QString>
#include <optional>

namespace quillarene {

// The maker's cloud addresses. The API origin is a deployment setting: the API client and
// media addresses read it here; start-up (or a test) may replace it.
class Endpoints {
public:
    static constexpr const char* kDefaultApiBase = "https://api.quillarene.ir";

    static QString apiBase();
    // An empty text restores the default. A trailing "/" is dropped: server paths begin with one.
    static void setApiBase(const QString& origin);

    // The customer web site (the phone-login page lives there); a deployment setting too.
    static constexpr const char* kDefaultWebBase = "https://quillarene.ir";
    static QString webBase();
    static void setWebBase(const QString& origin);

    // A developer run may talk to a cloud of its own (a fake one on loopback): the API origin
    // then comes from this environment variable. Kiosks never read it, so nobody can point a
    // customer PC's logins elsewhere by setting a variable.
    static constexpr const char* kApiBaseVariable = "QUILLARENE_API_BASE";
    // Takes the variable's origin when `developer` is set and the variable is not empty;
    // otherwise leaves the origin as it is. Answers whether it took it.
    static bool takeApiBaseFromEnvironment(bool developer);
};

// A media path from the API made absolute: nothing for an absent or empty path, an address
// starting with "http" unchanged, anything else appended to the API origin as it is.
std::optional<QString> mediaUrl(const std::optional<QString>& path);

}  // namespace quillarene
