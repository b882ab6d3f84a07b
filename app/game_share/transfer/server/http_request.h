#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace quillarene {

// One HTTP/1.x request head as the transfer server reads it: the start line, the percent-decoded
// path and query, and the header lines with their names lower-cased.
struct HttpRequestHead {
    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;
    QList<std::pair<QByteArray, QByteArray>> headers;  // names lower-cased, values trimmed

    // The first value of a query key; empty when absent.
    QString queryValue(const QString& name) const;
    // Repeated headers are joined with ", " as HTTP says, so a doubled token or range fails
    // its check instead of one copy being picked.
    std::optional<QByteArray> header(const QByteArray& name) const;

    // head is the text before the blank line that ends it. Nothing for a start line that is not
    // "<method> /<target> HTTP/1.1|HTTP/1.0" or a header line without a name; keepAlive then
    // says whether the connection may carry another request.
    static std::optional<HttpRequestHead> parse(const QByteArray& head, bool* keepAlive);
};

}  // namespace quillarene
