#pragma once
// WebDAV's XML as the sync client needs it: the request bodies of PROPFIND, REPORT and the
// collection-making methods, and a reader of multistatus answers. Pure functions over bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Dav {

// Namespaces, and property names written "{namespace}name".
inline constexpr char kDav[] = "DAV:";
inline constexpr char kCardDav[] = "urn:ietf:params:xml:ns:carddav";
inline constexpr char kCalDav[] = "urn:ietf:params:xml:ns:caldav";
inline constexpr char kCalendarServer[] = "http://calendarserver.org/ns/";
QString name(const char* space, const char* local);

// One property of a resource as the server gave it.
struct TProperty {
    QString Name;            // "{DAV:}getetag"
    QString Text;            // the text inside, of all levels, untrimmed
    QStringList Hrefs;       // the DAV:href elements inside, in order, as written
    QStringList Children;    // the names of the elements directly inside ("{DAV:}collection")
    QStringList Descendants; // the names of the elements inside at any depth
    QStringList Components;  // the name attributes of CalDAV comp elements inside ("VEVENT")
};

// One response element of a multistatus.
struct TResource {
    QString Href;           // as written (a path, or an absolute address)
    int Status = 0;         // the response's own status (a removed member: 404); 0 when none
    QList<TProperty> Found; // the properties with status 2xx
    QStringList Missing;    // the names of the properties asked for and not given
    const TProperty* property(const QString& name) const;
    bool isCollectionOf(const QString& childName) const; // its resourcetype holds that element
};

struct TMultistatus {
    QList<TResource> Resources;
    QByteArray SyncToken; // the multistatus's own sync-token (a sync-collection answer)
    QString Error;        // empty when the answer was read whole
};

TMultistatus ParseMultistatus(const QByteArray& xml);
// Whether xml is a DAV:error naming the element (a sync-collection answer "valid-sync-token").
bool IsErrorNaming(const QByteArray& xml, const QString& name);

// PROPFIND asking for the named properties.
QByteArray PropfindBody(const QStringList& properties);
// REPORT sync-collection from token (empty: all members), asking for getetag.
QByteArray SyncCollectionBody(const QByteArray& token);
// REPORT addressbook-multiget or calendar-multiget of the hrefs, with getetag and the bodies.
QByteArray MultigetBody(bool addressBook, const QStringList& hrefs);
// Extended MKCOL making an address book, and MKCALENDAR making a calendar, with display name.
QByteArray MakeAddressBookBody(const QString& displayName);
QByteArray MakeCalendarBody(const QString& displayName);

// The path of an href, without scheme and host, percent-encoding kept; "/a/b/" and "/a/b" equal
// when compared through samePath.
QString hrefPath(const QString& href);
bool samePath(const QString& a, const QString& b);

} // namespace Dav
