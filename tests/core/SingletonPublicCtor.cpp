// Must not compile: a singleton with a public constructor of any kind could be made twice.
// FB_CASE picks the constructor: 0 default, 1 one argument, 2 two arguments, 3 a non-const reference.
#include "core/Singleton.h"

#include <string>

#ifndef FB_CASE
#define FB_CASE 0
#endif

class OpenManager : public Core::Singleton<OpenManager> {
public:
#if FB_CASE == 0
    OpenManager() = default;
#elif FB_CASE == 1
    explicit OpenManager(int level) : _level(level) {}
#elif FB_CASE == 2
    OpenManager(const std::string& name, double level) : _level(static_cast<int>(level) + name.empty()) {}
#else
    explicit OpenManager(std::string& name) : _level(static_cast<int>(name.size())) {}
#endif

protected:
    OpenManager(int a, int b, int c, int d, int e, int f, int g) : _level(a + b + c + d + e + f + g) {}

private:
    int _level = 0;
};

int main() {
    return &OpenManager::Instance() != nullptr ? 0 : 1;
}
