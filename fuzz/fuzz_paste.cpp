// A pasted recipient text through the paste box's recognition: the line breaks the box keeps, the
// goods split off by the paste format, the recognition against the installed region tables and
// surname list, and the region check; the name and address routines on their own as well.
#include <QString>

#include <fstream>
#include <iterator>

#include "entry/domain/Recognition.h"
#include "fuzz/InstalledProgram.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

using namespace qlk;

namespace {

const entry::RegionTables& Regions() {
    static const entry::RegionTables* const regions =
        new entry::RegionTables(entry::LoadRegionTables(fuzz::OrderFile(), fuzz::ArchiveFile()));
    return *regions;
}

const std::string& Surnames() {
    static const std::string* const surnames = [] {
        std::ifstream in(fuzz::InstalledProgram() / "nav.dc", std::ios::binary);
        return new std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return *surnames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int pasteFormat = 1 + data[0] % 5;
    // The clipboard's text as the paste box holds it: characters, never broken UTF-8.
    const QByteArray pasted(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const std::string box = entry::PastedLineBreaks(QString::fromUtf8(pasted).toStdString());

    const entry::Recognizer recognizer(Regions(), Surnames());
    const entry::PasteParts parts = entry::SplitPaste(Trim(box), pasteFormat);
    entry::RecognitionState state;
    if (parts.hasGoods) state.snapshot = gbk::FromUtf8(parts.goods);
    entry::RecipientFields fields;
    (void)recognizer.Recognize(gbk::FromUtf8(parts.recipient), gbk::FromUtf8(box), fields, state);
    (void)entry::CheckRegion(Regions(), fields);

    const std::string gbkBox = gbk::FromUtf8(box);
    entry::RecognitionState alone;
    entry::RecognitionOutcome outcome;
    (void)recognizer.RecognizeName(gbk::Cut(gbkBox, 18), alone, outcome);
    entry::RecipientFields split;
    recognizer.SplitAddress(gbkBox, gbkBox, split, alone, outcome);
    (void)entry::bytes::JoinMobiles(gbkBox);
    return 0;
}
