/*
 * Turns the raw head of an HTTP request into a method, a decoded path, query pairs and headers,
 * and works out whether the connection persists. parse() walks the bytes once through views into
 * the caller's buffer and copies what it keeps, so the result does not depend on that buffer.
 * queryValue() and header() then search the stored lists in order of arrival.
 */
#include "game_share/transfer/server/http_request.h"

namespace quillarene {
namespace {

QString fromPercent(QByteArrayView text) {
    // Most names and values hold no escape at all.
    if (!text.contains('%')) return QString::fromUtf8(text);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toByteArray()));
}

QByteArrayView withoutCr(QByteArrayView line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

// The first of several equal names wins. A name that is absent and one sent without '=' both give
// a null string.
QString HttpRequestHead::queryValue(const QString& name) const {
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return {};
}

// Names are compared exactly and parse() stores them in lower case, so ask in lower case. Repeated
// headers are joined in order: "a" and "b" give "a, b". No value at all means the header was
// absent, unlike an empty one.
std::optional<QByteArray> HttpRequestHead::header(const QByteArray& name) const {
    std::optional<QByteArray> out;
    for (const auto& [k, v] : headers) {
        if (k != name) continue;
        out = out ? *out + ", " + v : v;
    }
    return out;
}

std::optional<HttpRequestHead> HttpRequestHead::parse(const QByteArray& head, bool* keepAlive) {
    // Read in place: every request of a copy passes here, and pieces are copied only once they
    // are known to be kept.
    const QByteArrayView all(head);
    const qsizetype firstEnd = all.indexOf('\n');
    const QByteArrayView startLine = withoutCr(firstEnd < 0 ? all : all.first(firstEnd));
    // Exactly three parts separated by single blanks.
    const qsizetype s1 = startLine.indexOf(' ');
    const qsizetype s2 = s1 < 0 ? -1 : startLine.indexOf(' ', s1 + 1);
    if (s2 < 0 || startLine.indexOf(' ', s2 + 1) >= 0) return {};
    const QByteArrayView method = startLine.first(s1);
    // For "GET /a?x=1&y HTTP/1.1" the blanks are at 3 and 12, so the target is the 8 bytes from 4.
    const QByteArrayView target = startLine.sliced(s1 + 1, s2 - s1 - 1);
    const QByteArrayView version = startLine.sliced(s2 + 1);
    if (method.isEmpty() || !target.startsWith('/')) return {};
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return {};
    HttpRequestHead r;
    r.method = method.toByteArray();
    const qsizetype q = target.indexOf('?');
    r.path = fromPercent(q < 0 ? target : target.first(q));
    if (q >= 0) {
        const QByteArrayView query = target.sliced(q + 1);
        qsizetype at = 0;
        // Splitting comes before decoding, so an escaped %26 stays inside its value. With "x=1&y"
        // the pairs start at 0 and 4, then at becomes 6, past the size of 5, and the loop ends.
        while (at <= query.size()) {
            qsizetype amp = query.indexOf('&', at);
            if (amp < 0) amp = query.size();
            const QByteArrayView pair = query.sliced(at, amp - at);
            at = amp + 1;
            if (pair.isEmpty()) continue;
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0)
                r.query.append({fromPercent(pair), QString()});
            else
                r.query.append({fromPercent(pair.first(eq)), fromPercent(pair.sliced(eq + 1))});
        }
    }
    qsizetype at = firstEnd < 0 ? all.size() : firstEnd + 1;
    while (at < all.size()) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0) end = all.size();
        const QByteArrayView line = withoutCr(all.sliced(at, end - at));
        at = end + 1;
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        // A line starting with a blank would continue the previous one (obsolete folding).
        if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t') return {};
        r.headers.append({line.first(colon).trimmed().toByteArray().toLower(),
                          line.sliced(colon + 1).trimmed().toByteArray()});
    }
    // HTTP/1.1 persists unless told to close, while HTTP/1.0 closes unless keep-alive is asked
    // for. The caller's flag is written only when parsing succeeds.
    const QByteArray connection = r.header("connection").value_or(QByteArray()).toLower();
    const bool persistent =
        version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    if (keepAlive) *keepAlive = persistent;
    return r;
}

}  // namespace quillarene
