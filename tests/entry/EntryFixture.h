#pragma once
// The manual order form as a user meets it: the program started in a fresh program folder, the
// form opened by the main window's commands, keys typed into its fields.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "core/Unit1.h"
#include "entry/Unit10.h"
#include "support/StartedProgram.h"
#include "support/UserInput.h"

namespace qlktest {

using Texts = std::vector<std::string>;

class EntryForm : public ::testing::Test {
protected:
    void Start() {
        program_.Start();
        Form1->CheckBox47->SetChecked(false);
    }
    // 添加自由订单.
    TForm10& OpenNew() {
        Form1->N11->Click();
        return *Form10;
    }
    // The goods lines as the form holds them: 品名, 规格, 编码, 单价, 数量, gid.
    static Texts Line(TForm10& form, int row) {
        TMemTableEh& lines = *form.MemTableEh1;
        Texts values;
        for (const char* column : {"品名", "规格", "编码", "单价", "数量", "gid"})
            values.push_back(lines.RowValue(row, lines.FieldByName(column)->Index()).ToString());
        return values;
    }
    static Texts Fields(TForm10& form) {
        return {form.ComboBox5->Text(), form.Edit15->Text(), form.Edit6->Text(), form.Edit17->Text(),
                form.Edit3->Text()};
    }
    // The goods line at `row` (from 1) made current by a click on one of its cells.
    static void ClickLine(TForm10& form, int row, int column = 1) {
        form.MemTableEh1->SetRecNo(row);
        form.DBGridEh1CellClick(form.DBGridEh1->Columns()->Items(column));
    }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

}  // namespace qlktest
