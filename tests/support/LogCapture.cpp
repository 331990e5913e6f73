#include "LogCapture.h"

#include <fstream>
#include <sstream>

#include "platform/os/Log.h"

namespace qlktest {

LogCapture::LogCapture(const std::filesystem::path& folder) : file_(folder / "qlkdesk.log") {
    qlk::os::SetLogFile(file_.string());
}

LogCapture::~LogCapture() { qlk::os::SetLogFile(""); }

std::string LogCapture::Text() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qlktest
