// What a service call refused with: the kind of its error, and its code.
#pragma once

#include "server/ServiceError.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace TestSupport {

// The kind of the ServiceError `call` raises; a test failure when it raises none.
inline GameServer::EServiceError ErrorOf(const std::function<void()>& call, std::string* code = nullptr) {
    try {
        call();
    } catch (const GameServer::ServiceError& e) {
        if (code) *code = e.Code();
        return e.Kind();
    }
    ADD_FAILURE() << "no error raised";
    return GameServer::EServiceError::Internal;
}

} // namespace TestSupport
