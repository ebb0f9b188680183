// Reads the include graph of a source tree and checks it against the layers the code is built in: every
// file belongs to the layer of the longest folder prefix naming it, and may include only its own layer and
// the layers below it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Layering {

struct Layer {
    std::string path;                         // folder under the source root, e.g. "game/net"
    std::vector<std::string> uses;            // layers its headers and sources may include (and theirs)
    std::vector<std::string> sourcesUse = {}; // layers only its .cpp files may include (linked privately)
};

// One include allowed against the layers, with the reason it stays.
struct Exception {
    std::string file;  // the including file or folder, relative to the source root
    std::string layer; // the layer it includes
    std::string reason;
};

// A system header (<SDL.h>, ...) that only the named layers may include.
struct SystemHeader {
    std::string prefix;
    std::vector<std::string> layers;
    bool headersToo = true;              // false: the layers' .cpp files only
    std::vector<std::string> scope = {}; // the layers the rule covers; empty: all
};

struct Rules {
    std::vector<Layer> layers;
    std::vector<Exception> exceptions;
    std::vector<SystemHeader> systemHeaders;
};

struct Finding {
    std::string file;
    int line = 0;
    std::string include;
    std::string problem;
};

struct Report {
    std::vector<Finding> violations;
    std::vector<Exception> unusedExceptions; // nothing needs them any more
    int files = 0;
    int includes = 0;
};

Report Check(const std::filesystem::path& sourceRoot, const Rules& rules);

// The layers of src/, as ARCHITECTURE.md draws them.
const Rules& ProjectRules();

std::string Describe(const Finding& finding);

} // namespace Layering
