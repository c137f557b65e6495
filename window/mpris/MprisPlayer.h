#pragma once
// The reader as an MPRIS 2 media player on the session bus, so that headset buttons, media keys
// and the desktop's sound menu drive it: Play presses Read, Pause presses Stop and reports the
// player Paused until Play (which goes on from the start of the sentence that was cut) or Stop,
// PlayPause pauses while reading and plays otherwise, Stop presses Stop, Next and Previous move
// to the next or previous paragraph, cutting the sentence being spoken short.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "window/mpris/SessionBus.h"

namespace pathwend {

class TfPathwendMain;

class MprisPlayer : public QObject {
    Q_OBJECT
  public:
    // Registers on bus as org.mpris.MediaPlayer2.pathwend, or, when another instance holds that
    // name, as org.mpris.MediaPlayer2.pathwend.instance<pid>. Without a connected bus it does
    // nothing and says nothing. Unregisters when destroyed.
    explicit MprisPlayer(TfPathwendMain& window, QDBusConnection bus = ConnectToSessionBus());
    ~MprisPlayer() override;

    // The bus name taken; empty when none.
    const QString& ServiceName() const { return service_; }

    // What the interfaces report.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;

    // What the interfaces' methods do.
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Raise();
    void Quit();

  private:
    // Tells the bus what changed since the last time (PropertiesChanged).
    void ReadingChanged();
    void PlayNow();
    void PauseNow();

    TfPathwendMain& window_;
    QDBusConnection bus_;
    QString service_;
    QString lastStatus_;
    QVariantMap lastMetadata_;
    bool paused_ = false; // stopped by Pause, and not read or stopped since
};

// org.mpris.MediaPlayer2: the application.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
  public:
    explicit MprisRootAdaptor(MprisPlayer* player) : QDBusAbstractAdaptor(player), player_(player) {}
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Pathwend"); }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }
  public slots:
    void Raise() { player_->Raise(); }
    void Quit() { player_->Quit(); }

  private:
    MprisPlayer* player_;
};

// org.mpris.MediaPlayer2.Player: the read pass as playback. Pause stops at the sentence being
// spoken and Play reads it again; there is no seeking; the metadata is the book and its current
// chapter.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ Yes)
    Q_PROPERTY(bool CanGoPrevious READ Yes)
    Q_PROPERTY(bool CanPlay READ Yes)
    Q_PROPERTY(bool CanPause READ Yes)
    Q_PROPERTY(bool CanSeek READ No)
    Q_PROPERTY(bool CanControl READ Yes)
  public:
    explicit MprisPlayerAdaptor(MprisPlayer* player) : QDBusAbstractAdaptor(player), player_(player) {}
    QString PlaybackStatus() const { return player_->PlaybackStatus(); }
    QVariantMap Metadata() const { return player_->Metadata(); }
    double Rate() const { return 1.0; }
    double Volume() const { return 1.0; }
    qlonglong Position() const { return 0; }
    bool Yes() const { return true; }
    bool No() const { return false; }
  public slots:
    void Next() { player_->Next(); }
    void Previous() { player_->Previous(); }
    void Pause() { player_->Pause(); }
    void PlayPause() { player_->PlayPause(); }
    void Stop() { player_->Stop(); }
    void Play() { player_->Play(); }
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}
  signals:
    void Seeked(qlonglong Position);

  private:
    MprisPlayer* player_;
};

} // namespace pathwend
