// Makes nodes from a node template asset: the tree, placements, pictures (sprite renderers in the world,
// images in UI) and texts, plus game components that the template names and the caller knows how to add.
#pragma once

#include "engine/assets/NodeTemplate.h"

#include <functional>
#include <map>
#include <string>

namespace Engine {

class AssetPack;
class Node;

// Adds the component a template names to `node`, from its settings (JSON text).
using TemplateComponentMaker = std::function<void(Node& node, const std::string& settings)>;
using TemplateComponentMakers = std::map<std::string, TemplateComponentMaker, std::less<>>;

// Creates the template's root as the last child of `parent` (of the parent's kind) and returns it.
// Pictures come from `pack` ("name" or "Atlas/region"). A missing picture or an unknown component is
// skipped and described in `warnings`, so one bad reference does not lose the whole object.
Node& InstantiateTemplate(const NodeTemplate& node, Node& parent, const AssetPack& pack,
                          const TemplateComponentMakers& makers, std::string& warnings);

} // namespace Engine
