#pragma once
// The program's own pictures are small SVG drawings. This draws the part of SVG they use —
// rectangles, circles, ellipses, lines, polygons and paths (M, L, H, V, C, Q, Z) with solid fills
// and strokes, groups and transforms — so no SVG library is needed. Anything else in a file
// (gradients, text, arcs) is skipped.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

class QPainter;

class TSvgImage {
public:
    TSvgImage() = default;
    // False (and an empty picture) when data is not an SVG document.
    bool Load(const QByteArray& data);
    // A file or a resource path; an invalid picture when it cannot be read.
    static TSvgImage FromFile(const QString& path);

    bool IsValid() const { return mValid; }
    // The drawing's own coordinates: the view box, else 0, 0, width, height.
    QRectF ViewBox() const { return mViewBox; }
    // Its size in pixels at 100 %: width and height, else the view box's size.
    QSize DefaultSize() const;

    // Draws source (a part of the view box; the whole one when empty) stretched onto target.
    void Render(QPainter& painter, const QRectF& target, const QRectF& source = QRectF()) const;
    // A transparent image of size holding source; without smoothing every pixel has exactly one
    // of the drawing's colours.
    QImage ToImage(const QSize& size, const QRectF& source = QRectF(), bool smooth = true) const;

    // The number of shapes drawn; for tests of the reader.
    int ShapeCount() const { return static_cast<int>(mShapes.size()); }

private:
    struct TShape {
        QPainterPath Path;
        QTransform Transform;
        QColor Fill;   // invalid: no fill
        QPen Stroke;   // Qt::NoPen: no stroke
        qreal Opacity = 1.0;
    };

    bool mValid = false;
    QRectF mViewBox;
    QSizeF mSize;
    QList<TShape> mShapes;

    friend class TSvgReader;
};

// A path's "d" text as a painter path; reading stops at the first command it does not know.
QPainterPath SvgPathFromText(const QString& text);
