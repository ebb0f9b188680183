#include "game/app/GameApp.h"

int main() {
    return 0;
}
