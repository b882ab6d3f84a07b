/*
 * Serves the library page's rows to QML as a flat list model. setRows compares the new rows with
 * the held ones, keeps the common start and replaces the rest, telling the views through the
 * model's remove and insert signals.
 */
#include "features/library_rows.h"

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
        default:
            return {};
    }
}

QHash<int, QByteArray> LibraryRows::roleNames() const {
    return {{KindRole, "kind"},
            {TitleRole, "title"},
            {IconRole, "icon"},
            {CountRole, "count"},
            {CardsRole, "cards"}};
}

void LibraryRows::setRows(QList<Row> rows) {
    if (rows == rows_) return;
    // Rows that stay keep their delegates: only the changed tail is replaced.
    qsizetype same = 0;
    while (same < rows.size() && same < rows_.size() && rows[same] == rows_[same]) ++same;
    // With A B C held and A X C D given, same is 1: rows 1 to 2 are removed, then rows 1 to 3
    // inserted. C is made anew although it is equal, because only the unbroken run from the start
    // is kept.
    if (same < rows_.size()) {
        beginRemoveRows({}, int(same), int(rows_.size() - 1));
        rows_.resize(same);
        endRemoveRows();
    }
    if (same < rows.size()) {
        beginInsertRows({}, int(same), int(rows.size() - 1));
        for (qsizetype i = same; i < rows.size(); ++i) rows_ << rows[i];
        endInsertRows();
    }
    emit countChanged();
}

}  // namespace quillarene
