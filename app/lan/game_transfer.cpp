/*
 * Reads and writes the JSON of a game copy: the order, the manifest of offered files, the launch
 * data and the progress report. The checks on paths, keys, addresses and folders come first, and
 * the readers build on them. A bad required member makes a reader give nothing, while act, lim, sn
 * and a manifest's launch fall back to a default or are left out. A manifest is read in two steps:
 * fileFromJson turns one entry into a file, then fromMembers judges the list as a whole, using
 * sorted hashes of the case-folded paths to find clashes and to look up the launch exe.
 */
#include "lan/game_transfer.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "base/json_read.h"
#include "base/text_match.h"
#include "lan/texts.h"
#include "lan/transfer_limits.h"

namespace quillarene {
namespace {

// Device names Windows opens whatever the extension, also with the superscript digits it
// counts as digits, and with spaces before the extension, which Windows drops ("NUL .pak").
bool isReservedName(QStringView segment) {
    // Most names cannot be one: the regex runs only for a name whose part before the first
    // "." has a device name's length and whose first letter could start one.
    const qsizetype dot = segment.indexOf(u'.');
    QStringView base = dot < 0 ? segment : segment.first(dot);
    while (base.endsWith(u' ')) base.chop(1);
    // The lengths are those of con (3), com1 (4), conin$ (6) and conout$ (7). A segment that
    // starts with "." has an empty base and leaves here, which keeps base[0] below in range.
    if (base.size() != 3 && base.size() != 4 && base.size() != 6 && base.size() != 7) return false;
    // Setting bit 0x20 lowers an ASCII letter, so "C" and "c" compare alike. A first character
    // outside ASCII is not ruled out by this shortcut; the regex decides.
    const char16_t first = base[0].unicode() | 0x20;
    if (base[0].unicode() < 0x80 && first != u'c' && first != u'p' && first != u'a' &&
        first != u'n' && first != u'l')
        return false;
    static const QRegularExpression kReserved = anchoredRegex(
        "con|prn|aux|nul|com[1-9\u00b9\u00b2\u00b3]|lpt[1-9\u00b9\u00b2\u00b3]|conin\\$|"
        "conout\\$",
        QRegularExpression::CaseInsensitiveOption);
    return kReserved.match(base).hasMatch();
}

// Leaves out ":", "/" and "\", because their meaning depends on the caller: a relative path is
// split at "/", a target folder at "\", and each caller refuses the other two itself.
bool isForbiddenChar(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

bool isSafeSegment(QStringView s) {
    if (s.isEmpty() || s == u"." || s == u"..") return false;
    // Windows drops dots and spaces at the end of a name, so "save." would open "save" and two
    // different listed paths could end up as one file.
    if (s.endsWith(u'.') || s.endsWith(u' ')) return false;
    return !isReservedName(s);
}

// Keeps a missing or non-text member apart from an empty text, which a plain toString() would
// merge into "". Callers that do not want empty text must check for it themselves.
std::optional<QString> textOf(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

const QStringList kFinalStages = {"done", "failed", "cancelled"};

// The hash of path.toLower() under the process's random seed; an ASCII path (nearly every one)
// is lowered on the stack instead of into a new string.
size_t foldedHash(const QString& path) {
    // A path longer than the buffer makes ascii false before the loop starts, so nothing is
    // written past the end; it then takes the toLower() branch.
    char16_t lowered[512];
    const qsizetype n = path.size();
    bool ascii = n <= qsizetype(std::size(lowered));
    for (qsizetype i = 0; i < n && ascii; ++i) {
        const char16_t c = path[i].unicode();
        ascii = c < 0x80;
        lowered[i] = c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
    }
    const size_t seed = QHashSeed::globalSeed();
    // Both branches hash the UTF-16 bytes of the lowered text under the same seed, so equal
    // lowered texts get equal hashes whichever branch they took. A path holding the Kelvin sign
    // (U+212A) takes the second branch and still meets its twin written with an ASCII "k".
    if (ascii) return qHashBits(lowered, size_t(n) * sizeof(char16_t), seed);
    const QString other = path.toLower();
    return qHashBits(other.constData(), size_t(other.size()) * sizeof(QChar), seed);
}

// The paths' case-folded hashes with their places, sorted, so that paths equal but for case sit
// side by side; a manifest of 300,000 paths would otherwise keep a lowered copy of each.
class FoldedPaths {
public:
    // Only a reference to the list is kept, so the list must outlive this object and stay
    // unchanged: the stored places index into it.
    explicit FoldedPaths(const QList<TransferFile>& files) : files_(files) {
        keys_.reserve(size_t(files.size()));
        for (qsizetype i = 0; i < files.size(); ++i)
            keys_.push_back({foldedHash(files[i].path), i});
        // Pairs sort by hash first and by place second; both lookups below need equal hashes to be
        // neighbours.
        std::sort(keys_.begin(), keys_.end());
    }

    // Two paths that differ only in case.
    bool hasDuplicate() const {
        // Walks the runs of equal hashes. An equal hash is only a hint, so the lowered texts are
        // built and compared just for runs of two or more, and a mere collision is not taken for a
        // duplicate.
        for (size_t i = 0; i + 1 < keys_.size();) {
            size_t end = i + 1;
            while (end < keys_.size() && keys_[end].first == keys_[i].first) ++end;
            if (end - i > 1) {
                QSet<QString> run;
                for (size_t k = i; k < end; ++k) run.insert(files_[keys_[k].second].path.toLower());
                // The set drops repeats: three entries "A.pak", "a.pak" and "b.pak" in one run
                // would leave two texts for three places, which proves a clash.
                if (run.size() < qsizetype(end - i)) return true;
            }
            i = end;
        }
        return false;
    }

    bool contains(const QString& path) const {
        const size_t hash = foldedHash(path);
        const QString lowered = path.toLower();
        // Place 0 is the smallest there is, so the search lands on the first entry of this hash,
        // and the loop then goes through the whole run in case of collisions.
        auto it =
            std::lower_bound(keys_.begin(), keys_.end(), std::pair<size_t, qsizetype>{hash, 0});
        for (; it != keys_.end() && it->first == hash; ++it)
            if (files_[it->second].path.toLower() == lowered) return true;
        return false;
    }

private:
    const QList<TransferFile>& files_;
    std::vector<std::pair<size_t, qsizetype>> keys_;
};

}  // namespace

bool isSafeRelativePath(const QString& path) {
    if (path.isEmpty() || path.size() > kMaxTransferPath) return false;
    if (path.startsWith(u'/')) return false;
    for (QChar c : path) {
        const char16_t u = c.unicode();
        if (u == 0 || u == u':' || u == u'\\') return false;
    }
    for (QChar c : path)
        if (isForbiddenChar(c.unicode())) return false;
    // The copier names the file in UTF-8 (its request, its partial's name), where every lone
    // surrogate becomes the same replacement character: two such names would be one file.
    const QStringView view(path);
    if (!view.isValidUtf16()) return false;
    qsizetype start = 0;
    // Checks the segments between slashes one at a time. "a//b" gives an empty segment and so does
    // the end of "a/", so both are refused; without a further slash the length -1 takes the rest
    // of the text.
    for (;;) {
        const qsizetype slash = view.indexOf(u'/', start);
        if (!isSafeSegment(view.mid(start, slash < 0 ? -1 : slash - start))) return false;
        if (slash < 0) return true;
        start = slash + 1;
    }
}

bool isGameKey(const QString& key) {
    static const QRegularExpression kKey =
        anchoredRegex("steam:[0-9]{1,10}|local:[A-Za-z0-9:_.-]{1,80}");
    return fullMatch(kKey, key);
}

bool isSteamManifestName(const QString& name) {
    static const QRegularExpression kName = anchoredRegex("appmanifest_[0-9]{1,10}\\.acf");
    return fullMatch(kName, name);
}

QString steamManifestName(const QString& appId) {
    return QStringLiteral("appmanifest_") + appId + QStringLiteral(".acf");
}

bool CopyCommand::isLanIpv4(const QString& text) {
    static const QRegularExpression kIpv4 = anchoredRegex("[0-9]{1,3}(\\.[0-9]{1,3}){3}");
    if (!fullMatch(kIpv4, text)) return false;
    int parts[4];
    const QStringList fields = text.split(u'.');
    // The pattern leaves exactly four fields of at most three digits, so indexing and toInt()
    // cannot fail and only the upper bound of 255 needs a check.
    for (int i = 0; i < 4; ++i) {
        parts[i] = fields[i].toInt();
        if (parts[i] > 255) return false;
    }
    return parts[0] == 10 || (parts[0] == 172 && parts[1] >= 16 && parts[1] <= 31) ||
           (parts[0] == 192 && parts[1] == 168) || parts[0] == 127;
}

bool CopyCommand::isValidTargetDir(const QString& text) {
    // A bare root such as "D:\" has three units and is refused here, so at least one character
    // follows the root.
    if (text.size() > 260 || text.size() < 4) return false;
    if (!startsWithDriveRoot(text)) return false;
    // Starts at 2 to step over the drive's own colon, which the check for ":" would refuse.
    for (qsizetype i = 2; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // "/" is a separator to Windows too and ":" opens a stream: neither may slip past the
        // segment checks below.
        if (isForbiddenChar(c) || c == u'/' || c == u':') return false;
    }
    // Skips the three units of the root. A backslash at the end, as in "D:\Games\", leaves an
    // empty last segment and is refused.
    for (const QString& segment : text.mid(3).split(u'\\'))
        if (!isSafeSegment(segment)) return false;
    return true;
}

std::optional<CopyCommand> CopyCommand::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    static const QRegularExpression kJob = anchoredRegex("[A-Za-z0-9_-]{8,40}");

    CopyCommand c;
    const auto job = textOf(o.value("job"));
    if (!job || !fullMatch(kJob, *job)) return std::nullopt;
    c.job = *job;
    const auto key = textOf(o.value("key"));
    if (!key || !isGameKey(*key)) return std::nullopt;
    c.key = *key;
    const auto name = textOf(o.value("name"));
    if (!name || name->trimmed().isEmpty()) return std::nullopt;
    // The cut comes after trimming, so blanks in front do not use up the 80 units. A long name is
    // shortened, not refused.
    c.name = name->trimmed().left(80);
    const auto src = textOf(o.value("src"));
    if (!src || src->isEmpty() || src->size() > 64) return std::nullopt;
    c.src = *src;
    const auto host = textOf(o.value("host"));
    if (!host || !isLanIpv4(*host)) return std::nullopt;
    c.host = *host;
    const QJsonValue port = o.value("port");
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well.
    if (!port.isDouble() || !(port.toDouble() >= 1024 && port.toDouble() <= 65535))
        return std::nullopt;
    c.port = jsonToInt64(port);
    const auto tok = textOf(o.value("tok"));
    if (!tok || tok->size() > 200) return std::nullopt;
    c.tok = *tok;
    // Only the type is checked here; whether the deadline has passed is not compared with any
    // clock.
    const QJsonValue exp = o.value("exp");
    if (!exp.isDouble()) return std::nullopt;
    c.exp = jsonToInt64(exp);
    const QJsonValue dst = o.value("dst");
    // A null dst counts as absent, but one that is present and not a valid folder drops the whole
    // order.
    if (!dst.isUndefined() && !dst.isNull()) {
        if (!dst.isString() || !isValidTargetDir(dst.toString())) return std::nullopt;
        c.dst = dst.toString();
    }

    const QJsonValue act = o.value("act");
    // Only the number 1 turns this on. A JSON true, a text or a missing member leaves it off
    // without dropping the order.
    c.act = act.isDouble() && act.toDouble() == 1.0;
    const QJsonValue lim = o.value("lim");
    // Values outside the range are pulled in, not refused: 5000 becomes 1000 and -3 becomes 0.
    // Since 0 means no limit, a negative number or a wrong type also lifts the limit.
    c.lim = lim.isDouble() ? std::clamp<qint64>(jsonToInt64(lim), 0, 1000) : 0;
    const auto sn = textOf(o.value("sn"));
    if (sn && !sn->trimmed().isEmpty()) c.sn = sn->trimmed().left(40);
    return c;
}

// Writes act as 1 or 0 because fromJson accepts only the number, and leaves out an absent dst or
// sn, which fromJson reads back as absent.
OrderedJsonObject CopyCommand::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("job", job)
        .add("key", key)
        .add("name", name)
        .add("src", src)
        .add("host", host)
        .add("port", port)
        .add("tok", tok)
        .add("exp", exp)
        .add("act", act ? 1 : 0)
        .add("lim", lim);
    if (dst) o.add("dst", *dst);
    if (sn) o.add("sn", *sn);
    return o;
}

// A missing or null args reads as empty text, while exe, cat and kind are required. Giving nothing
// here costs a manifest only its launch part, not the whole manifest.
std::optional<LaunchSpec> LaunchSpec::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    static const QRegularExpression kKind = anchoredRegex("[a-z0-9_-]{1,20}");
    LaunchSpec s;
    const auto exe = textOf(o.value("exe"));
    if (!exe || !isSafeRelativePath(*exe)) return std::nullopt;
    s.exe = *exe;
    const QJsonValue args = o.value("args");
    if (!args.isUndefined() && !args.isNull()) {
        if (!args.isString()) return std::nullopt;
        s.args = args.toString();
        if (s.args.size() > kMaxLaunchArgs || s.args.contains(QChar(u'\0'))) return std::nullopt;
    }
    const auto cat = textOf(o.value("cat"));
    if (!cat || (*cat != QLatin1String("game") && *cat != QLatin1String("app")))
        return std::nullopt;
    s.cat = *cat;
    const auto kind = textOf(o.value("kind"));
    if (!kind || !fullMatch(kKind, *kind)) return std::nullopt;
    s.kind = *kind;
    return s;
}

OrderedJsonObject LaunchSpec::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("exe", exe);
    if (!args.isEmpty()) o.add("args", args);
    o.add("cat", cat).add("kind", kind);
    return o;
}

// An undefined mtime means the entry had no third element and reads as 0; a null one is refused.
std::optional<TransferFile> TransferManifest::fileFromJson(const QJsonValue& path,
                                                           const QJsonValue& size,
                                                           const QJsonValue& mtime) {
    if (!path.isString() || !size.isDouble() || (!mtime.isUndefined() && !mtime.isDouble()))
        return std::nullopt;
    // A size past 64 bits would be cut to the largest; the copier sums what it reads.
    if (!isJsonInteger(size) && size.toDouble() >= 9.2233720368547758e18) return std::nullopt;
    TransferFile f{path.toString(), jsonToInt64(size),
                   mtime.isUndefined() ? 0 : jsonToInt64(mtime)};
    // Refusing negative sizes also matters to fromMembers, whose overflow check holds only while
    // the running total cannot go down.
    if (f.size < 0 || f.mtime < 0 || !isSafeRelativePath(f.path)) return std::nullopt;
    return f;
}

std::optional<TransferManifest> TransferManifest::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue files = o.value("files");
    if (!files.isArray()) return std::nullopt;
    const QJsonArray entries = files.toArray();
    // The count is checked before the list is reserved, so an oversized array is refused without
    // building its entries.
    if (entries.size() > kMaxTransferFiles) return std::nullopt;
    QList<TransferFile> list;
    list.reserve(entries.size());
    for (const QJsonValue& entry : entries) {
        if (!entry.isArray()) return std::nullopt;
        const QJsonArray e = entry.toArray();
        if (e.size() < 2 || e.size() > 3) return std::nullopt;
        std::optional<TransferFile> f =
            fileFromJson(e[0], e[1], e.size() == 3 ? e[2] : QJsonValue(QJsonValue::Undefined));
        if (!f) return std::nullopt;
        list.append(std::move(*f));
    }
    return fromMembers(o, std::move(list));
}

std::optional<TransferManifest> TransferManifest::fromMembers(const QJsonObject& o,
                                                              QList<TransferFile> files) {
    TransferManifest m;
    const auto dir = textOf(o.value("dir"));
    // dir must be a single folder name: a "/" is fine in a relative path but is refused here.
    if (!dir || dir->isEmpty() || dir->size() > kMaxTransferDir || dir->contains(u'/') ||
        dir->contains(u'\\') || !isSafeRelativePath(*dir))
        return std::nullopt;
    m.dir = *dir;

    // fromJson has already checked the count, but this method can also be called directly with a
    // list.
    if (files.size() > kMaxTransferFiles) return std::nullopt;
    qint64 total = 0;
    for (const TransferFile& f : files) {
        // Compares with the room left instead of adding first, as a signed overflow is undefined.
        // With 10 bytes of room, a size of 10 passes and 11 is refused.
        if (f.size > std::numeric_limits<qint64>::max() - total) return std::nullopt;
        total += f.size;
    }
    // The move must come before folded is built, since folded refers to m.files and would
    // otherwise look into an emptied list.
    m.files = std::move(files);
    // No two paths may differ only in case: they are one file on Windows.
    const FoldedPaths folded(m.files);
    if (folded.hasDuplicate()) return std::nullopt;

    const QJsonValue acfName = o.value("acfName");
    if (!acfName.isUndefined() && !acfName.isNull()) {
        if (!acfName.isString() || !isSteamManifestName(acfName.toString())) return std::nullopt;
        m.acfName = acfName.toString();
    }
    const QJsonValue acf = o.value("acf");
    if (!acf.isUndefined() && !acf.isNull()) {
        if (!acf.isString() || acf.toString().size() > kMaxTransferAcf) return std::nullopt;
        m.acf = acf.toString();
    }
    m.launch = LaunchSpec::fromJson(o.value("launch"));
    // An exe that is not in the list could not be started after the copy, so the launch goes and
    // the manifest stays. The lookup ignores case: "Bin/Game.exe" finds "bin/game.exe".
    if (m.launch && !folded.contains(m.launch->exe)) m.launch.reset();
    return m;
}

OrderedJsonObject TransferManifest::toOrderedJson() const {
    OrderedJsonObject o;
    QJsonArray list;
    for (const TransferFile& f : files) {
        QJsonArray e{f.path, f.size};
        // A time of 0 means not recorded, so the entry is written with two elements, which reads
        // back as 0.
        if (f.mtime >= 1) e.append(f.mtime);
        list.append(e);
    }
    o.add("dir", dir).add("files", list);
    if (acfName) o.add("acfName", *acfName);
    if (acf) o.add("acf", *acf);
    if (launch) o.add("launch", launch->toOrderedJson());
    return o;
}

// Member order and the rules for leaving members out must follow toOrderedJson() exactly, so a
// change to one needs the same change in the other.
QByteArray TransferManifest::toCompactJson() const {
    // Sized once up front for the common case (paths mostly ASCII, numbers at most 20 digits),
    // with room for appendJsonString's worst case of the longest path, so a big list is not
    // copied again and again as the text grows.
    qsizetype estimate = 128, longest = 0;
    for (const TransferFile& f : files) {
        // The 48 covers two numbers of 20 digits and the seven brackets, commas and quotes around
        // an entry, 47 bytes in all. A path of 30 units thus counts as 78.
        estimate += f.path.size() + 48;
        longest = std::max(longest, f.path.size());
    }
    QByteArray out;
    out.reserve(estimate + 6 * longest);
    out += "{\"dir\":" + compactJsonText(dir) + ",\"files\":[";
    // The longest qint64, the smallest negative one, takes 20 characters, so to_chars always has
    // room and its error code need not be read.
    char number[24];
    const auto appendNumber = [&](qint64 n) {
        out.append(number, std::to_chars(number, number + sizeof number, n).ptr - number);
    };
    bool first = true;
    for (const TransferFile& f : files) {
        out += first ? "[" : ",[";
        first = false;
        appendJsonString(out, f.path);
        out += ',';
        appendNumber(f.size);
        if (f.mtime >= 1) {
            out += ',';
            appendNumber(f.mtime);
        }
        out += ']';
    }
    out += ']';
    if (acfName) out += ",\"acfName\":" + compactJsonText(*acfName);
    if (acf) out += ",\"acf\":" + compactJsonText(*acf);
    if (launch) out += ",\"launch\":" + launch->toOrderedJson().toCompactJson();
    out += '}';
    return out;
}

// A manifest from fromMembers cannot reach the limit, but files is a public member and a list
// filled in elsewhere may.
qint64 TransferManifest::totalBytes() const {
    qint64 sum = 0;
    for (const TransferFile& f : files) {
        if (f.size > std::numeric_limits<qint64>::max() - sum)
            return std::numeric_limits<qint64>::max();
        sum += f.size;
    }
    return sum;
}

OrderedJsonObject CopyProgress::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("job", job)
        .add("stage", stage)
        .add("bytes", bytes)
        .add("total", total)
        .add("speed", speed);
    if (msg) o.add("msg", *msg);
    return o;
}

bool CopyProgress::isFinal() const { return kFinalStages.contains(stage); }

// Giving nothing for a total of 0 avoids the division and tells "not known yet" from "no
// progress". 50 of 200 gives 0.25, and bytes beyond the total give 1.
std::optional<double> CopyProgress::fraction() const {
    if (total <= 0) return std::nullopt;
    return std::clamp(double(bytes) / double(total), 0.0, 1.0);
}

// The stage picks the text and msg refines it. A missing or unknown reason word falls through to
// the general text of its stage, so a new word needs a line here to show its own text.
// "customer-active" is used under both waiting and failed, with a different text for each.
QString CopyProgress::statusText() const {
    const QString m = msg.value_or(QString());
    auto is = [&](const char* word) { return m == QLatin1String(word); };
    if (stage == QLatin1String("queued")) return texts::kCopyQueued;
    if (stage == QLatin1String("waiting"))
        return is("customer-active") ? texts::kCopyWaitingCustomer : texts::kCopyWaiting;
    if (stage == QLatin1String("checking")) return texts::kCopyChecking;
    if (stage == QLatin1String("copying")) return texts::kCopyCopying;
    if (stage == QLatin1String("finishing")) return texts::kCopyFinishing;
    if (stage == QLatin1String("done")) {
        if (is("steam-restart")) return texts::kCopyDoneSteamRestart;
        if (is("registered")) return texts::kCopyDoneRegistered;
        return texts::kCopyDone;
    }
    if (stage == QLatin1String("cancelled")) return texts::kCopyCancelled;
    if (stage == QLatin1String("failed")) {
        if (is("no-space")) return texts::kCopyFailedNoSpace;
        if (is("source-offline")) return texts::kCopyFailedSourceOffline;
        if (is("source-refused")) return texts::kCopyFailedSourceRefused;
        if (is("no-drive")) return texts::kCopyFailedNoDrive;
        if (is("bad-manifest")) return texts::kCopyFailedBadManifest;
        if (is("customer-active")) return texts::kCopyFailedCustomerActive;
        if (is("verify")) return texts::kCopyFailedVerify;
        if (is("busy")) return texts::kCopyFailedBusy;
        if (is("write-error")) return texts::kCopyFailedWriteError;
        if (is("timeout")) return texts::kCopyFailedTimeout;
        return texts::kCopyFailed;
    }
    // A stage not listed above is shown as it came.
    return stage;
}

}  // namespace quillarene
