#pragma once
// Skins: the look of every window. A skin is a folder in the skins folder named after the skin,
// holding "palette.ini" (Name=#rrggbb lines) and optionally "style.qss"; the program's own style
// sheet comes first and the skin's sheet refines it, "@Name" standing for the palette's colour
// Name. The default skin is built into the program. The colour rules that fit the program's
// two-tone pictures to a skin live here too.

#include "ui/unitImages.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QApplication;

// The colours of a skin, by the palette names of its file.
struct TSkinColours {
    QColor Window;
    QColor WindowText;
    QColor Base; // edit fields and lists
    QColor Text;
    QColor Button;
    QColor ButtonText;
    QColor Highlight;
    QColor HighlightedText;
    QColor Border;
    QColor ToolTipBase;
    QColor ToolTipText;
    QColor Link;
    QColor Disabled;

    bool operator==(const TSkinColours&) const = default;
};

struct TSkin {
    QString Name;
    TSkinColours Colours;
    QString StyleSheet; // the skin's own sheet, "@Name" not yet replaced

    // The palette of windows and controls in this skin.
    QPalette Palette() const;
    // The program's sheet and the skin's, colours filled in; extended borders thicken the frames.
    QString FullStyleSheet(bool extendedBorders) const;
};

// The skin built into the program.
inline constexpr char16_t kDefaultSkinName[] = u"Office2007 Blue (internal)";
TSkin DefaultSkin();
// A skin of a skins folder; a colour its palette lacks or cannot read is the default skin's.
// Nothing when the folder has no such skin or its palette cannot be read.
std::optional<TSkin> LoadSkin(const QString& skinsFolder, const QString& name);
// The default skin first, then the skins of the folder sorted by name.
QStringList AvailableSkins(const QString& skinsFolder);
// "@Name" replaced by the colour Name (#rrggbb); unknown names are left as they are.
QString FillStyleSheet(const QString& sheet, const TSkinColours& colours);

// The colours of the lists: rows alternate between the edit-field colour and that colour 15
// darker, counted over the visible rows from 0; a selected row takes the highlight colours.
struct TRowColours {
    QColor Even;
    QColor Odd;
    QColor Selected;
    QColor SelectedText;
    QColor Text;

    QColor Background(int visibleRow, bool selected = false) const;
    QColor Foreground(bool selected = false) const { return selected ? SelectedText : Text; }
};
TRowColours RowColoursOf(const TSkinColours& colours);

// The colour rules. Lightening or darkening by d moves red, green and blue by d, clamped to
// 0..255; a colour is dark when 76 red + 150 green + 30 blue < threshold * 256.
QColor LightenColor(const QColor& colour, int amount);
QColor DarkenColor(const QColor& colour, int amount);
bool IsDarkColor(const QColor& colour, int threshold = 100);
// A two-tone template recoloured: silver (192, 192, 192) pixels become first, gray (128, 128,
// 128) pixels second (each keeping its alpha), every other pixel transparent.
QImage RecolourTemplate(const QImage& image, const QColor& first, const QColor& second);
// The two colours of the indicator frames for a skin's border colour: a dark border is lightened
// by 40 for the first colour and kept for the second; otherwise it is kept for the first and
// darkened by 40 for the second.
std::pair<QColor, QColor> IndicatorTemplateColours(const QColor& border);
// The two colours of the check-box images: the edit-field colour and the text colour.
std::pair<QColor, QColor> CheckBoxTemplateColours(const TSkinColours& colours);
// Templates recoloured into a list of 16 x 16 pictures; a null template gives a transparent
// picture, so every index keeps its place.
TImageList RecolourTemplates(const QList<QImage>& templates, const QColor& first, const QColor& second);
// The reminders' check-box images in a skin's colours: 0 unchecked, 1 checked.
inline constexpr int kCheckBoxImageCount = 2;
TImageList CheckBoxImages(const TSkinColours& colours);

// How long the pointer rests on a control before its hint appears, in milliseconds.
inline constexpr int kHintDelay = 1500;

// The skin in force, applied to the application. The main window owns one and hands it to the
// dialogs that show or change the skin.
class TSkinManager : public QObject {
    Q_OBJECT

public:
    // Looks for skins in skinsFolder (the program's SkinsFolder when empty); the default skin is
    // in force until SetSkin is called.
    explicit TSkinManager(const QString& skinsFolder = QString(), QObject* parent = nullptr);

    QString SkinsDirectory() const { return mFolder; }
    QStringList AvailableSkins() const;

    // Puts name in force and applies it; a skin that cannot be found or read gives the default
    // skin. Answers the name of the skin now in force.
    QString SetSkin(const QString& name);
    QString SkinName() const { return mSkin.Name; }
    const TSkin& Skin() const { return mSkin; }

    bool ExtendedBorders() const { return mExtendedBorders; }
    void SetExtendedBorders(bool on);

    // The colours the windows ask for.
    const TSkinColours& Colours() const { return mSkin.Colours; }
    QColor EditColor() const { return mSkin.Colours.Base; }
    QColor TextColor() const { return mSkin.Colours.Text; }
    QColor BorderColor() const { return mSkin.Colours.Border; }
    QColor HighlightColor() const { return mSkin.Colours.Highlight; }
    QColor HighlightTextColor() const { return mSkin.Colours.HighlightedText; }
    QColor WindowColor() const { return mSkin.Colours.Window; }
    TRowColours RowColours() const { return RowColoursOf(mSkin.Colours); }

    // Whether the skin reaches the application (true unless a test only wants the colours).
    void SetApplyToApplication(bool on) { mApplyToApplication = on; }

signals:
    // After the skin or its borders changed and were applied.
    void skinChanged();

private:
    void apply();

    QString mFolder;
    TSkin mSkin;
    bool mExtendedBorders = false;
    bool mApplyToApplication = true;
};
