#include "core/WindowLinks.h"

namespace qlk::core {

WindowLinks& Links() {
    static WindowLinks links;
    return links;
}

}  // namespace qlk::core
