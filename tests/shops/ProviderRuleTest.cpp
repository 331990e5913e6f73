// Which provider serves an account on a template, without a window.
#include <gtest/gtest.h>

#include "shops/domain/ProviderRule.h"

namespace {

using qlk::shops::ChooseProvider;
using qlk::shops::PddPairChoice;
using qlk::shops::StartupProvider;

// Checks the rules that pick a provider and the rules that match templates to accounts, as tables
// of plain inputs and results. ChooseProvider works from type, numbo and the previous mode,
// StartupProvider from type and a code, and the Fits functions judge one template at a time.
// Nothing is shared between the tests.
TEST(ProviderChoice, TypeAndNumboGiveTheProviderAndPair) {
    struct Case {
        const char* type;
        const char* numbo;
        // The mode in force before the choice. It comes through unchanged where no rule applies:
        // TM with an empty numbo stays at 2.
        int previous, mode;
        PddPairChoice pair;
    };
    using enum PddPairChoice;
    // KT gives mode 3 for each type it is paired with, while PD depends on the type: 1 for TB, 4
    // with pair A for PIN_DUO_DUO, 4 with pair B for OTHERS or an empty type. Type is
    // case-sensitive, since tb keeps the previous 4 where TB gives 1.
    for (const Case& c :
         {Case{"TB", "KT", 0, 3, Keep}, Case{"TB", "PD", 0, 1, Keep}, Case{"TB", "", 4, 1, Keep},
          Case{"TB", "OT", 2, 1, Keep}, Case{"PIN_DUO_DUO", "KT", 0, 3, A}, Case{"PIN_DUO_DUO", "PD", 1, 4, A},
          Case{"PIN_DUO_DUO", "", 1, 4, A}, Case{"OTHERS", "KT", 1, 3, Keep}, Case{"OTHERS", "PD", 1, 4, B},
          Case{"OTHERS", "OT", 1, 2, Keep}, Case{"", "", 1, 2, Keep}, Case{"", "PD", 2, 4, B},
          Case{"TM", "KT", 1, 3, Keep}, Case{"TM", "PD", 1, 1, Keep}, Case{"TM", "", 2, 2, Keep},
          Case{"tb", "", 4, 4, Keep}}) {
        const auto choice = ChooseProvider(c.type, c.numbo, c.previous);
        EXPECT_EQ(choice.mode, c.mode) << c.type << "/" << c.numbo << " from " << c.previous;
        EXPECT_EQ(choice.pair, c.pair) << c.type << "/" << c.numbo;
    }
}

TEST(ProviderChoice, AtStartAnOfflineAccountFollowsItsCainiaoCode) {
    struct Case {
        const char* type;
        // Matters for OTHERS and the empty type: cp123 gives mode 2, an empty code with OTHERS
        // gives 4.
        const char* sesst;
        int previous, mode;
    };
    for (const Case& c : {Case{"OTHERS", "cp123", 0, 2}, Case{"OTHERS", "", 0, 4}, Case{"", "cp", 3, 2},
                          Case{"TB", "", 0, 1}, Case{"PIN_DUO_DUO", "", 0, 4}, Case{"TM", "", 3, 3}})
        EXPECT_EQ(StartupProvider(c.type, c.sesst, c.previous), c.mode) << c.type << "/" << c.sesst;
}

TEST(ProviderChoice, AShopSwitchMovesToATemplateOfTheAccountsKind) {
    using qlk::shops::TemplateKeys;
    // pddOther has another courier than the ZTO asked for below and still fits a Pinduoduo
    // account.
    const TemplateKeys pddOwn{"ZTO", "pddzto0", "PD"}, pddOther{"YTO", "pddyto0", "PD"}, taobaoOwn{"ZTO", "zto0", ""},
        cainiao{"ZTO", "zto0", "OT"}, direct{"SF", "sf0", "KT"};
    struct Case {
        const TemplateKeys* t;
        bool pinduoduo, taobao, offline, offlineAny;
    };
    for (const Case& c : {Case{&pddOwn, true, false, false, true}, Case{&pddOther, true, false, false, true},
                          Case{&taobaoOwn, false, true, false, false}, Case{&cainiao, false, true, true, true},
                          Case{&direct, false, false, true, true}}) {
        EXPECT_EQ(qlk::shops::FitsPinduoduoAccount(*c.t, "ZTO"), c.pinduoduo) << c.t->id << "/" << c.t->numbo;
        EXPECT_EQ(qlk::shops::FitsTaobaoAccount(*c.t, "ZTO"), c.taobao) << c.t->id << "/" << c.t->numbo;
        // The flag decides about PD templates: false leaves them out, true lets them in.
        // taobaoOwn, with its empty numbo, fits neither way.
        EXPECT_EQ(qlk::shops::FitsOfflineAccount(*c.t, false), c.offline) << c.t->id << "/" << c.t->numbo;
        EXPECT_EQ(qlk::shops::FitsOfflineAccount(*c.t, true), c.offlineAny) << c.t->id << "/" << c.t->numbo;
    }
}

}  // namespace
