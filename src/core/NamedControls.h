#pragma once
// A control of another subsystem's window found by the window's and the control's names, for
// code that must not depend on that window's class.
#include <stdexcept>
#include <string>

#include "platform/vcl/Forms.h"

namespace qlk::core {

// Raises when the window or the control is not made, or is of another kind.
template <typename Control>
Control& NamedControl(const std::string& form, const std::string& control) {
    const TComponent* window = Application->FindComponent(form);
    auto* found = window ? dynamic_cast<Control*>(window->FindComponent(control)) : nullptr;
    if (!found) throw std::logic_error(form + " has no " + control);
    return *found;
}

}  // namespace qlk::core
