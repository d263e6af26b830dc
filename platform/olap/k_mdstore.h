#pragma once
// KMDStore: the metadata store. Its context object collects dimensions, hierarchies, levels and
// members by unique name; the store writes that list into an XML element, reads it back, and binds
// it to a live session: every saved object the session no longer has raises OnMetaDataCannotFind,
// in saved order, before bind returns.
//
// XML (inside the element given, after what is already there):
//   <MDStore version="1"><Object type="0" name="[Time].[2000]" hierarchy="[Time]"/>...</MDStore>
// Names travel in attributes only, so no text depends on line breaks or indentation.
//
//   KMDStore store;
//   store.contextObject()->registerObject(session->dimensions().item(1));
//   store.saveToXml(root);
//   ...
//   store.onMetaDataCannotFind([&](const KMDStore::CannotFind& e) { missing << e.name; });
//   store.loadFromXml(doc.documentElement());
//   store.bind(session, true);

#include "olap/k_types.h"

#include <QDomElement>
#include <functional>
#include <map>

namespace vt::olap {

enum MDStoreTypeConstants : int32_t {
    mdUndefined = -1,
    mdMember = 0,
    mdLevel = 1,
    mdHierarchy = 2,
    mdDimension = 3,
    mdCube = 4,
    mdSchema = 5,
    mdSource = 6,
    mdCatalog = 7,
    mdServer = 8,
    mdProvider = 9,
    mdCount = 10,
};

struct MDStoreObject {
    int32_t type = mdUndefined;
    QString name;       // unique name
    QString hierarchy;  // unique name of its hierarchy ("" for a dimension)
};

class KMDStore;

// The object that collects what a store is to save.
class KMDContext {
public:
    explicit KMDContext(KMDStore* store) : store_(store) {}
    // Appends a KDimension, KHierarchy, KLevel or KMember; anything else raises.
    void registerObject(const ObjectRef& object);

private:
    KMDStore* store_;
};

class KMDStore : public Object {
public:
    KMDStore() : context_(this) {}

    KMDContext* contextObject() { return &context_; }
    const std::vector<MDStoreObject>& objects() const { return objects_; }
    void addObject(MDStoreObject object) { objects_.push_back(std::move(object)); }

    void saveToXml(QDomElement& element) const;
    // Reads the store from the element that holds it (the document element of a saved file), or
    // from the MDStore element itself; raises when there is none. Replaces the list.
    void loadFromXml(const QDomElement& element);
    // Looks every saved object up by its unique name in the session, in saved order; with
    // `raiseEvents` each one missing raises OnMetaDataCannotFind. Answers the number missing.
    int bind(const KSessionRef& session, bool raiseEvents);

    // The event's arguments: MDObjName, MDObjHierarchyName, MDObjType, Index, Store, Client
    // (always nothing), Session.
    struct CannotFind {
        QString name;
        QString hierarchyName;
        int32_t type = mdUndefined;
        int32_t index = 0;
        KMDStore* store = nullptr;
        Object* client = nullptr;
        KSessionRef session;
    };
    using CannotFindHandler = std::function<void(const CannotFind&)>;
    int onMetaDataCannotFind(CannotFindHandler handler);
    void removeHandler(int id);

private:
    KMDContext context_;
    std::vector<MDStoreObject> objects_;
    std::map<int, CannotFindHandler> handlers_;
    int nextHandler_ = 1;
};

}  // namespace vt::olap
