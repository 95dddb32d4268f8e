/*
 * Turns a small SVG document into a list of shapes, each holding a painter path with its
 * transform, fill, pen and opacity, and paints them later on demand. TSvgReader walks the XML
 * once, keeping a stack of inherited styles that grows at each start element and shrinks at each
 * end element. Its addShape turns the recognised elements into TShape entries on the image, as a
 * friend of the image. Path data and point lists are read by TNumberScanner, and transform
 * attributes by transformFromText. Render maps the view box, or a chosen part of it, onto a target
 * rectangle and draws the shapes in document order; ToImage does this onto a fresh transparent
 * image.
 */
#include "ui/unitSvgImage.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Reads the numbers and command letters of path data and of point lists.
class TNumberScanner {
public:
    // Only a reference to the text is kept, so the string must outlive the scanner. Each caller
    // here scans a string that lives for the whole scan.
    explicit TNumberScanner(const QString& text) : mText(text) {}

    void skipSeparators()
    {
        // Commas and whitespace are interchangeable, so "1,2 3" reads as three numbers.
        while (mPos < mText.size() && (mText.at(mPos).isSpace() || mText.at(mPos) == u','))
            ++mPos;
    }
    bool atEnd()
    {
        skipSeparators();
        return mPos >= mText.size();
    }
    // The next character when it is a letter (a command), else nothing; not consumed.
    std::optional<QChar> peekCommand()
    {
        skipSeparators();
        // The letters e and E are never commands, because in number text they can only start an
        // exponent. Seen where a command could be, they fall through to number reading, which
        // fails and ends the path.
        if (mPos < mText.size() && mText.at(mPos).isLetter() && mText.at(mPos) != u'e' && mText.at(mPos) != u'E')
            return mText.at(mPos);
        return std::nullopt;
    }
    void consume() { ++mPos; }
    bool nextNumber(qreal& value)
    {
        skipSeparators();
        // Matches an optional sign, digits with an optional point and fraction or a bare fraction,
        // and then an optional exponent. "-1.5e2" reads as -150, and "0.5.5" reads as 0.5 followed
        // by .5.
        static const QRegularExpression number(u"[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"_s);
        const QRegularExpressionMatch match =
            number.match(mText, mPos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return false;
        bool ok = false;
        value = match.captured(0).toDouble(&ok);
        mPos += match.capturedLength(0);
        return ok;
    }
    bool nextPoint(QPointF& point)
    {
        qreal x = 0;
        qreal y = 0;
        // Both coordinates must read, otherwise the point fails, even though an x already read has
        // been consumed.
        if (!nextNumber(x) || !nextNumber(y))
            return false;
        point = QPointF(x, y);
        return true;
    }

private:
    const QString& mText;
    qsizetype mPos = 0;
};

QList<qreal> numbersOf(const QString& text)
{
    QList<qreal> numbers;
    TNumberScanner scanner(text);
    qreal value = 0;
    // Reading stops at the first text that is not a number, so "10 20 abc 30" gives 10 and 20.
    while (scanner.nextNumber(value))
        numbers.append(value);
    return numbers;
}

QTransform transformFromText(const QString& text)
{
    QTransform result;
    // Only these four functions are matched. Others, such as skews, are passed over without
    // effect.
    static const QRegularExpression item(u"(matrix|translate|scale|rotate)\\s*\\(([^)]*)\\)"_s);
    auto matches = item.globalMatch(text);
    // The order of composition gives this example: "translate(10,0) scale(2)" maps the point 1,0
    // by scaling to 2,0 and then translating to 12,0. A function with the wrong count of numbers,
    // such as a matrix of five, adds an identity step.
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString kind = match.captured(1);
        const QList<qreal> n = numbersOf(match.captured(2));
        QTransform step;
        if (kind == u"matrix" && n.size() == 6) {
            step = QTransform(n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (kind == u"translate" && !n.isEmpty()) {
            step.translate(n[0], n.size() > 1 ? n[1] : 0);
        } else if (kind == u"scale" && !n.isEmpty()) {
            // A scale with a single number uses it for both axes.
            step.scale(n[0], n.size() > 1 ? n[1] : n[0]);
        } else if (kind == u"rotate" && !n.isEmpty()) {
            // With a centre, the rotation is about cx, cy: points are moved by minus the centre,
            // rotated, and moved back.
            if (n.size() >= 3) {
                step.translate(n[1], n[2]);
                step.rotate(n[0]);
                step.translate(-n[1], -n[2]);
            } else {
                step.rotate(n[0]);
            }
        }
        // SVG lists transforms outermost first; Qt multiplies the inner one on the left.
        result = step * result;
    }
    return result;
}

// "none" is an invalid colour; a colour that does not read keeps fallback.
QColor paintFromText(const QString& text, const QColor& fallback)
{
    const QString value = text.trimmed();
    // Both words give an invalid colour, which addShape treats as no fill or no stroke.
    if (value == u"none" || value == u"transparent")
        return QColor();
    const QColor colour = QColor::fromString(value);
    // An unreadable value keeps what the parent element had.
    return colour.isValid() ? colour : fallback;
}

} // namespace

QPainterPath SvgPathFromText(const QString& text)
{
    QPainterPath path;
    TNumberScanner scanner(text);
    QChar command;
    QPointF current;
    QPointF start;
    while (!scanner.atEnd()) {
        // A letter sets the command. With no letter, the last command repeats with the next
        // numbers, so "L 1 1 2 2" draws two lines.
        if (const std::optional<QChar> letter = scanner.peekCommand()) {
            command = *letter;
            scanner.consume();
        } else if (command.isNull()) {
            break;
        }
        const bool relative = command.isLower();
        // For lowercase commands every coordinate is added to the current point, and for uppercase
        // to zero, so one addition serves both.
        const QPointF origin = relative ? current : QPointF();
        QPointF p1;
        QPointF p2;
        QPointF p3;
        qreal value = 0;
        switch (command.toUpper().unicode()) {
        case u'M':
            if (!scanner.nextPoint(p1))
                return path;
            // The subpath's start is remembered so that Z can return the current point to it.
            current = start = origin + p1;
            path.moveTo(current);
            command = relative ? u'l' : u'L'; // further pairs are lines
            break;
        case u'L':
            if (!scanner.nextPoint(p1))
                return path;
            current = origin + p1;
            path.lineTo(current);
            break;
        case u'H':
            if (!scanner.nextNumber(value))
                return path;
            // H changes only x: from the point 5,5, "h 3" goes to 8,5 and "H 3" goes to 3,5.
            current.setX(relative ? current.x() + value : value);
            path.lineTo(current);
            break;
        case u'V':
            if (!scanner.nextNumber(value))
                return path;
            current.setY(relative ? current.y() + value : value);
            path.lineTo(current);
            break;
        case u'C':
            if (!scanner.nextPoint(p1) || !scanner.nextPoint(p2) || !scanner.nextPoint(p3))
                return path;
            // In a relative C, all three points are relative to the point before the segment,
            // because origin was taken before any of them.
            path.cubicTo(origin + p1, origin + p2, origin + p3);
            current = origin + p3;
            break;
        case u'Q':
            if (!scanner.nextPoint(p1) || !scanner.nextPoint(p2))
                return path;
            path.quadTo(origin + p1, origin + p2);
            current = origin + p2;
            break;
        case u'Z':
            path.closeSubpath();
            current = start;
            command = QChar(); // a number after Z is an error
            break;
        default:
            // Unknown commands, such as arcs and the smooth forms, end the path and keep what was
            // read so far.
            return path;
        }
    }
    return path;
}

// Walks the document with the inherited paint of each group.
class TSvgReader {
public:
    explicit TSvgReader(TSvgImage& image) : mImage(image) {}

    bool read(const QByteArray& data)
    {
        QXmlStreamReader xml(data);
        // The base entry holds the SVG initial values and is never popped, so an unmatched end
        // element cannot empty the stack.
        QList<TStyle> styles{TStyle()};
        bool seenRoot = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // Every start element that is read, shape or not, pushes one style, and every end
            // element pops one, so each element's children inherit from it.
            if (token == QXmlStreamReader::EndElement) {
                if (styles.size() > 1)
                    styles.removeLast();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            // The first element must be svg. It then also passes through inherit and addShape, so
            // its attributes become the defaults for the whole drawing.
            if (!seenRoot) {
                if (name != u"svg")
                    return false;
                seenRoot = true;
                readRoot(xml.attributes());
            }
            TStyle style = styles.last().inherit(xml.attributes());
            if (name == u"defs" || name == u"title" || name == u"desc" || name == u"metadata") {
                // Skipping reads through the matching end element, and no style was pushed for it,
                // so the stack stays paired.
                xml.skipCurrentElement();
                continue;
            }
            addShape(name, xml.attributes(), style);
            styles.append(style);
        }
        // A document cut short or malformed sets an XML error and fails even after shapes were
        // read.
        return seenRoot && !xml.hasError();
    }

private:
    // By default the fill is black and the stroke is invalid, meaning no stroke, as SVG's initial
    // values are.
    struct TStyle {
        QColor Fill = Qt::black;
        QColor Stroke;
        qreal StrokeWidth = 1;
        qreal FillOpacity = 1;
        qreal StrokeOpacity = 1;
        qreal Opacity = 1;
        Qt::PenCapStyle Cap = Qt::FlatCap;
        Qt::PenJoinStyle Join = Qt::MiterJoin;
        Qt::FillRule Rule = Qt::WindingFill;
        QTransform Transform;

        TStyle inherit(const QXmlStreamAttributes& attributes) const
        {
            TStyle next = *this;
            next.Opacity = 1; // opacity belongs to the element, multiplied below
            auto apply = [&next](QStringView key, const QString& value) {
                if (key == u"fill")
                    next.Fill = paintFromText(value, next.Fill);
                else if (key == u"stroke")
                    next.Stroke = paintFromText(value, next.Stroke);
                else if (key == u"stroke-width")
                    next.StrokeWidth = value.toDouble();
                else if (key == u"fill-opacity")
                    next.FillOpacity = value.toDouble();
                else if (key == u"stroke-opacity")
                    next.StrokeOpacity = value.toDouble();
                else if (key == u"opacity")
                    next.Opacity = value.toDouble();
                else if (key == u"stroke-linecap")
                    next.Cap = value == u"round" ? Qt::RoundCap : value == u"square" ? Qt::SquareCap : Qt::FlatCap;
                else if (key == u"stroke-linejoin")
                    next.Join = value == u"round" ? Qt::RoundJoin : value == u"bevel" ? Qt::BevelJoin : Qt::MiterJoin;
                else if (key == u"fill-rule")
                    next.Rule = value == u"evenodd" ? Qt::OddEvenFill : Qt::WindingFill;
            };
            // Presentation attributes are applied first and style properties after them, so a
            // property in style overrides an attribute of the same name.
            for (const QXmlStreamAttribute& attribute : attributes)
                apply(attribute.name(), attribute.value().toString());
            for (const QString& item : attributes.value(u"style"_s).toString().split(u';', Qt::SkipEmptyParts)) {
                const qsizetype colon = item.indexOf(u':');
                // Items without a name before their colon, and items with no colon, are ignored.
                if (colon > 0)
                    apply(QStringView(item).left(colon).trimmed(), item.mid(colon + 1).trimmed());
            }
            if (attributes.hasAttribute(u"transform"_s))
                next.Transform = transformFromText(attributes.value(u"transform"_s).toString()) * Transform;
            // The opacity is a running product: a group at 0.5 holding an element at 0.5 paints
            // that element at 0.25. Fill and stroke opacities are inherited, not multiplied.
            next.Opacity *= Opacity;
            return next;
        }
    };

    // A missing or unreadable value gives the fallback; "10px" does not read as a number and so
    // gives 0.
    static qreal number(const QXmlStreamAttributes& attributes, const QString& name, qreal fallback = 0)
    {
        bool ok = false;
        const qreal value = attributes.value(name).toDouble(&ok);
        return ok ? value : fallback;
    }

    void readRoot(const QXmlStreamAttributes& attributes)
    {
        const QList<qreal> box = numbersOf(attributes.value(u"viewBox"_s).toString());
        const qreal width = number(attributes, u"width"_s);
        const qreal height = number(attributes, u"height"_s);
        // A view box counts only with four numbers and a positive width and height; otherwise it
        // is 0, 0, width, height.
        if (box.size() == 4 && box[2] > 0 && box[3] > 0)
            mImage.mViewBox = QRectF(box[0], box[1], box[2], box[3]);
        else
            mImage.mViewBox = QRectF(0, 0, width, height);
        // For example, width and height of 24 without a view box give a 24 by 24 box and size,
        // while viewBox "0 0 48 48" without width gives a size of 48 by 48. With neither, the box
        // is empty and Load fails.
        mImage.mSize = width > 0 && height > 0 ? QSizeF(width, height) : mImage.mViewBox.size();
    }

    void addShape(QStringView name, const QXmlStreamAttributes& a, const TStyle& style)
    {
        QPainterPath path;
        bool closedShape = true;
        if (name == u"rect") {
            const QRectF rect(number(a, u"x"_s), number(a, u"y"_s), number(a, u"width"_s), number(a, u"height"_s));
            // Each radius falls back to the other, so rx="4" alone rounds both directions by 4.
            const qreal rx = number(a, u"rx"_s, number(a, u"ry"_s));
            const qreal ry = number(a, u"ry"_s, rx);
            if (rx > 0 || ry > 0)
                path.addRoundedRect(rect, rx, ry);
            else
                path.addRect(rect);
        } else if (name == u"circle") {
            const qreal r = number(a, u"r"_s);
            path.addEllipse(QPointF(number(a, u"cx"_s), number(a, u"cy"_s)), r, r);
        } else if (name == u"ellipse") {
            path.addEllipse(QPointF(number(a, u"cx"_s), number(a, u"cy"_s)), number(a, u"rx"_s), number(a, u"ry"_s));
        } else if (name == u"line") {
            path.moveTo(number(a, u"x1"_s), number(a, u"y1"_s));
            path.lineTo(number(a, u"x2"_s), number(a, u"y2"_s));
            // A line is never filled, even when a fill is inherited.
            closedShape = false;
        } else if (name == u"polygon" || name == u"polyline") {
            const QList<qreal> n = numbersOf(a.value(u"points"_s).toString());
            // Points are taken in pairs, and an odd trailing number is ignored.
            for (qsizetype i = 0; i + 1 < n.size(); i += 2) {
                if (i == 0)
                    path.moveTo(n[i], n[i + 1]);
                else
                    path.lineTo(n[i], n[i + 1]);
            }
            if (name == u"polygon")
                path.closeSubpath();
        } else if (name == u"path") {
            path = SvgPathFromText(a.value(u"d"_s).toString());
        } else {
            return;
        }
        // Elements that produce no path, such as a path without d or a polygon without points, add
        // no shape and so do not count in ShapeCount.
        if (path.isEmpty())
            return;
        path.setFillRule(style.Rule);

        TSvgImage::TShape shape;
        shape.Path = path;
        shape.Transform = style.Transform;
        shape.Opacity = style.Opacity;
        // The fill's own alpha is multiplied by fill-opacity: an opaque red with fill-opacity 0.5
        // is painted at alpha 0.5.
        if (closedShape && style.Fill.isValid()) {
            shape.Fill = style.Fill;
            shape.Fill.setAlphaF(static_cast<float>(shape.Fill.alphaF() * style.FillOpacity));
        }
        // A stroke width of zero or less means no pen, even when a stroke colour is set.
        if (style.Stroke.isValid() && style.StrokeWidth > 0) {
            QColor colour = style.Stroke;
            colour.setAlphaF(static_cast<float>(colour.alphaF() * style.StrokeOpacity));
            shape.Stroke = QPen(colour, style.StrokeWidth, Qt::SolidLine, style.Cap, style.Join);
        } else {
            shape.Stroke = QPen(Qt::NoPen);
        }
        mImage.mShapes.append(shape);
    }

    TSvgImage& mImage;
};

bool TSvgImage::Load(const QByteArray& data)
{
    *this = TSvgImage();
    TSvgReader reader(*this);
    // A document that reads but has no usable box or size still fails, because nothing could be
    // placed.
    mValid = reader.read(data) && !mViewBox.isEmpty();
    if (!mValid)
        *this = TSvgImage();
    return mValid;
}

TSvgImage TSvgImage::FromFile(const QString& path)
{
    TSvgImage image;
    QFile file(path);
    // A file that cannot be opened leaves the default picture, which is invalid.
    if (file.open(QIODevice::ReadOnly))
        image.Load(file.readAll());
    return image;
}

QSize TSvgImage::DefaultSize() const
{
    // Sizes are rounded, so a width of 23.6 gives 24 pixels.
    return QSize(qRound(mSize.width()), qRound(mSize.height()));
}

void TSvgImage::Render(QPainter& painter, const QRectF& target, const QRectF& source) const
{
    const QRectF from = source.isEmpty() ? mViewBox : source;
    if (!mValid || from.isEmpty() || target.isEmpty())
        return;
    painter.save();
    // The clip keeps shapes outside source from spilling past target, and it only narrows any clip
    // the caller already set.
    painter.setClipRect(target, Qt::IntersectClip);
    // For example, a source of 0 0 24 24 and a target of 10 10 48 48 scale by 2, and the point
    // 12,12 lands at 34,34.
    QTransform place;
    place.translate(target.left(), target.top());
    place.scale(target.width() / from.width(), target.height() / from.height());
    place.translate(-from.left(), -from.top());
    const QTransform outer = painter.transform();
    const qreal opacity = painter.opacity();
    for (const TShape& shape : mShapes) {
        // Each shape's own transform acts first, then the placement onto target, then whatever the
        // painter already had.
        painter.setTransform(shape.Transform * place * outer);
        // The caller's opacity is kept as a factor rather than replaced.
        painter.setOpacity(opacity * shape.Opacity);
        painter.setPen(shape.Stroke);
        painter.setBrush(shape.Fill.isValid() ? QBrush(shape.Fill) : QBrush(Qt::NoBrush));
        painter.drawPath(shape.Path);
    }
    // Restoring returns the clip, transform, opacity, pen and brush that the caller had before.
    painter.restore();
}

QImage TSvgImage::ToImage(const QSize& size, const QRectF& source, bool smooth) const
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // An empty size returns the empty image unpainted, since a painter cannot work on it.
    if (size.isEmpty())
        return image;
    QPainter painter(&image);
    // Without antialiasing, edges take exactly one colour, as the header promises for smooth set
    // to false.
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    Render(painter, QRectF(QPointF(0, 0), QSizeF(size)), source);
    painter.end();
    return image;
}
