/*
 * Keeps a list of cube objects by unique name, carries it through XML and checks it against a live
 * session. Registering an object reduces it to a plain record of type, name and hierarchy, so the
 * list itself holds no reference to a cube. Saving and loading move those records through element
 * attributes. Binding looks each record up in the session and passes those it cannot find to the
 * registered handlers.
 */
#include "olap/k_mdstore.h"

#include "olap/k_metadata.h"
#include "olap/k_session.h"

namespace vt::olap {

void KMDContext::registerObject(const ObjectRef& object) {
    MDStoreObject o;
    if (auto m = std::dynamic_pointer_cast<KMember>(object)) {
        o = {mdMember, m->uniqueName(), m->hierarchy()->uniqueName()};
    } else if (auto l = std::dynamic_pointer_cast<KLevel>(object)) {
        o = {mdLevel, l->uniqueName(), l->hierarchy()->uniqueName()};
    } else if (auto h = std::dynamic_pointer_cast<KHierarchy>(object)) {
        o = {mdHierarchy, h->uniqueName(), h->uniqueName()};
    } else if (auto d = std::dynamic_pointer_cast<KDimension>(object)) {
        o = {mdDimension, d->uniqueName(), QString()};
    } else {
        raiseOlap(QStringLiteral("Only dimensions, hierarchies, levels and members can be registered with a metadata store"));
    }
    store_->addObject(std::move(o));
}

void KMDStore::saveToXml(QDomElement& element) const {
    QDomDocument doc = element.ownerDocument();
    QDomElement store = doc.createElement(QStringLiteral("MDStore"));
    store.setAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const MDStoreObject& o : objects_) {
        QDomElement e = doc.createElement(QStringLiteral("Object"));
        e.setAttribute(QStringLiteral("type"), QString::number(o.type));
        e.setAttribute(QStringLiteral("name"), o.name);
        e.setAttribute(QStringLiteral("hierarchy"), o.hierarchy);
        store.appendChild(e);
    }
    element.appendChild(store);
}

void KMDStore::loadFromXml(const QDomElement& element) {
    QDomElement store = element;
    // Only direct children are searched, so a store nested deeper counts as absent. A null element
    // skips this step and raises below.
    if (!store.isNull() && store.tagName() != QLatin1String("MDStore"))
        store = store.firstChildElement(QStringLiteral("MDStore"));
    if (store.isNull()) raiseOlap(QStringLiteral("The document holds no metadata store"));
    if (store.attribute(QStringLiteral("version")) != QLatin1String("1"))
        raiseOlap(QStringLiteral("The metadata store has a version this library cannot read"));
    // The records gather in a local list first, so a raise half way through leaves the store's
    // current list as it was.
    std::vector<MDStoreObject> objects;
    for (QDomElement e = store.firstChildElement(QStringLiteral("Object")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Object"))) {
        bool ok = false;
        MDStoreObject o;
        // Any integer passes here, even a type that registerObject never writes; bind then counts
        // such a record as missing, since found answers false for it.
        o.type = e.attribute(QStringLiteral("type")).toInt(&ok);
        if (!ok) raiseOlap(QStringLiteral("The metadata store holds an object without a type"));
        o.name = e.attribute(QStringLiteral("name"));
        o.hierarchy = e.attribute(QStringLiteral("hierarchy"));
        objects.push_back(std::move(o));
    }
    objects_ = std::move(objects);
}

namespace {

bool found(const KSession& session, const MDStoreObject& o) {
    const KDimensions dims = session.dimensions();
    switch (o.type) {
    case mdDimension: return dims.findUnique(o.name) != nullptr;
    case mdHierarchy:
    case mdLevel: {
        // The saved hierarchy name plays no part in the look-up: every dimension's hierarchies are
        // tried against the object's own unique name.
        for (const KDimensionRef& d : dims)
            for (const KHierarchyRef& h : d->hierarchies()) {
                if (o.type == mdHierarchy) {
                    if (h->uniqueName().compare(o.name, Qt::CaseInsensitive) == 0) return true;
                } else if (h->levels().findUnique(o.name)) {
                    return true;
                }
            }
        return false;
    }
    case mdMember: return session.memberByUniqueName(o.name) != nullptr;
    default: return false;
    }
}

}  // namespace

int KMDStore::bind(const KSessionRef& session, bool raiseEvents) {
    if (!session) raiseOlap(QStringLiteral("A metadata store can only be bound to a session"));
    int missing = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const MDStoreObject& o = objects_[i];
        if (found(*session, o)) continue;
        ++missing;
        if (!raiseEvents) continue;
        // The event holds copies of the strings, so they stay valid even if a handler changes the
        // store's list.
        CannotFind e{o.name, o.hierarchy, o.type, static_cast<int32_t>(i), this, nullptr, session};
        // Iterating over a copy lets a handler add or remove handlers while it runs; the change
        // takes effect from the next missing object.
        const auto handlers = handlers_;
        for (const auto& [id, h] : handlers) h(e);
    }
    return missing;
}

int KMDStore::onMetaDataCannotFind(CannotFindHandler handler) {
    // Ids count up from 1 and are not handed out again after a removal. The map is ordered by id,
    // so handlers run in the order they were added.
    const int id = nextHandler_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void KMDStore::removeHandler(int id) { handlers_.erase(id); }

}  // namespace vt::olap
