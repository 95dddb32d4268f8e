/*
 * Supplies the program's pictures from SVG resources compiled into a static library. Scalable
 * icons go through TSvgIconEngine, which renders and caches a pixmap per resource, size and mode
 * only when one is asked for. Action icons go through TActionIconEngine, which puts off choosing
 * between the desktop theme, the built-in drawing and a style icon until first use. kActionImages
 * maps each action name to a theme name and a style fallback, and it must stay sorted for the
 * binary search in findActionImage. The theme-or-built-in decision and the per-name icon cache are
 * process-wide statics that ResetActionIcons clears together, while frame strips are rendered
 * once, cut into squares and snapped to two grey tones.
 */
#include "ui/unitImages.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// The resources live in a static library; naming their initialiser keeps the linker from
// dropping them.
void InitImageResources()
{
    // A function-local static is initialised only once, so the resource registration runs on the
    // first call alone, and the language makes that first initialisation thread-safe.
    static const bool done = [] {
        Q_INIT_RESOURCE(peloraImages);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// One row of the action table: the name the windows use, the freedesktop theme name tried first,
// and the style pixmap used when no icon comes from the theme or from a built-in drawing.
struct TActionImage {
    const char16_t* Name;
    const char16_t* ThemeName;
    QStyle::StandardPixmap Fallback;
};

// Sorted by name.
constexpr TActionImage kActionImages[] = {
    {u"back_24", u"edit-undo", QStyle::SP_ArrowBack},
    {u"briefcase_favorites_24", u"emblem-favorite", QStyle::SP_DirHomeIcon},
    {u"calendar_24", u"x-office-calendar", QStyle::SP_FileDialogInfoView},
    {u"calendar_favorites_24", u"x-office-calendar", QStyle::SP_FileDialogInfoView},
    {u"calendar_refresh_24", u"view-refresh", QStyle::SP_BrowserReload},
    {u"clients_24", u"system-users", QStyle::SP_DirHomeIcon},
    {u"clients_add_24", u"list-add", QStyle::SP_FileDialogNewFolder},
    {u"clients_back_24", u"document-import", QStyle::SP_ArrowBack},
    {u"clients_del_24", u"list-remove", QStyle::SP_TrashIcon},
    {u"clients_edit_24", u"document-properties", QStyle::SP_FileDialogDetailedView},
    {u"clients_ok_24", u"object-select", QStyle::SP_DialogApplyButton},
    {u"clock_24", u"appointment-soon", QStyle::SP_BrowserReload},
    {u"clock_add_24", u"appointment-new", QStyle::SP_FileDialogNewFolder},
    {u"clock_del_24", u"edit-delete", QStyle::SP_TrashIcon},
    {u"clock_edit_24", u"document-edit", QStyle::SP_FileDialogDetailedView},
    {u"clock_ok_24", u"task-complete", QStyle::SP_DialogApplyButton},
    {u"clock_refresh_24", u"appointment-recurring", QStyle::SP_BrowserReload},
    {u"config_24", u"preferences-system", QStyle::SP_ComputerIcon},
    {u"contact_24", u"internet-mail", QStyle::SP_MessageBoxInformation},
    {u"copy_24", u"edit-copy", QStyle::SP_FileIcon},
    {u"cut_24", u"edit-cut", QStyle::SP_DialogDiscardButton},
    {u"del_24", u"edit-delete", QStyle::SP_DialogCloseButton},
    {u"diskette_24", u"document-save", QStyle::SP_DialogSaveButton},
    {u"doc_ok_24", u"edit-select-all", QStyle::SP_DialogApplyButton},
    {u"door_24", u"application-exit", QStyle::SP_DialogCloseButton},
    {u"filesystem_24", u"document-open", QStyle::SP_DirOpenIcon},
    {u"help_24", u"help-about", QStyle::SP_DialogHelpButton},
    {u"internet_24", u"applications-internet", QStyle::SP_DriveNetIcon},
    {u"mail_24", u"mail-unread", QStyle::SP_FileIcon},
    {u"mail_next_24", u"mail-send", QStyle::SP_ArrowForward},
    {u"music_24", u"audio-x-generic", QStyle::SP_MediaVolume},
    {u"music_close_24", u"audio-volume-muted", QStyle::SP_MediaVolumeMuted},
    {u"music_refresh_24", u"media-playlist-repeat", QStyle::SP_MediaPlay},
    {u"paste_24", u"edit-paste", QStyle::SP_FileLinkIcon},
    {u"user_24", u"avatar-default", QStyle::SP_DirHomeIcon},
    {u"user_add_24", u"contact-new", QStyle::SP_FileDialogNewFolder},
    {u"user_del_24", u"list-remove-user", QStyle::SP_TrashIcon},
    {u"user_edit_24", u"user-info", QStyle::SP_FileDialogDetailedView},
    {u"user_favorites_24", u"user-bookmarks", QStyle::SP_DirHomeIcon},
    {u"web_download_24", u"system-software-update", QStyle::SP_ArrowDown},
    {u"window_24", u"applications-system", QStyle::SP_TitleBarNormalButton},
    {u"window_up_24", u"window-new", QStyle::SP_TitleBarMaxButton},
    {u"women_24", u"avatar-default", QStyle::SP_DirHomeIcon},
};

// Binary search over kActionImages, so the table must stay sorted in the UTF-16 order QStringView
// compares in, or an entry could be missed. lower_bound gives the first entry not less than name,
// and the equality test then rejects a near miss: "copy_25" lands on "cut_24" and gives nullptr.
const TActionImage* findActionImage(const QString& name)
{
    const auto end = std::end(kActionImages);
    const auto found = std::lower_bound(std::begin(kActionImages), end, name,
                                        [](const TActionImage& entry, const QString& key) {
                                            return QStringView(entry.Name) < QStringView(key);
                                        });
    return found != end && QStringView(found->Name) == name ? found : nullptr;
}

// Indexed by tray index; with a single entry, every valid index maps to the same drawing.
constexpr const char16_t* kTrayFiles[kTrayIconCount] = {u"normal"};

// Indexed by TCountryFlag, so the order must match the enum's values.
constexpr const char16_t* kFlagFiles[kCountryFlagCount] = {
    u"ukraine", u"russia", u"usa", u"uk", u"france", u"germany", u"italy",
};

// The drawing (or the part of it in source) at size, on a transparent background.
QImage renderSvg(QSvgRenderer& renderer, const QSize& size, const QRectF& source = QRectF())
{
    // Filled transparent first because a new QImage's pixels are uninitialised, and the parts the
    // drawing leaves untouched must stay see-through.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The view box is set on the caller's renderer, so later renders with that renderer show only
    // this part.
    if (!source.isNull())
        renderer.setViewBox(source);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Indicator frames are two-tone pixel art (silver and gray) that is recoloured pixel by pixel:
// the renderer's smoothed edges are snapped back to the two tones.
void snapToTwoTones(QImage& image)
{
    // Converted to non-premultiplied ARGB32 so each pixel can be overwritten with a plain qRgb
    // value.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Pixels under half opacity become fully transparent and the rest fully opaque, so
            // antialiased edges leave no half-tone fringe: alpha 100 becomes transparent, alpha
            // 200 is kept and coloured below.
            if (qAlpha(pixel) < 128) {
                line[x] = 0;
                continue;
            }
            // Un-premultiplied brightness; silver is 0xc0, gray 0x80.
            const int grayLevel = qGray(qUnpremultiply(pixel));
            // 0xa0 lies midway between the two tones: a smoothed edge pixel of brightness 0xb0
            // becomes silver, one of 0x90 becomes gray.
            line[x] = grayLevel >= 0xa0 ? qRgb(0xc0, 0xc0, 0xc0) : qRgb(0x80, 0x80, 0x80);
        }
    }
}

// Renders a square pixmap at once; an unreadable resource gives a null pixmap rather than an empty
// square.
QPixmap renderPixmap(const QString& resource, int side)
{
    QSvgRenderer renderer(resource);
    return renderer.isValid() ? QPixmap::fromImage(renderSvg(renderer, QSize(side, side))) : QPixmap();
}

// Draws the picture only when a size is first asked for: a window shows few of its icons at
// start, and each at one or two sizes.
class TSvgIconEngine final : public QIconEngine {
public:
    explicit TSvgIconEngine(const QString& resource) : mResource(resource) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rect is in device-independent pixels; multiplying by the device pixel ratio renders
        // at physical resolution, so at ratio 2 a 16 x 16 rect gets a 32 x 32 pixmap drawn into
        // it.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The key covers resource, size and mode but not state, so both states share one entry;
        // modes are cached apart because disabled and selected pictures are restyled below.
        const QString key = u"pelora-svg:%1:%2x%3:%4"_s.arg(mResource).arg(size.width()).arg(size.height()).arg(int(mode));
        QPixmap picture;
        if (QPixmapCache::find(key, &picture))
            return picture;
        QSvgRenderer renderer(mResource);
        // An invalid drawing or an empty size returns the null pixmap and caches nothing, so the
        // next request tries again.
        if (!renderer.isValid() || size.isEmpty())
            return picture;
        picture = QPixmap::fromImage(renderSvg(renderer, size));
        // Disabled and selected modes get the style's derived look from the rendered normal
        // picture; normal and active are shown as drawn.
        if (mode != QIcon::Normal && mode != QIcon::Active && QApplication::style()) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        QPixmapCache::insert(key, picture);
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Always square, on the smaller side: asking for 32 x 24 gives 24 x 24.
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    // Scalable; the usual sizes are named for those that pick one (window and tray icons).
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }

    // The clone keeps only the resource path; its pixmaps are found again in the shared
    // QPixmapCache under the same keys.
    QIconEngine* clone() const override { return new TSvgIconEngine(mResource); }
    QString key() const override { return u"pelora-svg"_s; }
    // Always non-null, so QIcon treats every such icon as valid; iconFromResource checks the file
    // beforehand for that reason.
    bool isNull() override { return false; }

private:
    QString mResource;
};

QIcon iconFromResource(const QString& resource)
{
    InitImageResources();
    // Because the engine always reports non-null, a missing resource has to be caught here, or
    // callers such as findActionIcon could not tell by isNull that they must fall back.
    return QFile::exists(resource) ? QIcon(new TSvgIconEngine(resource)) : QIcon();
}

std::optional<bool>& themeDecision()
{
    // Empty until ActionIconsFromTheme first decides; ResetActionIcons empties it again.
    static std::optional<bool> decision;
    return decision;
}

// Drawing a picture takes a moment; the menus and lists ask for the same ones again and again.
QHash<QString, QIcon>& actionIconCache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

} // namespace

QPixmap TImageList::Image(int index) const
{
    // With three images, index 3 or -1 gives a null pixmap instead of an out-of-range read.
    return index >= 0 && index < Count() ? mImages.at(index) : QPixmap();
}

QIcon AppIcon()
{
    // QIcon::fromTheme returns the built-in icon when the current theme has none by that name.
    return QIcon::fromTheme(QString::fromUtf16(kAppIconName),
                            iconFromResource(u":/images/pelora.svg"_s));
}

TImageList TrayIcons()
{
    InitImageResources();
    TImageList list(QSize(16, 16));
    for (const char16_t* name : kTrayFiles)
        list.Add(renderPixmap(u":/images/tray/%1.svg"_s.arg(QString::fromUtf16(name)), 16));
    return list;
}

QIcon TrayIcon(int index)
{
    // Clamped into the table: with kTrayIconCount at 1, index 1 (paused) and index -1 both give
    // entry 0.
    const int clamped = std::clamp(index, 0, kTrayIconCount - 1);
    return QIcon::fromTheme(QString::fromUtf16(kAppIconName),
                            iconFromResource(u":/images/tray/%1.svg"_s.arg(QString::fromUtf16(kTrayFiles[clamped]))));
}

TImageList FlagImages()
{
    InitImageResources();
    TImageList list(QSize(24, 24));
    for (const char16_t* name : kFlagFiles)
        list.Add(renderPixmap(u":/images/flags/%1.svg"_s.arg(QString::fromUtf16(name)), 24));
    return list;
}

QIcon FlagIcon(TCountryFlag country)
{
    // A value outside the enum's range gives a null icon instead of reading past kFlagFiles.
    if (country < 0 || country >= kCountryFlagCount)
        return QIcon();
    return iconFromResource(u":/images/flags/%1.svg"_s.arg(QString::fromUtf16(kFlagFiles[country])));
}

QStringList ActionImageNames()
{
    QStringList names;
    // Table order, which is alphabetical because the lookup needs the table sorted.
    for (const TActionImage& entry : kActionImages)
        names.append(QString::fromUtf16(entry.Name));
    return names;
}

QString ActionThemeName(const QString& name)
{
    const TActionImage* entry = findActionImage(name);
    return entry ? QString::fromUtf16(entry->ThemeName) : QString();
}

bool ActionIconsFromTheme()
{
    std::optional<bool>& decision = themeDecision();
    if (!decision) {
        // One missing theme name sends the whole set to the built-in drawings, so actions never
        // mix two looks; each hasThemeIcon call may search icon folders, which is why the answer
        // is kept.
        decision = std::all_of(std::begin(kActionImages), std::end(kActionImages), [](const TActionImage& entry) {
            return QIcon::hasThemeIcon(QString::fromUtf16(entry.ThemeName));
        });
    }
    return *decision;
}

void ResetActionIcons()
{
    // Both are cleared together, since cached icons carry the old decision and would keep the old
    // source after a theme change; icons already handed out that have resolved keep the picture
    // they found.
    themeDecision().reset();
    actionIconCache().clear();
}

namespace {

// The picture of an action: from the desktop theme when it has the whole set, else our own, else
// the style's.
QIcon findActionIcon(const QString& name)
{
    const TActionImage* entry = findActionImage(name);
    QIcon icon;
    // The theme is tried only for names in the table and only when it has the full set; any other
    // name goes straight to the built-in file.
    if (entry && ActionIconsFromTheme())
        icon = QIcon::fromTheme(QString::fromUtf16(entry->ThemeName));
    if (icon.isNull())
        icon = iconFromResource(u":/images/actions/%1.svg"_s.arg(name));
    if (icon.isNull() && QApplication::style())
        icon = QApplication::style()->standardIcon(entry ? entry->Fallback : QStyle::SP_FileIcon);
    return icon;
}

// Looks its picture up only when it is first drawn: the window makes all its actions and menus
// at start and draws few of them, and every look-up in the desktop theme reads icon folders.
class TActionIconEngine final : public QIconEngine {
public:
    explicit TActionIconEngine(const QString& name) : mName(name) {}

    // Every request is forwarded to the resolved icon, so whichever comes first triggers the
    // lookup.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        found().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return found().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The scale is passed through so high-DPI requests get a pixmap at the physical size.
        return found().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return found().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return found().availableSizes(mode, state);
    }
    QString iconName() override { return found().name(); }
    QIconEngine* clone() const override
    {
        // The resolved icon is copied along with the name, so a clone does not repeat the lookup.
        auto* copy = new TActionIconEngine(mName);
        copy->mIcon = mIcon;
        return copy;
    }
    QString key() const override { return u"pelora-action"_s; }
    // Every name finds a picture, at worst the style's.
    bool isNull() override { return false; }

private:
    const QIcon& found()
    {
        // Resolved once per engine; later calls reuse it even after the theme decision is reset.
        if (!mIcon) mIcon = findActionIcon(mName);
        return *mIcon;
    }

    QString mName;
    std::optional<QIcon> mIcon;
};

} // namespace

QIcon ActionIcon(const QString& name)
{
    if (name.isEmpty())
        return QIcon();
    // Equal names share one QIcon and therefore one engine, so each picture is looked up at most
    // once between resets.
    QHash<QString, QIcon>& cache = actionIconCache();
    if (const auto cached = cache.constFind(name); cached != cache.constEnd())
        return *cached;
    const QIcon icon(new TActionIconEngine(name));
    cache.insert(name, icon);
    return icon;
}

QList<QImage> FrameStrip(const QString& resource, int side)
{
    InitImageResources();
    QList<QImage> frames;
    QSvgRenderer strip(resource);
    // A side of zero or less would only make empty images, so no frames are returned.
    if (!strip.isValid() || side <= 0)
        return frames;
    const QRectF box = strip.viewBoxF();
    // Each frame is as wide as the strip is high, and the count truncates: a 100 x 16 view box
    // gives 6 frames, and the leftover 4 units are cut off by the cropped view box below.
    const int count = static_cast<int>(box.width() / box.height());
    // One drawing of the whole strip, cut into frames: drawing each frame through its own view box
    // would draw the whole strip once per frame.
    const QImage whole = renderSvg(strip, QSize(side * count, side),
                                   QRectF(box.left(), box.top(), count * box.height(), box.height()));
    for (int i = 0; i < count; ++i) {
        // Frame i is the side-wide column that starts at i * side; with side 16, frame 2 spans x
        // 32 to 47.
        QImage frame = whole.copy(i * side, 0, side, side);
        snapToTwoTones(frame);
        frames.append(frame);
    }
    return frames;
}
