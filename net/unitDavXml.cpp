/*
 * Reads WebDAV multistatus and error answers and writes the XML bodies of the requests. Element
 * names are handled as "{namespace}local" strings: name and nameOf build them, and writeProperty
 * splits them back. ParseMultistatus walks each response through readResponse, readPropstat and
 * readProperty, putting properties with a 2xx status in Found and the names of the rest in
 * Missing. hrefPath and samePath compare the hrefs servers give in differing spellings.
 */
#include "net/unitDavXml.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

using namespace Qt::StringLiterals;

namespace Dav {

namespace {

QString nameOf(const QXmlStreamReader& reader)
{
    return u'{' + reader.namespaceUri().toString() + u'}' + reader.name().toString();
}

bool is(const QXmlStreamReader& reader, const char* space, const char* local)
{
    return reader.namespaceUri() == QLatin1StringView(space) && reader.name() == QLatin1StringView(local);
}

// The element the reader stands on, read to its end.
TProperty readProperty(QXmlStreamReader& reader)
{
    TProperty property;
    property.Name = nameOf(reader);
    int depth = 0;
    bool inHref = false;
    QString href;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) property.Children.append(nameOf(reader));
            property.Descendants.append(nameOf(reader));
            if (is(reader, kDav, "href")) {
                inHref = true;
                href.clear();
            } else if (is(reader, kCalDav, "comp")) {
                property.Components.append(reader.attributes().value(u"name"_s).toString());
            }
        } else if (token == QXmlStreamReader::Characters) {
            property.Text += reader.text();
            if (inHref) href += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0) break;
            if (inHref && is(reader, kDav, "href")) {
                property.Hrefs.append(href.trimmed());
                inHref = false;
            }
            --depth;
        }
    }
    return property;
}

// The second word of the status line; a line with fewer words gives 0.
int statusCode(const QString& line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

void readPropstat(QXmlStreamReader& reader, TResource& resource)
{
    QList<TProperty> properties;
    int status = 0;
    while (reader.readNextStartElement()) {
        if (is(reader, kDav, "prop")) {
            while (reader.readNextStartElement())
                properties.append(readProperty(reader));
        } else if (is(reader, kDav, "status")) {
            status = statusCode(reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
    // A propstat with no status line counts as status 0 and puts its properties in Missing.
    if (status >= 200 && status < 300) {
        resource.Found.append(properties);
    } else {
        for (const TProperty& property : properties)
            resource.Missing.append(property.Name);
    }
}

TResource readResponse(QXmlStreamReader& reader)
{
    // Status stays 0 when the response carries no status of its own, only propstats.
    TResource resource;
    while (reader.readNextStartElement()) {
        if (is(reader, kDav, "href"))
            resource.Href = reader.readElementText().trimmed();
        else if (is(reader, kDav, "status"))
            resource.Status = statusCode(reader.readElementText());
        else if (is(reader, kDav, "propstat"))
            readPropstat(reader, resource);
        else
            reader.skipCurrentElement();
    }
    return resource;
}

QByteArray document(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    // Namespaces declared before the first start element go on the root, so every body uses the D,
    // A, C and S prefixes.
    writer.writeStartDocument();
    writer.writeNamespace(QString::fromLatin1(kDav), u"D"_s);
    writer.writeNamespace(QString::fromLatin1(kCardDav), u"A"_s);
    writer.writeNamespace(QString::fromLatin1(kCalDav), u"C"_s);
    writer.writeNamespace(QString::fromLatin1(kCalendarServer), u"S"_s);
    body(writer);
    writer.writeEndDocument();
    return bytes;
}

// Assumes the "{namespace}local" form: "{ns}getetag" is written as an empty getetag element in ns.
void writeProperty(QXmlStreamWriter& writer, const QString& property)
{
    // "{namespace}name"
    const qsizetype close = property.indexOf(u'}');
    writer.writeEmptyElement(property.mid(1, close - 1), property.mid(close + 1));
}

void writeDisplayName(QXmlStreamWriter& writer, const QString& displayName)
{
    writer.writeStartElement(QString::fromLatin1(kDav), u"displayname"_s);
    writer.writeCharacters(displayName);
    writer.writeEndElement();
}

} // namespace

QString name(const char* space, const char* local)
{
    return u'{' + QString::fromLatin1(space) + u'}' + QString::fromLatin1(local);
}

// Returns the first match from Found only; names in Missing are never returned.
const TProperty* TResource::property(const QString& name) const
{
    for (const TProperty& property : Found) {
        if (property.Name == name) return &property;
    }
    return nullptr;
}

// Only direct children of resourcetype count.
bool TResource::isCollectionOf(const QString& childName) const
{
    const TProperty* type = property(name(kDav, "resourcetype"));
    return type && type->Children.contains(childName);
}

TMultistatus ParseMultistatus(const QByteArray& xml)
{
    TMultistatus result;
    QXmlStreamReader reader(xml);
    // A root other than DAV multistatus, or unreadable XML, sets Error and gives no resources.
    if (!reader.readNextStartElement() || !is(reader, kDav, "multistatus")) {
        result.Error = reader.hasError() ? reader.errorString() : u"the answer is no multistatus"_s;
        return result;
    }
    while (reader.readNextStartElement()) {
        if (is(reader, kDav, "response"))
            result.Resources.append(readResponse(reader));
        else if (is(reader, kDav, "sync-token"))
            result.SyncToken = reader.readElementText().trimmed().toUtf8();
        else
            reader.skipCurrentElement();
    }
    // Responses read before an XML error stay in Resources along with the error.
    if (reader.hasError()) result.Error = reader.errorString();
    return result;
}

// Only the direct children of a DAV error root are compared.
bool IsErrorNaming(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || !is(reader, kDav, "error")) return false;
    while (reader.readNextStartElement()) {
        if (nameOf(reader) == name) return true;
        reader.skipCurrentElement();
    }
    return false;
}

QByteArray PropfindBody(const QStringList& properties)
{
    return document([&](QXmlStreamWriter& writer) {
        writer.writeStartElement(QString::fromLatin1(kDav), u"propfind"_s);
        writer.writeStartElement(QString::fromLatin1(kDav), u"prop"_s);
        for (const QString& property : properties)
            writeProperty(writer, property);
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

QByteArray SyncCollectionBody(const QByteArray& token)
{
    return document([&](QXmlStreamWriter& writer) {
        const QString dav = QString::fromLatin1(kDav);
        writer.writeStartElement(dav, u"sync-collection"_s);
        // An empty token writes an empty sync-token element, which asks for an initial full sync.
        writer.writeTextElement(dav, u"sync-token"_s, QString::fromUtf8(token));
        writer.writeTextElement(dav, u"sync-level"_s, u"1"_s);
        writer.writeStartElement(dav, u"prop"_s);
        writer.writeEmptyElement(dav, u"getetag"_s);
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

QByteArray MultigetBody(bool addressBook, const QStringList& hrefs)
{
    return document([&](QXmlStreamWriter& writer) {
        const QString dav = QString::fromLatin1(kDav);
        const QString space = QString::fromLatin1(addressBook ? kCardDav : kCalDav);
        writer.writeStartElement(space, addressBook ? u"addressbook-multiget"_s : u"calendar-multiget"_s);
        writer.writeStartElement(dav, u"prop"_s);
        writer.writeEmptyElement(dav, u"getetag"_s);
        writer.writeEmptyElement(space, addressBook ? u"address-data"_s : u"calendar-data"_s);
        writer.writeEndElement();
        for (const QString& href : hrefs)
            writer.writeTextElement(dav, u"href"_s, href);
        writer.writeEndElement();
    });
}

QByteArray MakeAddressBookBody(const QString& displayName)
{
    return document([&](QXmlStreamWriter& writer) {
        const QString dav = QString::fromLatin1(kDav);
        writer.writeStartElement(dav, u"mkcol"_s);
        writer.writeStartElement(dav, u"set"_s);
        writer.writeStartElement(dav, u"prop"_s);
        writer.writeStartElement(dav, u"resourcetype"_s);
        writer.writeEmptyElement(dav, u"collection"_s);
        writer.writeEmptyElement(QString::fromLatin1(kCardDav), u"addressbook"_s);
        writer.writeEndElement();
        writeDisplayName(writer, displayName);
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

QByteArray MakeCalendarBody(const QString& displayName)
{
    return document([&](QXmlStreamWriter& writer) {
        const QString dav = QString::fromLatin1(kDav);
        const QString cal = QString::fromLatin1(kCalDav);
        writer.writeStartElement(cal, u"mkcalendar"_s);
        writer.writeStartElement(dav, u"set"_s);
        writer.writeStartElement(dav, u"prop"_s);
        writeDisplayName(writer, displayName);
        // Only VEVENT is declared, the same component listCollections requires of calendars.
        writer.writeStartElement(cal, u"supported-calendar-component-set"_s);
        writer.writeEmptyElement(cal, u"comp"_s);
        writer.writeAttribute(u"name"_s, u"VEVENT"_s);
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

QString hrefPath(const QString& href)
{
    // An absolute path is kept as is; a full URL is reduced to its encoded path; anything else
    // comes back unchanged.
    if (href.startsWith(u'/')) return href;
    const QUrl url(href);
    if (url.isValid() && !url.scheme().isEmpty()) return url.path(QUrl::FullyEncoded);
    return href;
}

bool samePath(const QString& a, const QString& b)
{
    // Percent-decoding and dropping trailing slashes make "/a%20b/" and "/a b" the same path.
    auto canonical = [](const QString& href) {
        QString path = QUrl::fromPercentEncoding(hrefPath(href).toUtf8());
        while (path.endsWith(u'/'))
            path.chop(1);
        return path;
    };
    return canonical(a) == canonical(b);
}

} // namespace Dav
