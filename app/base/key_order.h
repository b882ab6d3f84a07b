#pragma once

#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace quillarene {

namespace key_order_detail {

// Three UTF-16 code units of a key from position from, each as its value plus one in 21 bits,
// 0 past the key's end: comparing the numbers compares the keys' units in order, and two keys
// with equal numbers either both go on past the window or are equal up to their ends.
inline quint64 packedUnits(QStringView key, qsizetype from) {
    quint64 v = 0;
    for (qsizetype i = from; i < from + 3; ++i)
        v = (v << 21) | (i < key.size() ? quint64(key[i].unicode()) + 1 : 0u);
    return v;
}

}  // namespace key_order_detail

// Objects of up to this many keys are sorted by plain insertion.
constexpr quint32 kFewKeys = 8;

// The members of an object of n keys (keyAt(i) gives the i-th as written) in ascending key order
// by UTF-16 code units, a key written twice once at its last place: indexes 0..n-1, into out.
//
// A radix sort by six code units at a time: each pass sorts small records held next to each
// other, and only keys that agree on all six units so far go on to the next six, so no comparison
// reads a key's text elsewhere in memory and a long shared prefix costs no more than its length.
// Copies of one key end up in the order they were written.
template <class KeyAt>
void sortedKeyOrder(quint32 n, const KeyAt& keyAt, std::vector<quint32>& out) {
    using key_order_detail::packedUnits;
    out.clear();
    if (n <= kFewKeys) {
        // Few keys, near each other in memory: sorted in place, no tables.
        for (quint32 i = 0; i < n; ++i) {
            const QStringView key = keyAt(i);
            size_t at = out.size();
            for (; at > 0; --at) {
                const QStringView before = keyAt(out[at - 1]);
                // Copies of one key keep the order they were written in.
                if (!std::lexicographical_compare(key.begin(), key.end(), before.begin(),
                                                  before.end()))
                    break;
            }
            if (at > 0 && keyAt(out[at - 1]) == key)
                out[at - 1] = i;  // the later copy counts
            else
                out.insert(out.begin() + qsizetype(at), i);
        }
        return;
    }
    struct Entry {
        quint64 head;
        quint64 next;
        const char16_t* key;  // the text, so later passes need not look the key up again
        quint32 size;
        quint32 index;
        QStringView view() const { return QStringView(key, size); }
    };
    std::vector<Entry> entries(n);
    for (quint32 i = 0; i < n; ++i) {
        const QStringView key = keyAt(i);
        entries[i] = {packedUnits(key, 0), packedUnits(key, 3), key.utf16(), quint32(key.size()),
                      i};
    }
    struct Range {
        size_t begin, end;
        qsizetype offset;
    };
    std::vector<Range> pending{{0, entries.size(), 0}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        if (r.offset > 0) {
            // Keys that came this far sit anywhere in the text: ask for them ahead of use.
            constexpr size_t kAhead = 8;
            for (size_t i = r.begin; i < std::min(r.end, r.begin + kAhead); ++i)
                __builtin_prefetch(entries[i].key + r.offset);
            for (size_t i = r.begin; i < r.end; ++i) {
                if (i + kAhead < r.end) __builtin_prefetch(entries[i + kAhead].key + r.offset);
                entries[i].head = packedUnits(entries[i].view(), r.offset);
                entries[i].next = packedUnits(entries[i].view(), r.offset + 3);
            }
        }
        std::sort(entries.begin() + qsizetype(r.begin), entries.begin() + qsizetype(r.end),
                  [](const Entry& a, const Entry& b) {
                      if (a.head != b.head) return a.head < b.head;
                      if (a.next != b.next) return a.next < b.next;
                      return a.index < b.index;
                  });
        for (size_t i = r.begin; i < r.end;) {
            size_t j = i + 1;
            while (j < r.end && entries[j].head == entries[i].head &&
                   entries[j].next == entries[i].next)
                ++j;
            // Keys that agree so far, some going on past the window: sort them by what follows
            // (one that ends here then comes first).
            bool goesOn = false;
            for (size_t k = i; k < j && j - i > 1 && !goesOn; ++k)
                goesOn = entries[k].size > r.offset + 6;
            if (goesOn) pending.push_back({i, j, r.offset + 6});
            i = j;
        }
    }
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Of the copies of a key only the last one written counts. Copies went through the
        // same windows, so neighbours whose last window differs are different keys, and only
        // the rest need their text read.
        if (i + 1 < entries.size()) {
            const Entry& after = entries[i + 1];
            if (e.head == after.head && e.next == after.next && e.view() == after.view()) continue;
        }
        out.push_back(e.index);
    }
}

}  // namespace quillarene
