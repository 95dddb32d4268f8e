// Build step: draws the program's SVG icon as PNG files of the icon theme's sizes with Qt's SVG
// renderer, so the build needs no outside converter.
//   pelora-render-icon SOURCE.svg SIZE OUT.png [SIZE OUT.png ...]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Drawing into an image needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 3 || arguments.size() % 2 == 0) {
        std::fputs("usage: pelora-render-icon SOURCE.svg SIZE OUT.png [SIZE OUT.png ...]\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments.first());
    if (!renderer.isValid()) {
        std::fprintf(stderr, "pelora-render-icon: %s is not a valid SVG file\n",
                     qPrintable(arguments.first()));
        return 1;
    }
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        bool isNumber = false;
        const int side = arguments[i].toInt(&isNumber);
        if (!isNumber || side <= 0 || side > 4096) {
            std::fprintf(stderr, "pelora-render-icon: \"%s\" is not a size\n", qPrintable(arguments[i]));
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        if (!image.save(arguments[i + 1], "PNG")) {
            std::fprintf(stderr, "pelora-render-icon: cannot write %s\n", qPrintable(arguments[i + 1]));
            return 1;
        }
    }
    return 0;
}
