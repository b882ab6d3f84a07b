/*
 * Chooses the address to play and the poster to show for a trailer, and keeps the playing and
 * failed flags for QML. setTrailer converts the incoming value to a map once; source and own
 * poster are then read from that map. One index walks the poster list: posterFailed moves it on,
 * and a new trailer or new fallbacks put it back to the start.
 */
#include "features/trailer/trailer_form.h"

#include <QJSValue>
#include <QJsonObject>

#include "core/catalogue/art_slides.h"
#include "features/trailer/trailer_texts.h"

namespace quillarene {
namespace {

// A value set from QML may arrive wrapped as a QJSValue, which has to be unwrapped before it can
// become a map. A value that is no map gives an empty one, so the trailer has no source.
QVariantMap asMap(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toMap();
    if (value.metaType() == QMetaType::fromType<QJsonObject>())
        return value.toJsonObject().toVariantMap();
    return value.toMap();
}

// Only a real string counts: a number 5 gives an empty text, not the address "5".
QString text(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

}  // namespace

QString trailerSourceOf(const QVariantMap& trailer) {
    for (const char* key : {"mp4", "webm", "hls"}) {
        // An empty entry is passed over like a missing one: mp4 "" with hls "x" gives "x".
        const QString address = text(trailer, key);
        if (!address.isEmpty()) return address;
    }
    return {};
}

TrailerForm::TrailerForm(QObject* parent) : QObject(parent) {}

void TrailerForm::setArtLibrary(QObject* library) {
    if (library == artLibrary_) return;
    artLibrary_ = library;
    emit postersChanged();
}

void TrailerForm::setTrailer(const QVariant& trailer) {
    trailer_ = trailer;
    fields_ = asMap(trailer);
    const QString source = trailerSourceOf(fields_);
    // Reset even when the source stays the same, because the poster may differ.
    posterIndex_ = 0;
    // Another trailer starts again at its poster.
    if (source != source_) {
        source_ = source;
        // Taken before the flags are cleared, so stateChanged goes out only when one of them was
        // set.
        const bool changed = playing_ || failed_;
        playing_ = false;
        failed_ = false;
        if (changed) emit stateChanged();
    }
    emit trailerChanged();
    emit postersChanged();
}

void TrailerForm::setFallbackPosters(const QStringList& addresses) {
    if (addresses == fallbackPosters_) return;
    fallbackPosters_ = addresses;
    posterIndex_ = 0;
    emit postersChanged();
}

QStringList TrailerForm::posterAddresses() const {
    QStringList addresses;
    const QString own = text(fields_, "poster");
    if (!own.isEmpty()) addresses.append(own);
    addresses.append(fallbackPosters_);
    return addresses;
}

QUrl TrailerForm::poster() const {
    const QStringList addresses = posterAddresses();
    if (posterIndex_ >= addresses.size()) return {};
    const QString address = addresses.at(posterIndex_);
    // With a library the address is resolved only through it; when it has no picture the result is
    // an empty URL, not the raw address.
    if (auto* library = qobject_cast<ArtSlideSource*>(artLibrary_))
        return library->imageFor(address).value_or(QUrl());
    return QUrl(address);
}

void TrailerForm::play() {
    if (failed_ || playing_ || source_.isEmpty()) return;
    playing_ = true;
    emit stateChanged();
}

void TrailerForm::fail() {
    if (failed_) return;
    // playing_ keeps its value, so both flags can be true at once.
    failed_ = true;
    emit stateChanged();
}

void TrailerForm::posterFailed() {
    // With two addresses the index goes 0, 1, 2 and stays at 2, where poster() is empty.
    if (posterIndex_ >= posterAddresses().size()) return;
    ++posterIndex_;
    emit postersChanged();
}

QString TrailerText::failed() const { return trailer_texts::failed(); }

}  // namespace quillarene
