// Detached Ed25519 signatures of the update server's control files, made by `qvpack update --sign-key`
// and checked by the client's update when it has a public key. A signature covers the exact bytes
// served, so each control file carries its own: "version.txt.sig" beside "version.txt",
// "<game version>/files.txt.sig" beside that list.
//
// Key files are PEM: the private key PKCS#8 ("PRIVATE KEY"), the public key SubjectPublicKeyInfo
// ("PUBLIC KEY"). A signature file is the 64 signature bytes in Base64 on one line; trailing blanks and
// line breaks are ignored, anything else makes it invalid.
// Pure functions of their input; any thread. Private key bytes are never put into an error text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kSignatureSuffix = ".sig";
// The public key a package may ship in its root; a key given as a setting wins.
inline constexpr std::string_view kUpdateKeyFile = "update_key.pem";

struct SigningKeyPair {
  std::string privatePem;
  std::string publicPem;
};

// A fresh key pair; none (with `error`) when the crypto library fails.
std::optional<SigningKeyPair> GenerateSigningKeyPair(std::string* error);
// The signature file text for `bytes`; none (with `error`) when `privatePem` is not an Ed25519 key.
std::optional<std::string> SignDetached(std::string_view privatePem, std::string_view bytes, std::string* error);
// Empty when `publicPem` is an Ed25519 public key, otherwise why not.
std::string CheckPublicKey(std::string_view publicPem);
// Empty when `signatureText` is a valid signature of `bytes` under `publicPem`, otherwise why not.
std::string VerifyDetached(std::string_view publicPem, std::string_view bytes, std::string_view signatureText);
