/*
 * Gives the program a sound player whose real work is done by a separately loaded module. The
 * module's factory is resolved once, when the first sound is played. Until then the player is an
 * empty shell. Settings that have no default sound can also be given the chime shipped in the
 * media folder.
 */
#include "ui/unitSoundPlayer.h"

#include "app/unitOptions.h"
#include "app/unitPreferences.h"
#include "data/unitOptionsList.h"
#include "infra/unitLog.h"
#include "platform/platformFolders.h"

#include <QFileInfo>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace {

// Loaded once for the whole program and never unloaded: players made by it may live until exit.
TSoundPlayerFactory soundPlayerFactory()
{
    // Function-local statics are initialised once, even across threads. A failed resolve is
    // therefore kept as null, the log line is written only on that first try, and every later Play
    // returns at once.
    static const TSoundPlayerFactory factory = [] {
        QLibrary module(SoundModulePath());
        const auto found = reinterpret_cast<TSoundPlayerFactory>(module.resolve(kSoundPlayerFactoryName));
        if (!found) LogMessage(u"Sounds cannot be played: %1"_s.arg(module.errorString()));
        return found;
    }();
    return factory;
}

class TModuleSoundPlayer final : public ISoundPlayer {
public:
    void Play(const QString& path) override
    {
        // The real player is made on the first Play only. If the factory returns null, mPlayer
        // stays empty and the next Play asks the factory again.
        if (!mPlayer) {
            const TSoundPlayerFactory factory = soundPlayerFactory();
            if (!factory) return;
            mPlayer.reset(factory());
            if (!mPlayer) return;
        }
        mPlayer->Play(path);
    }

    void Stop() override
    {
        // Stop before any successful Play does nothing, since there is no player yet.
        if (mPlayer) mPlayer->Stop();
    }

private:
    std::unique_ptr<ISoundPlayer> mPlayer;
};

} // namespace

QString SoundModulePath()
{
    return Folders::executableFolder() + QStringLiteral(PELORA_SOUND_MODULE);
}

std::unique_ptr<ISoundPlayer> MakeSoundPlayer()
{
    return std::make_unique<TModuleSoundPlayer>();
}

void OfferShippedDefaultSound(TStringList& settings)
{
    // A sound the user already chose is never replaced, and without a known media folder there is
    // no path to build.
    if (!GetOption(settings, SettingKeys::DefaultSound).isEmpty() || MediaFolder.isEmpty()) return;
    const QString path = MediaFolder + QString::fromUtf16(kShippedDefaultSound);
    if (!QFileInfo(path).isFile()) return;
    SetDefaultSoundText(settings, u"1|1|10|"_s + path);
}
