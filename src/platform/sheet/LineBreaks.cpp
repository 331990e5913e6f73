#include "platform/sheet/LineBreaks.h"

#include <algorithm>
#include <string>

namespace qlk::sheet {

bool LinesEndInCrLf(TextSource& text) {
    bool crLf = false;
    char before = '\0';  // across pieces
    std::string piece;
    while (!crLf && text.Next(piece)) {
        for (const char c : piece) {
            if (before == '\r' && c == '\n') {
                crLf = true;
                break;
            }
            before = c;
        }
    }
    text.Restart();
    return crLf;
}

bool WideAsARecord(std::string_view line, char delimiter, std::size_t recordFields) {
    const std::size_t fields = static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter)) + 1;
    return fields >= 2 && fields * 2 >= recordFields;
}

std::size_t FieldsOfFirstLine(std::string_view head, char delimiter) {
    const std::string_view first = head.substr(0, head.find_first_of("\r\n"));
    return static_cast<std::size_t>(std::count(first.begin(), first.end(), delimiter)) + 1;
}

}  // namespace qlk::sheet
