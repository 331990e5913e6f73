#pragma once
// After an account is authorised, the templates of its couriers become common templates: they
// move to the front of the template tabs, and every template's position follows.
#include <string>
#include <vector>

namespace qlk::shops {

// The Pinduoduo template of `courier` (a courier choice of the authorisation window) and its
// companion. A courier without one changes nothing.
void EnableTemplatesByCourier(const std::string& courier);

// The thermal templates of each courier code get the interface marker `marker` ("" Taobao,
// "OT" Cainiao); the default template of the code and its companion move to the front. An
// empty code, or one without a template, moves nothing. The template window returns to the
// template it stood on, and the main window gets the tabs.
void EnableTemplatesByCodeList(const std::vector<std::string>& codes, const std::string& marker);

}  // namespace qlk::shops
