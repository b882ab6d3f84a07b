#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>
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

        bool operator==(const Row&) const = default;
    };
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, IconRole, CountRole, CardsRole };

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
