// Helpers the real backends share: handing a reply to the main thread, and making an error reply.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "game/net/EventFailure.h"
#include "game/net/IBackend.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace Varnel::Web {

// A function that posts its reply to the main thread, where `callback` receives it.
template <typename Response>
std::function<void(Response)> PosterTo(Core::MainThreadDispatcher& dispatcher,
                                       std::function<void(const Response&)> callback) {
    return [&dispatcher, callback = std::move(callback)](Response response) {
        dispatcher.Post([callback, response = std::move(response)] {
            if (callback) callback(response);
        });
    };
}

// A reply with the error flag set; the error text is for diagnostics only. `code` is the server's error
// code, from which the failure's kind follows.
template <typename Response>
Response Failure(std::string error, std::string code = "internal", int status = 0) {
    Response response;
    response.HasErrors = true;
    response.Error = std::move(error);
    response.Failure = FailureForCode(code, status);
    if constexpr (!std::is_same_v<Response, DevelopmentCodeResponse>) response.Code = std::move(code);
    return response;
}

} // namespace Varnel::Web
