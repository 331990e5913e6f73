/*
 * Finds the longest listed name that starts a text; list order does not matter, since only a
 * longer match replaces the pick.
 */
#include "core/domain/KnownDistrict.h"

namespace qlk::core {

std::string KnownDistrictAtStart(const std::vector<std::string>& districts, std::string_view text) {
    std::string known;
    for (const std::string& name : districts)
        if (name.size() > known.size() && text.starts_with(name)) known = name;
    return known;
}

}  // namespace qlk::core
