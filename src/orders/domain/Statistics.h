#pragma once
// The statements of the statistics page. They read the archive and, through the working file
// attached to the archive's connection, the orders not yet archived.
#include <string>

#include "platform/data/SqlFragment.h"

namespace qlk::orders {

enum class Statistic {
    Trade,         // orders, amount paid, freight and pieces
    Ranking,       // pieces and amount per product
    Distribution,  // buyers, trades and amount per province and city
    Sources,       // buyers, trades and amount of PC or mobile orders
};

// The statement of `statistic` over the orders paid from `firstDay` to the end of `lastDay`
// ("yyyy-MM-dd"); `mobile` chooses the mobile half of the order sources.
SqlFragment StatisticStatement(Statistic statistic, const std::string& firstDay, const std::string& lastDay,
                               bool mobile = false);

}  // namespace qlk::orders
