#pragma once
// Program text (UTF-8) for the Qt widgets under the controls.
#include <QString>

#include <string>

namespace qlk::vcl {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace qlk::vcl
