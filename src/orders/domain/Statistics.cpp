#include "orders/domain/Statistics.h"

#include "core/domain/Housekeeping.h"

namespace qlk::orders {

namespace {

// The archived orders paid in the range, and the working file's orders paid in it that are
// neither archived nor closed (a row written without an archive state has never been archived);
// read in place, so nothing is copied into the archive and nothing can be counted twice. The
// working file's archived rows, nearly all of it, are passed over by an index of the others.
SqlFragment CountedRows(const std::string& firstDay, const std::string& lastDay) {
    const SqlFragment paid =
        "pay_time>=" + SqlFragment::Value(firstDay) + " and pay_time<=" + SqlFragment::Value(lastDay + " 23:59:59");
    const std::string columns = "gid,订单号,品名,数量,付款总额,运费,省,城市,电话,pay_time,trade_from";
    return SqlFragment("with counted as (select " + columns + " from main.shou where ") + paid +
           SqlFragment(" union all select " + columns + " from " + qlk::core::WorkingFileAttachment::Orders() +
                       " where ifnull(outb,0)=0 and statu<>'已关闭' and ") +
           paid + ") ";
}

}  // namespace

SqlFragment StatisticStatement(Statistic statistic, const std::string& firstDay, const std::string& lastDay,
                               bool mobile) {
    const SqlFragment counted = CountedRows(firstDay, lastDay);
    switch (statistic) {
    case Statistic::Trade:
        // An order counts once: a merged order by its head row, an order of several goods lines
        // (rows of one order number) by that number.
        return counted +
               "select count(distinct case when ifnull(gid,0)<2 then 订单号 end) as orders,round(sum(付款总额),2) as paym,"
               "round(sum(运费),2) as post,sum(数量) as cunt from counted";
    case Statistic::Ranking:
        return counted + "select 品名,sum(数量) as qty,round(sum(付款总额),2) as amount from counted group by 品名";
    case Statistic::Distribution:
        // A buyer is one phone number within a province and city.
        return counted +
               "select 省,城市,count(电话) as nick,sum(nick) as num,round(sum(pay),2) as pay from (select 省,城市,电话,"
               "count(电话) as nick,sum(付款总额) as pay from counted group by 省,城市,电话) group by 省,城市";
    case Statistic::Sources:
        return counted +
               "select count(nick) as nicker,sum(nick) as num,round(sum(pay),2) as pay from (select count(电话) as "
               "nick,sum(付款总额) as pay from counted where " +
               SqlFragment(mobile ? "trade_from like '%wap%'" : "(trade_from not like '%wap%' or trade_from is null)") +
               " group by 电话)";
    }
    return {};
}

}  // namespace qlk::orders
