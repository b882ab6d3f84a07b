/*
 * Keeps the wording of the phone login panel and the national-ID form as constants and hands it to
 * QML through the PhoneText singleton. Plain texts are copied into members when the singleton is
 * made and read as constant properties. The line with the address depends on the host, so
 * typeCodeLine builds it on each call.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// What the phone login panel and the national-ID form show the customer, in one place.
namespace quillarene::texts {

inline const QString phoneRetry = QStringLiteral("تلاش دوباره");
inline const QString phoneScanQr = QStringLiteral("QR را با دوربین گوشی بخوان و تأیید کن");
inline const QString phoneSiteRoads = QStringLiteral(
    "در سایت با رمز، پیامک یا «ورود با استیم» وارد "
    "می‌شوی");
// The space that ends this piece and the one that starts phoneTypeAfter set the address apart from
// the words around it.
inline const QString phoneTypeBefore = QStringLiteral("یا در ");
inline const QString phoneTypePath = QStringLiteral("/pc-login");
inline const QString phoneTypeAfter = QStringLiteral(" این کد را بزن");

inline const QString nationalIdTitle = QStringLiteral("ثبت کد ملی");
// The split pieces form one string; each space before a closing quote must stay, or two words run
// together.
inline const QString nationalIdExplain = QStringLiteral(
    "برای استفاده از حساب و کیف پول کوییلارین در همهٔ گیم‌نت‌ها، یک بار کد ملی‌ات "
    "را "
    "ثبت "
    "کن. کد رمزنگاری می‌شود و بعد از ثبت قابل تغییر "
    "نیست.");
inline const QString nationalIdLabel = QStringLiteral("کد ملی ۱۰ رقمی");
inline const QString nationalIdSubmit = QStringLiteral("ثبت و ادامه");
inline const QString nationalIdCancel = QStringLiteral("انصراف");

}  // namespace quillarene::texts

namespace quillarene {

// What QML reads as `PhoneText`.
class PhoneText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString retry MEMBER retry_ CONSTANT)
    Q_PROPERTY(QString scanQr MEMBER scanQr_ CONSTANT)
    Q_PROPERTY(QString siteRoads MEMBER siteRoads_ CONSTANT)
    Q_PROPERTY(QString nationalIdTitle MEMBER nationalIdTitle_ CONSTANT)
    Q_PROPERTY(QString nationalIdExplain MEMBER nationalIdExplain_ CONSTANT)
    Q_PROPERTY(QString nationalIdLabel MEMBER nationalIdLabel_ CONSTANT)
    Q_PROPERTY(QString nationalIdSubmit MEMBER nationalIdSubmit_ CONSTANT)
    Q_PROPERTY(QString nationalIdCancel MEMBER nationalIdCancel_ CONSTANT)
public:
    explicit PhoneText(QObject* parent = nullptr) : QObject(parent) {}

    // "Or type this code at <host>/pc-login", the address kept left to right.
    Q_INVOKABLE static QString typeCodeLine(const QString& host) {
        // Host and path share one isolate, so the slash between them stays in place and the
        // address reads as one left-to-right run inside the Persian sentence.
        return texts::phoneTypeBefore + QChar(0x2066) + host + texts::phoneTypePath +
               QChar(0x2069) + texts::phoneTypeAfter;
    }

private:
    // The properties are CONSTANT and have no change signal, so QML would not notice a member
    // changed after construction.
    QString retry_ = texts::phoneRetry;
    QString scanQr_ = texts::phoneScanQr;
    QString siteRoads_ = texts::phoneSiteRoads;
    QString nationalIdTitle_ = texts::nationalIdTitle;
    QString nationalIdExplain_ = texts::nationalIdExplain;
    QString nationalIdLabel_ = texts::nationalIdLabel;
    QString nationalIdSubmit_ = texts::nationalIdSubmit;
    QString nationalIdCancel_ = texts::nationalIdCancel;
};

}  // namespace quillarene
