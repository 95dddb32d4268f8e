#pragma once
// The string cipher that guards stored passwords, the update-check time and the language files,
// with the Base64 and MD5 routines it and the internet workers share. Texts are ANSI bytes.

#include <QByteArray>

// The one key every stored secret is enciphered with.
QByteArray FixedCipherKey();

// XOR with the key's bytes in turn, then Base64. An empty key leaves the bytes as they are.
QByteArray EncipherText(const QByteArray& text, const QByteArray& key);
QByteArray DecipherText(const QByteArray& text, const QByteArray& key);

// Standard alphabet, "=" padding, no line breaks.
QByteArray Base64Encode(const QByteArray& bytes);
// A lenient reader: a space reads as "+", characters outside the alphabet are skipped, an
// incomplete last group is dropped and nothing after a group holding "=" is read.
QByteArray Base64Decode(const QByteArray& text);

// 32 upper-case hex digits; empty when the digest is unavailable.
QByteArray Md5Hex(const QByteArray& text);
