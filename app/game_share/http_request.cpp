/*
 * Turns the head of an HTTP/1.x request into a method, a decoded path, query pairs and headers.
 * parse rejects a malformed start line or header with an empty result and stores header names in
 * lower case, so header must be asked with a lower-case name.
 */
#include "game_share/http_request.h"

namespace quillarene {
namespace {

QString fromPercent(const QByteArray& text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray withoutCr(QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

// The first pair of that name wins; a missing name and a name sent without "=" both read as empty
// text.
QString HttpRequestHead::queryValue(const QString& name) const {
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return {};
}

std::optional<QByteArray> HttpRequestHead::header(const QByteArray& name) const {
    std::optional<QByteArray> out;
    for (const auto& [k, v] : headers) {
        if (k != name) continue;
        // Repeated headers are joined in arrival order: "a" and then "b" give "a, b".
        out = out ? *out + ", " + v : v;
    }
    return out;
}

std::optional<HttpRequestHead> HttpRequestHead::parse(const QByteArray& head, bool* keepAlive) {
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) return std::nullopt;
    const QList<QByteArray> start = withoutCr(lines[0]).split(' ');
    if (start.size() != 3 || start[0].isEmpty() || !start[1].startsWith('/')) return {};
    if (start[2] != "HTTP/1.1" && start[2] != "HTTP/1.0") return {};
    HttpRequestHead r;
    r.method = start[0];
    const QByteArray& target = start[1];
    const qsizetype q = target.indexOf('?');
    // The target is cut at "?" before decoding, so an encoded one stays in the path: "/a%3Fb?x=1"
    // gives path "/a?b" and x = "1".
    r.path = fromPercent(q < 0 ? target : target.left(q));
    if (q >= 0) {
        for (const QByteArray& pair : target.mid(q + 1).split('&')) {
            if (pair.isEmpty()) continue;
            // Only the first "=" divides a pair: "a=b=c" gives a = "b=c".
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0)
                r.query.append({fromPercent(pair), QString()});
            else
                r.query.append({fromPercent(pair.left(eq)), fromPercent(pair.mid(eq + 1))});
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = withoutCr(lines[i]);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        // A line starting with a blank would continue the previous one (obsolete folding).
        if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t') return {};
        r.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray connection = r.header("connection").value_or(QByteArray()).toLower();
    const bool persistent =
        start[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    // Written only on success; a rejected head leaves the caller's value as it was.
    if (keepAlive) *keepAlive = persistent;
    return r;
}

}  // namespace quillarene
