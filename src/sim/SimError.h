// The error of the battle re-simulation: inputs or tables that no client battle could be fought with.
#pragma once

#include <stdexcept>

namespace GameServer::Sim {

class SimError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace GameServer::Sim
