// `qvpack keygen OUT`: a fresh Ed25519 key pair for signing update releases. OUT gets the private key
// (owner read/write only), OUT + ".pub" the public key that clients are given. Neither file is
// overwritten: replacing a release key is a rotation (docs/update-server.md), never an accident.
#pragma once
#include <filesystem>
#include <string>

namespace qvpack {

bool RunKeygen(const std::filesystem::path& out, std::string& error);

}  // namespace qvpack
