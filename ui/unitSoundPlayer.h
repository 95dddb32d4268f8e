#pragma once
// Wave files played without waiting for them to end. The player behind this is a module of its
// own, loaded on the first sound: Qt Multimedia and the audio libraries under it cost start-up
// time and memory that a program which may never ring should not pay.

#include <QByteArray>
#include <QString>

#include <memory>

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starting ends any play still running.
    virtual void Play(const QString& path) = 0;
    virtual void Stop() = 0;
};

// The module's entry point: a new player, owned by the caller.
using TSoundPlayerFactory = ISoundPlayer* (*)();
inline constexpr char kSoundPlayerFactoryName[] = "PeloraCreateSoundPlayer";

// The desktop's player, made on the first play; no audio device plays nothing. A module that
// cannot be loaded plays nothing either, and says why in the log once.
std::unique_ptr<ISoundPlayer> MakeSoundPlayer();

// Where the module is looked for: beside the program, as installed or staged in the build tree.
QString SoundModulePath();

class TStringList;
// The sound new reminders ring with until the user chooses one: the chime shipped in the
// program's Media folder.
inline constexpr char16_t kShippedDefaultSound[] = u"Chime.wav";
// Gives settings without a "DefaultSound" the shipped chime (once, played one time, 10 s apart);
// nothing when the chime is not installed.
void OfferShippedDefaultSound(TStringList& settings);
