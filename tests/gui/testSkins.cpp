// Skins and pictures: the colours each shipped skin reports, the default skin and the fall-back to
// it, the skins found in a folder, a skin applied to the application, the list row colours, the
// colour rules that fit the two-tone pictures to a skin, and the pictures themselves (every
// action image name, the flags, the icons) with the SVG reader that draws them.

#include "ui/unitSkins.h"

#include "ui/unitImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The skin folders kept with the sources; the build supplies the macro as a string literal, so the
// path is fixed when this test is compiled.
const QString kShippedSkins = QStringLiteral(PELORA_SOURCE_DIR "/resources/skins");
// The copy of the skins placed in the build tree; stagedSkinsMatchTheSources compares it with the
// source folder and is skipped when the copy is not there.
const QString kStagedSkins = QStringLiteral(PELORA_BINARY_DIR "/share/quorel/Skins");

// Creates the parent folders first, so a path such as "Half/palette.ini" can be written inside a
// fresh temporary folder. A failed open is recorded as a failure, but QVERIFY only leaves this
// helper and the caller goes on.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Whether an image has at least one pixel that is not fully transparent.
bool hasInk(const QImage& image)
{
    // Scans row by row and stops at the first pixel whose alpha is not zero. An image of size 0x0
    // never enters the loop and counts as blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

// The image names the windows use for actions, menus, pages and list cells.
const QStringList kWindowImageNames = {
    u"back_24"_s,          u"briefcase_favorites_24"_s, u"calendar_24"_s, u"calendar_favorites_24"_s, u"calendar_refresh_24"_s,
    u"clients_24"_s,       u"clients_add_24"_s,         u"clients_back_24"_s,       u"clients_del_24"_s,
    u"clients_edit_24"_s,  u"clients_ok_24"_s,          u"clock_24"_s,              u"clock_add_24"_s,
    u"clock_del_24"_s,     u"clock_edit_24"_s,          u"clock_ok_24"_s,           u"clock_refresh_24"_s,
    u"config_24"_s,        u"contact_24"_s,             u"copy_24"_s,               u"cut_24"_s,
    u"del_24"_s,           u"diskette_24"_s,            u"doc_ok_24"_s,             u"door_24"_s,
    u"filesystem_24"_s,    u"help_24"_s,                u"internet_24"_s,           u"mail_24"_s,
    u"mail_next_24"_s,     u"music_24"_s,               u"music_close_24"_s,        u"music_refresh_24"_s,
    u"paste_24"_s,         u"user_24"_s,                u"user_add_24"_s,           u"user_del_24"_s,
    u"user_edit_24"_s,     u"user_favorites_24"_s,      u"web_download_24"_s,       u"window_24"_s,
    u"window_up_24"_s,     u"women_24"_s,
};

} // namespace

// Registers TSkinColours with Qt's meta-type system so that it can be held in QVariant values.
Q_DECLARE_METATYPE(TSkinColours)

class TestSkins : public QObject {
    Q_OBJECT

private slots:
    void defaultSkin();
    void shippedSkinColours_data();
    void shippedSkinColours();
    void stagedSkinsMatchTheSources();
    void unknownSkinFallsBackToDefault_data();
    void unknownSkinFallsBackToDefault();
    void missingColoursComeFromDefault();
    void availableSkins();
    void fillStyleSheet();
    void appliedToApplication();
    void rowColours();
    void untickedBoxesAreVisible_data();
    void untickedBoxesAreVisible();

    // These rules work on bare colours and images, with no skin manager involved.
    void lightenAndDarken_data();
    void lightenAndDarken();
    void darkness_data();
    void darkness();
    void recolourTemplate();
    void templateColours();

    // These slots check the pictures: names, theme lookup, flags, the application icon and the
    // tray icon.
    void everyActionImageResolves();
    void actionIconsComeFromOneSource();
    void flagsAndIcons();
};

void TestSkins::defaultSkin()
{
    const TSkin skin = DefaultSkin();
    QCOMPARE(skin.Name, u"Office2007 Blue (internal)"_s);
    QCOMPARE(skin.Colours.Base, QColor(u"#ffffff"_s));
    QCOMPARE(skin.Colours.Text, QColor(u"#1e2a3a"_s));
    QCOMPARE(skin.Colours.Border, QColor(u"#8db2e3"_s));
    QCOMPARE(skin.Colours.Highlight, QColor(u"#fbd87c"_s));

    // The folder holds the shipped skins, yet a new manager starts on the built-in default without
    // any SetSkin call.
    TSkinManager manager(kShippedSkins);
    // Keeps the manager away from the application palette and style sheet, so this check changes
    // no shared state.
    manager.SetApplyToApplication(false);
    QCOMPARE(manager.SkinName(), skin.Name);
    QCOMPARE(manager.Colours(), skin.Colours);
    QCOMPARE(manager.SetSkin(skin.Name), skin.Name);
    // The edit colour is the skin's Base colour.
    QCOMPARE(manager.EditColor(), skin.Colours.Base);
}

// One row per shipped skin. The edit column is compared with EditColor, which is Base as
// defaultSkin shows.
void TestSkins::shippedSkinColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("edit");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("highlight");

    QTest::newRow("Graphite") << u"Graphite"_s << QColor(u"#fafafa"_s) << QColor(u"#222222"_s) << QColor(u"#8c8c8c"_s)
                              << QColor(u"#5a6b7d"_s);
    QTest::newRow("Olive") << u"Olive"_s << QColor(u"#fbfcf4"_s) << QColor(u"#2e331c"_s) << QColor(u"#9aa56b"_s)
                           << QColor(u"#8a9a4b"_s);
    QTest::newRow("Midnight") << u"Midnight"_s << QColor(u"#1f2227"_s) << QColor(u"#e6e9ef"_s)
                              << QColor(u"#4a505a"_s) << QColor(u"#3f6fb5"_s);
}

void TestSkins::shippedSkinColours()
{
    QFETCH(QString, name);
    QFETCH(QColor, edit);
    QFETCH(QColor, text);
    QFETCH(QColor, border);
    QFETCH(QColor, highlight);

    TSkinManager manager(kShippedSkins);
    manager.SetApplyToApplication(false);
    // The spy is attached after construction, so it counts only what the one SetSkin call emits.
    QSignalSpy changed(&manager, &TSkinManager::skinChanged);
    QCOMPARE(manager.SetSkin(name), name);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(manager.SkinName(), name);
    QCOMPARE(manager.EditColor(), edit);
    QCOMPARE(manager.TextColor(), text);
    QCOMPARE(manager.BorderColor(), border);
    QCOMPARE(manager.HighlightColor(), highlight);
    // Each shipped skin has its own sheet and a full palette of its own.
    QVERIFY(!manager.Skin().StyleSheet.isEmpty());
    // A skin whose palette failed to load would still match by name, but it would carry the
    // default colours and fail here.
    QVERIFY(manager.Colours() != DefaultSkin().Colours);
}

void TestSkins::stagedSkinsMatchTheSources()
{
    if (!QDir(kStagedSkins).exists())
        QSKIP("The skins are staged by the full build");
    // Both lists begin with the default name, so this compares only the folders found in each
    // place.
    QCOMPARE(AvailableSkins(kStagedSkins), AvailableSkins(kShippedSkins));
    for (const QString& name : {u"Graphite"_s, u"Midnight"_s, u"Olive"_s}) {
        const std::optional<TSkin> staged = LoadSkin(kStagedSkins, name);
        const std::optional<TSkin> source = LoadSkin(kShippedSkins, name);
        QVERIFY(staged && source);
        QCOMPARE(staged->Colours, source->Colours);
        QCOMPARE(staged->StyleSheet, source->StyleSheet);
    }
}

void TestSkins::unknownSkinFallsBackToDefault_data()
{
    // Each row is a name that must not load: an unknown name, an empty name, a folder with a style
    // sheet but no palette, and names that reach out of the folder through "..".
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown") << u"Nope"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("folder without palette") << u"Broken"_s;
    QTest::newRow("out of the folder") << u"../Skins/Graphite"_s;
    QTest::newRow("parent") << u".."_s;
}

void TestSkins::unknownSkinFallsBackToDefault()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(u"Broken"_s));
    writeText(folder.filePath(u"Broken/style.qss"_s), "QWidget { color: red; }");

    TSkinManager manager(folder.path());
    manager.SetApplyToApplication(false);
    manager.SetSkin(u"Broken"_s); // something else first, so the fall-back is a change
    QSignalSpy changed(&manager, &TSkinManager::skinChanged);
    // SetSkin returns the name actually taken, which here is the default name.
    QCOMPARE(manager.SetSkin(name), QString::fromUtf16(kDefaultSkinName));
    QCOMPARE(manager.SkinName(), QString::fromUtf16(kDefaultSkinName));
    QCOMPARE(manager.Colours(), DefaultSkin().Colours);
    QCOMPARE(changed.size(), 1);
    // The rejection already happens in LoadSkin, which gives no value for any of these rows.
    QVERIFY(!LoadSkin(folder.path(), name).has_value());
}

void TestSkins::missingColoursComeFromDefault()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Lines end in CRLF. Base is valid, Border cannot be read as a colour, and Text and Highlight
    // are absent.
    writeText(folder.filePath(u"Half/palette.ini"_s), "Base=#102030\r\nBorder=not a colour\r\n");
    // A folder that holds only palette.ini is accepted as a skin; without style.qss the sheet
    // stays empty.
    const std::optional<TSkin> skin = LoadSkin(folder.path(), u"Half"_s);
    QVERIFY(skin.has_value());
    QCOMPARE(skin->Name, u"Half"_s);
    QCOMPARE(skin->Colours.Base, QColor(u"#102030"_s));
    QCOMPARE(skin->Colours.Border, DefaultSkin().Colours.Border);
    QCOMPARE(skin->Colours.Highlight, DefaultSkin().Colours.Highlight);
    QCOMPARE(skin->Colours.Text, DefaultSkin().Colours.Text);
    QVERIFY(skin->StyleSheet.isEmpty());
}

void TestSkins::availableSkins()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Two skins with different case, a folder without a palette and a loose file at the top level.
    writeText(folder.filePath(u"zeta/palette.ini"_s), "Base=#ffffff\r\n");
    writeText(folder.filePath(u"Alpha/palette.ini"_s), "Base=#ffffff\r\n");
    writeText(folder.filePath(u"NoPalette/style.qss"_s), "");
    writeText(folder.filePath(u"loose.ini"_s), "Base=#ffffff\r\n");
    // The default name comes first, then the folders that hold a palette. NoPalette and loose.ini
    // are left out.
    QCOMPARE(AvailableSkins(folder.path()),
             (QStringList{QString::fromUtf16(kDefaultSkinName), u"Alpha"_s, u"zeta"_s}));
    // A folder that does not exist still lists the built-in default.
    QCOMPARE(AvailableSkins(folder.filePath(u"missing"_s)), QStringList{QString::fromUtf16(kDefaultSkinName)});
    QCOMPARE(TSkinManager(kShippedSkins).AvailableSkins(),
             (QStringList{QString::fromUtf16(kDefaultSkinName), u"Graphite"_s, u"Midnight"_s, u"Olive"_s}));
}

void TestSkins::fillStyleSheet()
{
    TSkinColours colours = DefaultSkin().Colours;
    colours.Base = QColor(0x12, 0x34, 0x56);
    colours.Border = QColor(0xab, 0xcd, 0xef);
    // Only whole names are replaced: @Base becomes #123456 from (0x12, 0x34, 0x56), while @Unknown
    // and @BaseX are left exactly as written.
    QCOMPARE(FillStyleSheet(u"a { background: @Base; border: 1px solid @Border; } b { x: @Unknown; y: @BaseX }"_s, colours),
             u"a { background: #123456; border: 1px solid #abcdef; } b { x: @Unknown; y: @BaseX }"_s);

    // The full sheet of every skin has every colour filled in.
    for (const QString& name : AvailableSkins(kShippedSkins)) {
        const std::optional<TSkin> skin = LoadSkin(kShippedSkins, name);
        QVERIFY(skin);
        // Each sheet is checked in both forms, normal and with extended borders.
        for (const bool extended : {false, true}) {
            const QString sheet = skin->FullStyleSheet(extended);
            QVERIFY2(!sheet.contains(u'@'), qPrintable(name));
            // The two-pixel border width appears in the extended sheet and only there.
            QCOMPARE(sheet.contains(u"border-width: 2px"_s), extended);
            // QColor::name() gives "#rrggbb" in lower case, which is the form FillStyleSheet
            // writes.
            QVERIFY(sheet.contains(skin->Colours.Border.name()));
        }
    }
}

void TestSkins::appliedToApplication()
{
    // This manager still applies to the application, so the palette and sheet of qApp follow it.
    TSkinManager manager(kShippedSkins);
    QSignalSpy changed(&manager, &TSkinManager::skinChanged);
    manager.SetSkin(u"Midnight"_s);
    QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(u"#1f2227"_s));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(u"#3f6fb5"_s));
    // AlternateBase is Base darkened by 15 on each channel: 0x1f-15=0x10, 0x22-15=0x13,
    // 0x27-15=0x18.
    QCOMPARE(QApplication::palette().color(QPalette::AlternateBase), QColor(0x10, 0x13, 0x18));
    QCOMPARE(qApp->styleSheet(), manager.Skin().FullStyleSheet(false));

    manager.SetExtendedBorders(true);
    QVERIFY(manager.ExtendedBorders());
    QCOMPARE(qApp->styleSheet(), manager.Skin().FullStyleSheet(true));
    // Two signals so far: one for the skin change and one for switching to extended borders.
    QCOMPARE(changed.size(), 2);
    manager.SetExtendedBorders(true); // no change, nothing applied
    QCOMPARE(changed.size(), 2);

    // A skinned control shows the skin's colours.
    QWidget window;
    // A widget made after the switch takes its Window colour from the application palette the skin
    // set.
    QCOMPARE(window.palette().color(QPalette::Window), QColor(u"#2b2f36"_s));

    manager.SetSkin(QString::fromUtf16(kDefaultSkinName));
    QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(u"#ffffff"_s));
    // Hints wait their delay through the sheet too.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kHintDelay);
    // Under the sheet, Fusion draws the controls from the palette.
    qApp->setStyleSheet(QString());
    const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(proxy);
    QCOMPARE(proxy->baseStyle()->metaObject()->className(), "QFusionStyle");
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kHintDelay);
    // The toolbars' overflow arrows, read when drawn, are Fusion's.
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        // The proxy's toolbar extension arrows must match Fusion's own arrows pixel for pixel.
        const QImage arrow = QApplication::style()->standardIcon(which).pixmap(16).toImage();
        QVERIFY(!arrow.isNull());
        QCOMPARE(arrow, proxy->baseStyle()->standardIcon(which).pixmap(16).toImage());
    }
}

void TestSkins::untickedBoxesAreVisible_data()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("built-in") << QString::fromUtf16(kDefaultSkinName);
    // The row names are the skin names, so a failure names the skin.
    for (const QString& skin : {u"Graphite"_s, u"Midnight"_s, u"Olive"_s}) QTest::newRow(qPrintable(skin)) << skin;
}

// An unticked check box and radio button: their rim stands out from the ground around them.
void TestSkins::untickedBoxesAreVisible()
{
    QFETCH(QString, skin);
    TSkinManager manager(kShippedSkins);
    QCOMPARE(manager.SetSkin(skin), skin);
    QWidget window;
    auto* box = new QCheckBox(u"Silent mode"_s, &window);
    auto* radio = new QRadioButton(u"Repeat"_s, &window);
    radio->move(0, 30);
    window.resize(200, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    const auto contrast = [&image](const QRect& area) {
        // The largest difference in grey between a pixel of the indicator and the window.
        const int ground = qGray(image.pixel(area.right() + 40, area.center().y()));
        int best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, std::abs(qGray(image.pixel(x, y)) - ground));
        return best;
    };
    QStyleOptionButton option;
    option.initFrom(box);
    // The style gives the indicator rectangle in the widget's coordinates; moving it by the
    // widget's position puts it in the coordinates of the grabbed window image.
    const QRect boxArea = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
    option.initFrom(radio);
    const QRect radioArea =
        radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio).translated(radio->pos());
    // On failure the measured contrast is printed.
    QVERIFY2(contrast(boxArea) >= 40, qPrintable(QString::number(contrast(boxArea))));
    QVERIFY2(contrast(radioArea) >= 40, qPrintable(QString::number(contrast(radioArea))));
    manager.SetSkin(QString::fromUtf16(kDefaultSkinName));
}

void TestSkins::rowColours()
{
    TSkinManager manager(kShippedSkins);
    manager.SetApplyToApplication(false);
    manager.SetSkin(u"Midnight"_s);
    const TRowColours rows = manager.RowColours();
    QCOMPARE(rows.Even, QColor(u"#1f2227"_s));
    QCOMPARE(rows.Odd, QColor(0x10, 0x13, 0x18)); // 15 less on each channel
    // Even rows use Base and odd rows use the darkened colour; index 2 is even again.
    QCOMPARE(rows.Background(0), rows.Even);
    QCOMPARE(rows.Background(1), rows.Odd);
    QCOMPARE(rows.Background(2), rows.Even);
    // A selected row takes the Highlight colour whatever its index.
    QCOMPARE(rows.Background(1, true), QColor(u"#3f6fb5"_s));
    QCOMPARE(rows.Foreground(), QColor(u"#e6e9ef"_s));
    QCOMPARE(rows.Foreground(true), QColor(u"#ffffff"_s));

    // Clamped at 0.
    TSkinColours dark = DefaultSkin().Colours;
    dark.Base = QColor(10, 200, 14);
    // Each channel drops by 15 and stops at 0: 10 becomes 0, 200 becomes 185 and 14 becomes 0.
    QCOMPARE(RowColoursOf(dark).Odd, QColor(0, 185, 0));
}

void TestSkins::lightenAndDarken_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QColor>("lighter");
    QTest::addColumn<QColor>("darker");

    QTest::newRow("middle") << QColor(100, 120, 140) << 40 << QColor(140, 160, 180) << QColor(60, 80, 100);
    // Each channel moves by the amount and is held within 0..255: 230+40 stops at 255, and 20-40
    // stops at 0.
    QTest::newRow("clamped") << QColor(230, 20, 128) << 40 << QColor(255, 60, 168) << QColor(190, 0, 88);
    QTest::newRow("black") << QColor(Qt::black) << 15 << QColor(15, 15, 15) << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white) << 15 << QColor(Qt::white) << QColor(240, 240, 240);
    // A colour given another way is taken as its RGB value.
    QTest::newRow("from HSV") << QColor::fromHsv(0, 255, 255) << 40 << QColor(255, 40, 40) << QColor(215, 0, 0);
}

void TestSkins::lightenAndDarken()
{
    QFETCH(QColor, colour);
    QFETCH(int, amount);
    QFETCH(QColor, lighter);
    QFETCH(QColor, darker);
    QCOMPARE(LightenColor(colour, amount), lighter);
    QCOMPARE(DarkenColor(colour, amount), darker);
}

void TestSkins::darkness_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("dark");

    // 76 r + 150 g + 30 b against 100 * 256 = 25600.
    QTest::newRow("gray 100: exactly the threshold") << QColor(100, 100, 100) << false;
    // 99*256 = 25344, which is below 25600.
    QTest::newRow("gray 99") << QColor(99, 99, 99) << true;
    // Only blue: 30*255 = 7650.
    QTest::newRow("pure blue") << QColor(0, 0, 255) << true;
    // Only green: 150*255 = 38250, which is above the threshold.
    QTest::newRow("pure green") << QColor(0, 255, 0) << false;
    // (74, 80, 90) gives 5624+12000+2700 = 20324, which is dark.
    QTest::newRow("Midnight border") << QColor(u"#4a505a"_s) << true;
    // (141, 178, 227) gives 10716+26700+6810 = 44226, which is light.
    QTest::newRow("Office border") << QColor(u"#8db2e3"_s) << false;
}

void TestSkins::darkness()
{
    QFETCH(QColor, colour);
    QFETCH(bool, dark);
    QCOMPARE(IsDarkColor(colour), dark);
}

void TestSkins::recolourTemplate()
{
    QImage source(6, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(192, 192, 192, 255));
    source.setPixel(1, 0, qRgba(128, 128, 128, 255));
    source.setPixel(2, 0, qRgba(191, 192, 192, 255));
    source.setPixel(3, 0, qRgba(255, 0, 0, 255));
    source.setPixel(4, 0, qRgba(192, 192, 192, 128));
    source.setPixel(5, 0, qRgba(0, 0, 0, 0));
    const QColor first(10, 20, 30);
    const QColor second(200, 100, 50);
    // Exact grey 192 becomes the first colour and exact grey 128 becomes the second, each keeping
    // its alpha, as pixel 4 keeps 128. Any other colour, even (191, 192, 192), comes out fully
    // transparent.
    const QImage result = RecolourTemplate(source, first, second);
    QCOMPARE(result.pixel(0, 0), qRgba(10, 20, 30, 255));
    QCOMPARE(result.pixel(1, 0), qRgba(200, 100, 50, 255));
    QCOMPARE(qAlpha(result.pixel(2, 0)), 0);
    QCOMPARE(qAlpha(result.pixel(3, 0)), 0);
    QCOMPARE(result.pixel(4, 0), qRgba(10, 20, 30, 128));
    QCOMPARE(qAlpha(result.pixel(5, 0)), 0);
}

void TestSkins::templateColours()
{
    const QColor light(u"#8db2e3"_s);
    // A light border is paired with itself darkened by 40, which is (101, 138, 187) here.
    QCOMPARE(IndicatorTemplateColours(light), std::make_pair(light, DarkenColor(light, 40)));
    const QColor dark(u"#4a505a"_s);
    // A dark border comes second, after itself lightened by 40.
    QCOMPARE(IndicatorTemplateColours(dark), std::make_pair(LightenColor(dark, 40), dark));

    const TSkinColours colours = LoadSkin(kShippedSkins, u"Olive"_s)->Colours;
    // For check boxes the pair is the skin's Base and Text colours, as listed for Olive in
    // shippedSkinColours.
    QCOMPARE(CheckBoxTemplateColours(colours), std::make_pair(QColor(u"#fbfcf4"_s), QColor(u"#2e331c"_s)));
}

void TestSkins::everyActionImageResolves()
{
    QCOMPARE(ActionImageNames(), kWindowImageNames);
    for (const QString& name : kWindowImageNames) {
        const QIcon icon = ActionIcon(name);
        QVERIFY2(!icon.isNull(), qPrintable(name));
        // Each icon is drawn at 24x24 and must show at least one visible pixel.
        const QImage image = icon.pixmap(24, 24).toImage();
        QVERIFY2(!image.isNull() && hasInk(image), qPrintable(name));
        QVERIFY2(!ActionThemeName(name).isEmpty(), qPrintable(name));
    }
    // A name without a picture of its own still gets one; no name gets none.
    QVERIFY(!ActionIcon(u"no_such_24"_s).isNull());
    // An unknown name still gets an icon, but it has no theme name.
    QVERIFY(ActionThemeName(u"no_such_24"_s).isEmpty());
    QVERIFY(ActionIcon(QString()).isNull());
}

void TestSkins::actionIconsComeFromOneSource()
{
    // A theme that has every picture of the set, each a plain colour.
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    const QString folder = themes.filePath(u"complete"_s);
    // A theme index with a single fixed 24-pixel actions folder, which is where the pictures below
    // are saved.
    writeText(folder + u"/index.theme"_s,
              "[Icon Theme]\nName=complete\nDirectories=24x24/actions\n\n[24x24/actions]\nSize=24\nType=Fixed\n");
    QVERIFY(QDir().mkpath(folder + u"/24x24/actions"_s));
    QStringList themeNames;
    for (const QString& name : ActionImageNames())
        themeNames.append(ActionThemeName(name));
    // When two names share one theme name, a single file serves both.
    themeNames.removeDuplicates();
    for (const QString& themeName : themeNames) {
        QImage picture(24, 24, QImage::Format_ARGB32);
        // Every theme picture is the same plain colour, so a pixel taken from the theme is
        // recognisable at once.
        picture.fill(QColor(0x20, 0x40, 0x60));
        QVERIFY(picture.save(folder + u"/24x24/actions/"_s + themeName + u".png"_s));
    }
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    // Restores the global theme settings and the cached icons even when a failed check leaves the
    // test early.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
        ResetActionIcons();
    });
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(u"complete"_s);
    // The icons are chosen again only after a reset; without it, the earlier choice would stay.
    ResetActionIcons();
    QVERIFY(ActionIconsFromTheme());
    for (const QString& name : ActionImageNames())
        QCOMPARE(ActionIcon(name).pixmap(24, 24).toImage().pixelColor(12, 12), QColor(0x20, 0x40, 0x60));

    // One picture missing: the whole set is the program's own, each drawn from its own file.
    QVERIFY(QFile::remove(folder + u"/24x24/actions/"_s + themeNames.constLast() + u".png"_s));
    QIcon::setThemeName(QString());
    // Clearing the name and setting it again makes the icon loader read the changed folder rather
    // than keep the theme it already read.
    QIcon::setThemeName(u"complete"_s);
    ResetActionIcons();
    QVERIFY(!ActionIconsFromTheme());
    QSet<QByteArray> seen;
    for (const QString& name : ActionImageNames()) {
        // All images are converted to one format, so comparing their bytes compares only the
        // pixels.
        const QImage image = ActionIcon(name).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(image.pixelColor(12, 12) != QColor(0x20, 0x40, 0x60), qPrintable(name));
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    // Every name gave different bytes, so no two names are drawn with the same picture.
    QCOMPARE(seen.size(), ActionImageNames().size());
}

void TestSkins::flagsAndIcons()
{
    const TImageList flags = FlagImages();
    // Flags are indexed by TCountryFlag from 0 up to kCountryFlagCount.
    QCOMPARE(flags.Count(), kCountryFlagCount);
    QCOMPARE(flags.Size(), QSize(24, 24));
    for (int i = 0; i < flags.Count(); ++i) {
        QVERIFY(hasInk(flags.Image(i).toImage()));
        QVERIFY(!FlagIcon(TCountryFlag(i)).isNull());
    }
    // The index just past the last flag gives a null icon.
    QVERIFY(FlagIcon(TCountryFlag(kCountryFlagCount)).isNull());
    // The flags' colours in the list's order: the middle of the top band.
    auto top = [&flags](TCountryFlag country) { return flags.Image(country).toImage().pixelColor(12, 6); };
    QCOMPARE(top(cfUkraine), QColor(u"#0057b7"_s));
    QCOMPARE(top(cfRussia), QColor(u"#ffffff"_s));
    QCOMPARE(top(cfGermany), QColor(u"#000000"_s));
    // France and Italy have vertical bands, so their sample is taken at (4, 12) in the left band.
    QCOMPARE(flags.Image(cfFrance).toImage().pixelColor(4, 12), QColor(u"#0055a4"_s));
    QCOMPARE(flags.Image(cfItaly).toImage().pixelColor(4, 12), QColor(u"#009246"_s));

    QVERIFY(!AppIcon().isNull());
    QVERIFY(hasInk(AppIcon().pixmap(48, 48).toImage()));
    QVERIFY(!TrayIcon(0).isNull());
    // Index 5 draws the same as index 1, and index -1 the same as index 0.
    QCOMPARE(TrayIcon(5).pixmap(16, 16).toImage(), TrayIcon(1).pixmap(16, 16).toImage());
    QCOMPARE(TrayIcon(-1).pixmap(16, 16).toImage(), TrayIcon(0).pixmap(16, 16).toImage());
}

// Creates the application object and runs the private slots in the order declared, each
// data-driven slot once per row.
QTEST_MAIN(TestSkins)
#include "testSkins.moc"
