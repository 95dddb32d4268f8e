// The one-pointer text fields of the records: what they hold, what copies share, what a change
// leaves alone.

#include "data/unitCompactText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCompactText : public QObject {
    Q_OBJECT

private slots:
    void keepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QByteArray>("ansi");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("one") << u"a"_s << "a"_ba;
        QTest::newRow("outside ASCII and zeros") << u"K\u00F6ln \u20AC\0x"_s << "K\xF6ln \x80\0x"_ba;
        QTest::newRow("long") << QString(5000, u'\u0416') << QByteArray(5000, '\xFF');
    }

    void keepsEveryCharacter()
    {
        QFETCH(QString, wide);
        QFETCH(QByteArray, ansi);
        const TCompactWide compactWide(wide);
        const TCompactAnsi compactAnsi(ansi);
        QCOMPARE(compactWide.text(), wide);
        QCOMPARE(compactAnsi.text(), ansi);
        QCOMPARE(compactWide.size(), wide.size());
        QCOMPARE(compactAnsi.isEmpty(), ansi.isEmpty());
        QVERIFY(compactWide == wide);
        QVERIFY(compactAnsi == ansi);
    }

    void copiesShareUntilOneChanges()
    {
        TCompactAnsi first("1|1|10|"_ba);
        TCompactAnsi copy = first;
        QVERIFY(copy.sharesWith(first));
        first = "0|1|10|"_ba;
        QVERIFY(!copy.sharesWith(first));
        QCOMPARE(copy.text(), "1|1|10|"_ba);
        QCOMPARE(first.text(), "0|1|10|"_ba);
        // The last holder of a block frees it; the moved-from field is empty.
        TCompactAnsi moved = std::move(copy);
        QVERIFY(copy.isEmpty());
        QCOMPARE(moved.text(), "1|1|10|"_ba);
        moved.clear();
        QVERIFY(moved.isEmpty());
        QCOMPARE(moved.text(), QByteArray());
    }

    void equalityComparesText()
    {
        const TCompactWide a(u"Family"_s);
        const TCompactWide b(u"Family"_s);
        QVERIFY(!a.sharesWith(b));
        QVERIFY(a == b);
        QVERIFY(!(a == TCompactWide(u"Familz"_s)));
        QVERIFY(!(a == TCompactWide(u"Famil"_s)));
        QVERIFY(TCompactWide() == TCompactWide(QString()));
        QVERIFY(!(TCompactWide() == a));
        // Empty texts are equal however they were made, and share nothing.
        QVERIFY(!TCompactWide().sharesWith(TCompactWide()));
    }
};

QTEST_GUILESS_MAIN(TestCompactText)
#include "testCompactText.moc"
