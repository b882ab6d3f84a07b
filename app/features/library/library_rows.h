#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quillarene {

// The library page as rows of one list, so only the rows on screen have delegates: the
// not-found line, a section's header, a row of cards, the gap after a section.
class LibraryRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home form")
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)
public:
    struct Row {
        QString kind;  // "notFound", "section", "cards", "gap"
        QString title;
        QString icon;
        QString count;
        QVariantList cards;
        // One key per card, new whenever that card's record changes: rows with the same keys
        // hold the same cards, and a card slot whose key stays need not look at its record.
        QStringList keys;

        bool operator==(const Row& o) const {
            return kind == o.kind && title == o.title && icon == o.icon && count == o.count &&
                   keys == o.keys && (!keys.isEmpty() || cards == o.cards);
        }
    };
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, IconRole, CountRole, CardsRole, KeysRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows; nothing happens when they are the same. Changed rows are updated in
    // place, the rest inserted or removed at the end.
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }
    int rowCountValue() const { return int(rows_.size()); }

signals:
    void countChanged();

private:
    QList<Row> rows_;
};

}  // namespace quillarene
