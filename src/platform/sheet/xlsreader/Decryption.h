#pragma once
// A workbook stream saved with a password to open, read back when the password is the one
// Excel writes for a workbook protected against changes only, which it opens without asking:
// XOR obfuscation (BIFF5 and BIFF8), RC4 and RC4 through CryptoAPI (BIFF8). Record headers are
// never encrypted; the data of every record after the FILEPASS record is, but for a few kinds.
#include <cstdint>
#include <memory>
#include <string_view>

namespace qlk::sheet::xls {

class Decryption {
public:
    virtual ~Decryption() = default;
    // Decrypts the `size` bytes of a record's data that begin at `offset` in the stream; the
    // first `plain` of them were written as they are.
    virtual void Apply(std::uint64_t offset, char* data, std::size_t size, std::size_t plain) = 0;
};

// The stream's decryption from its FILEPASS record's data, for the default password; none when
// the file was saved with another password or in a form not read here.
std::unique_ptr<Decryption> DefaultPasswordDecryption(std::string_view filePass, bool biff8);

// Whether a record of this type is written as it is in an encrypted stream.
constexpr bool WrittenPlain(std::uint16_t type) {
    switch (type) {
    case 0x0809:  // BOF
    case 0x002F:  // FILEPASS
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x00E1:  // INTERFACEHDR
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
        return true;
    default: return false;
    }
}

}  // namespace qlk::sheet::xls
