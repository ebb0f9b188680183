// The HTTP face of the service: routes to Service calls, JSON in and out, bearer tokens, size limits
// and JSON errors. Nothing outside api/ knows about HTTP.
#pragma once

#include "server/Config.h"

#include <string>

namespace httplib {
class Server;
}

namespace GameServer {

class Service;

// Tunes the server (keep-alive, no-delay, threads, limits) and registers every route. The service
// must outlive the server.
void InstallHttpApi(httplib::Server& server, Service& service, const HttpConfig& config);

// Binds to host:port (port 0: any free port) and lengthens httplib's listening queue of 5, which makes
// clients connecting together wait a second for a retry; returns the port, or -1.
int BindHttpServer(httplib::Server& server, const std::string& host, int port, int backlog = 1024);

} // namespace GameServer
