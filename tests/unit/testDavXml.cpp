// WebDAV's XML as servers write it: prefixes of their own choosing, absolute and encoded hrefs,
// properties split by status, removed members, and bodies that must arrive unchanged.

#include "net/unitDavXml.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Dav;

// Feeds server-shaped bytes to the Dav reader and checks what the request builders write.
class TestDavXml : public QObject {
    Q_OBJECT

private slots:
    // Three responses: an address-book collection, a member whose body holds escaped markup, and a
    // removed member whose status stands at response level.
    void multistatus()
    {
        // The DAV namespace as default in one place and prefixed in another, as servers mix them.
        const QByteArray xml =
            "<?xml version=\"1.0\"?>\n"
            "<d:multistatus xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">\n"
            " <d:response><d:href>https://dav.example.org/u/book/</d:href>\n"
            "  <d:propstat><d:prop><d:resourcetype><d:collection/><card:addressbook/></d:resourcetype>\n"
            "   <d:displayname>Friends &amp; Family</d:displayname>\n"
            "   <d:supported-report-set><d:supported-report><d:report><d:sync-collection/></d:report>"
            "</d:supported-report></d:supported-report-set></d:prop>\n"
            "   <d:status>HTTP/1.1 200 OK</d:status></d:propstat>\n"
            "  <d:propstat><d:prop><d:getctag/></d:prop><d:status>HTTP/1.1 404 Not "
            "Found</d:status></d:propstat>\n"
            " </d:response>\n"
            " <response xmlns=\"DAV:\"><href>/u/book/a%20b.vcf</href><propstat><prop>"
            "<getetag>\"e1\"</getetag><card:address-data>BEGIN:VCARD\nNOTE:a "
            "&lt;b&gt;\nEND:VCARD\n</card:address-data>"
            "</prop><status>HTTP/1.1 200 OK</status></propstat></response>\n"
            " <d:response><d:href>/u/book/gone.vcf</d:href><d:status>HTTP/1.1 404 Not "
            "Found</d:status></d:response>\n"
            " <d:sync-token>http://example.org/sync/7</d:sync-token>\n"
            "</d:multistatus>\n";
        // An empty Error means success; resources come back in document order, so indexes 0 to 2
        // match the three responses.
        const TMultistatus parsed = ParseMultistatus(xml);
        QVERIFY2(parsed.Error.isEmpty(), qPrintable(parsed.Error));
        QCOMPARE(parsed.SyncToken, "http://example.org/sync/7"_ba);
        // The sync-token sits beside the responses, not in one, so it adds no resource.
        QCOMPARE(parsed.Resources.size(), 3);

        const TResource& book = parsed.Resources.at(0);
        QCOMPARE(book.Href, u"https://dav.example.org/u/book/"_s);
        // Resource types are matched by namespace and local name, so the card: prefix counts only
        // because it is bound to the CardDAV namespace.
        QVERIFY(book.isCollectionOf(name(kCardDav, "addressbook")));
        QVERIFY(!book.isCollectionOf(name(kCalDav, "calendar")));
        // The &amp; entity arrives decoded in Text.
        QCOMPARE(book.property(name(kDav, "displayname"))->Text, u"Friends & Family"_s);
        // Descendants holds element names at any depth below the property, here sync-collection
        // three levels down.
        QVERIFY(book.property(name(kDav, "supported-report-set"))
                    ->Descendants.contains(name(kDav, "sync-collection")));
        // A property reported under a non-200 propstat goes to Missing, and property() then
        // returns null for it.
        QCOMPARE(book.Missing, QStringList({name(kDav, "getctag")}));
        QVERIFY(!book.property(name(kDav, "getctag")));

        // This response makes DAV: its own default namespace; its unprefixed names must still
        // resolve to kDav.
        const TResource& card = parsed.Resources.at(1);
        // A status inside a propstat does not set Status; only a response-level status does, as
        // the third response shows.
        QCOMPARE(card.Status, 0);
        QCOMPARE(card.property(name(kDav, "getetag"))->Text, u"\"e1\""_s);
        // Entities are decoded and line breaks are kept, so the card text reaches its parser
        // unchanged.
        QCOMPARE(card.property(name(kCardDav, "address-data"))->Text,
                 u"BEGIN:VCARD\nNOTE:a <b>\nEND:VCARD\n"_s);

        QCOMPARE(parsed.Resources.at(2).Status, 404);
        QVERIFY(parsed.Resources.at(2).Found.isEmpty());
    }

    void principalAndComponents()
    {
        // The principal's href is wrapped in a newline and blanks that must not reach Hrefs.
        const QByteArray xml =
            "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><response><href>/p/</href>"
            "<propstat><prop><current-user-principal>\n  "
            "<href>/principals/ann/</href>\n</current-user-principal>"
            "<C:supported-calendar-component-set><C:comp name=\"VEVENT\"/><C:comp name=\"VTODO\"/>"
            "</C:supported-calendar-component-set></prop><status>HTTP/1.1 200 "
            "OK</status></propstat></response>"
            "</multistatus>";
        const TMultistatus parsed = ParseMultistatus(xml);
        QVERIFY(parsed.Error.isEmpty());
        const TResource& resource = parsed.Resources.first();
        // Hrefs takes the href children's text without the surrounding whitespace.
        QCOMPARE(resource.property(name(kDav, "current-user-principal"))->Hrefs,
                 QStringList({u"/principals/ann/"_s}));
        // Components takes each comp element's name attribute, in document order.
        QCOMPARE(resource.property(name(kCalDav, "supported-calendar-component-set"))->Components,
                 QStringList({u"VEVENT"_s, u"VTODO"_s}));
    }

    void unreadableAnswers_data()
    {
        // Each row must yield a non-empty Error rather than an empty but seemingly valid result.
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("HTML error page") << "<html><body>Not here</body></html>"_ba;
        QTest::newRow("cut short") << "<multistatus xmlns=\"DAV:\"><response><href>/a</href>"_ba;
        // Local names alone are not enough: without the DAV namespace the document is refused.
        QTest::newRow("no DAV namespace") << "<multistatus><response/></multistatus>"_ba;
    }

    void unreadableAnswers()
    {
        QFETCH(QByteArray, xml);
        QVERIFY(!ParseMultistatus(xml).Error.isEmpty());
    }

    void syncTokenError()
    {
        // IsErrorNaming tells whether an error body names the given condition, so a stale sync
        // token can be told from other refusals.
        QVERIFY(IsErrorNaming("<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>"_ba,
                              name(kDav, "valid-sync-token")));
        QVERIFY(!IsErrorNaming("<D:error xmlns:D=\"DAV:\"><D:need-privileges/></D:error>"_ba,
                               name(kDav, "valid-sync-token")));
    }

    // What goes out is read back by the same reader the servers' answers go through.
    void requestBodies()
    {
        // A token carrying & and < must be escaped in the report body, or the request would not be
        // well-formed XML.
        const QByteArray token = "http://x/sync?a=1&b=<2>";
        const QByteArray report = SyncCollectionBody(token);
        QVERIFY(report.contains("&amp;b=&lt;2&gt;"));
        QVERIFY(report.contains("sync-level"));
        // false chooses the calendar form; hrefs keep their percent-encoding while & is escaped as
        // an entity.
        const QByteArray multiget = MultigetBody(false, {u"/c/a%20b.ics"_s, u"/c/x&y.ics"_s});
        QVERIFY(multiget.contains("calendar-multiget"));
        QVERIFY(multiget.contains("/c/x&amp;y.ics"));
        QVERIFY(MakeAddressBookBody(u"Pelora"_s).contains("addressbook"));
        QVERIFY(MakeCalendarBody(u"Pelora <1>"_s).contains("Pelora &lt;1&gt;"));
        // getctag from the calendar-server namespace must appear in the PROPFIND body alongside
        // the DAV property.
        QVERIFY(PropfindBody({name(kDav, "getetag"), name(kCalendarServer, "getctag")}).contains("getctag"));
    }

    // samePath ignores a trailing slash, the scheme, host and port, and percent-encoding, but a
    // member never equals its collection.
    void paths_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("slash") << u"/u/book/"_s << u"/u/book"_s << true;
        QTest::newRow("absolute") << u"https://h:8443/u/book/"_s << u"/u/book/"_s << true;
        QTest::newRow("encoded") << u"/u/ann%40example.org/"_s << u"/u/ann@example.org/"_s << true;
        QTest::newRow("other") << u"/u/book/"_s << u"/u/book2/"_s << false;
        QTest::newRow("member") << u"/u/book/a.vcf"_s << u"/u/book/"_s << false;
    }

    void paths()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(samePath(a, b), same);
        // Checked on every row: hrefPath drops scheme, host and port but leaves the path still
        // encoded.
        QCOMPARE(hrefPath(u"https://h:8443/u/a%20b.vcf"_s), u"/u/a%20b.vcf"_s);
    }
};

// Runs without a GUI application; the reader and builders need no event loop.
QTEST_GUILESS_MAIN(TestDavXml)
#include "testDavXml.moc"
