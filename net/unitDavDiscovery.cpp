/*
 * Finds a user's CardDAV and CalDAV collections and makes new ones. DiscoverDavServer asks a list
 * of candidate addresses for the principal and home sets through askPrincipal, then asks the
 * principal itself for any home still missing, then lists each home's collections with
 * listCollections. Which failures stop discovery is decided by endsDiscovery, which reads the
 * client's status from the last request, so it must be checked right after each one.
 * MakeDavCollection tries a few collection names, and ChooseDavCollection picks one collection
 * from those found.
 */
#include "net/unitDavDiscovery.h"

#include "app/unitMessages.h"

#include <QUrl>

using namespace Qt::StringLiterals;
using namespace Dav;

namespace {

QString principalName()
{
    return name(kDav, "current-user-principal");
}

QString homeName(TDavKind kind)
{
    return kind == TDavKind::AddressBook ? name(kCardDav, "addressbook-home-set")
                                         : name(kCalDav, "calendar-home-set");
}

// Relative hrefs are resolved against the address that actually answered, after redirects, not the
// one asked.
QString firstHref(const TResource& resource, const QString& property, const QString& base)
{
    const TProperty* found = resource.property(property);
    if (!found || found->Hrefs.isEmpty()) return {};
    return TDavClient::resolve(base, found->Hrefs.first());
}

QString withSlash(const QString& url)
{
    return url.endsWith(u'/') ? url : url + u'/';
}

// The failures that end discovery: no answer, a refused certificate, a wrong password. Other
// answers (404, 405, a server that is no DAV server there) only end one way of asking.
bool endsDiscovery(const TDavClient& client, const TSyncOutcome& outcome)
{
    // A last status of 0 means no answer arrived, and 401 means the password was refused; any
    // other failure lets discovery try its next way.
    return !outcome.ok() && (client.lastCode() == 0 || client.lastCode() == 401);
}

// The principal as the server names it at url, with the home sets it gives there already.
TSyncOutcome askPrincipal(TDavClient& client, const QString& url, TDavServer& server, bool& found)
{
    // found turns true when any resource names a principal or either home set.
    found = false;
    TMultistatus answer;
    QString answered;
    const TSyncOutcome outcome = client.propfind(
        url, 0, {principalName(), homeName(TDavKind::AddressBook), homeName(TDavKind::Calendar)}, answer,
        &answered);
    if (!outcome.ok()) return outcome;
    for (const TResource& resource : std::as_const(answer.Resources)) {
        const QString principal = firstHref(resource, principalName(), answered);
        // The first value seen wins. server is kept across candidates, so later answers only fill
        // what is still empty.
        if (!principal.isEmpty() && server.PrincipalUrl.isEmpty()) server.PrincipalUrl = principal;
        const QString books = firstHref(resource, homeName(TDavKind::AddressBook), answered);
        if (!books.isEmpty() && server.AddressBookHome.isEmpty()) server.AddressBookHome = withSlash(books);
        const QString calendars = firstHref(resource, homeName(TDavKind::Calendar), answered);
        if (!calendars.isEmpty() && server.CalendarHome.isEmpty()) server.CalendarHome = withSlash(calendars);
        found = found || !principal.isEmpty() || !books.isEmpty() || !calendars.isEmpty();
    }
    return {};
}

// Example: ".../dav/books/work/" gives "work".
QString lastSegment(const QString& url)
{
    QString path = QUrl(url).path();
    while (path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

TSyncOutcome listCollections(TDavClient& client, const QString& home, TDavKind kind,
                             QList<TDavCollectionInfo>& found)
{
    TMultistatus answer;
    QString answered;
    const TSyncOutcome outcome = client.propfind(home, 1,
                                                 {name(kDav, "resourcetype"), name(kDav, "displayname"),
                                                  name(kCalDav, "supported-calendar-component-set")},
                                                 answer, &answered);
    if (!outcome.ok()) return outcome;
    const QString type =
        kind == TDavKind::AddressBook ? name(kCardDav, "addressbook") : name(kCalDav, "calendar");
    for (const TResource& resource : std::as_const(answer.Resources)) {
        if (!resource.isCollectionOf(type)) continue;
        if (kind == TDavKind::Calendar) {
            const TProperty* components =
                resource.property(name(kCalDav, "supported-calendar-component-set"));
            // A calendar with no component set, or an empty one, is kept; only one that lists
            // components without VEVENT is skipped.
            if (components && !components->Components.isEmpty() &&
                !components->Components.contains(u"VEVENT"_s))
                continue;
        }
        TDavCollectionInfo info;
        info.Url = withSlash(TDavClient::resolve(answered, resource.Href));
        info.Kind = kind;
        if (const TProperty* display = resource.property(name(kDav, "displayname")))
            info.DisplayName = display->Text.trimmed();
        if (info.DisplayName.isEmpty()) info.DisplayName = lastSegment(info.Url);
        found.append(info);
    }
    return {};
}

} // namespace

// Text that already contains "://" is kept as typed, plain http included; anything else gets https
// in front.
QString DavServerAddress(const QString& typed)
{
    const QString address = typed.trimmed();
    if (address.contains(u"://"_s)) return address;
    return u"https://"_s + address;
}

TSyncOutcome DiscoverDavServer(TDavClient& client, const QString& address, TDavServer& server)
{
    server = {};
    const QString start = DavServerAddress(address);
    const QUrl url(start);
    if (!url.isValid() || url.host().isEmpty())
        return {TSyncStatus::Refused, FormatMessage(LoadMessage("msgSyncBadAddress"), {address})};
    // Scheme, host and port only; the well-known paths and "/" are tried against this.
    const QString origin =
        url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    // The address as given first when it names a path; then the services' well-known addresses.
    QStringList candidates;
    // A path longer than "/" means the user named a specific place, so it is asked first.
    if (url.path().size() > 1) candidates.append(start);
    candidates << origin + u"/.well-known/carddav"_s << origin + u"/.well-known/caldav"_s << origin + u'/';
    for (const QString& candidate : std::as_const(candidates)) {
        bool found = false;
        const TSyncOutcome outcome = askPrincipal(client, candidate, server, found);
        if (endsDiscovery(client, outcome)) return outcome;
        // Only a principal stops the search; home sets alone let the next candidate be tried.
        if (found && !server.PrincipalUrl.isEmpty()) break;
    }
    if (!server.PrincipalUrl.isEmpty() &&
        (server.AddressBookHome.isEmpty() || server.CalendarHome.isEmpty())) {
        bool found = false;
        const TSyncOutcome outcome = askPrincipal(client, server.PrincipalUrl, server, found);
        if (endsDiscovery(client, outcome)) return outcome;
    }
    if (server.AddressBookHome.isEmpty() && server.CalendarHome.isEmpty())
        return {TSyncStatus::Refused, FormatMessage(LoadMessage("msgSyncNoService"), {start})};
    if (!server.AddressBookHome.isEmpty()) {
        if (const TSyncOutcome outcome =
                listCollections(client, server.AddressBookHome, TDavKind::AddressBook, server.AddressBooks);
            !outcome.ok())
            return outcome;
    }
    if (!server.CalendarHome.isEmpty()) {
        if (const TSyncOutcome outcome =
                listCollections(client, server.CalendarHome, TDavKind::Calendar, server.Calendars);
            !outcome.ok())
            return outcome;
    }
    return {};
}

// Tries segment, then segment-2 up to segment-5 under home. Only 405 or 409, which mean something
// may already be there, lead to the next name.
TSyncOutcome MakeDavCollection(TDavClient& client, const QString& home, TDavKind kind,
                               const QString& displayName, TDavCollectionInfo& made)
{
    const bool book = kind == TDavKind::AddressBook;
    const QString segment = book ? u"pelora-contacts"_s : u"pelora-reminders"_s;
    TSyncOutcome outcome;
    // A collection of that name may be there already (a calendar where an address book is asked).
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const QString url =
            withSlash(home) + segment + (attempt > 1 ? u'-' + QString::number(attempt) : QString()) + u'/';
        const TDavAnswer answer =
            client.send(book ? "MKCOL" : "MKCALENDAR", url,
                        book ? MakeAddressBookBody(displayName) : MakeCalendarBody(displayName),
                        "application/xml; charset=utf-8");
        outcome = client.outcomeOf(answer);
        if (outcome.ok()) {
            made = {url, displayName, kind};
            return outcome;
        }
        if (answer.Code != 405 && answer.Code != 409) return outcome;
    }
    return outcome;
}

TDavChoice ChooseDavCollection(const QList<TDavCollectionInfo>& found, const QString& wanted, int& index)
{
    // index stays -1 unless the result is Chosen; among names that match in any case, the first
    // wins.
    index = -1;
    if (found.isEmpty()) return TDavChoice::NoneThere;
    if (wanted.isEmpty()) {
        if (found.size() > 1) return TDavChoice::NotNamed;
        index = 0;
        return TDavChoice::Chosen;
    }
    for (int i = 0; i < found.size(); ++i) {
        if (found.at(i).DisplayName.compare(wanted, Qt::CaseInsensitive) == 0) {
            index = i;
            return TDavChoice::Chosen;
        }
    }
    return TDavChoice::NoSuchName;
}
