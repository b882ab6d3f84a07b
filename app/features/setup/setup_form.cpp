/*
 * Runs the setup screen: it looks for hubs on the LAN, holds the typed fields and sends one
 * pairing request at a time. Setting a controller fills the fields and starts a search; the hubs
 * found may fill in the host and later supply the port for pairing. Replies come back through
 * callbacks that check the form still exists. The setters signal real changes only, which keeps
 * two-way bindings from going round in circles.
 */
#include "features/setup/setup_form.h"

#include <QVariantMap>

#include "base/digits.h"
#include "core/runtime/config.h"
#include "features/setup/setup_texts.h"

namespace quillarene {

// Addresses are compared as exact text, so a host written in another form gets the default port
// even if that hub was found.
int pairingPort(const QList<DiscoveredHub>& hubs, const QString& host) {
    for (const DiscoveredHub& hub : hubs)
        if (hub.address == host) return hub.port;
    return kDefaultHubPort;
}

SetupForm::SetupForm(QObject* parent) : QObject(parent) {}

void SetupForm::setController(AgentController* controller) {
    if (controller == controller_) return;
    // A controller that was destroyed leaves the pointer null, so its successor counts as first
    // again. Swapping one live controller for another keeps what the customer has typed.
    const bool first = !controller_;
    controller_ = controller;
    emit controllerChanged();
    if (!controller_ || !first) return;
    setHost(controller_->config().hubHost.value_or(QString()));
    setName(controller_->config().name);
    search();
}

void SetupForm::setHost(const QString& host) {
    if (host == host_) return;
    host_ = host;
    emit hostChanged();
}

void SetupForm::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
}

void SetupForm::setCode(const QString& code) {
    if (code == code_) return;
    code_ = code;
    emit codeChanged();
}

QVariantList SetupForm::hubList() const {
    QVariantList out;
    for (const DiscoveredHub& hub : hubs_)
        out << QVariantMap{
            {QStringLiteral("address"), hub.address},
            {QStringLiteral("port"), hub.port},
            {QStringLiteral("name"), hub.name},
            // Set left to right whatever the name's script.
            {QStringLiteral("label"),
             QChar(0x2066) + hub.name + QStringLiteral(" · ") + hub.address + QChar(0x2069)}};
    return out;
}

QString SetupForm::searchHint() const {
    if (searching_) return texts::setupSearching;
    // Stays empty until one search has ended, so "not found" can't show too early.
    if (searched_ && hubs_.isEmpty()) return texts::setupNotFound;
    return {};
}

void SetupForm::search() {
    if (searching_ || !controller_) return;
    // Set before the call, so a reply that arrives inside it still leaves the flag false.
    searching_ = true;
    emit searchChanged();
    // The discovery lives as this form's child: a screen that has gone takes it along.
    QPointer<SetupForm> self(this);
    controller_->discoverHubs(this, [self](const QList<DiscoveredHub>& hubs) {
        if (self) self->found(hubs);
    });
}

void SetupForm::found(const QList<DiscoveredHub>& hubs) {
    // All the state is updated before the first signal, so a handler sees the new list and flags
    // together.
    hubs_ = hubs;
    searching_ = false;
    searched_ = true;
    emit hubsChanged();
    emit searchChanged();
    // A single hub is filled in, but a host already configured or typed is never replaced; with
    // two or more the customer picks.
    if (hubs_.size() == 1 && host_.isEmpty()) setHost(hubs_.front().address);
}

void SetupForm::choose(const QString& address) { setHost(address); }

void SetupForm::pair() {
    // The Enter key reaches here as well as the button: one request at a time.
    if (busy_ || !controller_) return;
    const QString host = host_.trimmed();
    // Persian digits are accepted in the code and turned into Latin ones before it is checked and
    // sent.
    const QString code = latinDigits(code_.trimmed());
    if (host.isEmpty()) return setError(texts::setupNeedHost);
    if (code.size() != 6) return setError(texts::setupCodeLength);
    // Clears the line but not lastError_, which is how a repeated failure is recognised.
    setError({});
    setBusy(true);
    QPointer<SetupForm> self(this);
    controller_->pair(code, host, name_, pairingPort(hubs_, host),
                      [self](std::optional<QString> error) {
                          if (!self) return;
                          // The form is freed for another try whether pairing worked or not; on
                          // success nothing else happens here.
                          self->setBusy(false);
                          if (error) self->setError(*error);
                      });
}

void SetupForm::setError(const QString& text) {
    if (text == error_) return;
    // Measured against the last text shown, so a cleared line coming back the same is still.
    if (!text.isEmpty() && text != lastError_) {
        // Two failures in a row with the same text leave the key at 1; a different text then makes
        // it 2.
        ++errorKey_;
        lastError_ = text;
    }
    error_ = text;
    emit errorChanged();
}

void SetupForm::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    emit busyChanged();
}

QString SetupText::title() const { return texts::setupTitle; }
QString SetupText::instruction() const { return texts::setupInstruction; }
QString SetupText::retry() const { return texts::setupRetry; }
QString SetupText::hostLabel() const { return texts::setupHostLabel; }
QString SetupText::nameLabel() const { return texts::setupNameLabel; }
QString SetupText::codeLabel() const { return texts::setupCodeLabel; }
QString SetupText::pair() const { return texts::setupPair; }

}  // namespace quillarene
