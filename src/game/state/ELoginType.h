// How the player signed in; also the stored preference "logintype".
#pragma once

namespace Varnel {

enum class ELoginType : int { None = 0, Guest = 1, Google = 2, Apple = 3 };

} // namespace Varnel
