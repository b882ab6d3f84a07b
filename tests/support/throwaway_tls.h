#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace quillarene::test {

// A certificate authority made in memory for this test run, and a server certificate for
// 127.0.0.1 and localhost signed by it. Clients trust only this authority.
class ThrowawayTls {
public:
    static const ThrowawayTls& instance();

    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Trusts the authority alone.
    QSslConfiguration clientConfiguration() const;
    QSslConfiguration serverConfiguration() const;

private:
    ThrowawayTls();
};

}  // namespace quillarene::test
