// A text file read in pieces: whatever piece a character's bytes fall in, the text is the one of
// the whole file, however often it is read again, and a file read after it on the same thread
// reads the same.
#include "platform/sheet/DecodedFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/text/Gbk.h"

namespace {

using namespace qlk;

// Orders whose addresses hold 路 (C2 B7 in GBK, a pair that UTF-8 reads as "·"), so that pairs
// stand across every boundary of pieces of an even size and of an odd one.
std::string GbkOrders(int first, int count) {
    std::string text = "订单号,收件人,地址\r\n";
    for (int n = first; n < first + count; ++n)
        text += std::to_string(n) + ",王俊" + std::string(n % 3, 'x') + ",杭州市西湖区文三路" + std::to_string(n) +
                "号路口\r\n";
    return text;
}

std::string ReadWhole(sheet::DecodedFile& file, std::size_t pieceBytes) {
    std::string text, piece;
    while (pieceBytes == 0 ? file.Next(piece) : file.Next(piece, pieceBytes)) text += piece;
    return text;
}

TEST(DecodedFile, PairsCutByPiecesReadAsTheWholeFileAgainAndInTheNextFile) {
    QTemporaryDir folder;
    const sheet::SheetLimits limits;
    // Two halves of one large file, imported one after the other.
    const std::string halves[] = {GbkOrders(1, 60000), GbkOrders(60001, 60000)};
    for (int half = 0; half < 2; ++half) {
        const std::string path = folder.filePath(QString::number(half) + ".csv").toStdString();
        std::ofstream(path, std::ios::binary) << gbk::FromUtf8(halves[half]);
        sheet::FilePieces bytes(path, limits);
        ASSERT_GT(bytes.Size(), 2 * sheet::DecodedFile::kPieceBytes);
        sheet::DecodedFile file(bytes, limits);
        ASSERT_EQ(file.Encoding().form, text::TextEncoding::Form::Gbk);
        // The program's own pieces, and pieces of odd sizes; each time from the start again.
        for (const std::size_t pieceBytes : {std::size_t{0}, std::size_t{4093}, std::size_t{65535}}) {
            file.Restart();
            EXPECT_EQ(ReadWhole(file, pieceBytes), halves[half]) << "half " << half << ", pieces of " << pieceBytes;
        }
        // Nothing found but the encoding the file was read in.
        text::DecodingFindings nothingFound;
        nothingFound.encoding = file.Encoding();
        EXPECT_EQ(file.Findings(), nothingFound) << "half " << half;
    }
}

}  // namespace
