#include "game/screens/NetworkFailureBox.h"

#include "engine/ui/ViewManager.h"
#include "game/net/IBackend.h"
#include "game/screens/MessageBox.h"
#include "game/util/Utilize.h"

#include <memory>
#include <utility>
#include <vector>

namespace Varnel::UI {

namespace {

using MessageBox::MessageBoxUtility;

struct Waiting {
    std::vector<Web::EventFailureReport> reports;
    Core::Subscription backAgain;
    Core::Subscription closed;
    // The box is up for them, armed by this showing.
    bool shown = false;
};

Waiting& Pending() {
    static Waiting waiting;
    return waiting;
}

bool Has(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

std::string Translate(const std::string& term) {
    return Utilize::Instance().GetLocalization(term);
}

// Every failure waiting on the box goes again, or gives up, at once.
void Settle(bool retry) {
    Waiting& waiting = Pending();
    auto reports = std::exchange(waiting.reports, {});
    waiting.shown = false;
    waiting.backAgain = {};
    for (auto& report : reports) {
        if (retry && report.Retry) {
            report.Retry();
        } else if (report.GiveUp) {
            report.GiveUp();
        }
    }
}

void ShowRetryBox() {
    Waiting& waiting = Pending();
    waiting.shown = true;
    MessageBoxUtility::ShowMessage_RETRY(
        Translate("Net_Unavailable"), [] { Settle(/*retry=*/true); }, [] { Settle(/*retry=*/false); });
    // Closed by the back key or a tap beside it: the same as Cancel, so no screen waits on it.
    MessageBox::MessageBox_YESNO* box = MessageBoxUtility::YesNoBox();
    if (box != nullptr && box->Element() != nullptr) {
        waiting.closed = box->Element()->OnBeforeHide([] {
            MessageBox::MessageBox_YESNO* shown = MessageBoxUtility::YesNoBox();
            if (!Pending().shown || shown == nullptr || !shown->Armed()) return;
            shown->Disarm();
            Settle(/*retry=*/false);
        });
    }
    // The server coming back answers the question for the player: the box closes and the events go.
    waiting.backAgain = Web::Backend::Get()->SubscribeAvailabilitySkipCurrent([](const bool& available) {
        if (!available || !Pending().shown) return;
        MessageBox::MessageBox_YESNO* question = MessageBoxUtility::YesNoBox();
        if (question == nullptr || !question->PressYes()) Settle(/*retry=*/true);
    });
}

} // namespace

std::string NetworkFailureBox::RefusalTerm(const std::string& eventKey, const std::string& detail) {
    // The server's words name what was missing; the event tells the rest.
    if (Has(detail, "advertisement")) return "Ads_Limit_Msg";
    if (Has(detail, "inventory") || Has(detail, "full")) return "Item_Max_Msg";
    if (Has(detail, "diamond")) return "Refused_Diamond";
    if (Has(detail, "ticket")) return "Refused_Ticket";
    if (Has(detail, "gold")) return "Refused_Gold";
    if (eventKey == "setbuff" || eventKey == "rewardgold" || eventKey == "RewardTicket")
        return "Ads_Limit_Msg";
    if (eventKey == "statupgrade" || eventKey == "itemcombine") return "Refused_Gold";
    if (eventKey == "gachaitem" || eventKey == "getgoldfromdiamond") return "Refused_Diamond";
    if (eventKey == "clearstage" || eventKey == "clearinfinity") return "Refused_Battle";
    if (eventKey == "setbonusitem") return "Refused_Bonus";
    if (eventKey == "equipitems" || eventKey == "sell_item") return "Refused_Item";
    return "Refused_Generic";
}

std::string NetworkFailureBox::FailureTerm(Web::EFailure failure) {
    switch (failure) {
    case Web::EFailure::Unavailable:
        return "Net_Unavailable";
    case Web::EFailure::SessionEnded:
        return "Net_SessionEnded";
    case Web::EFailure::Suspended:
        return "Net_Suspended";
    case Web::EFailure::None:
    case Web::EFailure::Refused:
    case Web::EFailure::Faulty:
        break;
    }
    return "Net_Error";
}

std::size_t NetworkFailureBox::WaitingRetries() {
    return Pending().reports.size();
}

void NetworkFailureBox::Show(Web::EventFailureReport report) {
    if (report.Failure == Web::EFailure::Unavailable && report.Retry) {
        Waiting& waiting = Pending();
        waiting.reports.push_back(std::move(report));
        // One box for every event that waits: its Retry sends them all again.
        if (!waiting.shown) ShowRetryBox();
        return;
    }
    const std::string term = report.Failure == Web::EFailure::Refused
                                 ? RefusalTerm(report.EventKey, report.Detail)
                                 : FailureTerm(report.Failure);
    // The waiting screen lets go at once; the box only tells why, so a second failure never strands the
    // first one's screen.
    if (report.GiveUp) report.GiveUp();
    MessageBoxUtility::ShowMessage_OK(Translate(term), [] {});
}

void NetworkFailureBox::Install() {
    // Whatever waited on a box of an earlier installation went with its screens.
    Waiting& waiting = Pending();
    waiting.reports.clear();
    waiting.shown = false;
    waiting.backAgain = {};
    waiting.closed = {};
    Web::NetworkViews::SetFailureReporter([](Web::EventFailureReport report) { Show(std::move(report)); });
}

} // namespace Varnel::UI
