// Shared set-up of the hardware I/O tests.
#pragma once

#include <string>
#include <vector>

#include "camcore/capability.h"
#include "gpio_standin.h"
#include "support/sandbox.h"

namespace camtest {

// Makes the device report the product type (through its device type name).
inline void SetProductType(int type) {
    for (const ProductInfo& row : g_productarray) {
        if (row.product_type == type) {
            WriteFile(PRODUCT_TYPE_FILE, row.device_type);
            return;
        }
    }
    ADD_FAILURE() << "no product row for type " << type;
}

// The texts written to a pin's value file, in order.
inline std::vector<std::string> Levels(const std::vector<PinWrite>& writes) {
    std::vector<std::string> out;
    for (const PinWrite& w : writes) out.push_back(w.text);
    return out;
}

}  // namespace camtest
