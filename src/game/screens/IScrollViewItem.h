// The entry view of a recycling list: Init once per view instance, SetData every time the view is bound
// to a data object (views are recycled, so SetData redraws everything). Implemented by a component on
// the root of the entry view.
#pragma once

#include <memory>

namespace Varnel::UI::ScrollView {

// A list's data object, shared with the screen that owns it (lists never copy their data).
using ScrollData = std::shared_ptr<void>;

class IScrollViewItem {
public:
    virtual ~IScrollViewItem() = default;
    virtual void Init() = 0;
    virtual void SetData(const ScrollData& item) = 0;
};

} // namespace Varnel::UI::ScrollView
