// Fixture for the asset check (not compiled): calls naming assets and terms that do not exist.
#pragma once

inline void FixtureCalls() {
    PlaySound("NoSuchSound", 1.0f);
    BattleAssets::Effect("NoSuchEffect");
    UiImages::UiAtlasSprite("no_such_icon");
    Utilize::Instance().GetLocalization("UI_NoSuchTerm");
}
