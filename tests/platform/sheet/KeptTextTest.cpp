// A text read through more than once is read from its source once while it fits its bound, and
// gives the same pieces at every reading, whether a reading stopped halfway or not.
#include <gtest/gtest.h>

#include <string>

#include "platform/sheet/TextSource.h"

namespace {

// A whole text that counts the pieces it gives and its restarts.
class CountedText : public qlk::sheet::WholeText {
public:
    using WholeText::WholeText;
    bool Next(std::string& piece) override {
        const bool given = WholeText::Next(piece);
        pieces += given ? 1 : 0;
        return given;
    }
    void Restart() override {
        ++restarts;
        WholeText::Restart();
    }
    int pieces = 0, restarts = 0;
};

// Up to `pieces` pieces of `text` (all of them for -1), joined.
std::string Read(qlk::sheet::TextSource& text, int pieces = -1) {
    std::string whole, piece;
    for (int i = 0; i != pieces && text.Next(piece); ++i) whole += piece;
    return whole;
}

TEST(KeptText, GivesTheSameTextAtEveryReadingAndReadsItsSourceOnceWithinItsBound) {
    const std::string text = "收件人,电话\r\n张三,13800138000\r\n李四,13900139000\r\n";
    struct Case {
        const char* what;
        std::size_t keptBytes;
        bool readOnce;
    } cases[] = {{"within the bound", text.size(), true}, {"past the bound", text.size() - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedText source(text, 7);
        qlk::sheet::KeptText kept(source, c.keptBytes);
        // A reading that stops halfway, as a look at the text's head does.
        EXPECT_EQ(Read(kept, 2), text.substr(0, 14));
        kept.Restart();
        EXPECT_EQ(Read(kept), text);
        kept.Restart();
        EXPECT_EQ(Read(kept, 3), text.substr(0, 21));
        kept.Restart();
        EXPECT_EQ(Read(kept), text);
        const int piecesOfText = static_cast<int>((text.size() + 6) / 7);
        if (c.readOnce) {
            EXPECT_EQ(source.pieces, piecesOfText);
            EXPECT_EQ(source.restarts, 0);
        } else {
            EXPECT_GT(source.pieces, 2 * piecesOfText);
            EXPECT_GT(source.restarts, 0);
        }
    }
}

}  // namespace
