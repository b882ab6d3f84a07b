#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace quillarene::test {

// A throw-away certificate authority made at test time and one server certificate it signed
// for 127.0.0.1 and localhost. The clients under test trust the authority; nothing else does.
struct TestCa {
    QSslCertificate authority;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
};

// Made once per process.
const TestCa& testCa();

}  // namespace quillarene::test
