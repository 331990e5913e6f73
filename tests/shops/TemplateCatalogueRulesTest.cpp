// The catalogue's rules without the template window: the common list's changes and refusals,
// which templates print through the component, the find text and unique names.
#include <gtest/gtest.h>

#include "shops/domain/TemplateCatalogue.h"

namespace {

using qlk::shops::CommonList;
using Names = std::vector<std::string>;

// Adding and inserting refuse a duplicate with the same text.
const char* const kNotTwice = "请在所有模板中选一个常用模板中没有的名称！";

TEST(TemplateCatalogueRules, TheCommonListTakesEachNameOnceAndChoosesWhatChanged) {
    // The promotion reports its result as a bool, while the other three return a refusal text or
    // null, which is why the switch below handles it apart.
    enum class Change { Add, Insert, Remove, Promote };
    struct Case {
        const char* name;
        CommonList before;
        Change change;
        std::string template_;
        // Null means that the change was made. With a refusal, after repeats before, because a
        // refused change must leave both the names and the choice untouched.
        const char* refusal;
        CommonList after;
    };
    // The second member of a list is the zero-based chosen position, -1 for none. An insertion
    // takes the chosen place and stays chosen: c put into a, b at 1 gives a, c, b with 1 still
    // chosen. After a removal the position stays, unless it was the last: removing b from a, b at
    // 1 leaves a at 0.
    const Case cases[] = {
        {"added at the end", {{"a", "b"}, 0}, Change::Add, "c", nullptr, {{"a", "b", "c"}, 2}},
        {"added twice", {{"a", "b"}, 0}, Change::Add, "b", kNotTwice, {{"a", "b"}, 0}},
        {"inserted before the chosen", {{"a", "b"}, 1}, Change::Insert, "c", nullptr, {{"a", "c", "b"}, 1}},
        {"inserted in front with none chosen", {{"a", "b"}, -1}, Change::Insert, "c", nullptr, {{"c", "a", "b"}, 0}},
        {"inserted into an empty list", {{}, -1}, Change::Insert, "c", nullptr, {{"c"}, 0}},
        {"inserted twice", {{"a", "b"}, 1}, Change::Insert, "a", kNotTwice, {{"a", "b"}, 1}},
        {"removed, the next takes its place", {{"a", "b", "c"}, 0}, Change::Remove, "", nullptr, {{"b", "c"}, 0}},
        {"removed the last, the one before is chosen", {{"a", "b"}, 1}, Change::Remove, "", nullptr, {{"a"}, 0}},
        {"removed with none chosen",
         {{"a", "b"}, -1},
         Change::Remove,
         "",
         "    请选择一个常用模版！   ",
         {{"a", "b"}, -1}},
        {"removed the only one", {{"a"}, 0}, Change::Remove, "", "    请至少保留一个常用模版！   ", {{"a"}, 0}},
        {"promoted from behind", {{"a", "b", "c"}, 0}, Change::Promote, "c", nullptr, {{"c", "a", "b"}, 0}},
        {"promoted as a new name", {{"a"}, 0}, Change::Promote, "n", nullptr, {{"n", "a"}, 0}},
    };
    for (const Case& c : cases) {
        CommonList list = c.before;
        const char* refusal = nullptr;
        switch (c.change) {
        case Change::Add: refusal = qlk::shops::AddCommon(list, c.template_); break;
        case Change::Insert: refusal = qlk::shops::InsertCommon(list, c.template_); break;
        case Change::Remove: refusal = qlk::shops::RemoveChosenCommon(list); break;
        case Change::Promote: EXPECT_TRUE(qlk::shops::PromoteCommon(list, c.template_)) << c.name; break;
        }
        // EXPECT_STREQ accepts two null pointers as equal, so successful changes and promotions
        // pass here without a branch of their own.
        EXPECT_STREQ(refusal, c.refusal) << c.name;
        EXPECT_EQ(list.names, c.after.names) << c.name;
        EXPECT_EQ(list.current, c.after.current) << c.name;
    }

    // False tells the caller that nothing changed: a is already in front and chosen.
    CommonList only{{"a"}, 0};
    EXPECT_FALSE(qlk::shops::PromoteCommon(only, "a")) << "the only common template stays as it is";
    EXPECT_STREQ(qlk::shops::ConfirmRefusal({{}, -1}), "    请最少添加一个常用模版！   ");
    EXPECT_EQ(qlk::shops::ConfirmRefusal(only), nullptr);
}

// The choice is kept by name and not by position. With b chosen at 1, the new names c, d no longer
// contain it, so the choice falls back to 0. A list without a choice gets its first name chosen,
// and an empty list gets -1.
TEST(TemplateCatalogueRules, AReplacedListKeepsTheChosenNameWhereItCan) {
    struct Case {
        CommonList before;
        Names names;
        int current;
    };
    for (const Case& c : {Case{{{"a", "b"}, 1}, {"c", "b"}, 1}, Case{{{"a", "b"}, 1}, {"c", "d"}, 0},
                          Case{{{"a", "b"}, -1}, {"c"}, 0}, Case{{{"a"}, 0}, {}, -1}}) {
        CommonList list = c.before;
        qlk::shops::ReplaceCommon(list, c.names);
        EXPECT_EQ(list.names, c.names);
        EXPECT_EQ(list.current, c.current);
    }
    EXPECT_EQ(qlk::shops::CommonPosition({"a", "b"}, "b"), 1);
    // A missing name gives -1, the same value that stands for no choice in a list.
    EXPECT_EQ(qlk::shops::CommonPosition({"a", "b"}, "c"), -1);
}

TEST(TemplateCatalogueRules, CainiaoFilesAndSomeThermalTemplatesPrintThroughTheComponent) {
    struct Case {
        const char* file;
        int provider;
        bool thermal;
        int componentId;
        bool component;
    };
    // The file ztocn.fr3 goes through the component even when it isn't thermal. For zto.fr3 the
    // thermal flag is needed, together with provider 4 or a component id other than 0: provider 1
    // with id 7 passes and with id 0 doesn't.
    const Case cases[] = {
        {"ztocn.fr3", 1, false, 0, true}, {"zto.fr3", 4, true, 0, true},   {"zto.fr3", 1, true, 7, true},
        {"zto.fr3", 1, true, 0, false},   {"zto.fr3", 4, false, 7, false}, {"", 2, false, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qlk::shops::PrintsThroughComponent(c.file, c.provider, c.thermal, c.componentId), c.component)
            << c.file << " " << c.provider << " " << c.thermal << " " << c.componentId;
}

// The limit counts characters and not bytes, so Chinese text is cut after ten whole characters.
// Shorter and empty texts come back unchanged.
TEST(TemplateCatalogueRules, TheFindTextIsTheFirstTenCharactersAndAGivenUpNameIsMarked) {
    EXPECT_EQ(qlk::shops::TemplateSearchText("中通电子面单热敏一联二联三联"), "中通电子面单热敏一联");
    EXPECT_EQ(qlk::shops::TemplateSearchText("zto"), "zto");
    EXPECT_EQ(qlk::shops::TemplateSearchText(""), "");
    EXPECT_EQ(qlk::shops::NameGivenUp("中通热敏"), "中通热敏r");
}

}  // namespace
