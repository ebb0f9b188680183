// What belongs to a deployment rather than to the game: advertising ids, the backend's redirect
// address, the store page, the support address, the document links, and the house advertising
// service's behaviour. Read once at start from a TOML file; every value has a default.
#pragma once

#include "game/ads/HouseAdService.h"
#include "game/state/GameDocument.h"

#include <filesystem>
#include <string>

namespace Varnel {

struct DeploymentSettings {
    GameDocument::IdentifierSettings identifiers;
    std::string redirectUri = "http://127.0.0.1/oauth2callback";
    std::string storePage = "https://play.google.com/store/apps/details?id=com.varnel.floorbreaker";
    std::string supportAddress = "support@floorbreaker.app";
    std::string termsUrl = "https://floorbreaker.app/terms";
    std::string privacyUrl = "https://floorbreaker.app/privacy";
    Ads::HouseAdSettings houseAds;

    // Missing keys keep their defaults. False, with `error` saying where, for a file that is not
    // TOML, names a section or key this reader does not know, or holds a value of the wrong kind or
    // range; the settings are then left as they were. deployment.example.toml lists every key.
    bool LoadFile(const std::filesystem::path& file, std::string& error);
    bool LoadText(std::string_view text, std::string& error);
};

} // namespace Varnel
