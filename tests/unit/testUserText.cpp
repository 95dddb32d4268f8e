// A user's text in an option list: both forms written, the full one preferred while it belongs to
// the code-page form beside it, whatever code page writes and reads.

#include "infra/unitUserText.h"
#include "platform/platformCodePage.h"
#include "support/testSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::CodePageScope;

class TestUserText : public QObject {
    Q_OBJECT

private slots:
    void survivesAnyCodePage_data()
    {
        QTest::addColumn<int>("writtenIn");
        QTest::addColumn<int>("readIn");
        QTest::addColumn<QString>("value");
        for (const auto& [writtenIn, readIn] : {std::pair{1252, 1252}, {1251, 1251}, {1251, 1252}, {1252, 1251}}) {
            const QByteArray pages = QByteArray::number(writtenIn) + " to " + QByteArray::number(readIn);
            QTest::newRow((pages + ": Cyrillic").constData()) << writtenIn << readIn << u"Семья"_s;
            QTest::newRow((pages + ": Western").constData()) << writtenIn << readIn << u"Fußball, Café"_s;
            QTest::newRow((pages + ": both and Greek").constData()) << writtenIn << readIn << u"Семья, Fußball, Ωμέγα"_s;
            QTest::newRow((pages + ": outside every page").constData()) << writtenIn << readIn << u"😀 家族"_s;
            QTest::newRow((pages + ": ASCII with escapes").constData()) << writtenIn << readIn << u"50%, a=b|c"_s;
            QTest::newRow((pages + ": line break").constData()) << writtenIn << readIn << u"Семья\r\nline"_s;
        }
    }
    void survivesAnyCodePage()
    {
        QFETCH(int, writtenIn);
        QFETCH(int, readIn);
        QFETCH(QString, value);
        TStringList list;
        {
            CodePageScope scope(writtenIn);
            UserText::Write(list, u"Groups"_s, value);
            QVERIFY(UserText::Holds(list.Text(), u"Groups"_s, value));
        }
        CodePageScope scope(readIn);
        QCOMPARE(UserText::Read(list, u"Groups"_s), value);
        TStringList again;
        again.SetText(list.Text());
        QCOMPARE(UserText::ReadFromText(again.Text(), u"Groups"_s), value);
    }

    // What an older build reads is the code-page form under the name itself; the full form sits
    // beside it under a name of its own, stamped with the CRC-32 of the code-page bytes (the
    // stamps worked out once with zlib.crc32).
    void storedForm_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("ASCII needs no full form") << 1252 << u"Work"_s << "Groups=Work\r\n"_ba;
        QTest::newRow("Cyrillic in 1251")
            << 1251 << u"Семья"_s
            << "Groups=%D1%E5%EC%FC%FF\r\nGroups.utf8=a6e57806|%D0%A1%D0%B5%D0%BC%D1%8C%D1%8F\r\n"_ba;
        QTest::newRow("Cyrillic in 1252: question marks for older builds")
            << 1252 << u"Семья"_s << "Groups=?????\r\nGroups.utf8=8c949511|%D0%A1%D0%B5%D0%BC%D1%8C%D1%8F\r\n"_ba;
        QTest::newRow("empty stores nothing") << 1251 << QString() << QByteArray();
    }
    void storedForm()
    {
        QFETCH(int, codePage);
        QFETCH(QString, value);
        QFETCH(QByteArray, text);
        CodePageScope scope(codePage);
        TStringList list;
        list.SetText("Groups=old\r\nGroups.utf8=00000000|old\r\n"_ba);
        UserText::Write(list, u"Groups"_s, value);
        QCOMPARE(list.Text(), text);
        // The older builds' reading: the name alone, in the code page.
        QCOMPARE(CodePage::wideFromAnsi(GetOption(list, "Groups"_ba)), QString(CodePage::wideFromAnsi(CodePage::ansiFromWide(value))));
    }

    // An older build that changed or removed the value wrote the code-page form alone and left the
    // full form standing: its change wins.
    void olderBuildsChangeWins_data()
    {
        QTest::addColumn<QByteArray>("olderBuildWrites");
        QTest::addColumn<QString>("read");
        QTest::newRow("changed") << "%D0%E0%E1%EE%F2%E0"_ba << u"Работа"_s;
        QTest::newRow("removed") << QByteArray() << QString();
        QTest::newRow("written again unchanged") << "%D1%E5%EC%FC%FF"_ba << u"Семья"_s;
    }
    void olderBuildsChangeWins()
    {
        QFETCH(QByteArray, olderBuildWrites);
        QFETCH(QString, read);
        CodePageScope scope(1251);
        TStringList list;
        UserText::Write(list, u"Groups"_s, u"Семья"_s);
        list.SetValues("Groups"_ba, olderBuildWrites);
        QCOMPARE(UserText::Read(list, u"Groups"_s), read);
        QCOMPARE(UserText::Holds(list.Text(), u"Groups"_s, u"Семья"_s), read == u"Семья"_s);
    }

    // Files written before the full form existed read as they always did, and count as holding
    // their value, so a record saved unchanged keeps its bytes.
    void codePageFormAloneStillReads_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("holds");
        QTest::newRow("Cyrillic in 1251") << 1251 << "Groups=%D1%E5%EC%FC%FF\r\n"_ba << u"Семья"_s << true;
        QTest::newRow("Western in 1252") << 1252 << "Groups=Fu%DFball\r\n"_ba << u"Fußball"_s << true;
        QTest::newRow("question marks stay question marks") << 1252 << "Groups=?????\r\n"_ba << u"?????"_s << true;
        QTest::newRow("damaged full form") << 1251 << "Groups=%D1%E5%EC%FC%FF\r\nGroups.utf8=xyz\r\n"_ba << u"Семья"_s << false;
    }
    void codePageFormAloneStillReads()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        QFETCH(bool, holds);
        CodePageScope scope(codePage);
        QCOMPARE(UserText::ReadFromText(text, u"Groups"_s), value);
        QCOMPARE(UserText::Holds(text, u"Groups"_s, value), holds);
        QVERIFY(!UserText::Holds(text, u"Groups"_s, value + u'x'));
    }

    // Names the code page cannot hold (imported column headers) would all be "???????": each keeps
    // its value under its full name alone.
    void namesOutsideTheCodePage()
    {
        CodePageScope scope(1252);
        TStringList list;
        UserText::Write(list, u"Телефон"_s, u"+7 900"_s);
        UserText::Write(list, u"Адресат"_s, u"Ольга"_s);
        QCOMPARE(UserText::Read(list, u"Телефон"_s), u"+7 900"_s);
        QCOMPARE(UserText::Read(list, u"Адресат"_s), u"Ольга"_s);
        QVERIFY(!list.Text().contains('?'));
        QCOMPARE(UserText::FullKey(u"Телефон"_s), "%D0%A2%D0%B5%D0%BB%D0%B5%D1%84%D0%BE%D0%BD.utf8"_ba);
        QCOMPARE(UserText::FullKey(u"a=b"_s), "a%3Db.utf8"_ba);
        {
            // Where the code page holds the name, older builds find it there.
            CodePageScope cyrillic(1251);
            TStringList inCyrillic;
            UserText::Write(inCyrillic, u"Телефон"_s, u"+7 900"_s);
            QCOMPARE(GetOption(inCyrillic, CodePage::ansiFromWide(u"Телефон"_s)), "+7 900"_ba);
        }
        list.Clear();
        UserText::Write(list, u"Телефон"_s, QString());
        QVERIFY(list.Text().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUserText)
#include "testUserText.moc"
