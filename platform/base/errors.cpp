// SPDX-License-Identifier: MIT
#include "platform/base/errors.h"

namespace platform {
namespace {
// Each thread keeps its own code, which starts at ERROR_SUCCESS.
thread_local uint32_t t_lastError = ERROR_SUCCESS;
}

uint32_t LastError() { return t_lastError; }
void SetLastError(uint32_t code) { t_lastError = code; }

}  // namespace platform
