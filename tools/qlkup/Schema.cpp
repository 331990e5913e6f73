#include "Schema.h"

namespace qlkup {
namespace {

constexpr ColumnForm kId = ColumnForm::Id;
constexpr ColumnForm kKey = ColumnForm::Key;
constexpr ColumnForm kText = ColumnForm::Text;
constexpr ColumnForm kInt = ColumnForm::Integer;
constexpr ColumnForm kZeroFirst = ColumnForm::ZeroFirst;
constexpr ColumnForm kMoney = ColumnForm::Money;
constexpr ColumnForm kYesNo = ColumnForm::YesNo;
constexpr ColumnForm kTextTime = ColumnForm::TextTime;
constexpr ColumnForm kDateTime = ColumnForm::DateTime;

// Order lines. The archive holds the same layout; rows are copied between the files by column
// name (files upgraded at different times may order their columns differently), and an
// archived row gets the archive's own id.
TableDef Shou() {
    return {"shou",
            DbFile::Both,
            {
                {"id", kId},
                {"tid", kText},
                {"订单号", kText},
                {"oid", kText},
                {"orderno", kInt},
                {"ordercount", kInt},
                {"gid", kInt},
                {"odlb", kInt},
                {"channel", kText},
                {"店铺", kText},
                {"shop", kText},
                {"statu", kText},
                {"type", kText},
                {"cod", kYesNo},
                {"trade_from", kText},
                {"旗帜", kInt},
                {"退款", kText},
                {"refound", kInt},
                {"buyer_nick", kText},
                {"昵称", kText},
                {"name", kText},
                {"姓名", kText},
                {"电话", kText},
                {"手机", kText},
                {"固话", kText},
                {"省", kText},
                {"城市", kText},
                {"区", kText},
                {"town", kText},
                {"地址", kText},
                {"详细地址", kText},
                {"邮编", kText},
                {"国家", kText},
                {"oaid", kText},
                {"message", kYesNo},
                {"品名", kText},
                {"规格", kText},
                {"properties", kText},
                {"商家编码", kText},
                {"num_iid", kText},
                {"pic", kText},
                {"单价", kMoney},
                {"数量", kInt},
                {"总数量", kInt},
                {"付款总额", kMoney},
                {"运费", kMoney},
                {"运费险", kMoney},
                {"其它", kMoney},
                {"代收金额", kMoney},
                {"保价金额", kMoney},
                {"付款方式", kText},
                {"invoice_name", kText},
                {"内件信息", kText},
                {"买家留言", kText},
                {"卖家备注", kText},
                {"快递", kText},
                {"快递单号", kText},
                {"cpcode", kText},
                {"目的地", kText},
                {"目的地编码", kText},
                {"集包地", kText},
                {"集包地编码", kText},
                {"收件网点", kText},
                {"收件网点编码", kText},
                {"重量", kMoney},
                {"总重", kMoney},
                {"序号", kInt},
                {"sendname", kText},
                {"sendphone", kText},
                {"saddr", kText},
                {"creatime", kTextTime},
                {"pay_time", kTextTime},
                {"paytime", kTextTime},
                {"printime", kDateTime},
                {"sendtime", kDateTime},
                {"快单打印", kYesNo},
                {"货单打印", kYesNo},
                {"已发货", kYesNo},
                // Archive stage: 0 new, 1 printed, 2 archived, 3 shipped after archiving.
                {"outb", kZeroFirst},
                // Company column of imported spreadsheets; the column mapping offers it.
                {"单位名称", kText},
                // The seller changed the recipient in the order form: a later download keeps it,
                // and waybill requests send it instead of the platform's receiver.
                {"收件人已改", kYesNo},
                // The seller changed the line's goods in the order form: a later download keeps
                // them, and brings the line's refund only.
                {"商品已改", kYesNo},
                // A copy the seller made of an order to ship on its own: the merge leaves it apart.
                {"单独发货", kYesNo},
            },
            // Start-up's archive steps look rows up by order number, orders gather by tid, and
            // the order list selects by payment time.
            {{"index_shou_订单号", {"订单号"}, false},
             {"index_shou_tid", {"tid"}, false},
             {"index_shou_pay_time", {"pay_time"}, false},
             // The merge looks an order's recipient up among the waiting orders.
             {"index_shou_name", {"name", "手机"}, false},
             // Start-up finds the few working rows not yet archived, and the ticked ones, among
             // all the others; and purges archived rows by their print time.
             {"index_shou_not_archived", {"outb"}, false, "outb<>2", DbFile::Order},
             {"index_shou_ticked", {"gid"}, false, "gid=1", DbFile::Order},
             {"index_shou_archived_printime", {"printime"}, false, "outb=2", DbFile::Order},
             // Start-up finds the orders whose contents a stopped merge left marked "-".
             {"index_shou_cut_off_contents", {"tid"}, false, "内件信息='-'", DbFile::Order},
             // A waybill number is looked for among the orders before it is stored or once it is
             // given back: a whole 快递单号, or one of an order's several parcels.
             {"index_shou_快递单号", {"快递单号"}, false, "", DbFile::Order},
             {"index_shou_parcels", {"快递单号"}, false, "快递单号 like '% %'", DbFile::Order},
             // The list of every status but the waiting one selects by creation time; a shop's
             // list and a download's look-ups by shop and time, among the orders of other shops
             // and the imported ones.
             {"index_shou_creatime", {"creatime"}, false, "", DbFile::Order},
             {"index_shou_shop_pay_time", {"店铺", "pay_time"}, false, "", DbFile::Order},
             {"index_shou_shop_creatime", {"店铺", "creatime"}, false, "", DbFile::Order},
             // The statistics count the working orders not yet archived, a few among the archived.
             {"index_shou_unarchived_pay_time", {"pay_time"}, false, "ifnull(outb,0)=0", DbFile::Order},
             // The history page selects archived orders by print or ship time.
             {"index_shou_printime", {"printime"}, false, "", DbFile::Backup},
             {"index_shou_sendtime", {"sendtime"}, false, "", DbFile::Backup}}};
}

// Shops and waybill accounts with their tokens, download watermarks and sender.
TableDef Tuser() {
    return {"tuser",
            DbFile::Order,
            {
                {"用户名", kText},
                {"密码", kText},
                {"type", kText},
                {"lb", kText},
                {"sort", kInt},
                {"shop", kText},
                {"shopid", kText},
                {"seller_id", kText},
                {"sess", kText},
                {"resess", kText},
                {"retime", kTextTime},
                {"sesst", kText},
                {"firsttime", kTextTime},
                {"lasttime", kTextTime},
                {"down", kInt},
                {"ver", kInt},
                {"tbid", kInt},
                {"cp", kYesNo},
                {"快递", kText},
                {"branch_code", kText},
                {"网点", kText},
                {"经办人", kText},
                {"姓名", kText},
                {"单位名称", kText},
                {"手机", kText},
                {"固话", kText},
                {"电话", kText},
                {"邮编", kText},
                {"签名", kText},
                {"网址", kText},
                {"自定义1", kText},
                {"自定义2", kText},
                {"始发地", kText},
                {"备注", kText},
                {"地址", kText},
                {"prov", kText},
                {"city", kText},
                {"area", kText},
                {"town", kText},
                {"address", kText},
                {"省", kText},
                {"城市", kText},
                {"区县", kText},
                {"街道", kText},
                {"详址", kText},
            },
            {}};
}

// Local users and their rights.
TableDef Userid() {
    return {"userid",
            DbFile::Order,
            {
                {"user", kText},
                {"pass", kText},
                {"odedit", kYesNo},
                {"mbedit", kYesNo},
                {"sysedit", kYesNo},
                {"useredit", kYesNo},
                {"exledit", kYesNo},
                {"bz", kInt},
                {"index", kInt},
                {"email", kText},
                {"sess", kText},
                {"resess", kText},
            },
            {}};
}

// Express-waybill and delivery-note templates. `id` is the template's file stem, not a row key.
TableDef Report() {
    return {"report",
            DbFile::Order,
            {
                {"name", kText},     {"group", kText},    {"id", kText},       {"index", kInt}, {"code", kText},
                {"sort", kInt},      {"gname", kText},    {"numbo", kText},    {"logo", kText}, {"typ", kText},
                {"typtext1", kText}, {"typtext2", kText}, {"typtext3", kText}, {"cid", kText},  {"did", kText},
                {"visible", kYesNo}, {"cmid", kText},     {"zjid", kInt},      {"wpid", kText}, {"pturl", kText},
                {"默认", kYesNo},
            },
            {}};
}

// Opened by the template window at start; nothing reads its rows, but it must exist.
TableDef Cngra() { return {"cngra", DbFile::Order, {{"id", kText}, {"gram", kText}}, {}}; }

// Pinduoduo receiver ciphertexts, one row per order: a second insert of a tid must fail,
// which is how the download knows to update instead.
TableDef Recent() {
    return {"recent",
            DbFile::Order,
            {
                {"tid", kText},
                {"tname", kText},
                {"phon", kText},
                {"addr", kText},
                {"addrs", kText},
            },
            {{"index_recent", {"tid"}, true}}};
}

// Goods lines of the order open in the manual order form.
TableDef Itemp() {
    return {"itemp",
            DbFile::Order,
            {
                {"编号", kId},
                {"gid", kInt},
                {"订单号", kText},
                {"creatime", kTextTime},
                {"paytime", kTextTime},
                {"channel", kText},
                {"编码", kText},
                {"品名", kText},
                {"规格", kText},
                {"单价", kMoney},
                {"数量", kInt},
                {"金额", kMoney},
                // The shou row id of an edited line, kept as text.
                {"id", kText},
            },
            {}};
}

// Saved senders of manual orders; the phone identifies a sender.
TableDef Sendn() {
    return {"sendn",
            DbFile::Order,
            {
                {"id", kId},
                {"sendname", kText},
                {"sendphone", kText},
            },
            {{"index_sendn", {"sendphone"}, true}}};
}

// County-level regions, reference data.
TableDef Code() {
    return {"code",
            DbFile::Order,
            {
                {"省份", kText},
                {"城市", kText},
                {"地区", kText},
                {"代码", kText},
                {"邮编", kText},
            },
            {}};
}

// Saved column mappings of the spreadsheet import.
TableDef Itemlt() { return {"itemlt", DbFile::Order, {{"name", kText}, {"l1", kText}, {"l2", kText}}, {}}; }

// Goods catalogue per shop and list type.
TableDef JxcCitem() {
    return {"jxc_citem",
            DbFile::Backup,
            {
                {"id", kId},
                {"zid", kText},
                {"品名", kText},
                {"简称", kText},
                {"modi", kInt},
                {"type", kInt},
                {"modified", kDateTime},
                {"shop", kText},
                {"lb", kText},
            },
            {}};
}

// Waybill numbers a provider issued that are not (yet) on their order: written back at the next
// start or run, or kept with the reason when the order is gone or holds another number.
TableDef WaybillJournal() {
    return {"waybill_journal",
            DbFile::Order,
            {
                {"id", kId},
                {"order_id", kInt},
                {"订单号", kText},
                {"provider", kInt},
                {"template", kText},
                {"number", kText},
                {"time", kTextTime},
                // The 快递单号 the order held when the number was asked for; a parcel's number
                // goes after it.
                {"previous", kText},
                {"appended", kYesNo},
                {"state", kText},
            },
            {{"index_waybill_journal_state", {"state"}, false}}};
}

// The order a running program is getting a number for, so another program on the same order
// file leaves it alone; with which file the program's life lock is on ("device:inode"), so its
// end is told on that very file.
TableDef WaybillClaim() {
    return {"waybill_claim",
            DbFile::Order,
            {
                {"order_id", kInt},
                {"station", kText},
                {"time", kTextTime},
                {"life_lock", kText},
            },
            {{"index_waybill_claim", {"order_id"}, true}}};
}

// The order rows an import run has stored so far, as ranges of shou ids, written with each
// slice of rows; the run's end removes them. Rows a program left here when it was cut off
// are taken out of shou again at its machine's next start, unless they changed since: each
// range keeps a digest of every row as it was stored, over the columns shou had then (a column
// added later holds its default, which is no change); whether importing the file again asks
// to skip the orders kept; and which file the run's life lock is on ("device:inode"), so its end
// is told on that very file. A run records itself as it begins, with no rows (first_id after
// last_id), so no other run takes its file meanwhile.
TableDef ImportJournal() {
    return {"import_journal",
            DbFile::Order,
            {
                {"id", kId},
                {"station", kText},
                {"file", kText},
                {"first_id", kInt},
                {"last_id", kInt},
                {"time", kTextTime},
                {"digests", kText},
                {"columns", kText},
                {"skip_offered", kYesNo},
                {"life_lock", kText},
                // What the file is known by (its content and shop), which import_part keeps as
                // its file; none in records of older runs, which went by the name.
                {"identity", kText},
            },
            {{"index_import_journal_station", {"station"}, false}}};
}

// Orders an import run stored in part: the lines of the file it stored while further lines of
// the order were still to come when the run stopped (a cancel, a failure, a kill), so that
// importing the same file again adds only the lines the order lacks. A run keeps its own records
// under its station until its end, which then replaces the older records of the same orders and
// drops those it completed (station empty from then on); an undo of a cut-off run takes out the
// records of the orders it takes out.
TableDef ImportPart() {
    return {"import_part",
            DbFile::Order,
            {
                {"id", kId},
                {"station", kText},
                // The file as its run's record knows it (import_journal's identity).
                {"file", kText},
                {"订单号", kText},
                // A digest of each of the file's lines of the order stored, in the order stored.
                {"lines", kText},
                // The run stored the order's last line: the order is whole once the run ends.
                {"whole", kYesNo},
            },
            {{"index_import_part_order", {"file", "订单号"}, false},
             {"index_import_part_run", {"station", "file", "订单号"}, true},
             // An order's latest record, whichever file's run left it.
             {"index_import_part_number", {"订单号"}, false}}};
}

// The keys import runs gave lines that brought no order number of their own, each under a digest
// of the line's content: its order, recipient, goods and quantity, and its place among its order's
// lines of the same content. The file that brought it (or a copy of it) gives it the same key
// unasked; another file that brings such a line asks whether it is the same order or a new one.
// A numbered order is kept under a digest of its lines as the file gave them, so a file that
// brings it again unchanged is known, whatever became of the order since. (Files of older layouts
// keep import_line, which knew a line by its file and row: importing that file again reads it and
// keeps its keys here by content.)
TableDef ImportContent() {
    return {"import_content",
            DbFile::Order,
            {
                {"content", kKey},
                {"订单号", kText},
                // What the file that brought it is known by (import_journal's identity); none in
                // records of older runs.
                {"file", kText},
            },
            // The keys of an order an undo takes out go with it.
            {{"index_import_content_order", {"订单号"}, false}}};
}

// Province-level regions, reference data for address recognition.
TableDef Sheng() { return {"sheng", DbFile::Backup, {{"省", kText}}, {}}; }

}  // namespace

const std::vector<TableDef>& Tables() {
    static const std::vector<TableDef> tables = {
        Shou(),           Tuser(),        Userid(),        Report(),     Cngra(),         Recent(),
        Itemp(),          Sendn(),        Code(),          Itemlt(),     JxcCitem(),      Sheng(),
        WaybillJournal(), WaybillClaim(), ImportJournal(), ImportPart(), ImportContent(),
    };
    return tables;
}

std::vector<const TableDef*> TablesOf(DbFile file) {
    std::vector<const TableDef*> result;
    for (const TableDef& table : Tables())
        if (table.file == file || table.file == DbFile::Both) result.push_back(&table);
    return result;
}

std::string ColumnTypeSql(ColumnForm form) {
    switch (form) {
    case ColumnForm::Id: return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case ColumnForm::Key: return "INTEGER PRIMARY KEY";
    case ColumnForm::Text: return "TEXT";
    case ColumnForm::Integer: return "INTEGER";
    case ColumnForm::ZeroFirst: return "INTEGER DEFAULT 0";
    case ColumnForm::Money: return "REAL";
    case ColumnForm::YesNo: return "INTEGER NOT NULL DEFAULT 0";
    case ColumnForm::TextTime: return "TEXT";
    case ColumnForm::DateTime:
        // Text affinity like TEXT; the declared name tells the datasets it holds date-times.
        return "DATETEXT";
    }
    return "TEXT";
}

}  // namespace qlkup
