/*
 * Rewrites the traditional characters of region names as simplified ones, one for one, and leaves
 * everything else as it was. Two parallel strings hold the pairs; the first call turns them into a
 * lookup table that later calls share. The text is then walked from the front, and a three-byte
 * character found in the table is replaced in place.
 */
#include "core/domain/RegionCharacters.h"

#include <unordered_map>

namespace qlk::core {

namespace {

// Character for character: the traditional forms, and the simplified form each stands for.
constexpr std::string_view kTraditional =
    "萬叢東兩個豐臨麗為烏樂習鄉亞侖崙倉從儀們會偉倫兒兗黨蘭關興岡軍農沖衝涼鳳憑凱剛則"
    "劍勸務區華單盧衛歷曆廠廂廈縣雙疊臺颱檯葉後呂吳啟響團園圍國圖聖場壇壩壘墾墊壯壺復"
    "複頭夾婁孫寧寶審賓寬尋壽將爾堯嶼崗嵐島嶺嶽峽嶗師廣莊慶廬庫應開張彌強歸當彞懷恆揚"
    "撫無舊崑晉暉雜權楊極樅棗棲欒橋樺夢樓樹匯彙漢湯溝滄瀘澤涇窪湞溮濟瀏渾潯塗淶漣渦潤"
    "澗淥澠溫灣漵滿灤濱灘濰潛瀾燈靈爐點煙煩愛猶獅獻環琿瓊瑤電疇監蓋盤鹽礦碭硯碩礄確鹼"
    "禮禪離積稱競簡類紅納細織紹經結絳綏績維綿綠縉羅聯肅勝膠脫臘騰輿節薌蕪蘆蒼蘇荊榮滎"
    "蔭獲穫萊蓮營蕭蘿藍薊鎣藺蘄蘊觀覺讓訥許詔諸諾調誼謀謨謝謙譙譜穀貝貞貢賢貴費賀賈資"
    "賚賽贊贛趙車輪載輝邊遼達遷邁運進遠連遜遙鄧郵鄴鄰鬱郟鄭鄆鄖鄲鐘鍾鋼欽錢鐵鉛銅銀鋒"
    "錫錦鎮鏡鑲長門間閔聞閩閣閬閻陽陰陸隴陳陘陝隨靜韓頂項順頗潁額風饒館駐驛驊魚魯鮁鮮"
    "鯉鳩雞鳴鴨鶴鷹麥黃齊龍義雲僕於來餘臥敘鹹宮嶧崍鞏彥紮託瀋澱犂瑪甕甌祿聶稜畢鄒準薑"
    "巖佈幹徵誌鬆霑遊獨鬍範薩裡裏錯馬業內發";
// The nth character here answers the nth one above, so a new pair goes to the same spot in both
// strings. The size check below catches a one-sided addition, but not a swapped order.
constexpr std::string_view kSimplified =
    "万丛东两个丰临丽为乌乐习乡亚仑仑仓从仪们会伟伦儿兖党兰关兴冈军农冲冲凉凤凭凯刚则"
    "剑劝务区华单卢卫历历厂厢厦县双叠台台台叶后吕吴启响团园围国图圣场坛坝垒垦垫壮壶复"
    "复头夹娄孙宁宝审宾宽寻寿将尔尧屿岗岚岛岭岳峡崂师广庄庆庐库应开张弥强归当彝怀恒扬"
    "抚无旧昆晋晖杂权杨极枞枣栖栾桥桦梦楼树汇汇汉汤沟沧泸泽泾洼浈浉济浏浑浔涂涞涟涡润"
    "涧渌渑温湾溆满滦滨滩潍潜澜灯灵炉点烟烦爱犹狮献环珲琼瑶电畴监盖盘盐矿砀砚硕硚确碱"
    "礼禅离积称竞简类红纳细织绍经结绛绥绩维绵绿缙罗联肃胜胶脱腊腾舆节芗芜芦苍苏荆荣荥"
    "荫获获莱莲营萧萝蓝蓟蓥蔺蕲蕴观觉让讷许诏诸诺调谊谋谟谢谦谯谱谷贝贞贡贤贵费贺贾资"
    "赉赛赞赣赵车轮载辉边辽达迁迈运进远连逊遥邓邮邺邻郁郏郑郓郧郸钟钟钢钦钱铁铅铜银锋"
    "锡锦镇镜镶长门间闵闻闽阁阆阎阳阴陆陇陈陉陕随静韩顶项顺颇颍额风饶馆驻驿骅鱼鲁鲅鲜"
    "鲤鸠鸡鸣鸭鹤鹰麦黄齐龙义云仆于来余卧叙咸宫峄崃巩彦扎托沈淀犁玛瓮瓯禄聂棱毕邹准姜"
    "岩布干征志松沾游独胡范萨里里错马业内发";

constexpr std::size_t kWidth = 3;  // every one of them is a three-byte character in UTF-8
static_assert(kTraditional.size() == kSimplified.size() && kTraditional.size() % kWidth == 0);

const std::unordered_map<std::string_view, std::string_view>& Table() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string_view> t;
        // Several keys may share a value: 臺, 颱 and 檯 all give 台.
        for (std::size_t at = 0; at < kTraditional.size(); at += kWidth)
            t.emplace(kTraditional.substr(at, kWidth), kSimplified.substr(at, kWidth));
        return t;
    }();
    return table;
}

}  // namespace

std::string SimplifiedRegionCharacters(std::string_view text) {
    const auto& table = Table();
    std::string out(text);
    for (std::size_t at = 0; at + kWidth <= out.size();) {
        const unsigned char lead = static_cast<unsigned char>(out[at]);
        // Only a three-byte lead has the high bits 1110; other bytes are passed singly. In "A臺"
        // the A (0x41) is stepped over, then 0xE8 & 0xF0 gives 0xE0 and that character is looked
        // up.
        if ((lead & 0xF0) != 0xE0) {
            ++at;
            continue;
        }
        // Both forms are three bytes long, so `at` and the rest of the text stay where they were.
        if (const auto found = table.find(std::string_view(out).substr(at, kWidth)); found != table.end())
            out.replace(at, kWidth, found->second);
        at += kWidth;
    }
    return out;
}

}  // namespace qlk::core
