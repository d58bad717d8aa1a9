// SPDX-License-Identifier: MIT
// The tables are inline constants of the header; this unit checks their shape.
#include "core/qmitables.h"

#include "core/qmitypes.h"

static_assert(std::size(QMI_SERVICE_STRINGS) == QMI_SERVICE_COUNT);
static_assert(std::size(QMI_ERROR_STRINGS) == 46);
static_assert(std::size(QMI_RADIO_IF_STRINGS) == 6);
static_assert(std::size(QMI_PIN_STATUS_STRINGS) == 8);
static_assert(std::size(QMI_DATA_BEARER_TECH_STRINGS) == 6);
