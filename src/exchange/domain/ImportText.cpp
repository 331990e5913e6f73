#include "exchange/domain/ImportText.h"

#include <fstream>
#include <iterator>

#include "platform/text/Gbk.h"

namespace qlk::exchange {

std::optional<std::string> ReadTextFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
    return bytes;
}

std::string DecodeImportText(std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
    if (qlk::gbk::IsValidUtf8(bytes)) return std::string(bytes);
    return qlk::gbk::ToUtf8(bytes);
}

}  // namespace qlk::exchange
