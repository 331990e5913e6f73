#include "Variant.h"

#include <cmath>

#include "platform/data/Cells.h"

std::string Variant::ToString() const {
    if (IsNull()) return {};
    if (IsInteger()) return std::to_string(Integer());
    if (IsReal()) return FloatToStr(Real());
    return Text();
}

double Variant::ToDouble() const {
    if (IsNull()) return 0;
    if (IsInteger()) return static_cast<double>(Integer());
    if (IsReal()) return Real();
    return StrToFloat(Text());
}

std::int64_t Variant::ToInt64() const {
    if (IsNull()) return 0;
    if (IsInteger()) return Integer();
    if (IsReal()) return std::llround(Real());
    return StrToInt64(Text());
}

int CompareVariants(const Variant& a, const Variant& b, bool ignoreCase) {
    return qlk::data::CompareCells(qlk::data::Cell::Of(a), qlk::data::Cell::Of(b), ignoreCase);
}
