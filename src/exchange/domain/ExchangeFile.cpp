#include "exchange/domain/ExchangeFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "exchange/domain/ImportText.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"

namespace qlk::exchange {

ExchangeLines ParseExchangeLines(const std::string& gbk) {
    ExchangeLines result;
    const std::string text = gbk::ToUtf8(gbk);
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        ExchangeLine parsed;
        parsed.number = number;
        std::size_t from = 0;
        int field = 0;
        // Every field ends with ",": nothing after the last comma is no further field.
        for (; field < kExchangeFields && from < line.size(); ++field) {
            std::size_t comma = line.find(',', from);
            if (comma == std::string::npos) comma = line.size();
            parsed.fields[field] = line.substr(from, comma - from);
            from = comma + 1;
        }
        if (field < kExchangeFields) {
            ++result.shortLines;
            continue;
        }
        result.lines.push_back(std::move(parsed));
    }
    return result;
}

namespace {

constexpr const char* kUnpackStuck = "解压超时未完成，已停止，请确认文件是加密订单文件后重试！";

// The user's message for a run of the archiver that did not succeed.
std::string UnpackFailure(const os::RunningProgram& run) {
    switch (run.GetState()) {
    case os::RunningProgram::State::NotStarted: return "解压程序无法启动，请重新安装软件！";
    case os::RunningProgram::State::TimedOut: return kUnpackStuck;
    default: break;
    }
    if (run.ExitCode() == 2)
        return ArchiveDamaged(run.Output()) ? "文件无法打开：加密订单文件已损坏或不完整，请重新获取文件！"
                                            : "文件无法打开：密码错误或不是加密订单文件！";
    return "加密订单文件解压失败（代码" + std::to_string(run.ExitCode()) + "），请确认文件完整后重试！";
}

}  // namespace

ExchangeUnpack::ExchangeUnpack(ArchiverSettings archiver, std::string archive)
    : archiver_(std::move(archiver)), archive_(std::move(archive)) {
    // A file that begins as a 7z archive is opened as one, so that a cut or damaged one is told
    // as such; any other is opened as whatever archive the archiver finds in it.
    constexpr std::string_view k7zSignature = "7z\xBC\xAF\x27\x1C";
    std::string start(k7zSignature.size(), '\0');
    std::ifstream(archive_, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
    if (start == k7zSignature) archiver_.type = "7z";
    stage_ = std::make_unique<PrivateFolder>();
    if (!stage_->Valid()) {
        Fail("临时文件夹无法建立，请检查磁盘空间！", "exchange file: no private folder");
        return;
    }
    run_ = StartList(archiver_, archive_, archiver_.password + "\n");
}

ExchangeUnpack::~ExchangeUnpack() = default;

bool ExchangeUnpack::Fail(const std::string& message, const std::string& logLine) {
    os::Log(logLine);
    run_.reset();
    extraction_.reset();
    failure_ = message;
    done_ = true;
    return true;
}

std::string ExchangeUnpack::TooLarge() const {
    return "加密订单文件" + std::filesystem::path(archive_).filename().string() + "解压后超过" +
           MegabytesText(kExchangeFileLimit) + "，无法导入！请确认文件是否正确。";
}

bool ExchangeUnpack::Poll() {
    if (done_) return true;
    if (extraction_) return PollExtraction();
    if (!run_->Poll()) return false;
    if (!run_->Succeeded()) return Fail(UnpackFailure(*run_), "exchange file: archiver " + RunReport(*run_));
    // A listing cut at its bound may hide a member of the name, or one stated past the limit.
    if (run_->OutputCut())
        return Fail("加密订单文件" + std::filesystem::path(archive_).filename().string() +
                        "中的文件太多，无法导入！请确认文件是否正确。",
                    "exchange file: the listing is longer than " + std::to_string(run_->Output().size()) + " bytes");
    const std::vector<ArchiveMember> members = ParseListing(run_->Output());
    // Sizes the listing states, before anything is unpacked: a small archive may unpack to
    // gigabytes, and the temporary folder may be memory. Some kinds of archive state none, or
    // any they like: the extraction counts what it writes.
    std::uint64_t unpacked = 0;
    for (const auto& member : members) {
        if (member.folder) continue;
        // The sizes are the archive's word: a sum of them must not wrap around to a small one.
        const std::uint64_t size = member.size.value_or(0);
        unpacked = unpacked > UINT64_MAX - size ? UINT64_MAX : unpacked + size;
    }
    if (unpacked > kExchangeFileLimit)
        return Fail(TooLarge(), "exchange file: members of " + std::to_string(unpacked) + " bytes");
    // The first member of that name, wherever it is stored; folders are ignored.
    for (const auto& member : members) {
        if (member.folder || member.Name() != kExchangeMember) continue;
        // A link, a device or a FIFO holds no order lines of its own: taken out it reads as
        // another file, as nothing or never ends.
        if (!member.RegularFile())
            return Fail("加密订单文件中的订单数据无法读取！", "exchange file: bookmd.det is no regular file");
        run_.reset();
        // The listing's sizes are the archive's word: what is written is counted as well.
        extraction_ = std::make_unique<BoundedExtraction>(
            StartExtract(archiver_, archive_, {member.path}, stage_->Path(), true, archiver_.password + "\n"),
            stage_->Path(), archiver_.timeoutMs, kExchangeFileLimit);
        return false;
    }
    return Fail("加密订单文件中没有订单数据！", "exchange file: no bookmd.det in " + archive_);
}

bool ExchangeUnpack::PollExtraction() {
    switch (extraction_->Poll()) {
    case BoundedExtraction::State::Running: return false;
    case BoundedExtraction::State::Stuck:
        return Fail(kUnpackStuck, "exchange file: archiver made no progress: " + extraction_->StopReport());
    case BoundedExtraction::State::TooLarge:
        return Fail(TooLarge(), "exchange file: extraction stopped past the limit: " + extraction_->StopReport());
    case BoundedExtraction::State::Ended: break;
    }
    const os::RunningProgram& run = extraction_->Run();
    if (!run.Succeeded()) return Fail(UnpackFailure(run), "exchange file: archiver " + RunReport(run));
    const std::string file = stage_->Path() + kExchangeMember;
    if (!RegularFileWithin(file, kExchangeFileLimit))
        return Fail("加密订单文件中的订单数据无法读取！",
                    "exchange file: bookmd.det not a plain file within the limit");
    std::ifstream in(file, std::ios::binary);
    content_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    extraction_.reset();
    stage_.reset();
    done_ = true;
    return true;
}

}  // namespace qlk::exchange
