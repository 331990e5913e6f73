#include "platform/data/Affinity.h"

#include <cctype>
#include <cmath>
#include <string>

namespace qlk::data {

Affinity AffinityOf(std::string_view declaredType) {
    std::string type(declaredType);
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    if (has("INT")) return Affinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
    if (type.empty() || has("BLOB")) return Affinity::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

std::optional<Cell> StoredAsBound(Affinity affinity, const Cell& bound) {
    switch (bound.kind) {
    case Cell::Null: return bound;
    case Cell::Text:
        if (KeepsTextAsIs(affinity)) return bound;
        break;
    case Cell::Integer:
        if (affinity == Affinity::Integer || affinity == Affinity::Numeric || affinity == Affinity::Blob) return bound;
        // A REAL column keeps a whole number compactly and gives it back as a real.
        if (affinity == Affinity::Real) return Cell::OfReal(static_cast<double>(bound.integer));
        break;
    case Cell::Real:
        // SQLite stores no NaN: it becomes null.
        if (std::isnan(bound.real)) break;
        // A REAL column keeps -0 as the whole number 0, which reads back as +0.
        if (affinity == Affinity::Real && bound.real == 0) return Cell::OfReal(0.0);
        if (affinity == Affinity::Real || affinity == Affinity::Blob) return bound;
        break;
    }
    return std::nullopt;
}

}  // namespace qlk::data
