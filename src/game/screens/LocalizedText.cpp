/*
 * Resolves the term through the localization lookup on being added, on a new term and on each
 * language change; the stored subscription carries the last of these.
 */
#include "game/screens/LocalizedText.h"

#include "engine/object/Node.h"
#include "engine/services/Localization.h"
#include "engine/ui/Text.h"
#include "game/util/Utilize.h"

namespace Varnel {

void LocalizedText::OnAdded() {
    if (auto* localization = Engine::Localization::Current()) {
        _languageChanged = localization->LanguageChanged.Connect([this](const std::string&) { Refresh(); });
    }
    Refresh();
}

void LocalizedText::SetTerm(std::string term) {
    _term = std::move(term);
    Refresh();
}

void LocalizedText::Refresh() {
    // Without a term, the text already in the node stays.
    if (_term.empty()) return;
    if (auto* text = GetNode().GetComponent<Engine::Text>())
        text->SetText(Utilize::Instance().GetLocalization(_term));
}

} // namespace Varnel
