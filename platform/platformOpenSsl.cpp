#include "platform/platformOpenSsl.h"

#include <openssl/opensslv.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

struct TLoadedOpenSsl {
    TOpenSsl functions;
    bool loaded = false;
    QString error;
};

TLoadedOpenSsl load()
{
    TLoadedOpenSsl result;
    // The major version names the binary interface the headers describe.
    const QByteArray library = "libssl.so." + QByteArray::number(OPENSSL_VERSION_MAJOR);
    // Never closed: connections of any thread use it until the program ends.
    void* handle = dlopen(library.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        result.error = u"TLS is not available: %1"_s.arg(QString::fromLocal8Bit(dlerror()));
        return result;
    }
    // dlsym on the handle also searches libcrypto, which libssl depends on.
#define PELORA_OPENSSL_RESOLVE(name)                                                                         \
    result.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                       \
    if (!result.functions.name) {                                                                            \
        result.error = u"TLS is not available: %1 has no %2"_s.arg(QString::fromLatin1(library),             \
                                                                   QStringLiteral(#name));                   \
        return result;                                                                                       \
    }
    PELORA_OPENSSL_FUNCTIONS(PELORA_OPENSSL_RESOLVE)
#undef PELORA_OPENSSL_RESOLVE
    result.loaded = true;
    return result;
}

} // namespace

const TOpenSsl* OpenSsl(QString* error)
{
    static const TLoadedOpenSsl openSsl = load();
    if (!openSsl.loaded) {
        if (error) *error = openSsl.error;
        return nullptr;
    }
    return &openSsl.functions;
}
