// Helpers the real backends share: handing a reply to the main thread, and making an error reply.
#pragma once

#include "core/MainThreadDispatcher.h"

#include <functional>
#include <string>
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

// A reply with the error flag set; the error text is for diagnostics only.
template <typename Response> Response Failure(std::string error) {
    Response response;
    response.HasErrors = true;
    response.Error = std::move(error);
    return response;
}

} // namespace Varnel::Web
