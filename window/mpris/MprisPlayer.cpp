/*
 * Puts the reader window on the session bus as a media player and turns bus calls into actions on
 * the window. Calls arrive at the adaptors, which pass them to MprisPlayer; those that start, stop
 * or close are queued on the event loop. State flows back through the window's ReadingChanged
 * signal, and only what differs from the last report is sent. The window knows whether it is
 * reading; paused_ adds what tells Paused from Stopped.
 */
#include "window/mpris/MprisPlayer.h"

#include <QDBusMessage>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include "reading/BookPlaces.h"
#include "window/PathwendMain.h"

namespace pathwend {

namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString ServicePrefix = QStringLiteral("org.mpris.MediaPlayer2.pathwend");

} // namespace

MprisPlayer::MprisPlayer(TfPathwendMain& window, QDBusConnection bus)
    : window_(window), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // Both adaptors are children of this object, which deletes them; ExportAdaptors below exposes
    // them at ObjectPath.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // The object goes up before the name, so a client that sees the name appear finds the player
    // already there.
    if (!bus_.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors)) return;
    for (const QString& name : {ServicePrefix, ServicePrefix + QStringLiteral(".instance%1").arg(::getpid())})
        if (bus_.registerService(name)) {
            service_ = name;
            break;
        }
    // An empty service_ means nothing is registered, and the destructor relies on that.
    if (service_.isEmpty()) {
        bus_.unregisterObject(ObjectPath);
        return;
    }
    // The state at registration is the baseline: the first signal carries only what has changed
    // since.
    lastStatus_ = PlaybackStatus();
    lastMetadata_ = Metadata();
    connect(&window_, &TfPathwendMain::ReadingChanged, this, &MprisPlayer::ReadingChanged);
}

MprisPlayer::~MprisPlayer() {
    if (service_.isEmpty()) return;
    bus_.unregisterService(service_);
    bus_.unregisterObject(ObjectPath);
}

QString MprisPlayer::PlaybackStatus() const {
    if (window_.IsReading()) return QStringLiteral("Playing");
    return paused_ ? QStringLiteral("Paused") : QStringLiteral("Stopped");
}

QVariantMap MprisPlayer::Metadata() const {
    const int32_t chapter = window_.Reading().FLastChapter;
    return {
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/pathwend/chapter/%1").arg(chapter)))},
        {QStringLiteral("xesam:title"), QStringLiteral("Pathwend")},
        {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Tolliver")}},
        {QStringLiteral("xesam:album"), QString::fromStdString(ChapterNameOf(window_.Chapters(), chapter))},
        {QStringLiteral("xesam:trackNumber"), chapter},
    };
}

// Read runs a whole pass before it returns: the presses wait for the event loop, so that the
// caller gets its reply at once.
void MprisPlayer::PlayPause() {
    // Whether to pause or play is decided when the queued call runs, so a second quick press sees
    // what the first one did.
    QTimer::singleShot(0, &window_, [this] { window_.IsReading() ? PauseNow() : PlayNow(); });
}

void MprisPlayer::Play() {
    QTimer::singleShot(0, &window_, [this] { PlayNow(); });
}

void MprisPlayer::Pause() {
    QTimer::singleShot(0, &window_, [this] { PauseNow(); });
}

void MprisPlayer::Stop() {
    QTimer::singleShot(0, &window_, [this] {
        paused_ = false;
        window_.btnStop->click();
    });
}

void MprisPlayer::PlayNow() {
    if (window_.IsReading()) return;
    // Cleared before the click, which returns only when the pass is over.
    paused_ = false;
    window_.btnRead->click();
}

// Stop leaves the caret at the start of the sentence it cut (or of the next one, when the cut
// sentence had been heard to its last word): Play reads on from there.
void MprisPlayer::PauseNow() {
    // A Pause while nothing is read leaves Stopped as it is.
    if (!window_.IsReading()) return;
    // Set before the click, so that a ReadingChanged during it already reports Paused.
    paused_ = true;
    window_.btnStop->click();
}

void MprisPlayer::Next() {
    window_.GoToNextParagraph();
}

void MprisPlayer::Previous() {
    window_.GoToPreviousParagraph();
}

void MprisPlayer::Raise() {
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

void MprisPlayer::Quit() {
    QTimer::singleShot(0, &window_, [this] { window_.close(); });
}

void MprisPlayer::ReadingChanged() {
    if (window_.IsReading()) paused_ = false; // read from the window or its keys
    QVariantMap changed;
    const QString status = PlaybackStatus();
    // The assignment inside insert records the value as sent and puts it in the signal.
    if (status != lastStatus_) changed.insert(QStringLiteral("PlaybackStatus"), lastStatus_ = status);
    const QVariantMap metadata = Metadata();
    if (metadata != lastMetadata_) changed.insert(QStringLiteral("Metadata"), lastMetadata_ = metadata);
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The last argument lists properties changed without a value; it is empty because the new
    // values are sent along.
    signal << PlayerInterface << changed << QStringList();
    bus_.send(signal);
}

} // namespace pathwend
