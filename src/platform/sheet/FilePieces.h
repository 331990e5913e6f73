#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/sheet/SheetReader.h"
#include "platform/text/PackageManifest.h"

namespace qlk::sheet {

// A file read from its start in pieces, up to the size it had when opened, which is checked
// against the limit first.
class FilePieces {
    using Kind = SheetError::Kind;
    using Limit = SheetError::Limit;

public:
    FilePieces(const std::string& path, const SheetLimits& limits)
        : path_(path), in_(path, std::ios::binary | std::ios::ate) {
        if (!in_) throw SheetError(Kind::Unreadable, "cannot open " + path);
        const std::streamoff size = in_.tellg();
        if (size < 0) throw SheetError(Kind::Unreadable, "cannot read " + path);
        if (static_cast<std::uint64_t>(size) > limits.fileBytes)
            throw SheetError(Kind::TooLarge, "the file has " + std::to_string(size) + " bytes", Limit::FileBytes,
                             limits.fileBytes);
        size_ = static_cast<std::uint64_t>(size);
        Rewind();
    }
    std::uint64_t Size() const { return size_; }
    std::uint64_t Left() const { return size_ - read_; }
    const std::string& Path() const { return path_; }
    // Up to `size` next bytes into `buffer`; fewer only at the end.
    std::size_t Read(char* buffer, std::size_t size) {
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, Left()));
        if (size > 0 && !in_.read(buffer, static_cast<std::streamsize>(size)))
            throw SheetError(Kind::Unreadable, "cannot read " + path_);
        // The bytes that follow those digested so far go into the digest as they come.
        if (read_ <= digested_ && read_ + size > digested_) {
            const std::size_t known = static_cast<std::size_t>(digested_ - read_);
            Digest(buffer + known, size - known);
            digested_ = read_ + size;
        }
        read_ += size;
        return size;
    }
    // The SHA-256 of the file's bytes, in hexadecimal, from the bytes read: a reader that read the
    // file from its start through its end makes it of what it read, nothing read again; the bytes
    // after those it read in order are read here. The file is read to its end.
    std::string Digest();
    void Rewind() { Seek(0); }
    // The next bytes read are those from `at`, within the size.
    void Seek(std::uint64_t at) {
        at = std::min(at, size_);
        in_.clear();
        if (!in_.seekg(static_cast<std::streamoff>(at))) throw SheetError(Kind::Unreadable, "cannot read " + path_);
        read_ = at;
    }

private:
    std::string path_;
    std::ifstream in_;
    std::uint64_t size_ = 0, read_ = 0;
    void Digest(const char* bytes, std::size_t size);
    std::optional<qlk::secure::Sha256> digest_;
    std::uint64_t digested_ = 0;  // the bytes from the file's start the digest holds
};

// The file's bytes, or its first `atMost` of them; a file past the limit is refused either way.
inline std::string ReadFile(const std::string& path, const SheetLimits& limits, std::uint64_t atMost = UINT64_MAX) {
    FilePieces file(path, limits);
    std::string bytes(static_cast<std::size_t>(std::min(file.Size(), atMost)), '\0');
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace qlk::sheet
