// Texts are converted the same whatever an allocation leaves in errno: glibc's allocator sets it
// even when it succeeds, where the heap cannot grow in place and memory is mapped elsewhere, so a
// growing output must not be taken for the converter's word on the bytes before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "platform/text/Gbk.h"
#include "platform/text/TextFile.h"
#include "support/Encoded.h"

namespace {

// While set, every allocation of the thread leaves errno as a failed system call beneath it would.
thread_local bool errnoOnAllocation = false;

void* Allocate(std::size_t size) noexcept {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory && errnoOnAllocation) errno = ENOMEM;
    return memory;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = Allocate(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

using namespace qlk;

// Order lines of many lengths, so that the stretches the converter takes cut their two-byte
// characters at many places: in simplified characters, 路 among them, or in traditional ones.
std::string OrderLines(int count, bool traditional) {
    static constexpr std::string_view kNames[2][3] = {{"张三", "欧阳娜娜", "李四"}, {"張三", "歐陽娜娜", "李四"}};
    static constexpr std::string_view kPlaces[2][3] = {
        {"北京市海淀区中关村南路", "广东省深圳市南山区科技园路", "浙江省杭州市西湖区文三路"},
        {"臺北市中正區重慶南路", "高雄市前鎮區中山二路", "臺中市西屯區文心路"}};
    static constexpr std::string_view kNumber[2] = {"号", "號"};
    static constexpr std::string_view kGoods[2] = {"路灯旁,衬衫（白）\r\n", "路燈旁,襯衫（白）\r\n"};
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines.append(kNames[traditional][i % 3]).append(",1").append(std::to_string(3800000000LL + i * 7919LL));
        lines.append(",")
            .append(kPlaces[traditional][i % 3])
            .append(std::to_string(i % 997))
            .append(kNumber[traditional]);
        lines.append(static_cast<std::size_t>(i % 5), 'A').append(kGoods[traditional]);
    }
    return lines;
}

class ErrnoOnAllocation {
public:
    ErrnoOnAllocation() { errnoOnAllocation = true; }
    ~ErrnoOnAllocation() { errnoOnAllocation = false; }
};

TEST(Converter, TextsConvertTheSameWhateverAnAllocationLeavesInErrno) {
    const std::string simplified = OrderLines(3000, false), traditional = OrderLines(3000, true);
    const struct {
        const char* what;
        const std::string& text;
        std::string bytes;
        text::TextEncoding encoding;
    } cases[] = {
        {"GBK", simplified, gbk::FromUtf8(simplified), {}},
        {"Big5",
         traditional,
         qlktest::Encoded(traditional, "BIG5-HKSCS"),
         {text::TextEncoding::Form::Converted, "BIG5-HKSCS", 0}},
    };
    for (const auto& c : cases) {
        // Whole, as a file read at once, and in pieces of a size no character keeps to.
        for (const std::size_t size : {c.bytes.size(), std::size_t{65537}}) {
            text::TextDecoder decoder(c.encoding);
            std::string read;
            {
                const ErrnoOnAllocation allocations;
                for (std::size_t at = 0; at < c.bytes.size(); at += size) {
                    std::string piece;
                    decoder.Decode(std::string_view(c.bytes).substr(at, size), at + size >= c.bytes.size(), piece);
                    read += piece;
                }
            }
            const std::size_t differs = static_cast<std::size_t>(
                std::mismatch(read.begin(), read.end(), c.text.begin(), c.text.end()).first - read.begin());
            EXPECT_EQ(read.substr(differs, 40), c.text.substr(differs, 40)) << c.what << ", pieces of " << size;
            EXPECT_EQ(decoder.BadByteLine(), 0u) << c.what << ", pieces of " << size;
        }
    }
}

}  // namespace
