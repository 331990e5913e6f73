#pragma once
// The loosely typed value that fields, parameters and Locate take: null, integer, real or text,
// as SQLite stores them. Yes/No travels as 0/1 and a date-time as its storage text.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/text/SysUtils.h"

class Variant {
public:
    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(int v) : value_(std::int64_t{v}) {}
    Variant(long v) : value_(std::int64_t{v}) {}
    Variant(long long v) : value_(std::int64_t{v}) {}
    Variant(unsigned v) : value_(std::int64_t{v}) {}
    Variant(bool v) : value_(std::int64_t{v ? 1 : 0}) {}
    Variant(double v) : value_(v) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(std::string_view v) : value_(std::string(v)) {}
    Variant(TDateTime v) : value_(DateTimeToText(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    bool IsReal() const { return std::holds_alternative<double>(value_); }
    bool IsText() const { return std::holds_alternative<std::string>(value_); }
    bool IsNumber() const { return IsInteger() || IsReal(); }

    std::int64_t Integer() const { return std::get<std::int64_t>(value_); }
    double Real() const { return std::get<double>(value_); }
    const std::string& Text() const { return std::get<std::string>(value_); }

    // Null as "", numbers in their shortest decimal form.
    std::string ToString() const;
    // Null as 0; a text that is no number raises EConvertError.
    double ToDouble() const;
    std::int64_t ToInt64() const;

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

inline const Variant Null{};

inline std::vector<Variant> VarArrayOf(std::vector<Variant> values) { return values; }

// Orders null before every value, numbers (and texts that read as numbers, when compared
// with a number) by value, and other texts by their bytes, or ignoring ASCII case.
int CompareVariants(const Variant& a, const Variant& b, bool ignoreCase = false);
