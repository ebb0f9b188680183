// Readable C++ type names, for the scene objects and log lines that are named after a class.
#pragma once

#include <string>
#include <typeinfo>

namespace Core {

// The qualified name, namespaces included: "Varnel::Util::SceneController::SceneController".
std::string FullTypeName(const std::type_info& type);
// The name without its namespaces or enclosing classes: "SceneController".
std::string ShortTypeName(const std::type_info& type);

} // namespace Core
