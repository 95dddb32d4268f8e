#include "mail/unitMailMessage.h"

#include "platform/platformCodePage.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxLine = 76;

bool isPlainAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 126 || (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n'))
            return false;
    }
    return true;
}

// Header values never carry a line break: it would start a header of its own.
QByteArray headerValue(const QByteArray& value)
{
    QByteArray clean = value;
    clean.replace('\r', QByteArray()).replace('\n', QByteArray());
    return clean;
}

QByteArray quotedPrintable(const QByteArray& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    for (const QByteArray& line : utf8.split('\n')) {
        QByteArray out;
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line.at(i));
            const bool last = i == line.size() - 1;
            QByteArray piece;
            // Blanks at a line's end and every byte outside printable ASCII are encoded, and a
            // leading "." too, so the line never ends the DATA section.
            if (c == '=' || c > 126 || (c < 32 && c != '\t') || ((c == ' ' || c == '\t') && last)
                || (c == '.' && column == 0))
                piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
            else
                piece = QByteArray(1, char(c));
            if (column + piece.size() > kMaxLine - 1) { // room for the soft break's "="
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        result += out + "\r\n";
    }
    return result;
}

QByteArray base64Lines(const QByteArray& utf8)
{
    const QByteArray encoded = utf8.toBase64();
    QByteArray result;
    for (qsizetype i = 0; i < encoded.size(); i += kMaxLine)
        result += encoded.mid(i, kMaxLine) + "\r\n";
    return result;
}

} // namespace

QByteArray EncodeHeaderText(const QString& text)
{
    const QByteArray utf8 = headerValue(text.toUtf8());
    if (isPlainAscii(utf8))
        return utf8;
    // Each word holds at most 45 bytes (60 base64 characters, the word under 75), cut between
    // characters, never inside one.
    QByteArrayList words;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = qMin(start + 45, utf8.size());
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        words.append("=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=");
        start = end;
    }
    return words.join("\r\n ");
}

TEncodedBody EncodeBody(const QString& body)
{
    QByteArray utf8 = body.toUtf8();
    utf8.replace("\r\n", "\n").replace('\r', '\n');
    if (isPlainAscii(utf8)) {
        QByteArray lines;
        for (const QByteArray& line : utf8.split('\n'))
            lines += line + "\r\n";
        return {"7bit"_ba, lines};
    }
    qsizetype foreign = 0;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) > 126)
            ++foreign;
    }
    // Mostly Latin text stays readable as quoted-printable; other scripts are shorter in base64.
    if (foreign * 6 <= utf8.size())
        return {"quoted-printable"_ba, quotedPrintable(utf8)};
    utf8.replace('\n', "\r\n"); // text is encoded in its canonical form, ending like the others
    return {"base64"_ba, base64Lines(utf8 + "\r\n")};
}

QByteArrayList ComposeMessage(const TGreeting& letter, const QDateTime& date)
{
    const TEncodedBody body = EncodeBody(letter.Body);
    const QByteArray sender = headerValue(letter.Sender);
    QByteArray domain = sender.mid(sender.lastIndexOf('@') + 1);
    const bool plainDomain = std::all_of(domain.cbegin(), domain.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    if (domain.isEmpty() || !plainDomain || !sender.contains('@'))
        domain = "localhost";
    QByteArrayList lines;
    lines << "Content-Type: text/plain; charset=utf-8"
          << "Content-Transfer-Encoding: " + body.Encoding
          << "From: " + sender
          << "To: " + headerValue(letter.Recipient)
          << "Reply-To: " + sender
          << "Subject: " + EncodeHeaderText(letter.Subject)
          << "Date: " + date.toString(Qt::RFC2822Date).toLatin1()
          << "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>'
          << "MIME-Version: 1.0"
          << QByteArray();
    QByteArray text = body.Text;
    text.chop(2); // the client ends every line itself
    lines << text;
    return lines;
}
