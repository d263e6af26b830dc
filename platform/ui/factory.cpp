#include "ui/factory.h"

#include "runtime/error.h"

#include <map>
#include <mutex>

namespace vt::ui {

namespace {
template <class Maker>
struct MakerTable {
    std::mutex lock;
    std::map<QString, std::pair<QString, Maker>> makers;  // by folded ProgID: (ProgID, maker)
};
using Registry = MakerTable<ControlMaker>;
Registry& registry() {
    static Registry r;
    return r;
}
MakerTable<ObjectMaker>& classes() {
    static MakerTable<ObjectMaker> r;
    return r;
}
QString keyOf(const QString& progId) { return progId.toCaseFolded(); }
}  // namespace

void registerProgId(const QString& progId, ControlMaker make) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.makers[keyOf(progId)] = {progId, std::move(make)};
}

void unregisterProgId(const QString& progId) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.makers.erase(keyOf(progId));
}

bool isProgIdRegistered(const QString& progId) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.makers.count(keyOf(progId)) != 0;
}

QStringList registeredProgIds() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    QStringList out;
    for (const auto& [key, entry] : r.makers) out << entry.first;
    return out;
}

Control* createControl(ControlHost& host, const QString& progId, const QString& name, Geom g, ControlBase* container,
                       int index) {
    ControlMaker make;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.makers.find(keyOf(progId));
        if (it != r.makers.end()) make = it->second.second;
    }
    if (!make) raiseError(429);
    return make(host, name, g, container, index);
}

void registerClassProgId(const QString& progId, ObjectMaker make) {
    auto& r = classes();
    std::lock_guard<std::mutex> guard(r.lock);
    r.makers[keyOf(progId)] = {progId, std::move(make)};
}

void unregisterClassProgId(const QString& progId) {
    auto& r = classes();
    std::lock_guard<std::mutex> guard(r.lock);
    r.makers.erase(keyOf(progId));
}

bool isClassProgIdRegistered(const QString& progId) {
    auto& r = classes();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.makers.count(keyOf(progId)) != 0;
}

QStringList registeredClassProgIds() {
    auto& r = classes();
    std::lock_guard<std::mutex> guard(r.lock);
    QStringList out;
    for (const auto& [key, entry] : r.makers) out << entry.first;
    return out;
}

std::shared_ptr<QObject> createObject(const QString& progId) {
    ObjectMaker make;
    {
        auto& r = classes();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.makers.find(keyOf(progId));
        if (it != r.makers.end()) make = it->second.second;
    }
    std::shared_ptr<QObject> made = make ? make() : nullptr;
    if (!made) raiseError(429);
    return made;
}

}  // namespace vt::ui
