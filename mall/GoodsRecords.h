#pragma once
// The mall's records, plain property holders filled by the JSON mapping (which converts no
// types: a declared text may hold a number and the reverse, so readers go through explicit
// conversions).
//
// GoodModel is the goods record of the mall list, the goods detail, the prize list (which builds
// one by class name from a prize item and sets `isfromPrize`) and the older home screen's goods
// page. The three filter records name one entry of a drop-down filter and its value.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Record.h"

namespace mall {

class GoodModel : public pf::Record {
    PF_OBJECT(GoodModel, pf::Record)
public:
    // Set by the client only (the prize list); a reply never carries it.
    bool isfromPrize() const { return get("isfromPrize").boolValue(); }
};

// A region of the first filter.
class ZoneModel : public pf::Record {
    PF_OBJECT(ZoneModel, pf::Record)
};

// A merchant type of the second filter.
class CustomertypeModel : public pf::Record {
    PF_OBJECT(CustomertypeModel, pf::Record)
};

// A prize type of the third filter.
class TypeModel : public pf::Record {
    PF_OBJECT(TypeModel, pf::Record)
};

// The records of a mapped payload as a list: an array of models gives its records of class T,
// one model gives a list of one, anything else an empty list.
template <class T>
std::vector<std::shared_ptr<T>> recordsOf(const pf::Value& mapped) {
    std::vector<std::shared_ptr<T>> out;
    if (mapped.isArray()) {
        out.reserve(mapped.count());
        for (const pf::Value& item : mapped.array())
            if (auto record = item.as<T>()) out.push_back(std::move(record));
    } else if (auto record = mapped.as<T>()) {
        out.push_back(std::move(record));
    }
    return out;
}

}  // namespace mall
