// The window and the tray show the program's icon from the desktop's icon theme once it is
// installed there, and the built-in picture where it is not.

#include "ui/unitImages.h"

#include <QFileInfo>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppIcon : public QObject {
    Q_OBJECT

private slots:
    void themeIconWhenInstalled()
    {
        // The build tree's share/icons holds the theme sizes as they are installed; the hicolor
        // theme's description comes from the system.
        const QString built = QStringLiteral(PELORA_BINARY_DIR "/share/icons");
        QVERIFY(QFileInfo::exists(built + u"/hicolor/48x48/apps/com.quorel.Pelora.png"_s));
        if (!QFileInfo::exists(u"/usr/share/icons/hicolor/index.theme"_s))
            QSKIP("the hicolor icon theme is not installed");
        QIcon::setThemeSearchPaths({built, u"/usr/share/icons"_s});
        QIcon::setThemeName(u"hicolor"_s);
        QCOMPARE(AppIcon().name(), QString::fromUtf16(kAppIconName));
        QCOMPARE(TrayIcon(0).name(), QString::fromUtf16(kAppIconName));
        QCOMPARE(AppIcon().pixmap(48, 48).size(), QSize(48, 48));
    }

    void builtInPictureElsewhere()
    {
        QTemporaryDir empty;
        QIcon::setThemeSearchPaths({empty.path()});
        QIcon::setThemeName(u"hicolor"_s);
        QVERIFY(!AppIcon().isNull());
        QCOMPARE(AppIcon().name(), QString());
        QVERIFY(!TrayIcon(1).isNull());
        QCOMPARE(TrayIcon(1).name(), QString());
    }
};

QTEST_MAIN(TestAppIcon)
#include "testAppIcon.moc"
