// Which display platform the program picks on X11 and Wayland sessions.

#include "ui/unitDisplayPlatform.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each row of choice_data drives one run of choice, which passes the four environment inputs to
// ChooseDisplayPlatform and checks both the platform it picks and its log line.
class TestDisplayPlatform : public QObject {
    Q_OBJECT

private slots:
    // The columns are the QT_QPA_PLATFORM value, the session type, the Wayland display, the X11
    // display, the expected platform, and a text the log line must contain. An empty expected
    // platform means Platform must be an empty string. An empty expected log means there must be
    // no log line at all.
    void choice_data()
    {
        QTest::addColumn<QString>("qpaPlatform");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("x11Display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("logged");

        QTest::newRow("X11 session") << QString() << u"x11"_s << QString() << u":0"_s << QString()
                                     << QString();
        QTest::newRow("no session type")
            << QString() << QString() << QString() << u":1"_s << QString() << QString();
        QTest::newRow("Wayland with XWayland")
            << QString() << u"wayland"_s << u"wayland-0"_s << u":0"_s << u"xcb"_s << u"through XWayland"_s;
        // Some sessions set only one of the two signs.
        QTest::newRow("Wayland display only")
            << QString() << QString() << u"wayland-1"_s << u":2"_s << u"xcb"_s << u"through XWayland"_s;
        // The session type is written "Wayland" here and still leads to xcb, so the comparison
        // does not depend on case.
        QTest::newRow("session type only")
            << QString() << u"Wayland"_s << QString() << u":0"_s << u"xcb"_s << u"through XWayland"_s;
        // With Wayland but no X11 display, no platform is forced. The log line explains why
        // instead.
        QTest::newRow("Wayland without XWayland") << QString() << u"wayland"_s << u"wayland-0"_s << QString()
                                                  << QString() << u"pop-ups are placed by the compositor"_s;
        // A platform the user already set wins. Platform stays empty even though both Wayland and
        // X11 displays are present.
        QTest::newRow("user's choice kept") << u"wayland"_s << u"wayland"_s << u"wayland-0"_s << u":0"_s
                                            << QString() << u"chosen by QT_QPA_PLATFORM: wayland"_s;
        QTest::newRow("offscreen kept") << u"offscreen"_s << QString() << QString() << QString() << QString()
                                        << u"QT_QPA_PLATFORM: offscreen"_s;
    }

    void choice()
    {
        QFETCH(QString, qpaPlatform);
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, x11Display);
        QFETCH(QString, platform);
        QFETCH(QString, logged);

        const TDisplayPlatformChoice choice =
            ChooseDisplayPlatform(qpaPlatform, sessionType, waylandDisplay, x11Display);
        QCOMPARE(choice.Platform, platform);
        // An empty expectation is compared exactly. Otherwise only a substring is required, and
        // the actual line is printed if the check fails.
        if (logged.isEmpty())
            QCOMPARE(choice.LogLine, QString());
        else
            QVERIFY2(choice.LogLine.contains(logged), qPrintable(choice.LogLine));
    }
};

QTEST_MAIN(TestDisplayPlatform)
#include "testDisplayPlatform.moc"
