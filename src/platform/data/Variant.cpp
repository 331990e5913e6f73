#include "Variant.h"

#include <cmath>
#include <strings.h>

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

namespace {

bool AsNumber(const Variant& v, double& out) {
    if (v.IsNumber()) {
        out = v.ToDouble();
        return true;
    }
    return v.IsText() && TryStrToFloat(v.Text(), out);
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int CompareVariants(const Variant& a, const Variant& b, bool ignoreCase) {
    if (a.IsNull() || b.IsNull()) return int(!a.IsNull()) - int(!b.IsNull());
    if (a.IsInteger() && b.IsInteger()) return (a.Integer() > b.Integer()) - (a.Integer() < b.Integer());
    double x, y;
    if ((a.IsNumber() || b.IsNumber()) && AsNumber(a, x) && AsNumber(b, y)) return (x > y) - (x < y);
    std::string left = a.ToString(), right = b.ToString();
    if (ignoreCase) return Sign(strcasecmp(left.c_str(), right.c_str()));
    return Sign(left.compare(right));
}
