#include "home/InterfaceViews.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/UITableView.h"

namespace home {

namespace {

// Stands in as the file's owner while the views are built, keeping each outlet for the
// top-level view, which does not exist until the build is done.
class OutletCollector : public pf::Object {
    PF_OBJECT(OutletCollector, pf::Object)
public:
    std::vector<std::pair<std::string, pf::Value>> outlets;
};

}  // namespace

void OutletCollector::declareClass(pf::ClassBuilder<OutletCollector>& c) {
    c.method("setValue:forUndefinedKey:", [](OutletCollector& self, pf::Args args) {
        if (args.size() == 2) self.outlets.emplace_back(args[1].text(), args[0]);
    });
}

std::shared_ptr<pf::UIView> loadViewWithOwnOutlets(const pf::Class& cls) {
    auto collector = pf::make<OutletCollector>();
    auto view = pf::loadInterfaceView(cls.name(), collector.get());
    if (!view) return nullptr;
    for (const auto& [key, value] : collector->outlets) view->setValueForKey(key, value);
    if (auto* cell = dynamic_cast<pf::UITableViewCell*>(view.get())) cell->awakeFromNib();
    return view;
}

}  // namespace home
