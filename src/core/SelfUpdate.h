#pragma once
// The self-update: download a package whose SHA-256 the server publishes beside it, unpack it
// into a staging folder with the archiver, install it and start the updater with "3603".
#include <string>

class TForm3;

namespace qlk::core {

// Start-up's version check answered `reply` (not "0"): show the busy window and download.
void BeginStartupUpdate(TForm3& busy, const std::string& reply);

// The published digest: the first word of the text, 64 hexadecimal digits; empty otherwise.
std::string PublishedDigest(const std::string& text);
std::string Sha256Hex(const std::string& bytes);

}  // namespace qlk::core
