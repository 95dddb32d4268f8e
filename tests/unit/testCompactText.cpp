// The one-pointer text fields of the records: what they hold, what copies share, what a change
// leaves alone; and the arena their blocks live in: texts intact whatever is released around them,
// on any thread, and the memory of a load given back.

#include "data/unitCompactText.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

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

    void releasedBlocksLeaveTheOthersIntact()
    {
        const int before = TextArena::RegionCount();
        // Enough texts for several regions, short and long, freed in random order.
        std::vector<std::pair<TCompactWide, QString>> texts;
        for (int i = 0; i < 20000; ++i) {
            const QString text = QString(1 + i % 37, QChar(u'a' + i % 26)) + QString::number(i);
            texts.emplace_back(text, text);
        }
        QVERIFY(TextArena::RegionCount() >= before + 3);
        std::shuffle(texts.begin(), texts.end(), std::mt19937(7));
        for (std::size_t i = 0; i < texts.size(); i += 2) texts[i].first.clear();
        for (const auto& [compact, text] : texts) {
            if (!compact.isEmpty()) QCOMPARE(compact.text(), text);
        }
        texts.clear();
        // Only the region still taking blocks stays.
        QVERIFY2(TextArena::RegionCount() <= before + 1, qPrintable(QString::number(TextArena::RegionCount() - before)));
    }

    void droppedNewestBlocksGiveTheirRoomBack()
    {
        // As a load does: each record's own text is kept, its repeating text dropped for a shared
        // copy right after it was read. The dropped ones must not pile up.
        const int before = TextArena::RegionCount();
        std::vector<TCompactAnsi> kept;
        for (int i = 0; i < 20000; ++i) {
            kept.emplace_back("person" + QByteArray::number(i) + "@example.org");
            const TCompactAnsi repeating("3=+\r\n5=+\r\n17=+\r\n"_ba);
        }
        // About 30 bytes each is ten regions; with the dropped ones it would be twenty.
        QVERIFY2(TextArena::RegionCount() - before <= 11, qPrintable(QString::number(TextArena::RegionCount() - before)));
        QCOMPARE(kept.back().text(), "person19999@example.org"_ba);
    }

    void threadsTakeAndReleaseBlocks()
    {
        // Texts made here and let go on another thread, while two more make and drop their own.
        std::vector<TCompactAnsi> handedOver;
        for (int i = 0; i < 5000; ++i) handedOver.emplace_back(QByteArray::number(i));
        const auto churn = [](int seed, bool* intact) {
            std::vector<std::pair<TCompactAnsi, QByteArray>> own;
            for (int i = 0; i < 20000; ++i) {
                const QByteArray text = QByteArray::number(seed * 100000 + i);
                own.emplace_back(text, text);
                if (i % 3 == 0) own[std::size_t(i / 2)].first.clear();
            }
            *intact = std::all_of(own.begin(), own.end(), [](const auto& entry) {
                return entry.first.isEmpty() || entry.first == entry.second;
            });
        };
        bool firstIntact = false;
        bool secondIntact = false;
        std::thread releaser([texts = std::move(handedOver)]() mutable { texts.clear(); });
        std::thread first(churn, 1, &firstIntact);
        std::thread second(churn, 2, &secondIntact);
        releaser.join();
        first.join();
        second.join();
        QVERIFY(firstIntact);
        QVERIFY(secondIntact);
    }
};

QTEST_GUILESS_MAIN(TestCompactText)
#include "testCompactText.moc"
