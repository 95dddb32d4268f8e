#pragma once
// OpenSSL's TLS functions, loaded the first time a connection needs them: most runs of the
// program send no letter and fetch no update, and the two libraries cost over a megabyte and a
// share of the start when they are linked.
//
// Members carry the functions' own names, so OpenSSL's function-like macros work through the
// table too: ssl->SSL_CTX_set_mode(...) expands to ssl->SSL_CTX_ctrl(...).

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <QString>

// clang-format off
#define PELORA_OPENSSL_FUNCTIONS(F)     \
    F(ERR_get_error)                    \
    F(ERR_clear_error)                  \
    F(ERR_error_string_n)               \
    F(TLS_client_method)                \
    F(SSL_CTX_new)                      \
    F(SSL_CTX_free)                     \
    F(SSL_CTX_ctrl)                     \
    F(SSL_CTX_set_verify)               \
    F(SSL_CTX_set_options)              \
    F(SSL_CTX_set_default_verify_paths) \
    F(SSL_CTX_load_verify_locations)    \
    F(SSL_new)                          \
    F(SSL_free)                         \
    F(SSL_ctrl)                         \
    F(SSL_get0_param)                   \
    F(SSL_set1_host)                    \
    F(SSL_set_fd)                       \
    F(SSL_connect)                      \
    F(SSL_get_error)                    \
    F(SSL_get_verify_result)            \
    F(SSL_set_quiet_shutdown)           \
    F(SSL_write)                        \
    F(SSL_read)                         \
    F(SSL_pending)                      \
    F(X509_VERIFY_PARAM_set1_ip_asc)    \
    F(X509_verify_cert_error_string)    \
    F(SSL_get1_peer_certificate)        \
    F(X509_free)                        \
    F(X509_digest)                      \
    F(EVP_sha256)
// clang-format on

struct TOpenSsl {
#define PELORA_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;
    PELORA_OPENSSL_FUNCTIONS(PELORA_OPENSSL_MEMBER)
#undef PELORA_OPENSSL_MEMBER
};

// The functions, loaded once for the whole program from the OpenSSL the program was built for.
// nullptr when that library cannot be loaded; error then says why.
const TOpenSsl* OpenSsl(QString* error);
