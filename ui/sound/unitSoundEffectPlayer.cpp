// The sound module: QSoundEffect behind the program's player interface.

#include "ui/unitSoundPlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace {

// Without an audio device QSoundEffect plays nothing and reports nothing, which is what a
// reminder's sound should do there.
class TSoundEffectPlayer final : public ISoundPlayer {
public:
    void Play(const QString& path) override
    {
        const QUrl source = QUrl::fromLocalFile(path);
        mEffect.stop();
        if (mEffect.source() != source)
            mEffect.setSource(source);
        mEffect.play();
    }

    void Stop() override { mEffect.stop(); }

private:
    QSoundEffect mEffect;
};

} // namespace

extern "C" Q_DECL_EXPORT ISoundPlayer* PeloraCreateSoundPlayer()
{
    return new TSoundEffectPlayer;
}
