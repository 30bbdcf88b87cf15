// Verification of minisign signatures (Ed25519 over the BLAKE2b-512 hash of the file, with a
// signed trusted comment). Only the prehashed kind is accepted: a signature over the raw file
// (the legacy kind) is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "services/common/result.h"

namespace zelmora::updater {

// Checks data against signature_base64 (the Base64 of a whole minisign signature file) with
// public_key_base64 (the Base64 of a whole minisign public-key file). On failure the text says
// why: the signature could not be decoded, is of the legacy kind, names another key, or does not
// verify (over the data or over its trusted comment).
services::Status verify_minisign(std::span<const std::uint8_t> data,
                                 const std::string& signature_base64,
                                 const std::string& public_key_base64);

}  // namespace zelmora::updater
