/*
 * Signs an update list with a private key and verifies it against altered keys, texts and
 * signatures. VerifyDetached answers with a string that is empty on success, so the table compares
 * emptiness with the expected verdict. One key pair is generated on first use and shared by the
 * tests through Keys().
 */
#include "assets/update_signature.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const SigningKeyPair& Keys() {
  static const SigningKeyPair k = *GenerateSigningKeyPair(nullptr);
  return k;
}

TEST(UpdateSignature, VerifiesOnlyTheSignedBytesUnderTheSigningKey) {
  const std::string list = "lua/a.bytes|0123456789abcdef0123456789abcdef|3|lua/a.bytes\n";
  const std::string sig = *SignDetached(Keys().privatePem, list, nullptr);
  const SigningKeyPair other = *GenerateSigningKeyPair(nullptr);
  std::string flipped = list;
  // Index 20 holds the character 8; flipping its lowest bit gives 9, so the length and line format
  // stay valid and just the content differs.
  flipped[20] ^= 1;
  std::string badChar = sig;
  // The replacement differs from whatever letter is there, so this case cannot leave the signature
  // intact by chance.
  badChar[3] = badChar[3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string key, bytes, sig;
    bool valid;
  };
  for (const Case& c : {
           Case{"as signed", Keys().publicPem, list, sig, true},
           Case{"CRLF after the signature", Keys().publicPem, list, sig.substr(0, 88) + "\r\n", true},
           Case{"one byte changed", Keys().publicPem, flipped, sig, false},
           Case{"one byte more", Keys().publicPem, list + "\n", sig, false},
           Case{"another key", other.publicPem, list, sig, false},
           Case{"signature altered", Keys().publicPem, list, badChar, false},
           Case{"signature cut", Keys().publicPem, list, sig.substr(0, 80), false},
           Case{"empty signature", Keys().publicPem, list, "", false},
           Case{"an HTML error page", Keys().publicPem, list, "<html>404</html>", false},
           Case{"the private key given as public", Keys().privatePem, list, sig, false},
       }) {
    EXPECT_EQ(VerifyDetached(c.key, c.bytes, c.sig).empty(), c.valid) << c.what;
  }
}

TEST(UpdateSignature, KeysAreCheckedAndErrorsNeverQuoteThePrivateKey) {
  EXPECT_EQ(CheckPublicKey(Keys().publicPem), "");
  EXPECT_NE(CheckPublicKey(Keys().privatePem), "");
  // The framing is right but the body decodes to three zero bytes, so the check has to look past
  // the BEGIN line.
  EXPECT_NE(CheckPublicKey("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"), "");
  std::string error;
  EXPECT_FALSE(SignDetached(Keys().publicPem, "x", &error));
  EXPECT_NE(error, "");
  // Skips the BEGIN line, which is the same for such keys, and takes the first 20 characters of
  // the key data.
  std::string body = Keys().privatePem.substr(Keys().privatePem.find('\n') + 1, 20);
  EXPECT_EQ(error.find(body), std::string::npos);
}

}  // namespace
