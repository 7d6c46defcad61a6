// Helpers of the KOLVA family tests (alerts, tasks, notifications): numbers as the object layer writes them, sorted
// lists, and the outcome of an operation that must fail.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Exception.h"
#include "platform/core/Object.h"

namespace kolva::testing::family {

// A key as the object layer writes it into texts (records, messages).
inline std::u16string number(int64_t value) {
    return platform::NumberBox::fromInt64(value)->description();
}

template <typename T>
std::vector<T> sorted(std::vector<T> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// The persistence error code an operation raises; 0 when it passes.
inline int32_t errorCodeOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const objectlayer::ZYRPersistenceException& error) {
        return error.errorCode();
    }
    return 0;
}

// The unrecognised-operation error of a plain operation the model refuses.
inline void expectRefused(const std::function<void()>& operation, const std::string& what) {
    try {
        operation();
        ADD_FAILURE() << what << " must be refused";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.name(), u"InvalidArgumentException") << what;
    }
}

}  // namespace kolva::testing::family
