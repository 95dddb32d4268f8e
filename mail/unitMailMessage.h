#pragma once
// A letter as the lines of an Internet message: the headers, an empty line and the body. Subject
// and body go out in UTF-8 (7-bit safe: an encoded word for a subject that is not plain ASCII,
// quoted-printable or base64 for such a body), so every script arrives as it was written.

#include "model/unitGreeting.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>

// date: the Date header's moment.
QByteArrayList ComposeMessage(const TGreeting& letter, const QDateTime& date);

// The pieces, for the tests: a header value as one or more RFC 2047 words (folded lines joined
// by CR LF and a blank) or as it is when plain ASCII, and the body's transfer encoding and lines.
QByteArray EncodeHeaderText(const QString& text);
struct TEncodedBody {
    QByteArray Encoding; // "7bit", "quoted-printable" or "base64"
    QByteArray Text;     // lines ended by CR LF
};
TEncodedBody EncodeBody(const QString& body);
