/*
 * Builds the courier list a request names and turns the reply into the names to display.
 * CourierReachQuery writes "code,flag,;" records, and ReadCourierReach takes records of the same
 * comma and semicolon shape apart, looking each code up in the report table. Both query the rows
 * with an index above -1 before those at -1, because the second query leaves out what the text
 * gathered so far already contains.
 */
#include "contents/domain/CourierReach.h"

#include "platform/data/ADO.h"

namespace qlk::contents {

using qlk::data::FirstColumnTexts;

std::string CourierReachQuery(TADOConnection& orders) {
    std::string listed;
    for (const std::string& cid :
         FirstColumnTexts(orders, "select cid from report where visible=1 and \"index\">-1 group by cid"))
        listed += cid + ",1,;";
    for (const std::string& cid :
         FirstColumnTexts(orders, SqlFragment("select cid from report where visible=1 and \"index\"=-1 and "
                                              "instr(?,cid)=0 group by cid",
                                              {Variant(listed)})))
        listed += cid + ",0,;";
    return listed;
}

CourierReach ReadCourierReach(TADOConnection& orders, std::string reply, bool village) {
    CourierReach reach;
    TADOQuery catalogue(orders);
    catalogue.SetSQL("select cid,gname from report");
    catalogue.Open();
    std::size_t start = 0;
    // A record counts only once its semicolon is found, so "A,1,x;B,0" yields A and drops the
    // unclosed tail.
    for (std::size_t end; (end = reply.find(';', start)) != std::string::npos; start = end + 1) {
        const std::string record = reply.substr(start, end - start);
        const std::size_t first = record.find(',');
        if (first == std::string::npos) continue;
        const std::size_t second = record.find(',', first + 1);
        if (second == std::string::npos) continue;
        if (!catalogue.Locate("cid", Variant(record.substr(0, first)))) continue;
        (record.substr(first + 1, second - first - 1) == "1" ? reach.common : reach.others) +=
            catalogue.FieldByName("gname")->AsString() + " ";
    }
    catalogue.Close();

    if (village) return reach;
    for (const std::string& name :
         FirstColumnTexts(orders, "select gname from report where visible=0 and \"index\">-1 group by gname")) {
        reach.common += name + " ";
        // The by-value reply doubles as the exclusion text of the next query, so a name held by
        // both kinds of hidden template is listed once, as common.
        reply += name + ",";
    }
    for (const std::string& name :
         FirstColumnTexts(orders, SqlFragment("select gname from report where visible=0 and \"index\"=-1 and "
                                              "instr(?,gname)=0 group by gname",
                                              {Variant(reply)})))
        reach.others += name + " ";
    return reach;
}

}  // namespace qlk::contents
