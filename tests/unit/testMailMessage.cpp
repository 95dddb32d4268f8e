// A letter's lines: what the composer guarantees whatever the text (line lengths, encoded words
// cut between characters, no header split by a line break). What the text reads as at the other
// end is checked against a real server and Python's email package in the integration tests.

#include "mail/unitMailMessage.h"
#include "mail/unitSMTPClient.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

// Unit tests of the mail composer's output: header encoding, body transfer encoding, the message's
// header lines and SMTP data framing, each checked on the returned bytes only.
class TestMailMessage : public QObject {
    Q_OBJECT

private slots:
    // Each subject repeats until it needs several encoded words, and its characters take two,
    // three and four UTF-8 bytes, so a split at a fixed byte count would cut a character in half.
    void subjectWords_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::newRow("Cyrillic") << u"\u0421 \u0434\u043D\u0451\u043C \u0440\u043E\u0436\u0434\u0435\u043D\u0438\u044F"_s.repeated(6);
        QTest::newRow("emoji") << u"\U0001F382\U0001F389"_s.repeated(20);
        QTest::newRow("mixed") << u"Gr\u00FC\u00DFe \u2116 "_s.repeated(12);
    }

    void subjectWords()
    {
        QFETCH(QString, subject);
        // The result is read as encoded words separated by '\n'; trimming drops the folding blank
        // and any CR around each word.
        const QByteArray encoded = EncodeHeaderText(subject);
        QByteArray decoded;
        for (const QByteArray& line : encoded.split('\n')) {
            const QByteArray word = line.trimmed();
            // 75 is the RFC 2047 limit for one encoded word, counting the "=?UTF-8?B?" prefix and
            // the "?=" suffix.
            QVERIFY2(word.size() <= 75, word.constData());
            QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
            // The prefix is 10 bytes and the suffix 2, so mid(10, size - 12) keeps only the Base64
            // between them; for a 30-byte word that is bytes 10 to 27.
            const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
            // Every word is whole UTF-8 on its own: no character is cut.
            QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
            QVERIFY(!QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
            decoded += bytes;
        }
        // Joining the decoded words in order must give back the whole subject, so nothing is lost
        // or repeated at a split.
        QCOMPARE(QString::fromUtf8(decoded), subject);
    }

    void plainSubjectStaysAsItIs()
    {
        // Plain ASCII passes through unencoded; CR and LF are removed, not replaced, so the text
        // after a line break stays inside the same header line.
        QCOMPARE(EncodeHeaderText(u"Happy birthday"_s), "Happy birthday"_ba);
        QCOMPARE(EncodeHeaderText(u"Hi\r\nBcc: eve@evil.org"_s), "HiBcc: eve@evil.org"_ba);
    }

    void bodyLinesStayShort_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("encoding");
        // Each row names the transfer encoding the encoder must pick: quoted-printable for mostly
        // ASCII Latin text, base64 for Cyrillic; the third row adds '=' signs and a line ending in
        // a blank.
        QTest::newRow("long Latin line") << u"Viele Gr\u00FC\u00DFe an alle Freunde und Nachbarn, "_s.repeated(20) << "quoted-printable"_ba;
        QTest::newRow("long Cyrillic line") << u"\u041F\u0440\u0438\u0432\u0435\u0442 "_s.repeated(60) << "base64"_ba;
        QTest::newRow("equals signs and trailing blank") << u"a=b and some more plain text here \u00E4 \n= \n"_s << "quoted-printable"_ba;
    }

    void bodyLinesStayShort()
    {
        QFETCH(QString, body);
        QFETCH(QByteArray, encoding);
        const TEncodedBody encoded = EncodeBody(body);
        QCOMPARE(encoded.Encoding, encoding);
        // The encoded text ends with CRLF, so the last piece after splitting on '\n' is empty.
        QVERIFY(encoded.Text.endsWith("\r\n"));
        for (const QByteArray& line : encoded.Text.split('\n')) {
            QVERIFY2(line.size() <= 77, line.constData()); // 76 and the CR
            // A space or tab just before the CR would be trailing white space, which
            // quoted-printable must encode because transport may strip it.
            QVERIFY2(!line.endsWith(" \r") && !line.endsWith("\t\r"), line.constData());
            // The cast makes bytes above 127 fail here instead of comparing as negative chars.
            for (const char c : line)
                QVERIFY(static_cast<unsigned char>(c) < 128);
        }
    }

    void headersCarryNoLineBreaks()
    {
        TGreeting letter;
        letter.Sender = "ann@pelora.test\r\nBcc: eve@evil.org";
        letter.Recipient = "bob@pelora.test\nX-Injected: yes";
        letter.Subject = u"Hi"_s;
        letter.Body = u"Text"_s;
        // A fixed time makes the Date header the same on every run.
        const QByteArrayList lines = ComposeMessage(letter, QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        const qsizetype blank = lines.indexOf(QByteArray());
        // Nine header lines come before the first empty entry, the blank line that ends the
        // headers.
        QCOMPARE(blank, 9);
        for (qsizetype i = 0; i < blank; ++i)
            QVERIFY2(!lines[i].contains('\r') && !lines[i].contains('\n'), lines[i].constData());
        // The breaks are removed and the rest joined, so the text after them stays part of the
        // From and To values.
        QCOMPARE(lines[2], "From: ann@pelora.testBcc: eve@evil.org"_ba);
        QCOMPARE(lines[3], "To: bob@pelora.testX-Injected: yes"_ba);
    }

    void dataIsDotStuffedAndEnded()
    {
        // DataBytes ends each line with CRLF, also turning a bare LF inside an entry into CRLF,
        // doubles a leading dot ("." becomes "..", "..two" becomes "...two") and appends the "."
        // line that ends the data.
        QCOMPARE(TSMTPClient::DataBytes({"Subject: x", "", "one\n.\n..two\r\n.three"}),
                 "Subject: x\r\n\r\none\r\n..\r\n...two\r\n..three\r\n.\r\n"_ba);
    }
};

QTEST_GUILESS_MAIN(TestMailMessage)
#include "testMailMessage.moc"
