/* SPDX-License-Identifier: MIT */
// The system menu of a top-level window: its own items (Minimize, Close) and the
// items the program appends. Choosing an item sends WM_SYSCOMMAND with its id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/uidefs.h"

namespace platform::ui {

struct MenuItem {
    bool separator = false;
    uint32_t id = 0;
    std::string text;
};

class CMenu {
public:
    // MF_SEPARATOR (id and text ignored) or MF_STRING. False for other kinds.
    bool AppendMenu(uint32_t flags, uint32_t id = 0, const std::string& text = {});
    const std::vector<MenuItem>& Items() const { return m_items; }

private:
    std::vector<MenuItem> m_items;
};

}  // namespace platform::ui
