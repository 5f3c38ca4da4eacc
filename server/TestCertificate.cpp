/*
 * Makes a short-lived self-signed certificate and its key in memory, as PEM texts. The fields and
 * extensions are filled in first, the signature is added last because it covers them, and any
 * failed step yields nullopt after the same clean-up.
 */
#include "server/TestServer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace skarn::test {
namespace {

// Copies the bytes, because data points into the BIO's own buffer and is gone once the BIO is
// freed.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// The certificate is passed as both issuer and subject, as it signs itself. X509_add_ext stores a
// copy, so ext is freed here whether or not that worked.
bool AddExt(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

} // namespace

std::optional<TestCertificate> MakeTestCertificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) return std::nullopt;
    X509* cert = X509_new();
    std::optional<TestCertificate> out;
    bool ok = cert != nullptr;
    if (ok) {
        // Versions count from zero, so 2 means X.509 v3, which extensions need.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago, which tolerates a slightly slow client clock, for 7 * 24 * 3600
        // = 604800 seconds from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        // The "hash" key identifier is computed from the public key, so X509_set_pubkey must come
        // before this.
        ok = AddExt(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
             AddExt(cert, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExt(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
             AddExt(cert, NID_ext_key_usage, "serverAuth") &&
             AddExt(cert, NID_subject_key_identifier, "hash") && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        BIO* cb = BIO_new(BIO_s_mem());
        BIO* kb = BIO_new(BIO_s_mem());
        if (PEM_write_bio_X509(cb, cert) == 1 &&
            PEM_write_bio_PrivateKey(kb, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
            out = TestCertificate{BioText(cb), BioText(kb)};
        }
        BIO_free(cb);
        BIO_free(kb);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

} // namespace skarn::test
