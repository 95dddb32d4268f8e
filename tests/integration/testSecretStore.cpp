// The mail and proxy passwords in the desktop's secret store: against a real gnome-keyring in a
// private D-Bus session (run through withKeyring.sh), and with no secret service at all.

#include "app/unitOptions.h"
#include "app/unitSecretStore.h"
#include "infra/unitCrypt.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starts the store and waits (in the test's own loop) until it knows its state.
SecretStore::TState startAndWait(const QString& folder, TStringList& settings, int* saves)
{
    bool known = false;
    SecretStore::Start(folder, &settings, [saves] { ++*saves; return true; }, [&known] { known = true; });
    if (!QTest::qWaitFor([&] { return known; }, 10000)) return SecretStore::TState::Waiting;
    return SecretStore::State();
}

} // namespace

class TestSecretStore : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SecretStore::Reset(); }

    void passwordsMoveIntoTheKeyring()
    {
        if (qEnvironmentVariableIsEmpty("PELORA_KEYRING_SESSION")) QSKIP("needs withKeyring.sh");
        const QString folder = u"/profile/%1/"_s.arg(QCoreApplication::applicationPid());
        TStringList settings;
        SetOption(settings, SettingKeys::SmtpPass, EncipherText("smtp secret", FixedCipherKey()));
        SetOption(settings, SettingKeys::ProxyPass, EncipherText("proxy secret", FixedCipherKey()));
        int saves = 0;
        QCOMPARE(startAndWait(folder, settings, &saves), SecretStore::TState::InUse);
        QVERIFY(SecretStore::PasswordsInSecretStore());
        QCOMPARE(SecretStore::Password(settings, SettingKeys::SmtpPass), "smtp secret"_ba);
        // Once the keyring holds them they leave the settings file.
        QVERIFY(QTest::qWaitFor([&] { return GetOption(settings, SettingKeys::ProxyPass).isEmpty() &&
                                             GetOption(settings, SettingKeys::SmtpPass).isEmpty(); },
                                10000));
        QVERIFY(saves >= 1);

        // A later start finds them in the keyring alone.
        SecretStore::Reset();
        TStringList later;
        QCOMPARE(startAndWait(folder, later, &saves), SecretStore::TState::InUse);
        QCOMPARE(SecretStore::Password(later, SettingKeys::SmtpPass), "smtp secret"_ba);
        QCOMPARE(SecretStore::Password(later, SettingKeys::ProxyPass), "proxy secret"_ba);

        // A new password goes to the keyring, never into the settings.
        SecretStore::SetPassword(later, SettingKeys::SmtpPass, "changed");
        QVERIFY(GetOption(later, SettingKeys::SmtpPass).isEmpty());
        QTest::qWait(300);
        SecretStore::Reset();
        TStringList third;
        QCOMPARE(startAndWait(folder, third, &saves), SecretStore::TState::InUse);
        QCOMPARE(SecretStore::Password(third, SettingKeys::SmtpPass), "changed"_ba);
        // Another data folder has passwords of its own.
        SecretStore::Reset();
        TStringList other;
        QCOMPARE(startAndWait(folder + u"other/"_s, other, &saves), SecretStore::TState::InUse);
        QVERIFY(SecretStore::Password(other, SettingKeys::SmtpPass).isEmpty());
    }

    // Keyring present with password A; a start where it does not answer in time, and the user
    // sets B (kept in config.dat); a start with the keyring again: B is newer and wins, and
    // moves into the keyring. A copy in config.dat older than the keyring's does not win.
    void newerPasswordWins()
    {
        if (qEnvironmentVariableIsEmpty("PELORA_KEYRING_SESSION")) QSKIP("needs withKeyring.sh");
        const QString folder = u"/profile/%1/newer/"_s.arg(QCoreApplication::applicationPid());
        TStringList settings;
        int saves = 0;
        QCOMPARE(startAndWait(folder, settings, &saves), SecretStore::TState::InUse);
        SecretStore::SetPassword(settings, SettingKeys::SmtpPass, "password A");
        QTRY_VERIFY_WITH_TIMEOUT(!GetOption(settings, "SMTPPassStoreTime").isEmpty(), 10000);
        QVERIFY(GetOption(settings, SettingKeys::SmtpPass).isEmpty());

        // The keyring does not answer within the limit: the password goes to config.dat.
        SecretStore::Reset();
        bool known = false;
        SecretStore::Start(folder, &settings, [&saves] { ++saves; return true; }, [&known] { known = true; }, 0);
        QTRY_VERIFY(known);
        QCOMPARE(SecretStore::State(), SecretStore::TState::Absent);
        QVERIFY(SecretStore::Password(settings, SettingKeys::SmtpPass).isEmpty());
        QTest::qWait(5); // B is set later than A, also on a coarse clock
        SecretStore::SetPassword(settings, SettingKeys::SmtpPass, "password B");
        QCOMPARE(DecipherText(GetOption(settings, SettingKeys::SmtpPass), FixedCipherKey()), "password B"_ba);
        QVERIFY(!GetOption(settings, "SMTPPassTime").isEmpty());
        QTest::qWait(300); // the late answers of that start change nothing

        // The keyring answers again.
        SecretStore::Reset();
        QCOMPARE(startAndWait(folder, settings, &saves), SecretStore::TState::InUse);
        QCOMPARE(SecretStore::Password(settings, SettingKeys::SmtpPass), "password B"_ba);
        QTRY_VERIFY_WITH_TIMEOUT(GetOption(settings, SettingKeys::SmtpPass).isEmpty(), 10000);
        QVERIFY(GetOption(settings, "SMTPPassTime").isEmpty());
        // The keyring itself now holds B.
        SecretStore::Reset();
        TStringList fresh;
        QCOMPARE(startAndWait(folder, fresh, &saves), SecretStore::TState::InUse);
        QCOMPARE(SecretStore::Password(fresh, SettingKeys::SmtpPass), "password B"_ba);

        // A copy in config.dat set before the keyring's is the older one: it is dropped.
        SecretStore::Reset();
        const qint64 storeTime = GetOption(settings, "SMTPPassStoreTime").toLongLong();
        QVERIFY(storeTime > 0);
        SetOption(settings, SettingKeys::SmtpPass, EncipherText("older C", FixedCipherKey()));
        SetOption(settings, "SMTPPassTime", QByteArray::number(storeTime - 1000));
        QCOMPARE(startAndWait(folder, settings, &saves), SecretStore::TState::InUse);
        QCOMPARE(SecretStore::Password(settings, SettingKeys::SmtpPass), "password B"_ba);
        QVERIFY(GetOption(settings, SettingKeys::SmtpPass).isEmpty());
        QVERIFY(GetOption(settings, "SMTPPassTime").isEmpty());
    }

    void withoutSecretServiceConfigKeepsThem()
    {
        if (!qEnvironmentVariableIsEmpty("PELORA_KEYRING_SESSION")) QSKIP("runs without a secret service");
        TStringList settings;
        SetOption(settings, SettingKeys::SmtpPass, EncipherText("smtp secret", FixedCipherKey()));
        int saves = 0;
        QCOMPARE(startAndWait(u"/profile/"_s, settings, &saves), SecretStore::TState::Absent);
        QVERIFY(!SecretStore::PasswordsInSecretStore());
        QCOMPARE(SecretStore::Password(settings, SettingKeys::SmtpPass), "smtp secret"_ba);
        QCOMPARE(saves, 0);
        SecretStore::SetPassword(settings, SettingKeys::ProxyPass, "proxy secret");
        QCOMPARE(DecipherText(GetOption(settings, SettingKeys::ProxyPass), FixedCipherKey()), "proxy secret"_ba);
        // When it was set is kept; writing the same password again is no change.
        const QByteArray setAt = GetOption(settings, "ProxyPassTime");
        QVERIFY(setAt.toLongLong() > 0);
        QTest::qWait(5);
        SecretStore::SetPassword(settings, SettingKeys::ProxyPass, "proxy secret");
        QCOMPARE(GetOption(settings, "ProxyPassTime"), setAt);
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "testSecretStore.moc"
