/*
 * Makes Ed25519 keys, signs bytes and checks signatures with OpenSSL, taking and returning keys
 * and signatures as text. Signing and checking parse their PEM afresh through ReadKey, so no key
 * is kept between calls. DecodeSignature accepts exactly the form SignDetached writes, so the two
 * must change together. OpenSSL objects sit in owning pointers, which free them on every early
 * return.
 */
#include "assets/update_signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

namespace {

constexpr size_t kSignatureBytes = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The library's queue would otherwise leak stale reasons into the next caller's failure.
std::string LibraryError(std::string_view what) {
  // Takes the oldest queued error, then empties the rest. The code is 0 when OpenSSL raised
  // nothing, as when ReadKey turns down a readable key of another type; then the text stands
  // alone.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  std::string out(what);
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    out += " (" + std::string(buf) + ")";
  }
  return out;
}

Pkey ReadKey(std::string_view pem, bool isPrivate) {
  // The BIO reads the caller's memory without copying it, so pem must outlive it. The explicit
  // length means pem needs no terminating zero.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  Pkey key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                     : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  // PEM can hold other key types, such as RSA. They are refused here because the rest of the code
  // relies on 64-byte signatures.
  if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // data points into the BIO's own buffer, so the text is copied before the BIO is freed.
  long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::optional<std::vector<unsigned char>> DecodeSignature(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  // 64 bytes are 88 Base64 characters ending in "==".
  if (text.size() != 88 || text.substr(86) != "==") return std::nullopt;
  // 88 characters are 22 groups of 4, each decoded to 3 bytes: 66. EVP_DecodeBlock counts the two
  // "=" as zero bytes, so the last two are cut off below. Invalid characters make it return -1.
  std::vector<unsigned char> out(66);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), 88);
  if (n != 66) return std::nullopt;
  out.resize(kSignatureBytes);
  return out;
}

}  // namespace

std::optional<SigningKeyPair> GenerateSigningKeyPair(std::string* error) {
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                  EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0) {
    if (error) *error = LibraryError("cannot generate an Ed25519 key");
    return std::nullopt;
  }
  // Ownership of raw starts here, once key generation has succeeded.
  Pkey key(raw);
  Bio priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
  if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
    if (error) *error = LibraryError("cannot write the key pair");
    return std::nullopt;
  }
  return SigningKeyPair{BioText(priv.get()), BioText(pub.get())};
}

std::optional<std::string> SignDetached(std::string_view privatePem, std::string_view bytes, std::string* error) {
  Pkey key = ReadKey(privatePem, true);
  if (!key) {
    if (error) *error = LibraryError("not an Ed25519 private key in PEM form");
    return std::nullopt;
  }
  MdCtx ctx(EVP_MD_CTX_new());
  unsigned char sig[kSignatureBytes];
  size_t len = sizeof sig;
  // The digest argument must be null: Ed25519 does its own hashing and takes the whole message in
  // one call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
      len != kSignatureBytes) {
    if (error) *error = LibraryError("cannot sign");
    return std::nullopt;
  }
  // 88 characters plus the terminating zero that EVP_EncodeBlock writes; the zero is left out of
  // the result.
  unsigned char text[89];
  EVP_EncodeBlock(text, sig, static_cast<int>(len));
  return std::string(reinterpret_cast<char*>(text), 88) + "\n";
}

std::string CheckPublicKey(std::string_view publicPem) {
  if (ReadKey(publicPem, false)) return {};
  return LibraryError("not an Ed25519 public key in PEM form");
}

std::string VerifyDetached(std::string_view publicPem, std::string_view bytes, std::string_view signatureText) {
  Pkey key = ReadKey(publicPem, false);
  if (!key) return LibraryError("not an Ed25519 public key in PEM form");
  std::optional<std::vector<unsigned char>> sig = DecodeSignature(signatureText);
  if (!sig) return "the signature file is not one Base64 Ed25519 signature";
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return LibraryError("cannot start verifying");
  // 1 means a match, 0 a mismatch and a negative value another failure. Everything but 1 is
  // reported as a mismatch, and the queue is cleared because a failed check can leave errors in
  // it.
  int ok = EVP_DigestVerify(ctx.get(), sig->data(), sig->size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
  ERR_clear_error();
  return ok == 1 ? std::string() : "the signature does not match the file";
}
