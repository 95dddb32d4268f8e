/*
 * Loads skins from a skins folder or from the built-in resources and turns them into what Qt
 * applies: a QPalette and one style sheet. LoadSkin reads a skin folder's palette file over the
 * default skin's colours, plus its optional style sheet. FullStyleSheet chains the built-in sheet,
 * the skin's sheet and the extended-border rule, and FillStyleSheet then puts each "@Name" colour
 * in. TSkinManager holds the skin in force; apply installs the Fusion-based application style
 * once, then sets the palette and the sheet and emits skinChanged. The colour helpers shift and
 * judge colours and recolour two-tone templates into the check-box and indicator pictures.
 */
#include "ui/unitSkins.h"

#include "app/unitOptions.h"
#include "data/unitOptionsList.h"
#include "platform/platformCodePage.h"
#include "ui/unitImages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kPaletteFile = u"palette.ini"_s;
const QString kStyleFile = u"style.qss"_s;
// A resource path ending in "/", so a file name can be appended to it directly.
const QString kBuiltInFolder = u":/skins/internal/"_s;

// The palette names and where each colour goes.
struct TColourField {
    // Matched both against the palette file's option names and against the "@Name" tokens of style
    // sheets.
    const char* Key;
    // A pointer to member, so one table drives both reading the palette and filling the sheets.
    QColor TSkinColours::*Field;
};

constexpr TColourField kColourFields[] = {
    {"Window", &TSkinColours::Window},
    {"WindowText", &TSkinColours::WindowText},
    {"Base", &TSkinColours::Base},
    {"Text", &TSkinColours::Text},
    {"Button", &TSkinColours::Button},
    {"ButtonText", &TSkinColours::ButtonText},
    {"Highlight", &TSkinColours::Highlight},
    {"HighlightedText", &TSkinColours::HighlightedText},
    {"Border", &TSkinColours::Border},
    {"ToolTipBase", &TSkinColours::ToolTipBase},
    {"ToolTipText", &TSkinColours::ToolTipText},
    {"Link", &TSkinColours::Link},
    {"Disabled", &TSkinColours::Disabled},
};

// Frames drawn twice as thick when the skin's extended borders are on.
const QString kExtendedBorders = u"\nQLineEdit, QPlainTextEdit, QTextEdit, QTreeView, QListView, QTableView, "
                                 u"QGroupBox, QTabWidget::pane { border-width: 2px; }\n"_s;

// Empty only when the file cannot be opened; a readable empty file gives an empty array.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Colours of the palette file over fallback; nothing when the file cannot be read.
std::optional<TSkinColours> readColours(const QString& path, const TSkinColours& fallback)
{
    const std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    TStringList lines;
    lines.SetText(*bytes);
    TSkinColours colours = fallback;
    for (const TColourField& field : kColourFields) {
        // Trimmed so blanks around the value do not spoil parsing. A value QColor cannot parse is
        // invalid, so that field keeps its fallback colour.
        const QColor colour = QColor::fromString(CodePage::wideFromAnsi(GetOption(lines, field.Key)).trimmed());
        if (colour.isValid())
            colours.*field.Field = colour;
    }
    return colours;
}

QString readStyleSheet(const QString& path)
{
    // Style sheets are UTF-8, as Qt writes and reads them.
    const std::optional<QByteArray> bytes = readFile(path);
    // A missing sheet becomes an empty string, which FullStyleSheet skips.
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

const QString& builtInStyleSheet()
{
    // Built once on first use. The resources must be registered before the built-in sheet can be
    // read from them.
    static const QString sheet = [] {
        InitImageResources(); // the default skin is compiled in with the pictures
        return readStyleSheet(kBuiltInFolder + kStyleFile);
    }();
    return sheet;
}

int clampChannel(int value)
{
    // Keeps a shifted channel in range, e.g. 250 + 40 = 290 becomes 255 and 20 - 40 = -20 becomes
    // 0.
    return std::clamp(value, 0, 255);
}

QColor shifted(const QColor& colour, int amount)
{
    const QColor rgb = colour.toRgb();
    // The result is opaque: the source colour's alpha is not carried over.
    return QColor(clampChannel(rgb.red() + amount), clampChannel(rgb.green() + amount), clampChannel(rgb.blue() + amount));
}

} // namespace

QPalette TSkin::Palette() const
{
    const TSkinColours& c = Colours;
    QPalette palette;
    palette.setColor(QPalette::Window, c.Window);
    palette.setColor(QPalette::WindowText, c.WindowText);
    palette.setColor(QPalette::Base, c.Base);
    // The same colour as the lists' odd rows (Base darkened by 15), so Qt's alternating rows match
    // the program's own.
    palette.setColor(QPalette::AlternateBase, RowColoursOf(c).Odd);
    palette.setColor(QPalette::Text, c.Text);
    palette.setColor(QPalette::Button, c.Button);
    palette.setColor(QPalette::ButtonText, c.ButtonText);
    palette.setColor(QPalette::Highlight, c.Highlight);
    palette.setColor(QPalette::HighlightedText, c.HighlightedText);
    palette.setColor(QPalette::ToolTipBase, c.ToolTipBase);
    palette.setColor(QPalette::ToolTipText, c.ToolTipText);
    palette.setColor(QPalette::Link, c.Link);
    palette.setColor(QPalette::PlaceholderText, c.Disabled);
    palette.setColor(QPalette::BrightText, c.HighlightedText);
    // The 3-D shades of the frames follow the border colour.
    palette.setColor(QPalette::Light, LightenColor(c.Button, 40));
    palette.setColor(QPalette::Midlight, LightenColor(c.Button, 20));
    palette.setColor(QPalette::Mid, c.Border);
    palette.setColor(QPalette::Dark, DarkenColor(c.Border, 40));
    palette.setColor(QPalette::Shadow, DarkenColor(c.Border, 80));
    // Only these three text roles get the disabled colour; the other roles keep their normal
    // colours when disabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c.Disabled);
    return palette;
}

QString TSkin::FullStyleSheet(bool extendedBorders) const
{
    // Later rules override earlier ones, so the skin refines the built-in sheet and the border
    // rule comes last. Filling happens after joining, so "@Name" works in every part.
    QString sheet = builtInStyleSheet();
    if (!StyleSheet.isEmpty())
        sheet += u'\n' + StyleSheet;
    if (extendedBorders)
        sheet += kExtendedBorders;
    return FillStyleSheet(sheet, Colours);
}

TSkin DefaultSkin()
{
    // Computed once and copied out on each call.
    static const TSkin skin = [] {
        InitImageResources(); // the default skin is compiled in with the pictures
        TSkin result;
        result.Name = QString::fromUtf16(kDefaultSkinName);
        // Gray on white when the resource is missing, so the colours are never invalid.
        TSkinColours plain{Qt::lightGray, Qt::black, Qt::white, Qt::black, Qt::lightGray, Qt::black,
                           Qt::darkBlue, Qt::white, Qt::gray, Qt::white, Qt::black, Qt::blue, Qt::gray};
        // The fallback covers both an unreadable palette file and single colours the file lacks or
        // cannot parse.
        result.Colours = readColours(kBuiltInFolder + kPaletteFile, plain).value_or(plain);
        return result;
    }();
    return skin;
}

std::optional<TSkin> LoadSkin(const QString& skinsFolder, const QString& name)
{
    // The default name always gives the built-in skin, even when the skins folder holds a folder
    // of that name.
    if (name == QStringView(kDefaultSkinName))
        return DefaultSkin();
    // A name is one folder of the skins folder, never a path out of it.
    if (name.isEmpty() || skinsFolder.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." ||
        name == u"..")
        return std::nullopt;
    // The trailing slash lets the file names be appended.
    const QString folder = QDir(skinsFolder).filePath(name) + u'/';
    // Colours the skin's palette lacks come from the default skin. Without a readable palette the
    // folder is not a skin.
    const std::optional<TSkinColours> colours = readColours(folder + kPaletteFile, DefaultSkin().Colours);
    if (!colours)
        return std::nullopt;
    TSkin skin;
    skin.Name = name;
    skin.Colours = *colours;
    // A skin without its own sheet is allowed; it then uses only the built-in sheet.
    skin.StyleSheet = readStyleSheet(folder + kStyleFile);
    return skin;
}

QStringList AvailableSkins(const QString& skinsFolder)
{
    QStringList names;
    if (!skinsFolder.isEmpty()) {
        const QDir folder(skinsFolder);
        // Only subfolders are considered, sorted by name without regard to case.
        for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
            // Only folders with a palette file are listed, the same file LoadSkin needs.
            if (QFile::exists(folder.filePath(name) + u'/' + kPaletteFile))
                names.append(name);
        }
    }
    // The default skin heads the list even when the folder is empty, unset or unreadable.
    names.prepend(QString::fromUtf16(kDefaultSkinName));
    return names;
}

QString FillStyleSheet(const QString& sheet, const TSkinColours& colours)
{
    // Tokens are "@" and a run of Latin letters; the sheet is filled at every start, so it is
    // scanned by hand rather than with a regular expression.
    const auto isLetter = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    const QStringView text = sheet;
    QString result;
    result.reserve(sheet.size());
    qsizetype last = 0;
    // Example: "a{color:@Text}" with Text black gives "a{color:#000000}". "@foo" is not a palette
    // name, so last stays put and the text is copied unchanged. A lone "@" gives an empty key and
    // is skipped the same way. The search resumes just after each "@", so "@@Text" leaves the
    // first "@" and fills the second.
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        qsizetype end = at + 1;
        while (end < text.size() && isLetter(text[end]))
            ++end;
        const QStringView key = text.sliced(at + 1, end - at - 1);
        const auto field = std::find_if(std::begin(kColourFields), std::end(kColourFields),
                                        [key](const TColourField& f) { return key == QLatin1StringView(f.Key); });
        if (key.isEmpty() || field == std::end(kColourFields))
            continue;
        result += text.sliced(last, at - last);
        result += (colours.*field->Field).name(QColor::HexRgb);
        last = end;
    }
    // Copies whatever follows the last replaced token, or the whole sheet when nothing was
    // replaced.
    result += text.sliced(last);
    return result;
}

QColor TRowColours::Background(int visibleRow, bool selected) const
{
    if (selected)
        return Selected;
    // Row 0 is Even, row 1 Odd, row 2 Even again; a negative row gives a remainder of -1 and so
    // takes Odd.
    return visibleRow % 2 == 0 ? Even : Odd;
}

TRowColours RowColoursOf(const TSkinColours& colours)
{
    // In field order: Even, Odd, Selected, SelectedText, Text.
    return TRowColours{colours.Base, DarkenColor(colours.Base, 15), colours.Highlight, colours.HighlightedText,
                       colours.Text};
}

QColor LightenColor(const QColor& colour, int amount)
{
    return shifted(colour, amount);
}

QColor DarkenColor(const QColor& colour, int amount)
{
    return shifted(colour, -amount);
}

bool IsDarkColor(const QColor& colour, int threshold)
{
    const QColor rgb = colour.toRgb();
    // The weights add up to 256, so threshold is a brightness on the 0..255 scale. E.g. (30, 30,
    // 30) gives 7680 < 25600 and is dark; (128, 128, 128) gives 32768 and is not.
    return 76 * rgb.red() + 150 * rgb.green() + 30 * rgb.blue() < threshold * 256;
}

QImage RecolourTemplate(const QImage& image, const QColor& first, const QColor& second)
{
    // ARGB32 stores one QRgb per pixel, so each scan line can be read as a QRgb array. A null
    // image gives no rows and comes back null.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // The alpha is masked off so each recoloured pixel keeps the template's alpha rather than the
    // colour's.
    const QRgb firstRgb = first.rgb() & RGB_MASK;
    const QRgb secondRgb = second.rgb() & RGB_MASK;
    constexpr QRgb kSilver = 0xc0c0c0;
    constexpr QRgb kGray = 0x808080;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const QRgb rgb = pixel & RGB_MASK;
            const int alpha = qAlpha(pixel);
            // Only exact silver or gray counts; a pixel of any other shade, or a fully transparent
            // one, is cleared to 0.
            if (alpha != 0 && rgb == kSilver)
                line[x] = (static_cast<QRgb>(alpha) << 24) | firstRgb;
            else if (alpha != 0 && rgb == kGray)
                line[x] = (static_cast<QRgb>(alpha) << 24) | secondRgb;
            else
                line[x] = 0;
        }
    }
    return result;
}

std::pair<QColor, QColor> IndicatorTemplateColours(const QColor& border)
{
    // E.g. a border of (40, 40, 40) is dark and gives (80, 80, 80) and (40, 40, 40). A border of
    // (200, 200, 200) gives itself and (160, 160, 160).
    if (IsDarkColor(border))
        return {LightenColor(border, 40), border.toRgb()};
    return {border.toRgb(), DarkenColor(border, 40)};
}

std::pair<QColor, QColor> CheckBoxTemplateColours(const TSkinColours& colours)
{
    return {colours.Base, colours.Text};
}

TImageList RecolourTemplates(const QList<QImage>& templates, const QColor& first, const QColor& second)
{
    // Every picture is placed in a 16 x 16 list, whatever the template's size.
    TImageList list(QSize(16, 16));
    for (const QImage& image : templates) {
        if (image.isNull()) {
            QPixmap empty(list.Size());
            empty.fill(Qt::transparent);
            list.Add(empty);
        } else {
            list.Add(QPixmap::fromImage(RecolourTemplate(image, first, second)));
        }
    }
    return list;
}

TImageList CheckBoxImages(const TSkinColours& colours)
{
    const auto [first, second] = CheckBoxTemplateColours(colours);
    return RecolourTemplates(FrameStrip(u":/images/frames/checks.svg"_s), first, second);
}

TSkinManager::TSkinManager(const QString& skinsFolder, QObject* parent)
    : QObject(parent), mFolder(skinsFolder.isEmpty() ? SkinsFolder : skinsFolder), mSkin(DefaultSkin())
{
}

QStringList TSkinManager::AvailableSkins() const
{
    return ::AvailableSkins(mFolder);
}

QString TSkinManager::SetSkin(const QString& name)
{
    // A skin that cannot be loaded falls back to the default, so the name returned can differ from
    // the one asked for. The skin is reapplied even when the name is unchanged.
    mSkin = LoadSkin(mFolder, name).value_or(DefaultSkin());
    apply();
    return mSkin.Name;
}

void TSkinManager::SetExtendedBorders(bool on)
{
    // Skips reapplying the sheet and emitting skinChanged when nothing changes.
    if (on == mExtendedBorders)
        return;
    mExtendedBorders = on;
    apply();
}

namespace {

// A standard icon fetched when first drawn. Reading Qt's toolbar overflow arrow loads every
// image plug-in of the system, and the arrow shows only when a toolbar is too narrow.
class TDeferredStandardIcon final : public QIconEngine {
public:
    // A QPointer, so if the style is destroyed the icon stays empty instead of reaching a deleted
    // style.
    TDeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which) : mStyle(style), mWhich(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Reported as present so Qt keeps the icon without loading the real one.
    bool isNull() override { return false; }
    // The copy carries the icon if it has already been fetched; otherwise the copy fetches it on
    // its own.
    QIconEngine* clone() const override { return new TDeferredStandardIcon(*this); }

private:
    const QIcon& icon()
    {
        // Fetched on the first request. A null result is asked for again on the next request.
        if (mIcon.isNull() && mStyle)
            mIcon = mStyle->standardIcon(mWhich);
        return mIcon;
    }

    QPointer<const QStyle> mStyle;
    QStyle::StandardPixmap mWhich;
    QIcon mIcon;
};

// Fusion with the program's touches: hints wait 1.5 s on every skin, and the toolbars' overflow
// arrow is read when first drawn.
class TApplicationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay) return kHintDelay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        // The real arrow comes from the Fusion base style only when the icon is first used.
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new TDeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion outlines check boxes and radio buttons in a darker window colour, which vanishes
        // on a dark skin's fields: there they get a rim in the text colour.
        // (Fusion draws the lists' check boxes through PE_IndicatorCheckBox too.)
        const bool box = element == PE_IndicatorCheckBox;
        if ((!box && element != PE_IndicatorRadioButton) || !IsDarkColor(option->palette.color(QPalette::Base)))
            return;
        painter->save();
        // Antialiasing is used only for the circle. The half-pixel inset puts the one-pixel
        // rectangle exactly on the pixel grid.
        painter->setRenderHint(QPainter::Antialiasing, !box);
        QColor rim = option->palette.color(QPalette::Text);
        // A softer rim for disabled controls: alpha 170 when enabled, 90 when disabled.
        rim.setAlpha(option->state & State_Enabled ? 170 : 90);
        painter->setPen(rim);
        painter->setBrush(Qt::NoBrush);
        const QRectF rect = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box) painter->drawRect(rect);
        else painter->drawEllipse(rect);
        painter->restore();
    }
};

} // namespace

void TSkinManager::apply()
{
    // The cast fails without a widget application, and then nothing is applied, though the signal
    // is still sent.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (mApplyToApplication && application) {
        // Fusion draws from the palette, so every control follows the skin's colours. Once a
        // sheet is set the application's style is the sheet's wrapper, so ask only once.
        static bool fusionSet = false;
        if (!fusionSet) {
            if (QStyle* fusion = QStyleFactory::create(u"Fusion"_s))
                QApplication::setStyle(new TApplicationStyle(fusion));
            fusionSet = true;
        }
        QApplication::setPalette(mSkin.Palette());
        application->setStyleSheet(mSkin.FullStyleSheet(mExtendedBorders));
    }
    // Sent whether or not the application was changed, so colour-only users are notified too.
    emit skinChanged();
}
