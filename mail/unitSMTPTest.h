#pragma once
// The preferences' "Send test message": one letter to the sender's own address with the settings
// being edited, sent at once (blocking) over a connection of its own.

#include "app/unitProjectServices.h"

#include <QString>

struct TSmtpTestResult {
    bool Ok = false;
    QString Text; // the server's answer, or what went wrong in plain words
};

// settings.Sender is both the sender and the recipient.
TSmtpTestResult SendTestMessage(const TSmtpSettings& settings);
