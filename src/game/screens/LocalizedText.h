// A text that shows a term in the current language and follows every language change, for labels
// built before the language is chosen (the start scene's).
#pragma once

#include "core/Subscription.h"
#include "engine/object/Component.h"

#include <string>

namespace Varnel {

class LocalizedText : public Engine::Component {
public:
    explicit LocalizedText(std::string term = {}) : _term(std::move(term)) {}
    void SetTerm(std::string term);
    const std::string& Term() const { return _term; }
    // Writes the translation into the node's text now.
    void Refresh();

protected:
    void OnAdded() override;

private:
    std::string _term;
    Core::Subscription _languageChanged;
};

} // namespace Varnel
