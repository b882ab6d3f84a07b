/*
 * Pins down how HttpRequestHead::parse turns the text of a request head into a method, a decoded
 * path, query values and headers, and which heads it refuses. The text is passed without the blank
 * line that ends a head on the wire. Alongside the result, parse reports through an optional
 * pointer whether the connection may stay open. The tests cover accepted input, refused input,
 * repeated headers and the keep-alive choice in turn.
 */
#include <gtest/gtest.h>

#include "game_share/transfer/server/http_request.h"

using namespace quillarene;

TEST(HttpRequestHead, ReadsTheStartLineQueryAndHeaders) {
    bool keepAlive = false;
    // Percent escapes are decoded in the path as well as in the query, so %66ile becomes file and
    // %3A a colon. The last header has no line end and must still be read.
    const auto r = HttpRequestHead::parse(
        "GET /xfer/%66ile?key=local%3Aquill&dst=pc-7&p=a%20b/c.pak&flag&&key=second HTTP/1.1\r\n"
        "Host: 10.0.0.2:47836\r\n"
        "X-Xfer-Token:  tok.1.abc  \r\n"
        "Range: bytes=10-",
        &keepAlive);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "GET");
    EXPECT_EQ(r->path, "/xfer/file");
    EXPECT_EQ(r->queryValue("key"), "local:quill");  // the first of two
    EXPECT_EQ(r->queryValue("dst"), "pc-7");
    EXPECT_EQ(r->queryValue("p"), "a b/c.pak");
    EXPECT_EQ(r->queryValue("flag"), "");
    EXPECT_EQ(r->queryValue("missing"), "");
    // Both key entries, dst, p and flag make five: the empty piece between the two ampersands is
    // dropped, while the repeated key is kept.
    EXPECT_EQ(r->query.size(), 5);
    EXPECT_EQ(r->header("x-xfer-token"), QByteArray("tok.1.abc"));
    EXPECT_EQ(r->header("range"), QByteArray("bytes=10-"));
    EXPECT_EQ(r->header("host"), QByteArray("10.0.0.2:47836"));
    EXPECT_FALSE(r->header("cookie"));
    EXPECT_TRUE(keepAlive);
}

TEST(HttpRequestHead, RefusesBadStartAndHeaderLines) {
    // A header line that begins with a space or tab is refused even when it holds a colon, as "
    // folded: line" does.
    const char* bad[] = {
        "",
        "GET",
        "GET /x",
        "GET /x HTTP/2",
        "GET /x HTTP/1.1 extra",
        "GET  /x HTTP/1.1",
        "GET x HTTP/1.1",
        " /x HTTP/1.1",
        "GET /x http/1.1",
        "GET /x HTTP/1.1\r\nno colon here",
        "GET /x HTTP/1.1\r\n: empty name",
        "GET /x HTTP/1.1\r\nhost: a\r\n folded: line",
        "GET /x HTTP/1.1\r\nhost: a\r\n\tfolded",
    };
    for (const char* head : bad) {
        bool keepAlive = true;
        EXPECT_FALSE(HttpRequestHead::parse(head, &keepAlive)) << head;
    }
    // Bare "\n" line ends and blank lines inside are taken.
    bool keepAlive = false;
    const auto lf =
        HttpRequestHead::parse("HEAD /x HTTP/1.0\nhost: a\n\nrange: bytes=0-", &keepAlive);
    ASSERT_TRUE(lf);
    EXPECT_EQ(lf->method, "HEAD");
    EXPECT_EQ(lf->header("range"), QByteArray("bytes=0-"));
}

TEST(HttpRequestHead, RepeatedHeadersAreJoinedInOrder) {
    bool keepAlive = false;
    // Names are matched without regard to case, so Range and range end up as one header.
    const auto r = HttpRequestHead::parse(
        "GET /x HTTP/1.1\r\nRange: bytes=0-\r\nx-xfer-token: a\r\nrange: bytes=500-\r\n"
        "X-XFER-TOKEN: b",
        &keepAlive);
    ASSERT_TRUE(r);
    // A second range or token makes the joined value fail the server's checks.
    EXPECT_EQ(r->header("range"), QByteArray("bytes=0-, bytes=500-"));
    EXPECT_EQ(r->header("x-xfer-token"), QByteArray("a, b"));
}

TEST(HttpRequestHead, KeepAliveFollowsTheVersionAndConnectionHeader) {
    // HTTP/1.1 stays open unless told to close, and HTTP/1.0 closes unless told to keep alive.
    // Close wins over Keep-Alive in the same list, in any letter case, and is also found in a
    // second Connection header.
    const struct {
        const char* head;
        bool keepAlive;
    } rows[] = {
        {"GET /x HTTP/1.1", true},
        {"GET /x HTTP/1.1\r\nconnection: close", false},
        {"GET /x HTTP/1.1\r\nConnection: Keep-Alive, CLOSE", false},
        {"GET /x HTTP/1.1\r\nconnection: keep-alive", true},
        {"GET /x HTTP/1.1\r\nconnection: upgrade\r\nconnection: close", false},
        {"GET /x HTTP/1.0", false},
        {"GET /x HTTP/1.0\r\nconnection: keep-alive", true},
        {"GET /x HTTP/1.0\r\nconnection: close", false},
    };
    for (const auto& row : rows) {
        // Starts as the opposite of the wanted value, so a parse that never sets the flag fails
        // the row.
        bool keepAlive = !row.keepAlive;
        ASSERT_TRUE(HttpRequestHead::parse(row.head, &keepAlive)) << row.head;
        EXPECT_EQ(keepAlive, row.keepAlive) << row.head;
    }
    // The flag is optional.
    EXPECT_TRUE(HttpRequestHead::parse("GET /x HTTP/1.1", nullptr));
}
