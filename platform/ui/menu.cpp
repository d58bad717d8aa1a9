// SPDX-License-Identifier: MIT
#include "platform/ui/menu.h"

namespace platform::ui {

bool CMenu::AppendMenu(uint32_t flags, uint32_t id, const std::string& text) {
    // Only exactly MF_SEPARATOR or MF_STRING is taken; combined flags are refused. A separator
    // stores id 0 and no text.
    if (flags == MF_SEPARATOR) {
        m_items.push_back({true, 0, {}});
        return true;
    }
    if (flags != MF_STRING) return false;
    m_items.push_back({false, id, text});
    return true;
}

}  // namespace platform::ui
