// Must not compile: a singleton whose constructor is public could be made twice.
#include "core/Singleton.h"

class OpenManager : public Core::Singleton<OpenManager> {
public:
    OpenManager() = default;
};

int main() {
    return &OpenManager::Instance() != nullptr ? 0 : 1;
}
