#pragma once
// The program's pictures: its icon, the tray icons, the country flags, the two-tone templates of
// the indicator frames, and the images of actions, menus and list cells, all looked up by the
// names the windows use ("diskette_24"). They are SVG drawings compiled into the program.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// Pictures of one size, addressed by index, like the windows' image lists.
class TImageList {
public:
    explicit TImageList(const QSize& size = QSize(16, 16)) : mSize(size) {}

    QSize Size() const { return mSize; }
    int Count() const { return static_cast<int>(mImages.size()); }
    // A null pixmap for an index outside the list.
    QPixmap Image(int index) const;
    void Add(const QPixmap& image) { mImages.append(image); }
    void Clear() { mImages.clear(); }

private:
    QSize mSize;
    QList<QPixmap> mImages;
};

// The countries of the holiday calendar, in the order of the flag list.
enum TCountryFlag : qint32 {
    cfUkraine = 0,
    cfRussia = 1,
    cfUSA = 2,
    cfBritain = 3,
    cfFrance = 4,
    cfGermany = 5,
    cfItaly = 6,
};
inline constexpr int kCountryFlagCount = 7;

// Makes the compiled-in pictures and the default skin readable; every function here calls it.
void InitImageResources();

// The name of the program's icon in the desktop's icon theme, as installed with its menu entry.
inline constexpr char16_t kAppIconName[] = u"com.quorel.Pelora";
// The program's own icon, at every size a desktop asks for: the installed theme icon (so the
// window, the tray and the menu show one picture, and a panel that speaks the StatusNotifier
// protocol gets its name and may pick the "-symbolic" variant), else the built-in picture.
QIcon AppIcon();
// The tray's list of 16 x 16 pictures. It holds one: the paused state (index 1) shows it too.
TImageList TrayIcons();
inline constexpr int kTrayIconCount = 1;
// One tray icon at every size a panel asks for; an index past the last gives the last, one
// below 0 the first. The installed theme icon where there is one, as for AppIcon.
QIcon TrayIcon(int index);
// The 24 x 24 flags in TCountryFlag order.
TImageList FlagImages();
QIcon FlagIcon(TCountryFlag country);

// The image of an action, a menu item or a list cell by its name ("diskette_24"). The whole set
// comes from one source so it looks alike: the desktop's icon theme when that theme has every
// picture of the set, else the pictures built into the program; a style icon stands in only for a
// name the program has no picture of. Null for an empty name.
QIcon ActionIcon(const QString& name);
// Every name ActionIcon knows, in alphabetical order.
QStringList ActionImageNames();
// The freedesktop icon name a name maps to; empty for a name it does not know.
QString ActionThemeName(const QString& name);
// True when the desktop theme has every picture of the set, so ActionIcon takes them from there.
// Decided once; ResetActionIcons decides again (after the theme changed).
bool ActionIconsFromTheme();
void ResetActionIcons();

// A strip of equal square frames drawn side by side in one SVG resource, cut into frames of side
// pixels; drawn without smoothing, so every pixel keeps one of the drawing's colours exactly.
QList<QImage> FrameStrip(const QString& resource, int side = 16);
