#include "features/library/library_rows.h"

#include <algorithm>

namespace quillarene {

int LibraryRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LibraryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
        case KindRole:
            return row.kind;
        case TitleRole:
            return row.title;
        case IconRole:
            return row.icon;
        case CountRole:
            return row.count;
        case CardsRole:
            return row.cards;
        case KeysRole:
            return row.keys;
        default:
            return {};
    }
}

QHash<int, QByteArray> LibraryRows::roleNames() const {
    return {{KindRole, "kind"},   {TitleRole, "title"}, {IconRole, "icon"},
            {CountRole, "count"}, {CardsRole, "cards"}, {KeysRole, "keys"}};
}

void LibraryRows::setRows(QList<Row> rows) {
    const qsizetype before = rows_.size();
    // Rows that stay keep their delegates: a changed row takes its new content in place, and
    // only the difference in length is inserted or removed at the end.
    const qsizetype shared = std::min(rows.size(), rows_.size());
    // Each run of changed rows notifies once; the rows between runs stay silent.
    qsizetype first = -1;
    for (qsizetype i = 0; i <= shared; ++i) {
        const bool changed = i < shared && !(rows[i] == rows_[i]);
        if (changed) {
            rows_[i] = std::move(rows[i]);
            if (first < 0) first = i;
        } else if (first >= 0) {
            emit dataChanged(index(int(first)), index(int(i - 1)));
            first = -1;
        }
    }
    if (rows_.size() > rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(rows_.size() - 1));
        rows_.resize(rows.size());
        endRemoveRows();
    } else if (rows.size() > rows_.size()) {
        beginInsertRows({}, int(rows_.size()), int(rows.size() - 1));
        for (qsizetype i = rows_.size(); i < rows.size(); ++i) rows_ << std::move(rows[i]);
        endInsertRows();
    }
    if (rows_.size() != before) emit countChanged();
}

}  // namespace quillarene
