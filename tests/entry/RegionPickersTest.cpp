// Province, city and district as the user picks them: the province panel in place of the
// province list, the city and district lists from the installed region table.
#include "EntryFixture.h"
#include "support/EventLoop.h"

namespace {

using qlktest::EntryForm;
using qlktest::Texts;

// Works the three region boxes of a new order and compares their text and lists with the expected
// ones. A province comes either from a click on the panel or as typed text, and Region then reads
// all three levels at once. A list is read by opening and closing its box first, so the form can
// fill it. The tests lean on a difference between two ways of entry: SetText leaves a filled lower
// list as it is, while qlktest::Type makes the form clear it.
class RegionPickers : public EntryForm {
protected:
    // Drops the province box down, which opens the panel, and clicks the province's label.
    void PickProvince(const char* caption) {
        TForm10& form = *Form10;
        form.ComboBox1->SetDroppedDown(true);
        // The panel does not open within the drop-down call itself, so events run until it shows,
        // for 2000 at the longest. A failed assertion leaves this helper only: the calling test
        // goes on to its own checks.
        ASSERT_TRUE(qlktest::RunEventsUntil([&] { return form.Panel8->Visible(); }, 2000));
        EXPECT_FALSE(form.ComboBox1->DroppedDown()) << "the panel opens instead of the empty list";
        for (TLabel* label : form.ProvinceLabels)
            if (label->Caption() == caption) return label->Click();
        ADD_FAILURE() << caption;
    }
    static Texts Listed(TComboBox* box) {
        box->SetDroppedDown(true);
        box->SetDroppedDown(false);
        Texts items;
        for (int i = 0; i < box->Items()->Count(); ++i) items.push_back(box->Items()->Strings(i));
        return items;
    }
    static Texts Region(TForm10& form) {
        return {form.ComboBox1->Text(), form.ComboBox2->Text(), form.ComboBox3->Text()};
    }
};

TEST_F(RegionPickers, ThePanelSetsTheProvinceAndAChangedProvinceEmptiesTheLowerLevels) {
    Start();
    TForm10& form = OpenNew();
    const struct {
        const char* pick;
        const char* cityBefore;  // typed before the pick; nullptr keeps what is there
        Texts after;
    } steps[] = {
        {"北京", "杭州市", {"北京市", "北京市", ""}},        // a municipality is its own city
        {"北京", "北京市", {"北京市", "北京市", "朝阳区"}},  // the same province again changes nothing
        {"浙江", nullptr, {"浙江省", "", ""}},
        {"香港", "九龙", {"香港", "", ""}},
    };
    // The steps share one form, so each starts from the region the last one left. The third gives
    // no city and so keeps 北京市 from the second; picking 浙江 must then empty both the city and the
    // 朝阳区 set just below.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pick);
        if (step.cityBefore) form.ComboBox2->SetText(step.cityBefore);
        form.ComboBox3->SetText("朝阳区");
        // Cleared before each pick, so the check after the loop speaks for the last one, 香港,
        // alone.
        form.Modified = 0;
        PickProvince(step.pick);
        EXPECT_FALSE(form.Panel8->Visible());
        EXPECT_EQ(Region(form), step.after);
    }
    EXPECT_EQ(form.Modified, 1);
    EXPECT_EQ(Listed(form.ComboBox2), Texts{}) << "香港 has no cities in the region table";

    form.ComboBox1->SetDroppedDown(true);
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return form.Panel8->Visible(); }, 2000));
    form.SpeedButton25->Click();
    EXPECT_FALSE(form.Panel8->Visible());
    EXPECT_EQ(form.ComboBox1->Text(), "香港") << "× picks nothing";
}

TEST_F(RegionPickers, CityAndDistrictListsComeFromTheRegionTable) {
    Start();
    TForm10& form = OpenNew();
    qlktest::Type(form.ComboBox1, "浙江省");
    const Texts cities = Listed(form.ComboBox2);
    ASSERT_EQ(cities.size(), 11u);
    EXPECT_EQ(Texts(cities.begin(), cities.begin() + 3), (Texts{"杭州市", "宁波市", "温州市"})) << "in code order";

    qlktest::Type(form.ComboBox1, "江苏省");
    EXPECT_EQ(Listed(form.ComboBox2).front(), "南京市") << "a typed province clears the old list";

    // The province box still reads 江苏省 here, yet the districts of 杭州市 are expected: the city's
    // text decides the list.
    form.ComboBox2->SetText("杭州市");
    const Texts districts = Listed(form.ComboBox3);
    ASSERT_FALSE(districts.empty());
    EXPECT_EQ(districts.front(), "上城区");
    form.ComboBox2->SetText("南京市");
    EXPECT_EQ(Listed(form.ComboBox3), districts) << "a filled list is not asked again";
    qlktest::Type(form.ComboBox2, "南京市");
    EXPECT_EQ(Listed(form.ComboBox3).front(), "玄武区") << "a changed city clears it";

    qlktest::Type(form.ComboBox1, "浙'江省");
    EXPECT_EQ(Listed(form.ComboBox2), Texts{}) << "an apostrophe is only a character";
    EXPECT_EQ(program_.Dialogs().Messages().size(), 0u);
}

}  // namespace
