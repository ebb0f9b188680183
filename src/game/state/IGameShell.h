// What the game state asks of the screens around it: the view manager, the sound, the tutorial screen
// and the hero unit. The running game registers its shell; until then a shell that does nothing answers.
#pragma once

#include "game/state/ETutorial.h"
#include "tables/ItemTable.h"

#include <memory>
#include <string>

namespace Varnel {

class IGameShell {
public:
    virtual ~IGameShell() = default;

    // Show or hide a UI element by element name and category.
    virtual void ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                             bool instant) = 0;
    virtual void HideElement(const std::string& name, const std::string& category, bool addToHistory,
                             bool instant) = 0;
    // Volume from 0 to 1.
    virtual void PlaySound(const std::string& name, float volume) = 0;
    // Set the text of the first "Toast" element of "SceneMain", if there is one.
    virtual void SetToastText(const std::string& msg) = 0;
    // Set the state of the first "Tutorial" element of "SceneMain", if there is one.
    virtual void SetTutorialState(ETutorial state) = 0;
    // Put the record into the battle unit of the scene object tagged "Player", if there is one.
    virtual void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>& hero) = 0;
};

class GameShell {
public:
    GameShell() = delete;

    // Null restores the shell that does nothing.
    static void Set(std::shared_ptr<IGameShell> shell);
    // Never null. Callers hold the pointer for the call, so a shell replaced meanwhile stays alive.
    static std::shared_ptr<IGameShell> Get();
    // A sound by name at full volume, through the current shell.
    static void PlaySound(const std::string& name);
};

} // namespace Varnel
