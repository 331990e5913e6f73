#pragma once
// Fixed-layout order files as their writers make them, each with the orders its writer meant:
// three layouts, CR LF lines with cells typed over lines (LF or CR inside), a Windows header over
// an editor's LF lines, LF lines appended to or pasted into CR LF lines, phones of every shape
// sellers type (extensions, 转, 无, masks, two numbers, full-width digits), and goods columns
// mostly empty in some shops' files. The same seed gives the same files.
#include <cstdint>
#include <string>
#include <vector>

namespace qlktest {

struct MixedLineFile {
    std::string text;  // program text
    std::string name;  // the file's name
    int orders = 0;    // as the writer meant them
    // Some line of it reads both ways however the file is weighed: a question is no fault there.
    bool twoWays = false;
    std::string what;  // how it was made
};

class MixedLineFiles {
public:
    explicit MixedLineFiles(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}

    MixedLineFile Next() {
        MixedLineFile file;
        const int layout = Pick(3);  // one address field, with amounts, four address fields
        const bool header = Pick(5) > 0;
        // All CR LF, a Windows header over LF lines, LF lines appended, LF lines pasted into the
        // middle, LF lines before CR LF ones, all LF.
        const int ends = Pick(6);
        const int count = 4 + Pick(37);
        const bool goodsMostlyEmpty = Pick(3) == 0, remarksMostlyEmpty = Pick(2) == 0;
        const bool oddPhones = Pick(2) == 0;
        const char* cellBreak = Pick(4) == 0 ? "\r" : "\n";
        file.name = Pick(4) == 0 && header ? "orders.csv" : "orders.txt";
        file.what = "layout " + std::to_string(layout) + (header ? ", header" : ", no header") + ", ends " +
                    std::to_string(ends) + ", " + std::to_string(count) + " orders" +
                    (goodsMostlyEmpty ? ", goods mostly empty" : "") +
                    (remarksMostlyEmpty ? ", remarks mostly empty" : "") + (oddPhones ? ", odd phones" : "") +
                    (cellBreak[0] == '\r' ? ", CR in cells" : "");
        // Where the writer's lines end in CR LF, a cell may hold its own line breaks.
        const int crLfFrom = ends == 3 ? count / 2 : ends == 4 ? count - 1 - Pick(2) : 0;
        const int crLfTo = ends == 0 ? count : ends == 2 ? 1 + Pick(count - 1) : ends == 3 ? count : ends == 4 ? 0 : 0;
        const int pastedFrom = ends == 4 ? 1 + Pick(count / 2) : -1,
                  pastedTo = ends == 4 ? pastedFrom + 1 + Pick(3) : -1;
        auto crLfLine = [&](int n) {
            if (ends == 0) return true;
            if (ends == 2) return n < crLfTo;
            if (ends == 3) return n >= crLfFrom;
            if (ends == 4) return n < pastedFrom || n >= pastedTo;
            return false;
        };
        if (ends == 3) file.twoWays = true;  // lines before CR LF ones read as a remark's too
        if (ends == 4) file.twoWays = true;
        if (header) {
            file.text += Join(Header(layout));
            file.text += ends == 5 || (ends == 3 && crLfFrom > 0) ? "\n" : "\r\n";
        }
        for (int n = 0; n < count; ++n) {
            std::vector<std::string> fields = Order(layout, n, goodsMostlyEmpty, remarksMostlyEmpty, oddPhones);
            const bool crLf = crLfLine(n);
            if (crLf && Pick(8) == 0) {
                const std::size_t address = layout == 2 ? 5 : 2, remark = fields.size() - 1;
                switch (Pick(7)) {
                case 0: fields[address] = "杭州市" + std::string(cellBreak) + fields[address]; break;
                case 1: fields[remark] = "请放门卫" + std::string(cellBreak) + "周末不收"; break;
                case 2:
                    fields[remark] = "改收件人" + std::string(cellBreak) + "李四," + Phone(Pick(8), 7);
                    file.twoWays = true;
                    break;
                case 3:
                    fields[remark] =
                        "改收件人" + std::string(cellBreak) + "李四," + Phone(Pick(8), 7) + ",北京市朝阳区建国路88号";
                    file.twoWays = true;
                    break;
                case 4: {
                    std::vector<std::string> other = Order(layout, 100 + n, goodsMostlyEmpty, true, oddPhones);
                    other.back().clear();
                    fields[remark] = "同上一单" + std::string(cellBreak) + Join(other);
                    file.twoWays = true;
                    break;
                }
                case 5:
                    fields[address] += cellBreak + std::string("代收人王五,") + Phone(Pick(8), 9);
                    file.twoWays = true;
                    break;
                case 6:
                    fields[0] = "欧阳" + std::string(cellBreak) + fields[0];
                    file.twoWays = true;
                    break;
                }
            }
            file.text += Join(fields) + (crLf ? "\r\n" : "\n");
        }
        file.orders = count;
        return file;
    }

private:
    int Pick(int n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<int>(state_ % static_cast<std::uint64_t>(n));
    }

    static std::string Join(const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
        return line;
    }

    static std::vector<std::string> Header(int layout) {
        switch (layout) {
        case 0: return {"收件人", "电话", "地址", "品名", "规格", "数量", "备注"};
        case 1: return {"收件人", "电话", "地址", "品名", "规格", "数量", "单价", "付款总额", "代收金额", "备注"};
        default:
            return {"收件人", "电话", "省",       "市",       "区县", "乡镇街道具体地址", "品名", "规格",
                    "数量",   "单价", "付款总额", "代收金额", "备注"};
        }
    }

    // A phone of kind `kind` (0 to 7: a mobile, with an extension after 转, 无, masked, two numbers,
    // full-width digits, a landline with an extension, a landline); `n` varies its digits.
    static std::string Phone(int kind, int n) {
        const std::string digits = std::to_string(10000000 + n % 90000000).substr(0, 8);
        switch (kind) {
        case 1: return "138" + digits + "转" + std::to_string(100 + n % 900);
        case 2: return "无";
        case 3: return "138****" + digits.substr(4);
        case 4: return "138" + digits + " 139" + digits;
        case 5: {
            static const char* const kWide[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
            std::string wide;
            for (const char c : "138" + digits) wide += kWide[c - '0'];
            return wide;
        }
        case 6: return "0571-" + digits + "-" + std::to_string(10 + n % 90);
        case 7: return "0571-" + digits;
        default: return "138" + digits;
        }
    }

    std::vector<std::string> Order(int layout, int n, bool goodsMostlyEmpty, bool remarksMostlyEmpty, bool oddPhones) {
        const std::string i = std::to_string(n);
        std::vector<std::string> fields = {"客" + i, Phone(oddPhones && Pick(3) == 0 ? Pick(8) : 0, n)};
        if (layout == 2)
            fields.insert(fields.end(), {"浙江省", "杭州市", "西湖区", "文三路" + i + "号"});
        else
            fields.push_back("浙江省杭州市西湖区文三路" + i + "号");
        const bool goods = !goodsMostlyEmpty || Pick(10) == 0;
        fields.insert(fields.end(), {"杯子", goods ? "白色" : "", goods ? std::to_string(1 + n % 3) : ""});
        if (layout > 0) fields.insert(fields.end(), {"59", "59", "0"});
        fields.push_back(!remarksMostlyEmpty || Pick(10) == 0 ? "请尽快" : "");
        return fields;
    }

    std::uint64_t state_;
};

}  // namespace qlktest
