#include "shops/Activation.h"

#include "core/Unit1.h"

namespace qlk::shops {

namespace {

struct SenderBox {
    const char* column;
    TEdit* TForm1::*box;
    bool inEight;
};

// In the order the sixteen are loaded.
const SenderBox kSenderBoxes[] = {
    {"姓名", &TForm1::Edit1, true},   {"单位名称", &TForm1::Edit2, false}, {"address", &TForm1::Edit3, true},
    {"prov", &TForm1::Edit26, true},  {"city", &TForm1::Edit27, true},     {"area", &TForm1::Edit28, true},
    {"town", &TForm1::Edit29, true},  {"固话", &TForm1::Edit4, true},      {"手机", &TForm1::Edit10, true},
    {"邮编", &TForm1::Edit5, false},  {"始发地", &TForm1::Edit11, false},  {"签名", &TForm1::Edit6, false},
    {"网址", &TForm1::Edit7, false},  {"自定义1", &TForm1::Edit8, false},  {"自定义2", &TForm1::Edit9, false},
    {"备注", &TForm1::Edit12, false},
};

}  // namespace

void LoadSenderBoxes(TForm1& main, TDataSet& row, SenderBoxes which) {
    for (const SenderBox& b : kSenderBoxes) {
        if (which == SenderBoxes::Sixteen || b.inEight) (main.*b.box)->SetText(FieldText(row, b.column));
    }
}

}  // namespace qlk::shops
