/*
 * Turns an SVG into an engine image by running the converter as a child process, waiting for it
 * and loading the PNG it wrote.
 */
#include "Rasterizer.h"

#include "platform/image/PngFile.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace AssetGen {

Rasterizer::Rasterizer(std::string program, std::filesystem::path workDir)
    : _program(std::move(program)), _workDir(std::move(workDir)) {}

std::shared_ptr<Engine::Image> Rasterizer::Rasterize(const std::filesystem::path& svg, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(_workDir, ec);
    // The counter keeps files with the same stem from different folders apart within one
    // Rasterizer.
    const std::filesystem::path png =
        _workDir / (svg.stem().string() + "-" + std::to_string(_counter++) + ".png");

    // Arguments go straight to the program: file names are never seen by a shell.
    std::vector<std::string> args = {_program, "--format=png", "--output", png.string(), svg.string()};
    // These pointers refer into `args`, which must stay unchanged until the spawn; the list must
    // end in null.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, _program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        error = "cannot run " + _program + ": " + std::strerror(spawned);
        return nullptr;
    }
    int status = 0;
    // A signal can interrupt the wait; only other errors are final.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "waiting for " + _program + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The number is the raw wait status, not the exit code.
        error = svg.string() + ": " + _program + " failed (status " + std::to_string(status) + ")";
        return nullptr;
    }
    auto image = Engine::ReadPngFile(png, error);
    // Removed whether or not it could be read.
    std::filesystem::remove(png, ec);
    return image;
}

} // namespace AssetGen
