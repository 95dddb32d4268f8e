// One collection on a real CardDAV/CalDAV server (Radicale, started by the CTest fixture):
// conditional writes and removals, the token, the changes since a token and the bodies.

#include "net/unitDavCollection.h"
#include "radicaleFixture.h"

#include "httpPeers.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// A request that must succeed; the failure's reason in the test's message.
#define VERIFY_OK(call)                                                                                      \
    do {                                                                                                     \
        const TSyncOutcome outcome_ = (call);                                                                \
        QVERIFY2(outcome_.ok(),                                                                              \
                 qPrintable(u"status %1: %2"_s.arg(int(outcome_.Status)).arg(outcome_.Error)));              \
    } while (false)

namespace {

// Every user in the fixture shares one password; only the user name differs between tests.
TDavSettings settingsFor(const char* user)
{
    TDavSettings settings;
    settings.User = QString::fromLatin1(user);
    settings.Password = RadicaleFixture::kPassword;
    settings.Timeout = 20000;
    return settings;
}

// A new collection of kind in user's account on the plain server; its address, empty on failure.
QString makeCollection(const char* user, TDavKind kind, const QString& name)
{
    // The address is the plain server's base, then the user, then the name, each followed by a
    // slash.
    TDavClient client(settingsFor(user));
    const QString url =
        QString::fromLatin1(RadicaleFixture::plainUrl()) + QString::fromLatin1(user) + u'/' + name + u'/';
    // An address book is made with MKCOL and an address-book body; a calendar is made with
    // MKCALENDAR.
    const bool book = kind == TDavKind::AddressBook;
    const TDavAnswer answer = client.send(book ? "MKCOL" : "MKCALENDAR", url,
                                          book ? Dav::MakeAddressBookBody(name) : Dav::MakeCalendarBody(name),
                                          "application/xml; charset=utf-8");
    // Only 201 Created counts as success. Any other code, or a failed request, gives the empty
    // string that callers check.
    return answer.Outcome.ok() && answer.Code == 201 ? url : QString();
}

// A vCard 4.0 or an iCalendar yearly event with CR LF line ends throughout. The uid and the name
// are put into the text as they are, with no escaping; the name fills FN and N, or SUMMARY.
QByteArray itemBody(TDavKind kind, const QByteArray& uid, const QByteArray& name)
{
    if (kind == TDavKind::AddressBook)
        return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
               ";;;;\r\nBDAY:--0415\r\nEND:VCARD\r\n";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pelora test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270415\r\nSUMMARY:" + name +
           "\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

QString fileName(TDavKind kind, const char* uid)
{
    return QString::fromLatin1(uid) + (kind == TDavKind::AddressBook ? u".vcf"_s : u".ics"_s);
}

// A body's lines, in order of their text: the server may write the properties in its own order.
QList<QByteArray> sortedLines(const QByteArray& body)
{
    // Splitting on LF keeps each CR at the end of its line, so the comparison still sees the line
    // ends. The empty piece after the last LF sorts first.
    QList<QByteArray> lines = body.split('\n');
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every line of a vCard or iCalendar body ends with CR LF.
bool crlfOnly(const QByteArray& body)
{
    // Equal counts mean there is no bare LF. For example, "A\r\nB\n" has two LFs but only one CR
    // LF, so it fails.
    return body.endsWith("\r\n") && body.count('\n') == body.count("\r\n");
}

// Sorted, so comparisons do not depend on the order in which the server lists items.
QStringList hrefsOf(const QList<TSyncItem>& items)
{
    QStringList hrefs;
    for (const TSyncItem& item : items)
        hrefs.append(item.Href);
    hrefs.sort();
    return hrefs;
}

} // namespace

class TestDavCollection : public QObject {
    Q_OBJECT

private slots:
    // An empty plain URL means the fixture did not set the server up; the test stops here instead
    // of failing request by request.
    void initTestCase()
    {
        QVERIFY2(!RadicaleFixture::plainUrl().isEmpty(),
                 "the Radicale fixture did not run (ctest starts it)");
    }

    // Each kind uses its own account, so the two rows' collections of the same name do not
    // collide.
    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("user");
        QTest::newRow("address book") << int(TDavKind::AddressBook) << "bob"_ba;
        QTest::newRow("calendar") << int(TDavKind::Calendar) << "cid"_ba;
    }

    // Both tests share kinds_data's rows.
    void conditionalWrites_data() { kinds_data(); }
    void conditionalWrites()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, user);
        const auto davKind = TDavKind(kind);
        const QString url = makeCollection(user.constData(), davKind, u"writes"_s);
        QVERIFY(!url.isEmpty());
        TDavCollection collection(settingsFor(user.constData()), url, davKind);
        const QString href = collection.hrefFor(fileName(davKind, "one"));
        // hrefFor gives a path from the server's root, under the user's collection.
        QVERIFY(href.startsWith(u'/' + QString::fromLatin1(user) + u"/writes/"_s));

        QByteArray first;
        // An empty tag means "create only"; first receives the tag of the new item.
        VERIFY_OK(collection.put(href, itemBody(davKind, "one", "Ann"), {}, first));
        QVERIFY(!first.isEmpty());
        // A new item where one is already: the other side's item must not be overwritten.
        QByteArray ignored;
        // A create-only write onto an existing item must give Conflict, not overwrite the item.
        QCOMPARE(collection.put(href, itemBody(davKind, "one", "Other"), {}, ignored).Status,
                 TSyncStatus::Conflict);

        QByteArray second;
        // With the current tag the write succeeds and returns a new tag.
        VERIFY_OK(collection.put(href, itemBody(davKind, "one", "Ann Changed"), first, second));
        QVERIFY(!second.isEmpty() && second != first);
        // The tag the sync saw is stale now: a write or removal with it changes nothing.
        QCOMPARE(collection.put(href, itemBody(davKind, "one", "Stale"), first, ignored).Status,
                 TSyncStatus::Conflict);
        QCOMPARE(collection.remove(href, first).Status, TSyncStatus::Conflict);
        QList<TSyncItem> items;
        // A fetch after the two failed calls still shows the second write's tag and body.
        VERIFY_OK(collection.fetch({href}, items));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().ETag, second);
        // The body as written, line ends included.
        QVERIFY(crlfOnly(items.first().Body));
        QCOMPARE(sortedLines(items.first().Body), sortedLines(itemBody(davKind, "one", "Ann Changed")));

        VERIFY_OK(collection.remove(href, second));
        // A second removal gives NotFound, not Conflict.
        QCOMPARE(collection.remove(href, second).Status, TSyncStatus::NotFound);
        // Fetching an item that is gone succeeds and returns nothing.
        VERIFY_OK(collection.fetch({href}, items));
        QVERIFY(items.isEmpty());
    }

    void tokenAndChanges_data() { kinds_data(); }
    void tokenAndChanges()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, user);
        const auto davKind = TDavKind(kind);
        const QString url = makeCollection(user.constData(), davKind, u"changes"_s);
        QVERIFY(!url.isEmpty());
        TDavCollection collection(settingsFor(user.constData()), url, davKind);
        // Maps each href to its latest tag; put writes the new tag through the tags[href]
        // reference.
        QHash<QString, QByteArray> tags;
        for (const char* uid : {"a", "b", "c"}) {
            const QString href = collection.hrefFor(fileName(davKind, uid));
            VERIFY_OK(collection.put(href, itemBody(davKind, uid, uid), {}, tags[href]));
        }
        const QString a = collection.hrefFor(fileName(davKind, "a"));
        const QString b = collection.hrefFor(fileName(davKind, "b"));
        const QString c = collection.hrefFor(fileName(davKind, "c"));
        const QString d = collection.hrefFor(fileName(davKind, "d"));

        TSyncListing all;
        // An empty token asks for a full listing: tags only, with no bodies.
        VERIFY_OK(collection.changesSince({}, all));
        QVERIFY(all.Full);
        QVERIFY(all.Removed.isEmpty());
        QCOMPARE(hrefsOf(all.Changed), QStringList({a, b, c}));
        for (const TSyncItem& item : std::as_const(all.Changed)) {
            QCOMPARE(item.ETag, tags.value(item.Href));
            QVERIFY(item.Body.isEmpty());
        }
        QVERIFY(!all.Token.isEmpty());

        // Nothing changed: the same token, in one request.
        QByteArray token;
        // Two token requests with nothing changed in between must give the token from the listing.
        VERIFY_OK(collection.currentToken(token));
        QCOMPARE(token, all.Token);
        QByteArray again;
        VERIFY_OK(collection.currentToken(again));
        QCOMPARE(again, token);

        // tags.value(b) is a copy taken before the call, so put can replace tags[b] with the new
        // tag.
        VERIFY_OK(collection.put(b, itemBody(davKind, "b", "b changed"), tags.value(b), tags[b]));
        VERIFY_OK(collection.remove(c, tags.value(c)));
        VERIFY_OK(collection.put(d, itemBody(davKind, "d", "d"), {}, tags[d]));
        VERIFY_OK(collection.currentToken(again));
        QVERIFY(again != token);

        TSyncListing changes;
        // Since the old token: b changed, d added and c removed. The listing's token equals the
        // current one.
        VERIFY_OK(collection.changesSince(token, changes));
        QVERIFY(!changes.Full);
        QCOMPARE(hrefsOf(changes.Changed), QStringList({b, d}));
        for (const TSyncItem& item : std::as_const(changes.Changed))
            QCOMPARE(item.ETag, tags.value(item.Href));
        QCOMPARE(changes.Removed, QStringList({c}));
        QCOMPARE(changes.Token, again);

        // Nothing since the last listing.
        TSyncListing none;
        VERIFY_OK(collection.changesSince(changes.Token, none));
        QVERIFY(none.Changed.isEmpty() && none.Removed.isEmpty());

        // A token the server does not know lists everything.
        TSyncListing unknown;
        VERIFY_OK(collection.changesSince(
            "http://radicale.org/ns/sync/0000000000000000000000000000000000000000000000000000000000000000"_ba,
            unknown));
        QVERIFY(unknown.Full);
        QCOMPARE(hrefsOf(unknown.Changed), QStringList({a, b, d}));

        QList<TSyncItem> items;
        // c was removed, so it is missing from the result, and that is not an error; the rest come
        // back with their bodies.
        VERIFY_OK(collection.fetch({d, c, a}, items));
        QCOMPARE(hrefsOf(items), QStringList({a, d}));
        for (const TSyncItem& item : std::as_const(items)) {
            QCOMPARE(item.ETag, tags.value(item.Href));
            QVERIFY(crlfOnly(item.Body));
            QCOMPARE(sortedLines(item.Body),
                     sortedLines(item.Href == a ? itemBody(davKind, "a", "a") : itemBody(davKind, "d", "d")));
        }
    }

    void failures()
    {
        // failures uses an account of its own.
        const QString url = makeCollection("dee", TDavKind::AddressBook, u"failures"_s);
        QVERIFY(!url.isEmpty());
        // A wrong password: refused, saying so.
        TDavSettings wrong = settingsFor("dee");
        wrong.Password = "wrong";
        TDavCollection refused(wrong, url, TDavKind::AddressBook);
        QByteArray token;
        // A wrong password gives Refused, and the message names the user and the password.
        const TSyncOutcome outcome = refused.currentToken(token);
        QCOMPARE(outcome.Status, TSyncStatus::Refused);
        QVERIFY2(outcome.Error.contains(u"dee"_s) && outcome.Error.contains(u"password"_s),
                 qPrintable(outcome.Error));

        // No server on the port: unreachable, for every kind of request.
        const QString nobody =
            u"http://127.0.0.1:"_s + QString::fromLatin1(HttpPeers::freePort()) + u"/dee/failures/"_s;
        // freePort gives a port with no server behind it, so every request fails to connect.
        TDavCollection away(settingsFor("dee"), nobody, TDavKind::AddressBook);
        QCOMPARE(away.currentToken(token).Status, TSyncStatus::Unreachable);
        TSyncListing listing;
        QCOMPARE(away.changesSince({}, listing).Status, TSyncStatus::Unreachable);
        QList<TSyncItem> items;
        QCOMPARE(away.fetch({u"/dee/failures/x.vcf"_s}, items).Status, TSyncStatus::Unreachable);
        QByteArray etag;
        // A failed write must also explain itself with an error text.
        const TSyncOutcome put = away.put(u"/dee/failures/x.vcf"_s, "BEGIN:VCARD\r\nEND:VCARD\r\n", {}, etag);
        QCOMPARE(put.Status, TSyncStatus::Unreachable);
        QVERIFY(!put.Error.isEmpty());
        QCOMPARE(away.remove(u"/dee/failures/x.vcf"_s, "\"x\"").Status, TSyncStatus::Unreachable);

        // The password never goes in the clear to another machine unless allowed.
        TDavCollection remote(settingsFor("dee"), u"http://pelora-sync.invalid/dee/"_s,
                              TDavKind::AddressBook);
        const TSyncOutcome plain = remote.currentToken(token);
        QCOMPARE(plain.Status, TSyncStatus::Refused);
        QVERIFY2(plain.Error.contains(u"pelora-sync.invalid"_s), qPrintable(plain.Error));
    }

    // The TLS server's certificate is not trusted by the system. Only its fingerprint, set in the
    // settings, lets requests through.
    void certificate()
    {
        const QByteArray fingerprint = RadicaleFixture::tlsFingerprint();
        QVERIFY(!fingerprint.isEmpty());
        const QString url = QString::fromLatin1(RadicaleFixture::tlsUrl()) + u"ann/contacts/"_s;
        TDavCollection untrusted(settingsFor("ann"), url, TDavKind::AddressBook);
        QByteArray token;
        const TSyncOutcome refused = untrusted.currentToken(token);
        QCOMPARE(refused.Status, TSyncStatus::Refused);
        // The refusal shows the certificate's fingerprint, so the user can compare it before
        // trusting it.
        QVERIFY2(refused.Error.contains(QString::fromLatin1(fingerprint)), qPrintable(refused.Error));

        TDavSettings trusting = settingsFor("ann");
        trusting.TrustedFingerprint = fingerprint;
        TDavCollection trusted(trusting, url, TDavKind::AddressBook);
        VERIFY_OK(trusted.currentToken(token));
        QVERIFY(!token.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDavCollection)
#include "testDavCollection.moc"
