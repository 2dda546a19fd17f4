/*
 * Builds views from the JSON interface files under ui/. Each file is parsed once and its
 * description is kept per name. Every loadOwnedView builds a new view from that description, with
 * an OutletCollector standing in as the file's owner, so that the outlets can be moved onto the
 * built view afterwards.
 */
#include "tasks/InterfaceCache.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Json.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UITableView.h"

namespace tasks {

namespace {

// Stands in as the file's owner while the views are built and keeps each outlet for the
// top-level view, which does not exist until the build is done.
class OutletCollector : public pf::Object {
    PF_OBJECT(OutletCollector, pf::Object)
public:
    std::vector<std::pair<std::string, pf::Value>> outlets;
};

}  // namespace

void OutletCollector::declareClass(pf::ClassBuilder<OutletCollector>& c) {
    // Outlets arrive here as value then key; calls with any other argument count are ignored.
    c.method("setValue:forUndefinedKey:", [](OutletCollector& self, pf::Args args) {
        if (args.size() == 2) self.outlets.emplace_back(args[1].text(), args[0]);
    });
}

const pf::Value& interfaceDescription(std::string_view name) {
    // Nodes of a map never move, so the returned references stay valid. A missing file is stored
    // as nil too and is not read again.
    static std::map<std::string, pf::Value, std::less<>> parsed;
    if (auto it = parsed.find(name); it != parsed.end()) return it->second;
    pf::Value description;
    const std::string path = pf::resourcePath("ui/" + std::string(name) + ".json");
    if (!path.empty()) {
        if (auto bytes = pf::FileUtil::readFile(path)) {
            pf::Value doc = pf::json::parse(*bytes);
            if (doc.isDict()) description = doc["objects"].isArray() ? doc["objects"].at(0) : doc;
        }
    }
    return parsed.emplace(std::string(name), description).first->second;
}

std::shared_ptr<pf::UIView> loadOwnedView(std::string_view name) {
    const pf::Value& description = interfaceDescription(name);
    if (!description.isDict()) return nullptr;
    auto collector = pf::make<OutletCollector>();
    auto view = pf::buildInterfaceView(description, collector.get());
    if (!view) return nullptr;
    // Outlets can only be set now, since they name the top-level view, and a cell wakes only after
    // they are connected.
    for (const auto& [key, value] : collector->outlets) view->setValueForKey(key, value);
    if (auto* cell = dynamic_cast<pf::UITableViewCell*>(view.get())) cell->awakeFromNib();
    return view;
}

}  // namespace tasks
