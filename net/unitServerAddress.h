#pragma once
// The maker's web server: one address, set at build time and overridable by the environment
// variable PELORA_SERVER_URL. The help pages, the update folder and the feedback script are
// below it.

#include <QString>

// Ends with "/".
QString ServerAddress();
// ServerAddress() + "update2/"
QString UpdateServerBase();
// ServerAddress() + "contact.php"
QString FeedbackScriptUrl();
